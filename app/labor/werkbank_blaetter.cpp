/*
 * Holds the table of sheets that the workbench offers and builds the replies made from it.
 * blaetter walks the table and lists the sheets whose files are present, adding measurements to
 * print files; bauplan puts that list into the building plan. blatt delivers one sheet by its key
 * and einbau one part model by its name. Both look the request's text up in a fixed table first,
 * so a file outside the tables cannot be named. Files are read afresh on each call, and the
 * functions share no changeable state.
 */
#include "labor/werkbank_blaetter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "gemeinsam/inhaltsart.h"
#include "labor/zuzazid_fehler.h"

namespace Werkbank {

// The order here is the order of the list that blaetter returns. Rows of one group need not stand
// together: the two packages stand between pictures. finde takes the first row with a matching
// key, so a key used twice would hide the later row. The array's length is written out; removing a
// row without lowering it leaves an empty Blatt at the end, while one row too many does not
// compile.
const std::array<Blatt, 99> blaetterListe = {{
    {"urteil", "Bauen", "Klappt der Nachbau? Urteil je Stufe", "nachbau/URTEIL.md"},
    {"inbetriebnahme", "Bauen", "Inbetriebnahme Schritt für Schritt", "nachbau/INBETRIEBNAHME.md"},
    {"schaltplan", "Bauen", "Schaltplan der Stufe 1 in Worten", "nachbau/SCHALTPLAN.md"},
    {"anpassen", "Bauen", "Wenn etwas nicht passt: Teile anpassen", "nachbau/ANPASSEN.md"},
    {"werkzeug", "Bauen", "Werkzeug und Verbrauchsmaterial", "nachbau/WERKZEUG.md"},
    {"stueckliste", "Bauen", "Stückliste mit Preisen", "nachbau/STUECKLISTE.md"},
    {"messplatz", "Bauen", "Der Messplatz am Raspberry", "nachbau/MESSPLATZ.md"},
    {"pico-programm", "Bauen", "Programm für den Pico: Bericht und erste Probe", "messplatz/pico/README.md"},
    {"raspberry-einrichten", "Bauen", "Raspberry einrichten", "nachbau/RASPBERRY.md"},
    {"messplatz-readme", "Bauen", "Was die Seite des Messplatzes zeigt", "nachbau/MESSPLATZ-SEITE.md"},
    {"entwurf", "Bauen", "Entwurf des Aufbaus", "nachbau/ENTWURF.md"},
    {"stufe2-teile", "Bauen", "Stufe 2: Teile für Mikrowelle und Magnet", "nachbau/STUFE2-TEILE.md"},
    {"wandler", "Bauen", "Der Strom-Spannungs-Wandler", "nachbau/WANDLER.md"},
    {"stufe3", "Bauen", "Stufe 3: Radiowelle und Kernspin", "nachbau/STUFE3.md"},
    {"stufe4", "Bauen", "Stufe 4: der Bell-Zustand", "nachbau/STUFE4.md"},
    {"gestell", "Bauen", "Das Gestell bauen", "nachbau/GESTELL.md"},
    {"joch", "Bauen", "Joch und Magnete einsetzen", "nachbau/JOCH.md"},
    {"passprobe", "Bauen", "Passprobe drucken und prüfen", "nachbau/PASSPROBE.md"},
    {"einschub", "Bauen", "Der Einschub für den Stein", "nachbau/EINSCHUB.md"},
    {"laserwiege", "Bauen", "Die Laserwiege justieren", "nachbau/LASERWIEGE.md"},
    {"labor-readme", "Rechnen", "Machbarkeit: das Modell und seine Prüfung", "README.md"},
    {"zuzazid-readme", "Rechnen", "Die Rechenprogramme steinaufbau und steinrechner", "zuzazid/README.md"},
    {"werkbank-readme", "Rechnen", "Die Werkbank selbst", "werkbank/README.md"},
    {"dauerbetrieb-log", "Protokolle", "Stufe 1 im Dauerbetrieb", "nachbau/dauerbetrieb.log"},
    {"pulse-stufe2-log", "Protokolle", "Stufe 2: die ersten Pulse", "nachbau/pulse-stufe2.log"},
    {"wandler-log", "Protokolle", "Der Wandler im Test", "nachbau/wandler.log"},
    {"ersatzstein-log", "Protokolle", "Der Ersatzstein", "nachbau/ersatzstein.log"},
    {"qubit-log", "Protokolle", "Das Qubit: Rabi und Ramsey", "nachbau/qubit.log"},
    {"stufe3-log", "Protokolle", "Stufe 3 im Test", "nachbau/stufe3.log"},
    {"bell-log", "Protokolle", "Der Bell-Versuch", "nachbau/bell.log"},
    {"kernlinie-log", "Protokolle", "Die Suche nach der Kernlinie", "nachbau/kernlinie.log"},
    {"dj-log", "Protokolle", "Die erste Rechnung", "nachbau/dj.log"},
    {"spule-schleife-log", "Protokolle", "Spule und Schleife vermessen", "nachbau/spule-schleife.log"},
    {"stufe2-reserve-log", "Protokolle", "Stufe 2: Reserve der Mikrowelle", "nachbau/stufe2-reserve.log"},
    {"kernrabi-log", "Protokolle", "Rabi am Kernspin", "nachbau/kernrabi.log"},
    {"nachbau-log", "Protokolle", "Tagebuch des Nachbaus", "nachbau/nachbau.log"},
    {"pruefung-log", "Protokolle", "Prüfung des Modells, 26 Punkte", "pruefung.log"},
    {"katalog-log", "Protokolle", "Prüfung des Teilekatalogs", "zuzazid/katalog.log"},
    {"bau-json", "Protokolle", "Prüfung der Druckteile", "nachbau/pruefung-bau.json"},
    {"bild-steckplan", "Bilder", "Steckplan der Stufe 1", "nachbau/steckplan.svg"},
    {"bild-schaltplan", "Bilder", "Schaltplan des Wandlers", "nachbau/schaltplan.svg"},
    {"bild-passprobe-oben", "Bilder", "Passprobe von oben", "nachbau/bilder/passprobe-oben.png"},
    {"paket-messplatz", "Software und Konstruktion", "Messplatz und Programm für den Pico, als Paket für den Raspberry", "messplatz/paket/messplatz-paket.tar.gz"},
    {"paket-konstruktion", "Software und Konstruktion", "Konstruktion der Druckteile: OpenSCAD-Dateien und Bauskript", "nachbau/paket/konstruktion-paket.tar.gz"},
    {"bild-spule", "Bilder", "Die Spule", "nachbau/bilder/spule.png"},
    {"bild-gestell", "Bilder", "Gestell von vorn", "nachbau/gestell.png"},
    {"bild-haube", "Bilder", "Die Haube", "nachbau/bilder/haube.png"},
    {"bild-gestell-oben", "Bilder", "Gestell von oben", "nachbau/bilder/gestell-oben.png"},
    {"bild-gestell-seite", "Bilder", "Gestell von der Seite", "nachbau/bilder/gestell-seite.png"},
    {"bild-gestell-kleinteile", "Bilder", "Kleinteile des Gestells", "nachbau/bilder/gestell-kleinteile.png"},
    {"bild-schleife", "Bilder", "Die Schleife am Stein", "nachbau/bilder/schleife.png"},
    {"bild-zusammenbau", "Bilder", "Alles zusammengebaut", "nachbau/bilder/zusammenbau.png"},
    {"bild-einschub", "Bilder", "Der Einschub", "nachbau/bilder/einschub.png"},
    {"bild-zusatzmagnet", "Bilder", "Der Zusatzmagnet", "nachbau/bilder/zusatzmagnet.png"},
    {"bild-wiege", "Bilder", "Die Laserwiege", "nachbau/bilder/wiege.png"},
    {"bild-strahl-oben", "Bilder", "Der Strahl von oben", "nachbau/bilder/strahl-oben.png"},
    {"bild-strahl-seite", "Bilder", "Der Strahl von der Seite", "nachbau/bilder/strahl-seite.png"},
    {"bild-schleuse", "Bilder", "Die Lichtschleuse", "nachbau/bilder/schleuse.png"},
    {"bild-nah", "Bilder", "Der Stein aus der Nähe", "nachbau/bilder/nah.png"},
    {"bild-oben", "Bilder", "Der Aufbau von oben", "nachbau/bilder/oben.png"},
    {"bild-joch", "Bilder", "Das Joch mit Magneten", "nachbau/bilder/joch.png"},
    {"bild-kleinteile", "Bilder", "Alle Kleinteile", "nachbau/bilder/kleinteile.png"},
    {"bild-passprobe", "Bilder", "Die Passprobe", "nachbau/bilder/passprobe.png"},
    {"stl-passprobe", "Druckdateien", "Passprobe", "nachbau/passprobe.stl"},
    {"stl-joch", "Druckdateien", "Joch", "nachbau/druck/joch.stl"},
    {"stl-deckel", "Druckdateien", "Deckel (2 Stück)", "nachbau/druck/deckel.stl"},
    {"stl-gier", "Druckdateien", "Gierteller", "nachbau/druck/gier.stl"},
    {"stl-nick", "Druckdateien", "Nickbügel", "nachbau/druck/nick.stl"},
    {"stl-halter", "Druckdateien", "Halter des Einschubs", "nachbau/druck/halter.stl"},
    {"stl-karte-d", "Druckdateien", "Einschub D für den Stein", "nachbau/druck/karte_D.stl"},
    {"stl-karte-l", "Druckdateien", "Einschub L für die Linse", "nachbau/druck/karte_L.stl"},
    {"stl-passprobe-einschub", "Druckdateien", "Passprobe des Einschubs", "nachbau/druck/passprobe_einschub.stl"},
    {"stl-kleinteile", "Druckdateien", "Kleinteile", "nachbau/druck/kleinteile.stl"},
    {"stl-laserhalter", "Druckdateien", "Laserhalter", "nachbau/druck/laserhalter.stl"},
    {"stl-wiege", "Druckdateien", "Laserwiege", "nachbau/druck/wiege.stl"},
    {"stl-stellwelle-v", "Druckdateien", "Stellwelle vorn", "nachbau/druck/stellwelle_v.stl"},
    {"stl-stellwelle-h", "Druckdateien", "Stellwelle hinten", "nachbau/druck/stellwelle_h.stl"},
    {"stl-laserschluessel", "Druckdateien", "Laserschlüssel (2 Stück)", "nachbau/druck/laserschluessel.stl"},
    {"stl-durchf-ring", "Druckdateien", "Durchführungsring", "nachbau/druck/durchf_ring.stl"},
    {"stl-linsenhalter", "Druckdateien", "Linsenhalter", "nachbau/druck/linsenhalter.stl"},
    {"stl-rohr", "Druckdateien", "Rohr der Sammeloptik", "nachbau/druck/rohr.stl"},
    {"stl-rohrhalter", "Druckdateien", "Rohrhalter", "nachbau/druck/rohrhalter.stl"},
    {"stl-buegel", "Druckdateien", "Bügel", "nachbau/druck/buegel.stl"},
    {"stl-fuss", "Druckdateien", "Fuß (2 Stück)", "nachbau/druck/fuss.stl"},
    {"stl-tragblock", "Druckdateien", "Tragblock (2 Stück)", "nachbau/druck/tragblock.stl"},
    {"stl-eplatte", "Druckdateien", "Platte für die Elektronik", "nachbau/druck/eplatte.stl"},
    {"stl-gestell-kleinteile", "Druckdateien", "Kleinteile des Gestells", "nachbau/druck/gestell_kleinteile.stl"},
    {"stl-wand-hinten", "Druckdateien", "Wand hinten", "nachbau/druck/wand_hinten.stl"},
    {"stl-wand-vorn", "Druckdateien", "Wand vorn", "nachbau/druck/wand_vorn.stl"},
    {"stl-haube-hinten", "Druckdateien", "Haube hinten", "nachbau/druck/haube_hinten.stl"},
    {"stl-haube-vorn", "Druckdateien", "Haube vorn", "nachbau/druck/haube_vorn.stl"},
    {"stl-fugenbuegel", "Druckdateien", "Fugenbügel", "nachbau/druck/fugenbuegel.stl"},
    {"stl-schluessel", "Druckdateien", "Schlüssel", "nachbau/druck/schluessel.stl"},
    {"stl-kabelklammer", "Druckdateien", "Kabelklammer", "nachbau/druck/kabelklammer.stl"},
    {"stl-spulenkoerper", "Druckdateien", "Spulenkörper", "nachbau/druck/spulenkoerper.stl"},
    {"stl-griff", "Druckdateien", "Griff (2 Stück)", "nachbau/druck/griff.stl"},
    {"stl-zm-fassung", "Druckdateien", "Fassung des Zusatzmagneten", "nachbau/druck/zm_fassung.stl"},
    {"stl-zm-klotz", "Druckdateien", "Klotz des Zusatzmagneten", "nachbau/druck/zm_klotz.stl"},
    {"stl-zm-passprobe", "Druckdateien", "Passprobe: Fassung und Klotz des Zusatzmagneten", "nachbau/druck/zm_passprobe.stl"},
}};

// These names serve directly as file names below "nachbau/einbau/", so spelling and case matter,
// as in "zm_klotz_A". The length must follow the number of names: if it were larger, the array
// would end in empty names and istEinbauTeil would accept an empty text.
const std::array<std::string_view, 47> einbauTeile = {
    "joch",          "deckel",        "magnete",      "gier_fest",     "gier_arm",   "nick",
    "halter",        "traeger",       "stein",        "schrauben_fest", "schrauben_arm", "stangen",
    "laserhalter",   "linsenhalter",  "rohr",         "einbauten",     "rohrhalter", "buegel",
    "fuesse",        "huelsen",       "tragbloecke",  "eplatte",       "laser",      "optik",
    "elektronik",    "waende",        "haube_hinten", "haube_vorn",    "fugenbuegel", "schalter",
    "punkt",         "schluessel",    "schleife",     "buchsen",       "kabelklammern", "spulenkoerper",
    "spule",         "abgriff",       "griffe",       "wiege",         "stellwellen", "stellschrauben",
    "durchf_ring",   "zm_fassung",    "zm_klotz_A",   "zm_magnet",     "zm_schrauben"};

namespace {

// The text after the last "." ("gz" for ".tar.gz").
std::string_view endungVon(std::string_view pfad) {
  // A text without a dot gives an empty extension. The result is a view into `pfad` and is valid
  // as long as that text is.
  const size_t punkt = pfad.rfind('.');
  return punkt == std::string_view::npos ? std::string_view() : pfad.substr(punkt + 1);
}

// "nachbau/druck/joch.stl" gives "joch.stl"; a path without a slash comes back whole. This too is
// a view into the argument.
std::string_view letzterTeil(std::string_view pfad) {
  const size_t strich = pfad.rfind('/');
  return strich == std::string_view::npos ? pfad : pfad.substr(strich + 1);
}

// The file's size by moving to its end; absent when it cannot be opened, is no regular file or the move fails.
std::optional<long long> groesse(const std::filesystem::path& datei) {
  // O_NONBLOCK keeps the call from hanging when the path is a named pipe without a writer; such a
  // file is then turned away by the check for a regular file.
  const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<long long> ergebnis;
  // The type is asked of the open descriptor, so that it and the size belong to the same file even
  // if the path is replaced meanwhile.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t ende = ::lseek(fd, 0, SEEK_END);
    // An empty file gives 0, which is a present value and differs from the absent result.
    if (ende >= 0) ergebnis = static_cast<long long>(ende);
  }
  ::close(fd);
  return ergebnis;
}

// The pointer leads into the constant table, so it stays valid for the whole run. A null result
// means that the key is unknown.
const Blatt* finde(std::string_view schluessel) {
  for (const Blatt& b : blaetterListe) {
    if (b.schluessel == schluessel) return &b;
  }
  return nullptr;
}

}  // namespace

