/*
 * Looks up every input by place and value name and collects the results in one record, `r_`.
 * rechne() clears that record, checks the overrides and then runs light, magnet, waves, readout
 * and prices; this order is also the order of the trail. A lookup returns the number with its
 * unit, origin and source, so that range checks can name it in an error and schritt() can list it
 * and rate it.
 */
#include "zuzazid/steinaufbau/uebersetzer.h"

#include <algorithm>
#include <stdexcept>

#include "zuzazid/steinaufbau/zahl.h"
#include "zuzazid/meldung.h"

namespace zuzazid {

namespace {

const std::string kSetzeFehler = "--setze braucht platz.wert=zahl";

// A missing or non-text member becomes an empty string, so a catalogue entry without a unit does
// not fail.
std::string text_oder_leer(const J* j) { return j != nullptr && j->art == J::Text ? j->text : std::string(); }

// The catalogue entry of one value of a part, or nullptr.
const J* katalogwert(const J& teil, const std::string& wert) {
  const J* werte = teil.finde("werte");
  return werte == nullptr ? nullptr : werte->finde(wert);
}

}  // namespace

const J* am_tisch(const J& platz, const std::string& platz_name, const std::string& wert) {
  const J* w = platz.finde(wert);
  if (w == nullptr || w->art == J::Zahl) return w;
  throw std::runtime_error("Wert ist keine Zahl: " + sichtbar(platz_name + "." + wert) + " (am Tisch eingestellt)" +
                           (w->art == J::Text ? " = " + json_text(w->text) : std::string()));
}

std::string benannt(const Groesse& g) {
  return sichtbar(g.quelle) + " = " + zahl_g(g.wert) + (g.einheit.empty() ? "" : " " + g.einheit);
}

const Groesse& positiv(const Groesse& g) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too; the
  // two checks below do the same.
  if (!(g.wert > 0)) throw std::runtime_error("Wert muss größer als 0 sein: " + benannt(g));
  return g;
}

const Groesse& nicht_negativ(const Groesse& g) {
  if (!(g.wert >= 0)) throw std::runtime_error("Wert darf nicht negativ sein: " + benannt(g));
  return g;
}

const Groesse& anteil(const Groesse& g) {
  if (!(g.wert >= 0 && g.wert <= 1)) throw std::runtime_error("Wert muss zwischen 0 und 1 liegen: " + benannt(g));
  return g;
}

Rechenwerte Uebersetzer::rechne() {
  r_ = Rechenwerte{};
  r_.name = text_oder_leer(aufbau_.finde("name"));
  pruefe_setze();
  licht();
  magnet();
  wellen();
  auslese();
  preise();
  return r_;
}

// Each key must be place.value with no empty name between the dots; the place must exist. The value name is not
// checked: an override nobody reads has no effect.
void Uebersetzer::pruefe_setze() const {
  for (const auto& [schluessel, wert] : setze_) {
    const auto punkt = schluessel.find('.');
    if (punkt == std::string::npos) throw std::runtime_error(kSetzeFehler);
    std::size_t anfang = 0;
    for (;;) {
      // Walks the names between the dots. In "laser..leistung_mW" the first name ends at 5, the
      // next starts at 6 where the second dot stands, so it is empty and the key is refused. A dot
      // at the end fails the same way.
      const auto naechster = schluessel.find('.', anfang);
      const auto ende = naechster == std::string::npos ? schluessel.size() : naechster;
      if (ende == anfang) throw std::runtime_error(kSetzeFehler);
      if (naechster == std::string::npos) break;
      anfang = naechster + 1;
    }
    // Called only because it throws when the place does not exist.
    platz(schluessel.substr(0, punkt));
  }
}

const J& Uebersetzer::platz(const std::string& name) const {
  const J* plaetze = aufbau_.finde("plaetze");
  const J* p = plaetze == nullptr ? nullptr : plaetze->finde(name);
  if (p == nullptr || p->art != J::Objekt) throw std::runtime_error("Platz fehlt im Aufbau: " + sichtbar(name));
  return *p;
}

const J& Uebersetzer::teil_von(const J& platz, const std::string& name) const {
  const J* kennung = platz.finde("teil");
  if (kennung == nullptr || kennung->art != J::Text) throw std::runtime_error("Platz ohne Bauteil: " + sichtbar(name));
  return katalog_.teil(kennung->text);
}

const J& Uebersetzer::teil(const std::string& platz_name) const { return teil_von(platz(platz_name), platz_name); }

bool Uebersetzer::hat_platz(const std::string& name) const {
  const J* plaetze = aufbau_.finde("plaetze");
  const J* p = plaetze == nullptr ? nullptr : plaetze->finde(name);
  return p != nullptr && p->art == J::Objekt;
}

// An override answers before the place is looked at. Without one, a missing place or part throws
// instead of returning false.
bool Uebersetzer::hat(const std::string& platz_name, const std::string& wert) const {
  if (setze_.count(platz_name + "." + wert) != 0) return true;
  const J& p = platz(platz_name);
  if (am_tisch(p, platz_name, wert) != nullptr) return true;
  return katalogwert(teil_von(p, platz_name), wert) != nullptr;
}

// Precedence is override, table, catalogue. An override takes its unit from the catalogue entry if
// there is one; a value set at the table carries none, so "laser.leistung_mW" reads "= 3 mW" by
// hand but "= 40" at the table.
Groesse Uebersetzer::g(const std::string& platz_name, const std::string& wert) const {
  const std::string schluessel = platz_name + "." + wert;
  const J& p = platz(platz_name);
  const J& t = teil_von(p, platz_name);
  const J* kw = katalogwert(t, wert);
  // A value at the table that is no number is refused even where an override replaces it.
  const J* tisch = am_tisch(p, platz_name, wert);
  if (auto it = setze_.find(schluessel); it != setze_.end()) {
    return {it->second, kw == nullptr ? std::string() : text_oder_leer(kw->finde("einheit")), "Aufbau",
            schluessel + " (von Hand gesetzt)"};
  }
  if (tisch != nullptr) return {tisch->zahl, "", "Aufbau", schluessel + " (am Tisch eingestellt)"};
  if (kw != nullptr) {
    return {kw->finde("wert")->zahl, text_oder_leer(kw->finde("einheit")), text_oder_leer(kw->finde("herkunft")),
            schluessel};
  }
  throw std::runtime_error("Wert fehlt: " + sichtbar(schluessel + " (Bauteil " + text_oder_leer(p.finde("teil")) + ")"));
}

// A step is only as well founded as its weakest input: `belegt` is the highest rank among the
// inputs, and never below `mindestrang`. With ranks 0, 0 and 2 and a minimum of 0 it becomes 2.
void Uebersetzer::schritt(const std::string& name, double wert, const std::string& einheit,
                          const std::string& formel, const std::vector<Groesse>& aus, int mindestrang) {
  Schritt s{name, wert, einheit, mindestrang, formel, {}};
  for (const Groesse& e : aus) {
    s.belegt = std::max(s.belegt, static_cast<std::int32_t>(rang(e.herkunft)));
    s.aus.push_back(e.quelle + " = " + zahl_g(e.wert) + (e.einheit.empty() ? "" : " " + e.einheit) + " [" +
                    e.herkunft + "]");
  }
  r_.rechenweg.push_back(std::move(s));
}

}  // namespace zuzazid
