// The station's routes, its status, the logbook and the two lookups that feed later runs.
#include "gemeinsam/anfrage_json.h"
#include "gemeinsam/inhaltsart.h"
#include "labor/messplatz.h"
#include "labor/zuzazid_fehler.h"
#include "labor/zuzazid_zahlen.h"

namespace {

using json = nlohmann::json;

// In bytes; a body of exactly this size still passes, because the check asks for more.
constexpr std::size_t kKoerperHoechstens = 20000;
constexpr std::size_t kProtokollGezeigt = 60;
constexpr const char kMessungPrefix[] = "/api/messung/";

Lieferung fehlerAntwort(int status, const std::string& text) { return Lieferung::json(status, {{"fehler", text}}); }

// The result refers either into objekt, which must then outlive it, or to the one static null. A
// missing field, a null field and an objekt that is no object therefore look the same to the
// caller.
const json& feldOderNull(const json& objekt, const char* name) {
  static const json nichts;
  if (!objekt.is_object()) return nichts;
  auto it = objekt.find(name);
  return it == objekt.end() ? nichts : *it;
}

// Only the JSON boolean true counts; a number 1 or a text "true" gives false.
bool istWahr(const json& objekt, const char* name) { return feldOderNull(objekt, name) == true; }

// One logbook entry as the list shows it.
json zusammenfassung(const json& eintrag) {
  // The const [] of a JSON object must not be used with a missing key, hence the contains check
  // first. The conditional yields a temporary, and binding it to the reference keeps it alive to
  // the end of the function, so versuch may point into it.
  const json& einst = eintrag.contains("einst") && eintrag["einst"].is_object() ? eintrag["einst"] : json::object();
  const json& ergebnis =
      eintrag.contains("ergebnis") && eintrag["ergebnis"].is_object() ? eintrag["ergebnis"] : json::object();
  const json& versuch = feldOderNull(einst, "versuch");
  const std::optional<double> stufe = zuzazid::zahl(feldOderNull(einst, "stufe"));
  // The fraction is cut off, and a missing or out-of-range stufe falls back to 0, so the index
  // always fits the four entries it may select. With stufe 1 the summary shows the second entry of
  // dbm.
  long index = stufe ? static_cast<long>(*stufe) : 0;
  if (index < 0 || index > 3) index = 0;
  const json& punkte = feldOderNull(eintrag, "punkte");
  json z = {
      {"versuch", versuch.is_string() ? versuch : json("resonanz")},
      {"id", feldOderNull(eintrag, "id")},
      {"zeit", feldOderNull(eintrag, "zeit")},
      {"trockenlauf", true},
      {"dBm", Messplatz::dbm[static_cast<std::size_t>(index)]},
      {"paare", einst.contains("paare") ? einst["paare"] : json(0)},
      {"punkte", punkte.is_array() ? punkte.size() : 0},
      {"magnet", einst.contains("magnet") ? einst["magnet"] : json(true)},
      {"fein", einst.contains("fein") ? einst["fein"] : json(false)},
      {"gefunden", istWahr(ergebnis, "gefunden")},
      {"erste", istWahr(eintrag, "erste")},
      {"abgebrochen", istWahr(eintrag, "abgebrochen")},
  };
  // Values the evaluation did not deliver are entered as null, so each summary has the same keys.
  // The lookups below rely on that and only have to ask whether the value is a number.
  for (const char* schluessel : {"halbe_drehung_us", "schwingung_MHz", "halbwert_us", "verschiebung_grad",
                                 "kernlinie_MHz", "mitte_kHz", "rfhalb_us", "rabi_kHz", "pi_us", "tiefe", "f0_MHz",
                                 "feld_G"}) {
    z[schluessel] = feldOderNull(ergebnis, schluessel);
  }
  return z;
}

}  // namespace

std::optional<Messplatz::json> Messplatz::lauf() const {
  std::lock_guard<std::mutex> halte(sperre_);
  return lauf_;
}