// The extension is taken from the file name alone, so a dot in a folder's name has no influence.
// Types not handled here are left to dateiart.
std::string blattArt(std::string_view pfad) {
  // Notes, logs and records are shown as text in the browser rather than handed to another program.
  const std::string_view endung = endungVon(letzterTeil(pfad));
  if (endung == "md" || endung == "log" || endung == "json") return "text/plain; charset=utf-8";
  return std::string(dateiart(pfad));
}

int stueck(std::string_view schluessel) {
  // The same five sheets carry "(2 Stück)" in their titles in blaetterListe. The two places are
  // not linked, so a changed number of pieces has to be entered in both.
  for (std::string_view doppelt : {"stl-deckel", "stl-fuss", "stl-tragblock", "stl-griff", "stl-laserschluessel"}) {
    if (schluessel == doppelt) return 2;
  }
  return 1;
}

// Exact comparison, capitals included: "zm_klotz_A" is found and "zm_klotz_a" is not.
bool istEinbauTeil(std::string_view name) {
  return std::find(einbauTeile.begin(), einbauTeile.end(), name) != einbauTeile.end();
}

nlohmann::json blaetter(const std::filesystem::path& wurzel) {
  // Stays an empty object when the report is missing, unreadable or of another shape. The list is
  // then still complete and merely lacks the measurements.
  nlohmann::json druckteile = nlohmann::json::object();
  if (const auto pruefung = Zuzazidlabor::json("nachbau/pruefung-bau.json", wurzel)) {
    if (pruefung->is_object()) {
      const auto teile = pruefung->find("teile");
      if (teile != pruefung->end() && teile->is_object()) druckteile = *teile;
    }
  }
  nlohmann::json liste = nlohmann::json::array();
  for (const Blatt& b : blaetterListe) {
    const auto bytes = groesse(Zuzazidlabor::datei(b.pfad, wurzel));
    // A sheet whose file is missing is left out, so the list shows what is there at the moment of
    // the call. An empty file stays in, with 0 bytes.
    if (!bytes) continue;
    const std::string datei(letzterTeil(b.pfad));
    // For the packages this is "gz", since the part after the last dot counts.
    const std::string art(endungVon(b.pfad));
    nlohmann::json eintrag = {{"id", b.schluessel}, {"gruppe", b.gruppe}, {"name", b.titel},
                              {"datei", datei},     {"art", art},         {"bytes", *bytes}};
    if (art == "stl" && datei.size() >= 4) {
      // The report is searched by file name without ".stl", not by the sheet's key: the sheet
      // "stl-karte-d" has the file "karte_D.stl", so the member looked for is "karte_D". The
      // length check above keeps the subtraction of 4 from wrapping around.
      const auto teil = druckteile.find(datei.substr(0, datei.size() - 4));
      // A print file that the report does not know is listed without "mass".
      if (teil != druckteile.end() && teil->is_object()) {
        nlohmann::json mass = nlohmann::json::object();
        for (const char* name : {"groesse_mm", "volumen_cm3", "gramm_voll"}) {
          const auto wert = teil->find(name);
          // A value missing from the report becomes null, so that "mass" has the same members for
          // each part that has one.
          mass[name] = wert == teil->end() ? nlohmann::json(nullptr) : *wert;
        }
        // The number of pieces comes from the table of this program and not from the report.
        mass["stueck"] = stueck(b.schluessel);
        eintrag["mass"] = std::move(mass);
      }
    }
    liste.push_back(std::move(eintrag));
  }
  return liste;
}

