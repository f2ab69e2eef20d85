// The application's alerts: a modal message dialog with a title, a text and buttons in the given order,
// the first being the default. Whichever way it ends, `fertig` learns the index of the button (-1 when it
// was closed otherwise) and the dialog goes away. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

namespace menue {

struct Knopf {
  std::string titel;
  bool zerstoererisch = false;  // shown as a destructive action
};

Gtk::MessageDialog* alarm(Gtk::Window* ueber, const std::string& titel, const std::string& text,
                          const std::vector<Knopf>& knoepfe, std::function<void(int)> fertig = {});

// The window an alert belongs to: the application's active window, else the main window (`haupt`), else
// the first visible window of the application; nullptr when there is none.
Gtk::Window* alarmFenster(Gtk::Window* haupt);

}  // namespace menue
