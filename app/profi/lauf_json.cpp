/*
 * Turns a run into a JSON object and back, and refuses a record as a whole when one part does not
 * fit. Writing builds the object field by field and sends its floating-point values through one
 * Schreiber, whose flag is checked once at the end. Reading is made of small functions that take a
 * possibly null pointer from feld, fill a target and answer true or false, so that lesen can chain
 * them. After a false the target may be half filled, so the caller must drop it. lesenText parses
 * first and hands the result to lesen.
 */
#include "profi/lauf_json.h"

#include <cmath>
#include <limits>

#include "gemeinsam/json_ganzzahl.h"

namespace lauf_json {
namespace {

using nlohmann::json;

// Writing -------------------------------------------------------------------------------------------

// Carries "a number was not finite" through the writers below.
struct Schreiber {
  // Goes from true to false and never back, so each run needs its own Schreiber.
  bool endlich = true;
  // Returns the value even when it is not finite, so calls can sit inside nested initializer
  // lists; schreiben discards the whole object afterwards.
  json zahl(double x) {
    if (!std::isfinite(x)) endlich = false;
    return x;
  }
};

json einstellungenJson(const Einstellungen& e) {
  return {{"schuesse", e.schuesse},
          {"startwert", e.startwert},
          {"genau", std::string(Kern::wort(e.genau))},
          {"geraet", std::string(Kern::wort(e.geraet))}};
}

// Reading -------------------------------------------------------------------------------------------
// Each reader answers false on the first violation; nothing partial leaves this file.

const json* feld(const json& o, const char* schluessel) {
  // The pointer leads into o and is valid only as long as o is. A key holding null gives a
  // non-null pointer to a JSON null, which the typed readers then refuse.
  const auto it = o.find(schluessel);
  return it == o.end() ? nullptr : &*it;
}

// An optional key: missing and null both mean absent.
const json* wahlfeld(const json& o, const char* schluessel) {
  // A value of the wrong type is still returned, so the caller rejects the record instead of
  // treating the key as absent.
  const json* w = feld(o, schluessel);
  return w == nullptr || w->is_null() ? nullptr : w;
}

// Accepting a null pointer lets a missing key fail here, without a separate check at each call.
// The type test must come before get, which throws on a mismatch.
bool text(const json* w, std::string& ziel) {
  if (w == nullptr || !w->is_string()) return false;
  ziel = w->get<std::string>();
  return true;
}

// A precision or device word; any other text is a violation, as for the format.
template <typename T>
bool wahl(const json* w, T& ziel, std::optional<T> (*aus)(std::string_view)) {
  // ziel changes only once the word is recognised: "exact" is accepted, "Exact" leaves ziel alone
  // and fails.
  std::string wort;
  if (!text(w, wort)) return false;
  const std::optional<T> wert = aus(wort);
  if (!wert) return false;
  ziel = *wert;
  return true;
}

bool ganz(const json* w, int64_t& ziel) {
  if (w == nullptr) return false;
  const std::optional<int64_t> wert = gemeinsam::ganzzahl(*w);
  if (!wert) return false;
  ziel = *wert;
  return true;
}

// is_number also accepts JSON integers, so 1 reads as 1.0. ziel is already overwritten when the
// finite check fails.
bool zahl(const json* w, double& ziel) {
  if (w == nullptr || !w->is_number()) return false;
  ziel = w->get<double>();
  return std::isfinite(ziel);  // 1e999 parses as infinity, which no record may hold
}

bool flagge(const json* w, bool& ziel) {
  if (w == nullptr || !w->is_boolean()) return false;
  ziel = w->get<bool>();
  return true;
}

bool uuid(const json* w, plattform::Uuid& ziel) {
  std::string t;
  if (!text(w, t)) return false;
  const auto u = plattform::Uuid::aus(t);
  if (!u) return false;
  ziel = *u;
  return true;
}

// One bad element fails the whole list, with the elements before it still in ziel. An empty array
// succeeds and gives an empty vector.
template <typename T, typename Leser>
bool liste(const json* w, std::vector<T>& ziel, Leser leser) {
  if (w == nullptr || !w->is_array()) return false;
  ziel.clear();
  ziel.reserve(w->size());
  for (const json& element : *w) {
    T wert{};
    if (!leser(element, wert)) return false;
    ziel.push_back(std::move(wert));
  }
  return true;
}

// Takes a pointer because lesen passes the result of feld directly; the null test must stay first.
// Numbers are not limited here: 5000000 shots or a start value of -3 come back as entered.
bool einstellungen(const json* w, Einstellungen& e) {
  return w != nullptr && w->is_object() && ganz(feld(*w, "schuesse"), e.schuesse) &&
         ganz(feld(*w, "startwert"), e.startwert) && wahl(feld(*w, "genau"), e.genau, Kern::genauigkeitAus) &&
         wahl(feld(*w, "geraet"), e.geraet, Kern::geraetAus);
}

bool eintrag(const json& o, Eintrag& e) {
  return o.is_object() && text(feld(o, "schluessel"), e.schluessel) && ganz(feld(o, "anzahl"), e.anzahl);
}

// Here geraet and genauigkeit are free text reported by the library, not the fixed words that
// einstellungen demands.
bool rechenweg(const json& o, Rechenweg& r) {
  return o.is_object() && text(feld(o, "verfahren"), r.verfahren) && text(feld(o, "geraet"), r.geraet) &&
         text(feld(o, "genauigkeit"), r.genauigkeit) && zahl(feld(o, "normfehler"), r.normfehler) &&
         zahl(feld(o, "lesen"), r.lesen) && zahl(feld(o, "rechnen"), r.rechnen) &&
         zahl(feld(o, "ziehen"), r.ziehen) && zahl(feld(o, "gesamt"), r.gesamt) &&
         ganz(feld(o, "operationen"), r.operationen) && ganz(feld(o, "gruppen"), r.gruppen) &&
         text(feld(o, "darstellung"), r.darstellung);
}

// A new Erwartung starts with a fresh id; requiring the stored one keeps the entry equal to what
// was written.
bool erwartung(const json& o, Erwartung& e) {
  return o.is_object() && uuid(feld(o, "id"), e.id) && text(feld(o, "pauli"), e.pauli) &&
         zahl(feld(o, "wert"), e.wert);
}

bool amplitude(const json& o, Amplitude& a) {
  return o.is_object() && ganz(feld(o, "index"), a.index) && text(feld(o, "basis"), a.basis) &&
         zahl(feld(o, "re"), a.re) && zahl(feld(o, "im"), a.im);
}

// Adapts zahl, which takes a pointer, to the reference that liste passes to its reader.
bool zahlElement(const json& o, double& x) { return zahl(&o, x); }

}  // namespace

std::optional<json> schreiben(const Lauf& lauf) {
  Schreiber s;
  json o = json::object();
  o["id"] = lauf.id.text();
  // Fractions of a second are lost here, so a run read back can differ from the original in datum.
  o["datum"] = plattform::isoSekunden(lauf.datum);
  o["titel"] = lauf.titel;
  o["format"] = std::string(programm_format::rohwert(lauf.format));
  o["text"] = lauf.text;
  o["einstellungen"] = einstellungenJson(lauf.einstellungen);
  o["qubits"] = lauf.qubits;
  // Starting from an array keeps an empty list as []. A default json would be null, which liste
  // refuses on reading.
  json haeufig = json::array();
  for (const Eintrag& e : lauf.haeufig) haeufig.push_back({{"schluessel", e.schluessel}, {"anzahl", e.anzahl}});
  o["haeufig"] = std::move(haeufig);
  o["verschieden"] = lauf.verschieden;
  o["rest"] = lauf.rest;
  if (lauf.weg) {
    const Rechenweg& r = *lauf.weg;
    o["weg"] = {{"verfahren", r.verfahren},     {"geraet", r.geraet},       {"genauigkeit", r.genauigkeit},
                {"normfehler", s.zahl(r.normfehler)}, {"lesen", s.zahl(r.lesen)}, {"rechnen", s.zahl(r.rechnen)},
                {"ziehen", s.zahl(r.ziehen)},   {"gesamt", s.zahl(r.gesamt)}, {"operationen", r.operationen},
                {"gruppen", r.gruppen},         {"darstellung", r.darstellung}};
  }
  if (lauf.fehler) o["fehler"] = *lauf.fehler;
  if (lauf.fehlerZeile) o["fehlerZeile"] = *lauf.fehlerZeile;
  if (lauf.zJeQubit) {
    json z = json::array();
    for (double x : *lauf.zJeQubit) z.push_back(s.zahl(x));
    o["zJeQubit"] = std::move(z);
  }
  json erwartungen = json::array();
  for (const Erwartung& e : lauf.erwartungen)
    erwartungen.push_back({{"id", e.id.text()}, {"pauli", e.pauli}, {"wert", s.zahl(e.wert)}});
  o["erwartungen"] = std::move(erwartungen);
  // A present but empty state is written as [] and stays distinct from an absent one, which has no
  // key.
  if (lauf.zustand) {
    json z = json::array();
    for (const Amplitude& a : *lauf.zustand)
      z.push_back({{"index", a.index}, {"basis", a.basis}, {"re", s.zahl(a.re)}, {"im", s.zahl(a.im)}});
    o["zustand"] = std::move(z);
  }
  o["dynamisch"] = lauf.dynamisch;
  o["abgebrochen"] = lauf.abgebrochen;
  // Must come after the last s.zahl call. Without it dump would print NaN and infinities as null,
  // and zahl would refuse them on reading.
  if (!s.endlich) return std::nullopt;
  return o;
}

std::optional<Lauf> lesen(const json& o) {
  if (!o.is_object()) return std::nullopt;
  Lauf lauf;
  // Both are read as text first and converted below, because a string of the right type can still
  // be no valid date or format.
  std::string datum, format;
  if (!uuid(feld(o, "id"), lauf.id) || !text(feld(o, "datum"), datum) || !text(feld(o, "titel"), lauf.titel) ||
      !text(feld(o, "format"), format) || !text(feld(o, "text"), lauf.text) ||
      !einstellungen(feld(o, "einstellungen"), lauf.einstellungen) || !ganz(feld(o, "qubits"), lauf.qubits) ||
      !liste(feld(o, "haeufig"), lauf.haeufig, eintrag) || !ganz(feld(o, "verschieden"), lauf.verschieden) ||
      !ganz(feld(o, "rest"), lauf.rest) || !liste(feld(o, "erwartungen"), lauf.erwartungen, erwartung) ||
      !flagge(feld(o, "dynamisch"), lauf.dynamisch) || !flagge(feld(o, "abgebrochen"), lauf.abgebrochen))
    return std::nullopt;
  const auto zeit = plattform::leseIsoSekunden(datum);
  const auto fmt = programm_format::aus(format);
  if (!zeit || !fmt) return std::nullopt;
  lauf.datum = *zeit;
  lauf.format = *fmt;

  // From here on each optional key is read into a local and moved into lauf only on success; a
  // present but malformed value still rejects the whole record.
  if (const json* w = wahlfeld(o, "weg")) {
    Rechenweg r;
    if (!rechenweg(*w, r)) return std::nullopt;
    lauf.weg = std::move(r);
  }
  if (const json* w = wahlfeld(o, "fehler")) {
    std::string t;
    if (!text(w, t)) return std::nullopt;
    lauf.fehler = std::move(t);
  }
  if (const json* w = wahlfeld(o, "fehlerZeile")) {
    int64_t z;
    if (!ganz(w, z)) return std::nullopt;
    lauf.fehlerZeile = z;
  }
  if (const json* w = wahlfeld(o, "zJeQubit")) {
    std::vector<double> z;
    if (!liste(w, z, zahlElement)) return std::nullopt;
    lauf.zJeQubit = std::move(z);
  }
  if (const json* w = wahlfeld(o, "zustand")) {
    std::vector<Amplitude> z;
    if (!liste(w, z, amplitude)) return std::nullopt;
    lauf.zustand = std::move(z);
  }
  return lauf;
}

std::optional<Lauf> lesenText(std::string_view text) {
  // The false turns exceptions off: malformed text yields a discarded value, tested next. Valid
  // JSON that is no object, such as null, gets past that test and is refused by lesen.
  const json o = json::parse(text.begin(), text.end(), nullptr, false);
  if (o.is_discarded()) return std::nullopt;
  return lesen(o);
}

}  // namespace lauf_json
