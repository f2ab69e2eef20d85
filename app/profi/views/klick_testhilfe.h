// Tests only, under Xvfb: commands run while the main loop keeps running, a pointer click through the X
// server on a widget once a person could click it there, keys pressed in a window, and screenshots into
// <build>/gui-bilder/. Shared by the window tests of the views, the benchmark window and the shell; main
// thread only. Each helper waits as plattform::warteAufSchritt does: `ort`, the caller's line, is where a
// wait that runs out fails, naming what it waited for.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <gdk/x11/gdkx.h>

#include "plattform/hauptschleife_testhilfe.h"

namespace testhilfe {

using plattform::Ort;

// A widget as a failure names it: its type and the words on it, if any.
inline std::string bezeichnung(GtkWidget* w) {
  std::string text;
  if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w))) text = gtk_button_get_label(GTK_BUTTON(w));
  else if (GTK_IS_LABEL(w)) text = gtk_label_get_text(GTK_LABEL(w));
  else if (g_object_class_find_property(G_OBJECT_GET_CLASS(w), "text")) {
    gchar* t = nullptr;
    g_object_get(w, "text", &t, nullptr);
    if (t) text = t;
    g_free(t);
  } else if (GTK_IS_WINDOW(w) && gtk_window_get_title(GTK_WINDOW(w))) {
    text = gtk_window_get_title(GTK_WINDOW(w));
  }
  return std::string(G_OBJECT_TYPE_NAME(w)) + (text.empty() ? "" : " „" + text + "“");
}

// Runs a command line (no shell) while the main loop keeps running; answers its exit status (-1 when it
// did not start or did not end within `ms`).
inline int ausfuehren(const std::string& befehl, int ms = 60000, Ort ort = Ort::hier()) {
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(befehl.c_str(), nullptr, &argv, nullptr)) return -1;
  GPid pid = 0;
  const bool gestartet = g_spawn_async(nullptr, argv, nullptr,
                                       GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr,
                                       nullptr, &pid, nullptr);
  g_strfreev(argv);
  if (!gestartet) return -1;
  struct Ende {
    bool fertig = false;
    int status = -1;
  };
  // Shared with the watch, which outlives this call when the command does not end in time.
  auto ende = std::make_shared<Ende>();
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      [](GPid p, gint status, gpointer daten) {
        Ende& e = **static_cast<std::shared_ptr<Ende>*>(daten);
        e.fertig = true;
        e.status = g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
        g_spawn_close_pid(p);
      },
      new std::shared_ptr<Ende>(ende), [](gpointer daten) { delete static_cast<std::shared_ptr<Ende>*>(daten); });
  if (!plattform::warteAufSchritt([&] { return ende->fertig; }, ms, "der Befehl „" + befehl + "“ endet", ort))
    return -1;
  return ende->status;
}

// Waits until `ziel` can be clicked where it is drawn: shown with a size, in a surface (window or popover)
// that the X server shows, and in the same place for a tenth of a second. A click sent earlier, as on a
// busy machine, lands on whatever lay there before or where a layout still settling moves the widget from.
inline bool klickbar(Gtk::Widget& ziel, int ms = 60000, Ort ort = Ort::hier()) {
  using Uhr = std::chrono::steady_clock;
  graphene_rect_t vorher{};
  bool gesehen = false;
  Uhr::time_point seit;
  return plattform::warteAufSchritt([&] {
    GtkNative* nativ = gtk_widget_get_native(ziel.gobj());
    graphene_rect_t r;
    if (!nativ || !ziel.get_mapped() || !gtk_widget_compute_bounds(ziel.gobj(), GTK_WIDGET(nativ), &r) ||
        r.size.width < 1 || r.size.height < 1) {
      gesehen = false;
      return false;
    }
    GdkSurface* flaeche = gtk_native_get_surface(nativ);
    if (!flaeche || !GDK_IS_X11_SURFACE(flaeche)) return false;
    XWindowAttributes a;
    if (XGetWindowAttributes(gdk_x11_display_get_xdisplay(gdk_surface_get_display(flaeche)),
                             gdk_x11_surface_get_xid(flaeche), &a) == 0 ||
        a.map_state != IsViewable) {
      gesehen = false;
      return false;
    }
    const Uhr::time_point jetzt = Uhr::now();
    if (!gesehen || !graphene_rect_equal(&r, &vorher)) {
      vorher = r;
      gesehen = true;
      seit = jetzt;
      return false;
    }
    return jetzt - seit >= std::chrono::milliseconds(100);
  }, ms, bezeichnung(ziel.gobj()) + " steht klickbar auf dem Bildschirm", ort);
}

