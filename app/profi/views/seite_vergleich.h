// The comparison page: the shown run beside another run of the history with the same width, chosen in a
// drop-down: the distance of the two answer distributions, a chart of the shown run's first 12 answers in
// both runs, and the largest ⟨Z⟩ difference. Its one piece of state is the chosen run's id; candidates
// and the chosen run are looked up anew at every change of the model. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stringlist.h>

#include "plattform/uuid.h"
#include "profi/views/schaubild_flaeche.h"
#include "profi/views/seite_ansicht.h"

class Profi;

namespace profi::ansicht {

class VergleichsAnsicht : public SeitenAnsicht {
 public:
  explicit VergleichsAnsicht(Profi& m);
  void zeige(const Lauf& lauf) override;

  Gtk::DropDown& wahl() { return wahl_; }
  const std::optional<plattform::Uuid>& anderer() const { return anderer_; }

 private:
  void auffrischen();

  Profi& m_;
  std::optional<Lauf> lauf_;
  std::optional<plattform::Uuid> anderer_;
  std::vector<plattform::Uuid> wahlIds_;  // the drop-down's entries after "Bitte wählen"
  std::vector<std::string> wahlTexte_;
  bool setztWahl_ = false;               // the page itself changes the drop-down

  Gtk::ScrolledWindow rollen_;
  Gtk::Box spalte_{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label ohne_;
  Gtk::Box wahlReihe_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label wahlTitel_{"Vergleichen mit"};
  Glib::RefPtr<Gtk::StringList> wahlListe_;
  Gtk::DropDown wahl_;
  Gtk::Frame gruppe_;
  Gtk::Box gruppenSpalte_{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label abstand_, erklaerung_;
  SchaubildFlaeche schaubild_;
  Gtk::Label zZeile_;
};

}  // namespace profi::ansicht
