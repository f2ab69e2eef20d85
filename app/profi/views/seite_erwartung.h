// The expectation page: ⟨Z⟩ of every qubit (a button, then a chart and a line of values) and the
// expectation values of typed Pauli products, newest first. Its one piece of state is the product field's
// text. Both computations go to the model, which stores the answers into the run. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include "profi/views/schaubild_flaeche.h"
#include "profi/views/seite_ansicht.h"

class Profi;

namespace profi::ansicht {

class ErwartungsAnsicht : public SeitenAnsicht {
 public:
  explicit ErwartungsAnsicht(Profi& m);
  void zeige(const Lauf& lauf) override;

  Gtk::Entry& produktFeld() { return produkt_; }

 private:
  void produktRechnen();

  Profi& m_;
  std::optional<Lauf> lauf_;
  Gtk::ScrolledWindow rollen_;
  Gtk::Box spalte_{Gtk::Orientation::VERTICAL, 16};
  Gtk::Label dynamisch_;
  Gtk::Frame zGruppe_, produktGruppe_;
  Gtk::Box zAngebot_{Gtk::Orientation::HORIZONTAL, 8}, zErgebnis_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label zSatz_, zZeile_;
  Gtk::Button zKnopf_{"Rechnen"};
  SchaubildFlaeche zSchaubild_;
  Gtk::Box produktSpalte_{Gtk::Orientation::VERTICAL, 8}, produktReihe_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Entry produkt_;
  Gtk::Button produktKnopf_{"Rechnen"};
  Gtk::Box produktZeilen_{Gtk::Orientation::VERTICAL, 6};
  Gtk::ProgressBar* fortschritt_;
};

}  // namespace profi::ansicht
