// The privacy notice: a modal sheet over the main window until the user has confirmed it once (settings
// key "datenschutzHinweisBestaetigt" ≥ 1), and the one reader window for the privacy policy and the legal
// notice. German or English by the user's first preferred language. Main thread only.
#pragma once

#include <string>

#include <gtkmm/window.h>
#include <webkit/webkit.h>

struct Datenschutz {
  static constexpr int STAND = 1;

  static bool deutsch();
  static bool bestaetigt();

  // Shows the sheet unless the notice was confirmed before.
  static void zeigenWennNoetig(Gtk::Window& ueber);
  // Shows the sheet, or brings the one already shown to the front.
  static void zeigen(Gtk::Window& ueber);

  // The sheet now shown, or nullptr; and the reader window, nullptr until the first link was opened.
  static Gtk::Window* hinweisFenster();
  static Gtk::Window* leseFenster();
  static WebKitWebView* leseWeb();

  // Opens or reuses the reader window with one page of the application's own site ("/impressum").
  static void lesefenster(const std::string& pfad, const std::string& titel);
};
