/*
 * Assembles the panel and keeps it in step with the model. Program changes, settings changes and
 * clicks on the page switch all end in ProgrammPanel::neu(), which asks panel_modell what to show
 * and fills the stack page it then makes visible. The chosen page is held in seite_, read from the
 * settings at construction and written back with every choice.
 */
#include "profi/views/programm_panel.h"

#include "plattform/vorgaben.h"
#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"

WorteAnsicht::WorteAnsicht() {
  // Without horizontal scrolling the labels have to wrap to the width of the pane.
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_overlay_scrolling(false);
  stapel_.set_margin(12);
  stapel_.set_halign(Gtk::Align::FILL);
  set_child(stapel_);
}

// Replaces the whole list. The labels are managed, so taking one out of the box also frees it, and
// the loop ends when no first child is left.
void WorteAnsicht::setzen(const std::vector<std::string>& zeilen) {
  while (auto* kind = stapel_.get_first_child()) stapel_.remove(*kind);
  for (const auto& z : zeilen) {
    auto* l = Gtk::make_managed<Gtk::Label>(z);
    l->set_wrap(true);
    l->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    l->set_natural_wrap_mode(Gtk::NaturalWrapMode::NONE);  // wrap only where the pane is too narrow
    l->set_selectable(true);
    l->set_xalign(0);
    l->set_halign(Gtk::Align::START);
    stapel_.append(*l);
  }
}

std::vector<std::string> WorteAnsicht::zeilen() const {
  std::vector<std::string> z;
  for (auto* kind = stapel_.get_first_child(); kind; kind = kind->get_next_sibling())
    if (auto* l = dynamic_cast<const Gtk::Label*>(kind)) z.push_back(l->get_text());
  return z;
}

ProgrammPanel::ProgrammPanel(Profi& m, plattform::Vorgaben& vorgaben)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      m_(m),
      vorgaben_(vorgaben),
      seite_(panel_modell::seite(vorgaben.text(panel_modell::kSchluessel))) {
  kopf_.set_margin_start(10);
  kopf_.set_margin_end(10);
  kopf_.set_margin_top(6);
  kopf_.set_margin_bottom(6);
  schalter_.add_css_class("linked");
  // Grouping makes the two buttons exclude each other.
  worte_.set_group(bild_);
  schalter_.append(bild_);
  schalter_.append(worte_);
  ansicht_stil::beschriften(schalter_, "Darstellung");
  luecke_.set_hexpand(true);
  zusammenfassung_.add_css_class("dim-label");
  zusammenfassung_.add_css_class("profi-klein");
  kopf_.append(schalter_);
  kopf_.append(luecke_);
  kopf_.append(zusammenfassung_);
  append(kopf_);
  append(trenner_);

  satz_.add_css_class("dim-label");
  satz_.set_wrap(true);
  satz_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  satz_.set_xalign(0);
  satz_.set_yalign(0);
  satz_.set_valign(Gtk::Align::START);
  satz_.set_halign(Gtk::Align::FILL);
  satz_.set_margin(12);
  inhalt_.add(satz_, "satz");
  inhalt_.add(schaltbild_, "bild");
  inhalt_.add(worteAnsicht_, "worte");
  inhalt_.set_vexpand(true);
  inhalt_.set_hexpand(true);
  append(inhalt_);

  // Switching emits toggled on both buttons of the group. Only the one that became active counts,
  // so one click stores the page once.
  bild_.signal_toggled().connect([this] {
    if (!setzt_ && bild_.get_active()) seiteWaehlen(panel_modell::Seite::bild);
  });
  worte_.signal_toggled().connect([this] {
    if (!setzt_ && worte_.get_active()) seiteWaehlen(panel_modell::Seite::worte);
  });
  m_.signal_programm_changed().connect(sigc::mem_fun(*this, &ProgrammPanel::neu));
  // The words page names the shot count, which comes from the settings and not from the program.
  m_.signal_einstellungen_changed().connect(sigc::mem_fun(*this, &ProgrammPanel::neu));
  neu();
}

panel_modell::Seite ProgrammPanel::seite() const { return seite_; }

void ProgrammPanel::seiteWaehlen(panel_modell::Seite s) {
  seite_ = s;
  vorgaben_.setzeText(panel_modell::kSchluessel, panel_modell::wert(s));
  neu();
}

std::string ProgrammPanel::inhalt() const {
  auto name = inhalt_.get_visible_child_name();
  // One stack page serves both the error and the placeholder, so the model's error tells them
  // apart.
  if (name == "satz") return m_.programm().fehler ? "fehler" : "leer";
  return name;
}

void ProgrammPanel::neu() {
  // set_active emits toggled before it returns. Without this flag the handlers would take the
  // update for a click, store the page again and call neu() from within itself.
  setzt_ = true;
  bild_.set_active(seite_ == panel_modell::Seite::bild);
  worte_.set_active(seite_ == panel_modell::Seite::worte);
  setzt_ = false;
  const Programmansicht& p = m_.programm();
  auto summe = panel_modell::zusammenfassung(p, Zahlform::nutzer());
  zusammenfassung_.set_visible(summe.has_value());
  if (summe) zusammenfassung_.set_text(*summe);
  auto i = panel_modell::inhalt(p, seite_, m_.einstellungen().schuesse, Zahlform::nutzer());
  using Art = panel_modell::Inhalt::Art;
  // Only the page about to be shown is filled, and before it becomes visible. The others keep old
  // content until a later neu() selects them.
  switch (i.art) {
    case Art::fehler:
    case Art::leer:
      satz_.set_text(i.text);
      inhalt_.set_visible_child("satz");
      break;
    case Art::worte:
      worteAnsicht_.setzen(i.zeilen);
      inhalt_.set_visible_child("worte");
      break;
    case Art::bild:
      schaltbild_.setzen(p);
      inhalt_.set_visible_child("bild");
      break;
  }
}