// A click of the pointer on the middle of a widget, through the X server, once it can be clicked
// (klickbar); also in a popover, which has a surface of its own.
inline bool klickeAuf(Gtk::Widget& ziel, Ort ort = Ort::hier()) {
  if (!klickbar(ziel, 60000, ort)) return false;
  GtkNative* nativ = gtk_widget_get_native(ziel.gobj());
  graphene_rect_t r;
  if (!nativ || !gtk_widget_compute_bounds(ziel.gobj(), GTK_WIDGET(nativ), &r)) return false;
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(nativ, &dx, &dy);
  const int x = int(r.origin.x + r.size.width / 2 + dx), y = int(r.origin.y + r.size.height / 2 + dy);
  return ausfuehren("xdotool mousemove --window " +
                    std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(nativ))) + " " +
                    std::to_string(x) + " " + std::to_string(y) + " click 1",
                    60000, ort) == 0;
}

// Makes `fenster` the focused window, as a click on it would: once the X server shows it, the server's focus
// goes to it, and this waits until GTK reports it active (it has taken the focus events that precede any
// key sent after). Answers whether it became active within `ms`.
inline bool fokus(GtkWindow* fenster, int ms = 60000, Ort ort = Ort::hier()) {
  GdkSurface* flaeche = nullptr;
  const bool gezeigt = plattform::warteAufSchritt([&] {
    flaeche = gtk_native_get_surface(GTK_NATIVE(fenster));
    if (!flaeche || !GDK_IS_X11_SURFACE(flaeche)) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(gdk_x11_display_get_xdisplay(gdk_surface_get_display(flaeche)),
                                gdk_x11_surface_get_xid(flaeche), &a) != 0 &&
           a.map_state == IsViewable;
  }, ms, bezeichnung(GTK_WIDGET(fenster)) + " ist auf dem Bildschirm", ort);
  if (!gezeigt ||
      ausfuehren("xdotool windowfocus --sync " + std::to_string(gdk_x11_surface_get_xid(flaeche)), ms, ort) != 0)
    return false;
  return plattform::warteAufSchritt([&] { return gtk_window_is_active(fenster); }, ms,
                                    bezeichnung(GTK_WIDGET(fenster)) + " ist das aktive Fenster", ort);
}
inline bool fokus(Gtk::Window& fenster, int ms = 60000, Ort ort = Ort::hier()) {
  return fokus(fenster.gobj(), ms, ort);
}

// What a person types into `fenster`: the window made the focused one (fokus), then `eingabe` in xdotool's
// words ("key Return", "key --clearmodifiers ctrl+q", "key ctrl+a type z0,z1"), which must name no window.
// Without one, xdotool hands every press and release to the X server's test extension, which delivers it to
// whatever has the focus then. Named a window, xdotool sends to it directly once it has lost the focus: the
// release of a key that closed it would go to a window that is gone (X error BadWindow, the command fails).
// Answers whether the window took the focus and the command succeeded.
inline bool tastatur(GtkWindow* fenster, const std::string& eingabe, int ms = 60000, Ort ort = Ort::hier()) {
  return fokus(fenster, ms, ort) && ausfuehren("xdotool " + eingabe, ms, ort) == 0;
}
inline bool tastatur(Gtk::Window& fenster, const std::string& eingabe, int ms = 60000, Ort ort = Ort::hier()) {
  return tastatur(fenster.gobj(), eingabe, ms, ort);
}

// A screenshot of the whole virtual screen, saved as <build>/gui-bilder/<name>.png.
inline std::filesystem::path bildschirmfoto(const std::string& name, Ort ort = Ort::hier()) {
  const std::filesystem::path ordner = std::filesystem::path(PH_BUILD_ROOT) / "gui-bilder";
  std::filesystem::create_directories(ordner);
  const std::filesystem::path datei = ordner / (name + ".png");
  ausfuehren("/usr/bin/import -window root " + datei.string(), 60000, ort);
  return datei;
}

}  // namespace testhilfe
