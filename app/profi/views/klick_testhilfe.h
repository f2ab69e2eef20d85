// Tests only, under Xvfb: commands run while the main loop keeps running, a pointer click through the X
// server on a widget once a person could click it there, and screenshots into <build>/gui-bilder/. Shared
// by the window tests of the views, the benchmark window and the shell; main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtkmm/widget.h>
#include <gdk/x11/gdkx.h>

#include "plattform/hauptschleife_testhilfe.h"

namespace testhilfe {

// Runs a command line (no shell) while the main loop keeps running; answers its exit status (-1 when it
// did not start or did not end within `ms`).
inline int ausfuehren(const std::string& befehl, int ms = 60000) {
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
  if (!plattform::warteBis([&] { return ende->fertig; }, ms)) return -1;
  return ende->status;
}

// Waits until `ziel` can be clicked where it is drawn: shown with a size, in a surface (window or popover)
// that the X server shows, and in the same place for a tenth of a second. A click sent earlier, as on a
// busy machine, lands on whatever lay there before or where a layout still settling moves the widget from.
inline bool klickbar(Gtk::Widget& ziel, int ms = 60000) {
  using Uhr = std::chrono::steady_clock;
  graphene_rect_t vorher{};
  bool gesehen = false;
  Uhr::time_point seit;
  return plattform::warteBis([&] {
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
  }, ms);
}

// A click of the pointer on the middle of a widget, through the X server, once it can be clicked
// (klickbar); also in a popover, which has a surface of its own.
inline bool klickeAuf(Gtk::Widget& ziel) {
  if (!klickbar(ziel)) return false;
  GtkNative* nativ = gtk_widget_get_native(ziel.gobj());
  graphene_rect_t r;
  if (!nativ || !gtk_widget_compute_bounds(ziel.gobj(), GTK_WIDGET(nativ), &r)) return false;
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(nativ, &dx, &dy);
  const int x = int(r.origin.x + r.size.width / 2 + dx), y = int(r.origin.y + r.size.height / 2 + dy);
  return ausfuehren("xdotool mousemove --window " +
                    std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(nativ))) + " " +
                    std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
}

// A screenshot of the whole virtual screen, saved as <build>/gui-bilder/<name>.png.
inline std::filesystem::path bildschirmfoto(const std::string& name) {
  const std::filesystem::path ordner = std::filesystem::path(PH_BUILD_ROOT) / "gui-bilder";
  std::filesystem::create_directories(ordner);
  const std::filesystem::path datei = ordner / (name + ".png");
  ausfuehren("/usr/bin/import -window root " + datei.string());
  return datei;
}

}  // namespace testhilfe
