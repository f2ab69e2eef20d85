// "Gespeicherte Angaben löschen …": a question, then the run history, the Pro window's list and working
// copy, the benchmark's storage and shown report and everything the pages stored in the web view are
// removed; the page reloads and "Gelöscht" follows. The privacy confirmation, window sizes and files the
// user saved stay. Main thread only.
#pragma once

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

namespace loeschen {

// The application's own stores (not the web view's): history, Pro model, benchmark.
void gespeichertes();

// Asks over `ueber`; on "Löschen" deletes, clears the web view's data, reloads it and reports. Answers the
// question's dialog.
Gtk::MessageDialog* fragen(Gtk::Window* ueber, WebKitWebView* web);

}  // namespace loeschen
