// Keeps a window's size across starts under an autosave name (key "fenster.<name>" in the settings, text
// "<width>x<height>"). A window manager places windows under GTK 4, so only the size is kept. Main thread.
#pragma once

#include <string>

#include <gtkmm/window.h>

// Applies a size saved earlier under `name` (the window's default size otherwise stays) and saves the size
// each time the window is hidden.
void groesseMerken(Gtk::Window& fenster, const std::string& name);

// Saves the window's current size under `name` now.
void groesseSichern(Gtk::Window& fenster, const std::string& name);
