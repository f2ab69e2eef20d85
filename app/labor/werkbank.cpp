/*
 * Turns one workbench request into one reply. The antwort overloads end in the one taking a Tisch,
 * which sends a POST to rechnen and any other method to lesen. lesen tries fixed API paths, then
 * the prefixes for sheets, parts and scripts, then the table of page files, and falls back to a
 * 404. rechnen checks the body before a calculation sees it. Exceptions that neither road handles
 * itself end as a 400 in the last overload.
 */
#include "labor/werkbank.h"

#include <array>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "gemeinsam/anfrage_json.h"
#include "gemeinsam/inhaltsart.h"
#include "labor/werkbank_blaetter.h"
#include "labor/werkbank_katalog.h"
#include "labor/werkbank_rechnung.h"
#include "labor/zuzazid_fehler.h"

namespace Werkbank {
namespace {

struct Seite {
  std::string_view weg;
  std::string_view datei;  // below "werkbank/"
};
// A path must match a row exactly, so this branch serves just the files listed here. The first two
// rows give the start page two addresses.
constexpr std::array<Seite, 6> dateien = {{{"/", "index.html"},
                                           {"/index.html", "index.html"},
                                           {"/werkbank.css", "werkbank.css"},
                                           {"/werkbank.js", "werkbank.js"},
                                           {"/tisch3d.js", "tisch3d.js"},
                                           {"/oeffentlich.css", "oeffentlich.css"}}};

struct Kurve {
  std::string_view weg;
  std::string_view datei;
  std::string_view fehlt;
};
// When the file cannot be read, `fehlt` is the text of the 404, so the page can tell a curve not
// yet computed from an unknown path.
constexpr std::array<Kurve, 5> kurven = {{
    {"/api/dauerbetrieb", "nachbau/kurven-dauerbetrieb.json", "Die Kurven für den Dauerbetrieb sind noch nicht gerechnet."},
    {"/api/qubit", "nachbau/kurven-qubit.json", "Die Kurven für das Qubit sind noch nicht gerechnet."},
    {"/api/kernlinie", "nachbau/kurven-kernlinie.json", "Die Suche nach der Kernlinie ist noch nicht gerechnet."},
    {"/api/bell", "nachbau/kurven-bell.json", "Die Kurven für den Bell-Versuch sind noch nicht gerechnet."},
    {"/api/dj", "nachbau/kurven-dj.json", "Die erste Rechnung ist noch nicht gerechnet."},
}};

Lieferung nichtGefunden() { return Lieferung::json(404, {{"fehler", "nicht gefunden"}}); }

// `name` is relative to the lab root. The whole file is held in memory, and a failed read becomes
// the ordinary 404.
Lieferung datei(std::string name, std::string typ, const std::filesystem::path& wurzel) {
  auto daten = Zuzazidlabor::lies(name, wurzel);
  if (!daten) return nichtGefunden();
  return Lieferung{200, std::move(typ), std::move(*daten), std::nullopt};
}

Lieferung lesen(const std::string& weg, const std::filesystem::path& wurzel) {
  if (weg == "/api/katalog") return Lieferung::json(200, katalogAntwort(wurzel));
  if (weg == "/api/bauplan") {
    try {
      return Lieferung::json(200, bauplan(wurzel));
    } catch (const ZuzazidFehler& f) {
      // The status is fixed at 404 here, whereas rechnen passes on the status the error carries.
      return Lieferung::json(404, {{"fehler", f.text}});
    }
  }
  for (const Kurve& k : kurven) {
    if (weg != k.weg) continue;
    auto daten = Zuzazidlabor::lies(k.datei, wurzel);
    if (!daten) return Lieferung::json(404, {{"fehler", k.fehlt}});
    return Lieferung::roh(std::move(*daten));
  }
  if (weg.starts_with("/blatt/")) return blatt(std::string_view(weg).substr(7), wurzel);
  // The prefix takes 8 characters and the ending 4, hence the 12: "/einbau/joch.stl" has 16, so
  // substr(8, 4) yields "joch". A name einbau does not know comes back empty and falls through to
  // the final 404.
  if (weg.starts_with("/einbau/") && weg.ends_with(".stl") && weg.size() >= 12) {
    if (auto teil = einbau(std::string_view(weg).substr(8, weg.size() - 12), wurzel)) return std::move(*teil);
  }
  // A NUL would end the file name early, so such a path names no file either.
  if (weg.starts_with("/vendor/three/") && weg.ends_with(".js") && weg.find("..") == std::string::npos &&
      weg.find('\0') == std::string::npos) {
    // `weg` brings its own leading slash: "/vendor/three/x.js" becomes
    // "werkbank/vendor/three/x.js".
    return datei("werkbank" + weg, std::string(dateiart(weg)), wurzel);
  }
  for (const Seite& s : dateien) {
    if (weg == s.weg) return datei("werkbank/" + std::string(s.datei), std::string(dateiart(s.datei)), wurzel);
  }
  return nichtGefunden();
}

Lieferung rechnen(const std::string& weg, const std::optional<std::string>& koerper, const Tisch& tisch) {
  // Bodies of 1 to 99999 bytes go on; the size is checked before any parsing.
  if (!koerper || koerper->empty() || koerper->size() >= 100000) {
    return Lieferung::json(400, {{"fehler", "Anfrage zu groß oder leer"}});
  }
  const nlohmann::json anfrage = anfrage_json::wert(*koerper);
  // The calculations take an object, so a body such as [1] is refused even though it is valid
  // JSON.
  if (!anfrage.is_object()) return Lieferung::json(400, {{"fehler", "Anfrage nicht lesbar"}});
  try {
    if (weg == "/api/zustand") return Lieferung::json(200, zustand(anfrage, "keine", tisch));
    if (weg == "/api/spektrum") return Lieferung::json(200, spektrum(anfrage, tisch));
    if (weg == "/api/stelle_feld") return Lieferung::json(200, stelleFeld(anfrage, tisch));
  } catch (const ZuzazidFehler& f) {
    // The error's own status is kept, so a setup file that cannot be written stays a 500 and is
    // not blamed on the request.
    return Lieferung::json(f.status, {{"fehler", f.text}});
  }
  return nichtGefunden();
}

}  // namespace

Lieferung antwort(const std::string& methode, const std::string& weg, const std::optional<std::string>& koerper) {
  return antwort(methode, weg, koerper, Tisch());
}

Lieferung antwort(const std::string& methode, const std::string& weg, const std::optional<std::string>& koerper,
                  const std::filesystem::path& wurzel) {
  return antwort(methode, weg, koerper, Tisch{wurzel});
}

Lieferung antwort(const std::string& methode, const std::string& weg, const std::optional<std::string>& koerper,
                  const Tisch& tisch) {
  try {
    if (methode == "POST") return rechnen(weg, koerper, tisch);
    return lesen(weg, tisch.wurzel);
  } catch (const std::exception& f) {
    return Lieferung::json(400, {{"fehler", std::string("Anfrage nicht lesbar: ") + f.what()}});
  } catch (...) {
    return Lieferung::json(400, {{"fehler", "Anfrage nicht lesbar: unbekannter Fehler"}});
  }
}

}  // namespace Werkbank
