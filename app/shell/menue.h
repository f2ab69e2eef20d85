// The application's menu bar: built once from the table of menue_modell.h, one action per item on the
// application with its accelerator, and the enabling rules applied whenever `anwenden()` is called (the
// controller calls it when the active window, the Pro model's running state or the main view's history
// changes). What an item does is given by its owner as one function per action. Every window of the
// application shows the bar: an application window by itself, a plain window gets it put above its
// content when it joins the application. Below the items of "Fenster" the open windows of the application
// are listed. The items' keys work whatever has the focus in a window, a web page's text field included.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <giomm/menu.h>
#include <sigc++/trackable.h>
#include <giomm/simpleaction.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "shell/menue_modell.h"

class MenueLeiste : public sigc::trackable {
 public:
  using Handlungen = std::map<std::string, std::function<void()>>;

  // Builds the bar, makes it the application's menu bar and sets the accelerators. `lage` is read at every
  // `anwenden()`.
  MenueLeiste(Glib::RefPtr<Gtk::Application> anwendung, Handlungen handlungen, std::function<menue::Lage()> lage);
  ~MenueLeiste();
  MenueLeiste(const MenueLeiste&) = delete;
  MenueLeiste& operator=(const MenueLeiste&) = delete;

  const Glib::RefPtr<Gio::Menu>& modell() const { return leiste_; }
  Glib::RefPtr<Gio::SimpleAction> aktion(const std::string& name) const;

  // Enables and disables every item by the rules over the situation now.
  void anwenden();
  // The local-service item: check mark and title "Lokaler Dienst (127.0.0.1:<port>)" while it runs. The
  // bar calls it itself whenever the process's service starts or stops, from the menu or elsewhere.
  void dienstZeigen(bool laeuft, int port);
  // Lists the application's windows below the items of "Fenster" again.
  void fensterAuflisten();

 private:
  void fensterHinzugekommen(Gtk::Window* fenster);
  void leisteEinsetzen(Gtk::Window& fenster);
  // The menu keys (all but the editing items') answered before the focused widget sees them, as menu keys
  // are: a web page's text field takes every key it is given, the editor binds Control+. itself.
  void tastenVorab(Gtk::Window& fenster);

  Glib::RefPtr<Gtk::Application> anwendung_;
  std::function<menue::Lage()> lage_;
  Glib::RefPtr<Gio::Menu> leiste_;
  std::map<std::string, Glib::RefPtr<Gio::SimpleAction>> aktionen_;
  Glib::RefPtr<Gio::Menu> dienstAbschnitt_;   // the section holding "Lokaler Dienst" (last item)
  Glib::RefPtr<Gio::Menu> fensterAbschnitt_;  // the window list
  std::vector<Gtk::Window*> gelistet_;        // the windows in the order listed
  std::vector<std::pair<std::string, std::string>> vorab_;  // key, action: answered before the focused widget
  std::pair<bool, int> dienstGezeigt_{false, 0};  // what the service item shows now
  std::shared_ptr<int> lebt_ = std::make_shared<int>(0);  // watched by calls posted from the service
};
