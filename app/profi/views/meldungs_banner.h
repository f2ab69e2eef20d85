// MeldungsBanner: the message row under the editor toolbar, shown while the model holds a message: a
// symbol, the selectable text, and a close button that clears the message. Tinted grey for information,
// red for errors. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

class Profi;

class MeldungsBanner : public Gtk::Box {
 public:
  explicit MeldungsBanner(Profi& m);

  Gtk::Label& text() { return text_; }
  Gtk::Button& schliessen() { return schliessen_; }

 private:
  void neu();
  Profi& m_;
  Gtk::Image symbol_;
  Gtk::Label text_;
  Gtk::Button schliessen_;
};
