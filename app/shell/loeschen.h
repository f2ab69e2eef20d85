// "Gespeicherte Angaben löschen …": a question, then the run history, the Pro window's list and working
// copy, the benchmark's storage and shown report, the measurement station's run, logbook and exchange log,
// this application's entries in the desktop's list of recently used files and everything the pages stored
// in the web view are removed (work under way that
// would store again is stopped, and what it answers is dropped); the page reloads and "Gelöscht" follows, or, when anything stayed, an alert naming each path
// that stays with its cause. The privacy confirmation, window sizes and files the user saved stay, also in
// the stores' folders. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include "plattform/dateien.h"

namespace loeschen {

// The application's own stores (not the web view's): what the history and the benchmark wrote in their
// folders (never another file there) and the benchmark report's copies written for sharing, the Pro model,
// the measurement station's memory, their keys in the settings and the copies of the settings file kept
// aside. Answers what stayed; nothing when everything went.
std::vector<plattform::Geblieben> gespeichertes();

// The closing alert's title and text: "Gelöscht" when nothing stayed, else the paths that stay (at most
// ten by name) with their causes.
std::pair<std::string, std::string> bericht(const std::vector<plattform::Geblieben>& geblieben);

// Asks over `ueber`; on "Löschen" deletes, clears the web view's data, reloads it and reports. Answers the
// question's dialog.
Gtk::MessageDialog* fragen(Gtk::Window* ueber, WebKitWebView* web);

}  // namespace loeschen