// The reply is the content of stufen.json with two members added. Members named "blaetter" or
// "kaufteile" that the file already has are replaced.
nlohmann::json bauplan(const std::filesystem::path& wurzel) {
  auto plan = Zuzazidlabor::json("nachbau/stufen.json", wurzel);
  // Without the stages there is no plan to show, so this file is required. The exception becomes a
  // 404 with this text in werkbank.cpp.
  if (!plan || !plan->is_object()) throw ZuzazidFehler("Der Bauplan ist nicht lesbar.");
  (*plan)["blaetter"] = blaetter(wurzel);
  // The parts to buy are optional: if their file cannot be read, the member is null and the rest
  // of the plan still goes out.
  const auto kauf = Zuzazidlabor::json("nachbau/kaufteile.json", wurzel);
  (*plan)["kaufteile"] = kauf ? *kauf : nlohmann::json(nullptr);
  return *plan;
}

// The key is the text behind "/blatt/" in the request, for example "stl-joch". It is compared with
// the table and does not become part of a path.
Lieferung blatt(std::string_view schluessel, const std::filesystem::path& wurzel) {
  const Blatt* b = finde(schluessel);
  std::optional<std::string> daten;
  if (b) daten = Zuzazidlabor::lies(b->pfad, wurzel);
  // An unknown key and a listed sheet whose file cannot be read get the same answer. After this
  // line `b` is not null, because `daten` is filled only when a row was found.
  if (!daten) return Lieferung::json(404, {{"fehler", "Dieses Blatt gibt es nicht."}});
  const std::string_view endung = endungVon(b->pfad);
  std::optional<std::string> ablage;
  // Print files and archives carry their bare file name in the reply, "karte_D.stl" for
  // "nachbau/druck/karte_D.stl". For the other kinds the field stays empty.
  if (endung == "stl" || endung == "gz") ablage = std::string(letzterTeil(b->pfad));
  return Lieferung{200, blattArt(b->pfad), std::move(*daten), std::move(ablage)};
}

// There are two ways to fail. An unknown name gives an empty result, which leaves the answer to
// the caller; a known part whose file cannot be read gives a finished 404 with its own text.
std::optional<Lieferung> einbau(std::string_view name, const std::filesystem::path& wurzel) {
  if (!istEinbauTeil(name)) return std::nullopt;
  // Built after the name has been found in the table, so no slash or dots from the request can get
  // into the path.
  const std::string pfad = "nachbau/einbau/" + std::string(name) + ".stl";
  auto daten = Zuzazidlabor::lies(pfad, wurzel);
  if (!daten) return Lieferung::json(404, {{"fehler", "Dieses Teil ist noch nicht gebaut."}});
  // Unlike a print file delivered by blatt, the model carries no file name in the last field.
  return Lieferung{200, std::string(dateiart(pfad)), std::move(*daten), std::nullopt};
}

}  // namespace Werkbank