// Only the copying happens under sperre_; the summaries are built afterwards, so a long logbook
// does not hold up the run. The newest entry is last in ablage_ and comes first in the list. The
// caller must not hold sperre_, as it is taken here.
std::vector<Messplatz::json> Messplatz::logbuch() const {
  std::deque<json> kopie;
  {
    std::lock_guard<std::mutex> halte(sperre_);
    kopie = ablage_;
  }
  std::vector<json> liste;
  liste.reserve(kopie.size());
  for (auto it = kopie.rbegin(); it != kopie.rend(); ++it) liste.push_back(zusammenfassung(*it));
  return liste;
}

// The list starts with the newest run, so the first hit is the latest success. A later run that
// found nothing does not hide it.
std::optional<Messplatz::json> Messplatz::gefundeneKernlinie() const {
  for (const json& z : logbuch()) {
    if (z["versuch"] == "kernlinie" && z["gefunden"] == true && z["kernlinie_MHz"].is_number()) {
      return json{{"MHz", z["kernlinie_MHz"]}, {"zeit", z["zeit"]}};
    }
  }
  return std::nullopt;
}

// Works like the lookup above. Only rfhalb_us has to be a number; rabi_kHz is passed on even when
// it is null.
std::optional<Messplatz::json> Messplatz::gemesseneRfhalb() const {
  for (const json& z : logbuch()) {
    if (z["versuch"] == "kernrabi" && z["gefunden"] == true && z["rfhalb_us"].is_number()) {
      return json{{"us", z["rfhalb_us"]}, {"rabi_kHz", z["rabi_kHz"]}, {"zeit", z["zeit"]}};
    }
  }
  return std::nullopt;
}

// Takes a fresh reading when no run is under way, then merges the last known readings into the
// status. sperre_ is taken in short pieces and is free during frage and the two logbook lookups,
// which lock for themselves.
Messplatz::json Messplatz::zustand() {
  bool laeuft = false;
  std::uint64_t epoche = 0;
  {
    std::lock_guard<std::mutex> halte(sperre_);
    laeuft = laeuftGerade();
    // Read under the same lock as the run state, to be compared once the exchange is over.
    epoche = epoche_;
  }
  if (!laeuft) {
    try {
      const json antwort = frage("MISS 50");
      std::lock_guard<std::mutex> halte(sperre_);
      // When the station forgot what it had meanwhile, the reading belongs to before.
      if (epoche == epoche_) {
        // The two readings differ when they are missing: without u0 the key wandler_V disappears
        // from the status, without u1 zweite_V stays and is null.
        if (antwort.contains("u0")) {
          letzte_["wandler_V"] = antwort["u0"];
        } else {
          letzte_.erase("wandler_V");
        }
        letzte_["zweite_V"] = antwort.contains("u1") ? antwort["u1"] : json(nullptr);
      }
    } catch (const ZuzazidFehler& f) {
      // A refusal by the controller becomes part of the status and does not make the request fail.
      // Other exceptions are dropped, and the readings from before are shown.
      std::lock_guard<std::mutex> halte(sperre_);
      if (epoche == epoche_) letzte_["fehler"] = f.text;
    } catch (const std::exception&) {
    }
  }
  json letzte;
  {
    std::lock_guard<std::mutex> halte(sperre_);
    letzte = letzte_;
  }
  const std::optional<json> kernlinie = gefundeneKernlinie();
  const std::optional<json> radiowelle = gemesseneRfhalb();
  json status = {
      {"kernlinie", kernlinie ? *kernlinie : json(nullptr)},
      {"radiowelle", radiowelle ? *radiowelle : json(nullptr)},
      {"trockenlauf", true},
      {"pico", wer_},
      {"pico_fehler", nullptr},
      {"laeuft", laeuft},
      {"leistung_dBm", dbm},
      {"messungen_je_haelfte", messungenJeHaelfte},
  };
  // Keys from letzte replace those of the same name set above, so the order of the merge matters.
  status.update(letzte);
  return status;
}

