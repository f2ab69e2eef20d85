// A stand-in root view of the Pro window until the real one is built: the editor text bound both ways to
// Profi::shared(), the progress bar following Fortschritt::shared() and the editor's message. No state of
// its own. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

class ProfiAnsichtErsatz : public Gtk::Box {
 public:
  ProfiAnsichtErsatz();

 private:
  void textZeigen();

  Gtk::Label meldung_;
  Gtk::ScrolledWindow rolle_;
  Gtk::TextView editor_;
  Gtk::ProgressBar balken_;
  bool schreibt_ = false;  // the view is copying the model's text into the editor
};
