// The state page: why a run gets no state (a dynamic program, more than 14 qubits), the offer to compute
// it, or the stored amplitudes as a table in basis order. No state of its own; the computation goes to
// the model, which stores the amplitudes into the run. Main thread.
#pragma once

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include "profi/views/seite_ansicht.h"

class Profi;

namespace profi::ansicht {

class ZustandsAnsicht : public SeitenAnsicht {
 public:
  explicit ZustandsAnsicht(Profi& m);
  void zeige(const Lauf& lauf) override;

  class Zeile;

 private:
  Profi& m_;
  std::optional<Lauf> lauf_;
  bool rauschen_ = false;  // the shown run's program adds noise
  Gtk::Label satz_;
  Gtk::ScrolledWindow rollen_;
  Gtk::ColumnView tabelle_;
  Glib::RefPtr<Gio::ListStore<Zeile>> zeilen_;
  Gtk::Box angebot_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label angebotSatz_;
  Gtk::Button knopf_{"Zustand rechnen"};
  Gtk::ProgressBar* fortschritt_;
};

}  // namespace profi::ansicht
