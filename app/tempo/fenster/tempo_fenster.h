// The one benchmark window "Phasenhof Tempo-Messung" (980 × 760, at least 760 × 560): made on the first
// `zeigen()`, which also starts the Python search when nothing was found yet; hidden (never destroyed) when
// closed and brought to the front by every later call, without a new search. It belongs to the running
// application, so it carries the application's menu bar. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <gtkmm/window.h>

class TempoAnsicht;

struct TempoFenster {
  // What the shell lends the window: keeping its size under a name, showing a file in the file manager
  // (which calls back with a title and a text to show when no file manager shows it), and the application's
  // alert over a window, with a title and a text.
  struct Helfer {
    std::function<void(Gtk::Window&, const std::string&)> groesseMerken;
    std::function<void(const std::filesystem::path&, std::function<void(const std::string&, const std::string&)>)>
        imDateimanagerZeigen;
    std::function<void(Gtk::Window&, const std::string&, const std::string&)> alarm;
  };
  static void setzeHelfer(Helfer helfer);

  // Shows the window, making it on first use.
  static void zeigen();
  // The window once made, else nullptr.
  static Gtk::Window* fenster();
  static TempoAnsicht* ansicht();

  // Shows the files (the first of them selected) in the file manager; when none is there, the window's
  // message says so and where the files lie.
  static void imDateimanagerZeigen(const std::vector<std::filesystem::path>& dateien);

  // What did not open outside the application (a file manager, a browser), said in the window's message
  // row: the title, and on a line of its own what to do instead. The main window says it in an alert.
  static void melden(const std::string& titel, const std::string& text);
};
