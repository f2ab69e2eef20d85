// Helpers of the views' window tests, which run under Xvfb (unter_xvfb.sh): one registered application,
// waiting while the main loop runs, a window of a given size, clicks through the X server, screenshots into
// the build tree.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <gdk/x11/gdkx.h>

#include "plattform/hauptschleife_testhilfe.h"

namespace ansicht_test {

// A GTK application registered (so GTK and gtkmm are set up) but not run: the tests drive the main loop.
inline Glib::RefPtr<Gtk::Application> anwendung() {
  static auto a = [] {
    // The views show numbers as German users see them.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    auto app = Gtk::Application::create("example.phasenhof.Ansichten", Gio::Application::Flags::NON_UNIQUE);
    app->register_application();
    return app;
  }();
  return a;
}

// Runs the main loop until `bedingung` holds or `ms` have passed; answers whether it holds.
inline bool warteBis(const std::function<bool()>& bedingung, int ms = 20000) {
  return plattform::warteBis(bedingung, ms);
}

// Texts of the labels below `w` that are on screen.
inline std::string sichtbareTexte(Gtk::Widget& w) {
  if (!w.get_mapped()) return "";
  std::string alle;
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) alle += l->get_text() + "\n";
  for (Gtk::Widget* k = w.get_first_child(); k; k = k->get_next_sibling()) alle += sichtbareTexte(*k);
  return alle;
}

using plattform::pumpen;

// Runs a command line (no shell) while the main loop keeps running; answers its exit status.
inline int ausfuehren(const std::string& befehl, int ms = 20000) {
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(befehl.c_str(), nullptr, &argv, nullptr)) return -1;
  GPid pid = 0;
  bool gestartet = g_spawn_async(nullptr, argv, nullptr,
                                 GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr, nullptr,
                                 &pid, nullptr);
  g_strfreev(argv);
  if (!gestartet) return -1;
  struct Ende {
    bool fertig = false;
    int status = -1;
  } ende;
  g_child_watch_add(pid, [](GPid p, gint status, gpointer daten) {
    auto* e = static_cast<Ende*>(daten);
    e->fertig = true;
    e->status = g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
    g_spawn_close_pid(p);
  }, &ende);
  if (!warteBis([&] { return ende.fertig; }, ms)) return -1;
  return ende.status;
}

// A click of the pointer on the middle of a widget through the X server, once it is on screen.
inline bool klickeAuf(Gtk::Widget& ziel) {
  GtkNative* nativ = nullptr;
  graphene_rect_t r;
  if (!warteBis([&] {
        nativ = gtk_widget_get_native(ziel.gobj());
        return nativ && ziel.get_mapped() && gtk_widget_compute_bounds(ziel.gobj(), GTK_WIDGET(nativ), &r) &&
               r.size.width >= 1 && r.size.height >= 1;
      }))
    return false;
  pumpen(100);
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(nativ, &dx, &dy);
  const int x = int(r.origin.x + r.size.width / 2 + dx), y = int(r.origin.y + r.size.height / 2 + dy);
  return ausfuehren("xdotool mousemove --window " +
                    std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(nativ))) + " " +
                    std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
}

// A screenshot of the whole virtual screen, saved as <build>/gui-bilder/<name>.png.
inline std::filesystem::path bildschirmfoto(const std::string& name) {
  std::filesystem::path ordner = std::filesystem::path(PH_BUILD_ROOT) / "gui-bilder";
  std::filesystem::create_directories(ordner);
  std::filesystem::path datei = ordner / (name + ".png");
  ausfuehren("/usr/bin/import -window root " + datei.string());
  return datei;
}

}  // namespace ansicht_test
