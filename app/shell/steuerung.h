// The application controller: one per process, made before the main loop runs and kept to its end. It owns
// the main window, its web view and the handler of the scheme "phasenhof", and the menu bar with the
// actions of its items; it quits when a hide leaves no window of the application visible, and saves the
// Pro working copy on every way out (last window, quit, SIGTERM, SIGINT, SIGHUP). Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/searchbar.h>
#include <gtkmm/searchentry.h>
#include <webkit/webkit.h>

#include "shell/menue.h"
#include "shell/schema.h"

class Steuerung {
 public:
  // The whole application: sets up the library's graphics drivers (before any thread), makes the GTK
  // application and the controller, runs the main loop, then closes the job service. Command-line arguments
  // are not read. Answers the exit status.
  static int ausfuehren(int argc, char** argv);

  // `dienste` serve the scheme's lab and job paths (tests stand in their own).
  explicit Steuerung(Glib::RefPtr<Gtk::Application> anwendung, Schema::Dienste dienste = Schema::Dienste::echte());
  // Leaves the process-wide signals it connected (the Pro model's running state, the downloads).
  ~Steuerung();
  Steuerung(const Steuerung&) = delete;
  Steuerung& operator=(const Steuerung&) = delete;

  // Connects the controller to its application's signals: the first activation launches, later ones
  // reopen, shutdown saves; SIGTERM, SIGINT and SIGHUP (a closed terminal) end the main loop like a quit.
  void verbinden();

  // Launching: window, web view, scheme, menu bar, start page, privacy notice, install advice.
  void starten();
  // A second start (or a click on the launcher): shows the main window again when it is hidden.
  void wiederOeffnen();
  // The application is about to end: saves the Pro working copy and the window size.
  void beenden();
  // The user quits: saves as at the end, shows a failure of it first, then ends the main loop.
  void beendenAufWunsch();

  Gtk::Window* fenster() { return fenster_.get(); }
  WebKitWebView* web() { return web_; }
  const std::shared_ptr<const Schema>& schema() const { return schema_; }
  MenueLeiste* menue() { return menue_.get(); }

  // Makes the main window the active one and brings it to the front, also when it was closed.
  void hauptfensterZeigen();
  // Opens the Pro window, with a new program and title when both are given.
  void profiZeigen(const std::optional<std::string>& programm, const std::optional<std::string>& titel);
  // The situation the menu's enabling rules read.
  menue::Lage lage();
  // The search bar over the main web view: opens it with the cursor in its field; `weiter` finds the next.
  void suchen();
  void weitersuchen();

  // The script every frame gets at document start: a random-UUID function where the engine has none.
  static const char* uuidSkript();
  // The start page: phasenhof://app/.
  static constexpr const char* startseite = "phasenhof://app/";

 private:
  void fensterHinzugekommen(Gtk::Window* fenster);
  void vielleichtBeenden();
  // The menu's actions (menue_aktionen.cpp).
  MenueLeiste::Handlungen handlungen();
  // Switches the local service: a running one stops ("Lokaler Dienst aus"), else it starts and reports its
  // address or why it could not.
  void dienstUmschalten();
  void suchleisteBauen();

  Glib::RefPtr<Gtk::Application> anwendung_;
  std::unique_ptr<Gtk::ApplicationWindow> fenster_;
  WebKitWebView* web_ = nullptr;
  std::shared_ptr<const Schema> schema_;
  Schema::Dienste dienste_;
  std::unique_ptr<MenueLeiste> menue_;
  Gtk::SearchBar* suchleiste_ = nullptr;
  Gtk::SearchEntry* suchfeld_ = nullptr;
  sigc::connection profiLaeuft_;
  gulong downloads_ = 0;  // handler of the web view's network session
};