// Only "POST" reaches the two actions; every other method is answered like a read. What throws on
// the way and is not caught further in ends as a 400 reply.
Lieferung Messplatz::antwort(const std::string& methode, const std::string& weg,
                             const std::optional<std::string>& koerper) {
  try {
    if (methode == "POST") {
      // Checked before the route, so an oversized body is refused even where the body is not used.
      if (koerper && koerper->size() > kKoerperHoechstens) return fehlerAntwort(400, "Anfrage zu groß");
      if (weg == "/api/messen") {
        json anfrage = koerper ? anfrage_json::objekt(*koerper) : json::object();
        try {
          return Lieferung::json(200, starte(anfrage));
        } catch (const ZuzazidFehler& f) {
          // A refusal by the station is worded for the user and goes out as it is; other errors
          // get a prefix.
          return fehlerAntwort(400, f.text);
        } catch (const std::exception& e) {
          return fehlerAntwort(400, std::string("Anfrage nicht lesbar: ") + e.what());
        }
      }
      if (weg == "/api/abbrechen") {
        std::lock_guard<std::mutex> halte(sperre_);
        // The flag is set only while a run is under way, so a cancel that comes too late leaves
        // nothing behind. The reply is ok in both cases.
        if (laeuftGerade()) abbruch_ = true;
        return Lieferung::json(200, {{"ok", true}});
      }
      return fehlerAntwort(404, "nicht gefunden");
    }

    if (weg == "/api/zustand") return Lieferung::json(200, zustand());
    if (weg == "/api/lauf") {
      const std::optional<json> l = lauf();
      return Lieferung::json(200, l ? *l : json{{"leer", true}});
    }
    if (weg == "/api/logbuch") return Lieferung::json(200, {{"messungen", logbuch()}});
    static const std::map<std::string, std::pair<const char*, const char*>> kRechnungen = {
        {"/api/rechnung", {"rechnung.json", "Die Rechnung fehlt."}},
        {"/api/rechnung-kernrabi", {"rechnung-kernrabi.json", "Die Rechnung für die Eichung fehlt."}},
        {"/api/rechnung-kernlinie", {"rechnung-kernlinie.json", "Die Rechnung für die Suche fehlt."}},
        {"/api/rechnung-bell", {"rechnung-bell.json", "Die Rechnung für Bell fehlt."}},
        {"/api/rechnung-qubit", {"rechnung-qubit.json", "Die Rechnung für Pulse fehlt."}},
    };
    if (auto r = kRechnungen.find(weg); r != kRechnungen.end()) {
      // Read from disk on each request and passed on without parsing, so a changed file shows
      // without a restart.
      std::optional<std::string> daten = Zuzazidlabor::lies(std::string("messplatz/") + r->second.first, wurzel_);
      if (!daten) return fehlerAntwort(404, r->second.second);
      return Lieferung::roh(std::move(*daten));
    }
    if (weg == "/api/protokoll") {
      std::vector<json> zeilen = protokoll();
      // Drops lines from the front and keeps the newest: of 200 lines the first 140 go and 60
      // remain.
      if (zeilen.size() > kProtokollGezeigt) zeilen.erase(zeilen.begin(), zeilen.end() - kProtokollGezeigt);
      return Lieferung::json(200, {{"zeilen", zeilen}});
    }
    if (weg.rfind(kMessungPrefix, 0) == 0) {
      // sizeof counts the closing zero of the array as well, so one is taken off: 14 - 1 = 13
      // characters are skipped. This works only because the prefix is an array and not a pointer.
      const std::string id = weg.substr(sizeof kMessungPrefix - 1);
      std::lock_guard<std::mutex> halte(sperre_);
      // ablage_ runs from old to new, so when two entries share an id the older one answers.
      for (const json& eintrag : ablage_) {
        if (eintrag.contains("id") && eintrag["id"] == id) return Lieferung::json(200, eintrag);
      }
      return fehlerAntwort(404, "Diese Messung gibt es nicht.");
    }
    // The path serves only as a key into dateien, and the file name comes from the table. A path
    // with ".." in it simply finds no entry. A listed file that cannot be read falls through to
    // the 404 below.
    if (auto d = dateien.find(weg); d != dateien.end()) {
      std::optional<std::string> inhalt = Zuzazidlabor::lies("messplatz/seite/" + d->second, wurzel_);
      if (inhalt) return Lieferung{200, std::string(dateiart(d->second)), std::move(*inhalt), std::nullopt};
    }
    return fehlerAntwort(404, "nicht gefunden");
  } catch (const std::exception& e) {
    return fehlerAntwort(400, std::string("Anfrage nicht lesbar: ") + e.what());
  }
}
