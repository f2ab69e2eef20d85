/*
 * Turns a report into a JSON document and back. schreiben builds the object and text prints it;
 * lesenText parses a text and hands the document to lesen, which fills a report through the typed
 * lookups and one reader per record. The lookups return pointers into the document, so it must
 * outlive them. A reader gives up at the first member it cannot accept and its empty result passes
 * upward, so a caller gets a complete report or none.
 */
#include "tempo/tempo_json.h"

#include <cmath>

namespace tempo_json {
namespace {

using nlohmann::json;

bool endlich(double x) { return std::isfinite(x); }

// ueber is written every time, s and fehler only when set, which is why zeitLesen requires ueber
// alone. The caller has already checked that s is finite.
json zeitJson(const Zeit& z) {
  json o = json::object();
  if (z.s) o["s"] = *z.s;
  o["ueber"] = z.ueber;
  if (z.fehler) o["fehler"] = *z.fehler;
  return o;
}

// The member `name` of `o` when it has the wanted JSON type; nullptr otherwise.
const json* alsText(const json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_string() ? &*it : nullptr;
}
// A number too large for a double reads as infinity, which no report may hold.
bool endlicheZahl(const json& x) { return x.is_number() && endlich(x.get<double>()); }

// Whole numbers count too: a duration stored as 12 reads as 12.0.
const json* alsZahl(const json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && endlicheZahl(*it) ? &*it : nullptr;
}
const json* alsWahr(const json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_boolean() ? &*it : nullptr;
}
const json* alsFeld(const json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_array() ? &*it : nullptr;
}
const json* alsObjekt(const json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_object() ? &*it : nullptr;
}

std::optional<Zeit> zeitLesen(const json& o) {
  if (!o.is_object()) return std::nullopt;
  const json* ueber = alsWahr(o, "ueber");
  if (!ueber) return std::nullopt;
  Zeit z;
  z.ueber = ueber->get<bool>();
  // Absent and wrongly typed are different cases: without "s" there is simply no time, while "s":
  // null or a string refuses the record, and with it the whole report.
  if (o.contains("s")) {
    const json* s = alsZahl(o, "s");
    if (!s) return std::nullopt;
    z.s = s->get<double>();
  }
  if (o.contains("fehler")) {
    const json* f = alsText(o, "fehler");
    if (!f) return std::nullopt;
    z.fehler = f->get<std::string>();
  }
  // A time shorter than any measurement, or beyond its limit, was never measured (earlier runs took a
  // script's "outer" as it came): it reads as a run that did not go through, never as a win.
  if (z.s && !Zeit::moeglich(*z.s)) {
    // The standard failure is filled in only when nothing else explains the missing time. With
    // ueber true, an impossible s just disappears and fehler stays empty.
    z.s.reset();
    if (!z.ueber && !z.fehler) z.fehler = Zeit::kNichtDurch;
  }
  return z;
}

// An empty array gives an empty list, not a refusal, so a cancelled run's unmeasured cases stay
// readable. One unusable element refuses the whole list.
std::optional<std::vector<double>> zahlenLesen(const json& o, const char* name) {
  const json* a = alsFeld(o, name);
  if (!a) return std::nullopt;
  std::vector<double> werte;
  for (const json& x : *a) {
    if (!endlicheZahl(x)) return std::nullopt;
    werte.push_back(x.get<double>());
  }
  return werte;
}

std::optional<TempoFall> fallLesen(const json& o) {
  if (!o.is_object()) return std::nullopt;
  const json* fall = alsText(o, "fall");
  auto q = o.find("qubits");
  // Only a JSON integer passes: 5 is accepted, 5.0 is not.
  if (!fall || q == o.end() || !q->is_number_integer()) return std::nullopt;
  auto exakt = zahlenLesen(o, "kernExakt");
  auto einfach = zahlenLesen(o, "kernEinfach");
  const json* gegner = alsObjekt(o, "gegner");
  if (!exakt || !einfach || !gegner) return std::nullopt;
  TempoFall f;
  f.fall = fall->get<std::string>();
  f.qubits = q->get<int64_t>();
  f.kernExakt = std::move(*exakt);
  f.kernEinfach = std::move(*einfach);
  for (const auto& [key, wert] : gegner->items()) {
    std::optional<Zeit> z = zeitLesen(wert);
    if (!z) return std::nullopt;
    f.gegner.emplace(key, std::move(*z));
  }
  return f;
}

std::optional<Gegner> gegnerLesen(const json& o) {
  if (!o.is_object()) return std::nullopt;
  Gegner g;
  // Pairs each member name with the field it fills; all five must be strings. A new field needs an
  // entry here and in schreiben, or it is lost between writing and reading.
  const std::pair<const char*, std::string*> felder[] = {
      {"key", &g.key}, {"name", &g.name}, {"version", &g.version}, {"python", &g.python}, {"genau", &g.genau}};
  for (const auto& [name, ziel] : felder) {
    const json* t = alsText(o, name);
    if (!t) return std::nullopt;
    *ziel = t->get<std::string>();
  }
  return g;
}

}  // namespace

// nlohmann prints a number that is not finite as null, which the strict reader would refuse. Each
// double is therefore checked before it enters the document.
std::optional<json> schreiben(const TempoBericht& b) {
  if (!endlich(b.dauer)) return std::nullopt;
  // Starts as an explicit array because a default json value is null. A report without cases must
  // be written as [] for lesen to accept it; the explicit objects and the other array serve the
  // same end.
  json faelle = json::array();
  for (const TempoFall& f : b.faelle) {
    for (const std::vector<double>* liste : {&f.kernExakt, &f.kernEinfach})
      for (double x : *liste)
        if (!endlich(x)) return std::nullopt;
    json gegner = json::object();
    for (const auto& [key, z] : f.gegner) {
      if (z.s && !endlich(*z.s)) return std::nullopt;
      gegner[key] = zeitJson(z);
    }
    // nlohmann takes a braced list whose entries are all pairs starting with a string as an
    // object, not as an array.
    faelle.push_back({{"fall", f.fall},
                      {"qubits", f.qubits},
                      {"kernExakt", f.kernExakt},
                      {"kernEinfach", f.kernEinfach},
                      {"gegner", std::move(gegner)}});
  }
  json gegner = json::array();
  for (const Gegner& g : b.gegner)
    gegner.push_back({{"key", g.key}, {"name", g.name}, {"version", g.version}, {"python", g.python}, {"genau", g.genau}});
  json mac = json::object();
  for (const auto& [k, v] : b.mac) mac[k] = v;
  return json{{"datum", plattform::isoSekunden(b.datum)},
              {"umfang", std::string(b.umfang.id())},
              {"mac", std::move(mac)},
              {"gegner", std::move(gegner)},
              {"faelle", std::move(faelle)},
              {"hinweise", b.hinweise},
              {"dauer", b.dauer},
              {"vollstaendig", b.vollstaendig}};
}

std::optional<std::string> text(const TempoBericht& bericht) {
  std::optional<json> j = schreiben(bericht);
  if (!j) return std::nullopt;
  // nlohmann keeps object members sorted by name; texts from outside are repaired, never refused.
  return j->dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<TempoBericht> lesen(const json& d) {
  if (!d.is_object()) return std::nullopt;
  const json* datum = alsText(d, "datum");
  const json* umfang = alsText(d, "umfang");
  const json* mac = alsObjekt(d, "mac");
  const json* gegner = alsFeld(d, "gegner");
  const json* faelle = alsFeld(d, "faelle");
  const json* hinweise = alsFeld(d, "hinweise");
  const json* dauer = alsZahl(d, "dauer");
  const json* vollstaendig = alsWahr(d, "vollstaendig");
  // After this check every pointer can be dereferenced and has its JSON type, which the get and
  // get_ref calls below rely on, since they throw on a wrong type.
  if (!datum || !umfang || !mac || !gegner || !faelle || !hinweise || !dauer || !vollstaendig) return std::nullopt;
  TempoBericht b;
  auto zeit = plattform::leseIsoSekunden(datum->get_ref<const std::string&>());
  auto u = TempoUmfang::aus(umfang->get_ref<const std::string&>());
  // Right types are not enough: the date must parse and the scope must be one that TempoUmfang
  // knows.
  if (!zeit || !u) return std::nullopt;
  b.datum = *zeit;
  b.umfang = *u;
  // An empty object is accepted, but one value that is not a string refuses the report.
  for (const auto& [k, v] : mac->items()) {
    if (!v.is_string()) return std::nullopt;
    b.mac.emplace(k, v.get<std::string>());
  }
  for (const json& g : *gegner) {
    auto eintrag = gegnerLesen(g);
    if (!eintrag) return std::nullopt;
    b.gegner.push_back(std::move(*eintrag));
  }
  for (const json& f : *faelle) {
    auto eintrag = fallLesen(f);
    if (!eintrag) return std::nullopt;
    b.faelle.push_back(std::move(*eintrag));
  }
  for (const json& h : *hinweise) {
    if (!h.is_string()) return std::nullopt;
    b.hinweise.push_back(h.get<std::string>());
  }
  b.dauer = dauer->get<double>();
  b.vollstaendig = vollstaendig->get<bool>();
  return b;
}

std::optional<TempoBericht> lesenText(std::string_view text) {
  // With exceptions turned off, broken text comes back as a discarded value instead of a throw.
  json d = json::parse(text, nullptr, false);
  if (d.is_discarded()) return std::nullopt;
  return lesen(d);
}

}  // namespace tempo_json
