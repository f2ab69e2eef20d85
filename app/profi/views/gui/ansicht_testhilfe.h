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
#include "plattform/umgebung_testhilfe.h"
#include "profi/views/klick_testhilfe.h"

namespace ansicht_test {

// A GTK application registered (so GTK and gtkmm are set up) but not run: the tests drive the main loop.
inline Glib::RefPtr<Gtk::Application> anwendung() {
  static auto a = [] {
    // The views show numbers as German users see them.
    EXPECT_TRUE(plattform::testhilfe::umgebung("LC_ALL", "de_DE.UTF-8"));
    auto app = Gtk::Application::create("example.phasenhof.Ansichten", Gio::Application::Flags::NON_UNIQUE);
    app->register_application();
    return app;
  }();
  return a;
}

// Runs the main loop until `bedingung` holds or `ms` have passed; answers whether it holds.
inline bool warteBis(const std::function<bool()>& bedingung, int ms = 45000,
                     plattform::Ort ort = plattform::Ort::hier()) {
  return plattform::warteBis(bedingung, ms, ort);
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
using testhilfe::ausfuehren;
using testhilfe::bildschirmfoto;
using testhilfe::fokus;
using testhilfe::klickbar;
using testhilfe::klickeAuf;
using testhilfe::tastatur;

}  // namespace ansicht_test
