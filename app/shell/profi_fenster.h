// The Pro window: made on the first zeigen, kept for the rest of the process, hidden (never destroyed) on
// close. It hosts the Pro window's root view over Profi::shared(), shows the model's file panels as modal
// dialogs transient for it, and keeps its title in step with the model's file and title by itself. Its size
// is kept under the name "PhasenhofProfiFenster"; placing it is the window manager's. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/window.h>

#include "profi/profi.h"

class ProfiFenster {
 public:
  ProfiFenster() = delete;

  // With a program: it goes into the editor in the native format with `titel` ("Aus der Spielwiese" when
  // none) and no file. Then shows the window (making it once), in front, added to the default
  // Gtk::Application.
  static void zeigen(std::optional<std::string> programm = std::nullopt,
                     std::optional<std::string> titel = std::nullopt);
  // The window exists, is shown and has the focus (is the active window).
  static bool istVorne();
  // A file panel: modal and transient for the window when it exists, else modal alone. The chosen file goes
  // to `gewaehlt`; a cancel does nothing.
  static void blatt(const Dateiwahl& wahl, std::function<void(const std::filesystem::path&)> gewaehlt);
  // "Phasenhof Profi · " with the file's name, else with the title when not empty, else "Phasenhof Profi".
  // Nothing without a window.
  static void titelSetzen(const std::optional<std::filesystem::path>& datei, const std::string& titel);
  // The window once made, else nullptr.
  static Gtk::Window* fenster();
};
