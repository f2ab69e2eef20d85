// The setup actions of the application menu as the user meets them: each runs its steps
// (dienste/einrichten.h) and ends in one alert, modal over the active window, else `haupt`, else the first
// visible window. `haupt` is the main window and must outlive the action, also its background part. Main
// thread only.
#pragma once

#include <vector>

#include <gtkmm/window.h>

#include "dienste/einrichten.h"

namespace einrichten_alarme {

// The alert: title, text, "Fertig" and, with a copy text, "Befehl kopieren", which puts that text on the
// clipboard.
void melden(Gtk::Window* haupt, const Einrichten::Meldung& meldung);
// Shows alert 1 when the program runs from a mounted image; answers whether it did.
bool bitteInstallieren(Gtk::Window* haupt);
void kommandozeile(Gtk::Window* haupt);
// Probes the candidates in the background, then opens the chooser.
void pythonPaket(Gtk::Window* haupt);
// The chooser for the sorted interpreters; the install runs in the background and ends in an alert.
void pythonPaketWaehlen(Gtk::Window* haupt, std::vector<Einrichten::PythonInfo> liste);

}  // namespace einrichten_alarme
