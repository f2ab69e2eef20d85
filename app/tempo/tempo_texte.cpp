#include "tempo/tempo_texte.h"

#include <chrono>
#include <cstdio>

#include "plattform/marke.h"
#include "plattform/schreibweise.h"
#include "tempo/tempo_bericht_text.h"

namespace tempo_texte {
namespace {

// Looks up with find, so a const report works and no key is added. `sonst` stands in only for a
// missing key: an entry that is there but empty comes back empty.
std::string macWert(const TempoBericht& b, const char* key, const std::string& sonst = "") {
  auto it = b.mac.find(key);
  return it == b.mac.end() ? sonst : it->second;
}

// The machine's model; an empty one (an earlier record of a machine without DMI) is not known either.
std::string modell(const TempoBericht& b, const std::string& sonst) {
  const std::string m = macWert(b, "modell");
  return m.empty() ? sonst : m;
}

// The first `zeichen` characters of a UTF-8 text, with "…" when there were more.
std::string gekuerzt(const std::string& text, size_t zeichen) {
  size_t n = 0;
  // `n` counts the characters begun so far, and the cut falls where one too many begins, so a
  // character is never split and a text of exactly `zeichen` characters stays whole. "äöü" cut at
  // 2: characters begin at bytes 0, 2 and 4; at byte 4 `n` is 2, and the first 4 bytes plus "…"
  // are returned.
  for (size_t i = 0; i < text.size(); ++i) {
    // A character begins at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == zeichen) return text.substr(0, i) + "…";
  }
  return text;
}

}  // namespace

std::string fallName(const std::string& name) { return gekuerzt(name, kNameZeichen); }

std::string fallHilfe(const std::string& name) {
  // Equal means nothing was hidden, so no tooltip is needed. The cut is counted in characters by
  // gekuerzt, so comparing byte lengths with kNameZeichen would be wrong for umlauts.
  return fallName(name) == name ? std::string() : gekuerzt(name, kHilfeZeichen);
}

std::string kopf(bool store) {
  return store ? "Dieselben dichten Schaltungen wie in unserer Messreihe: QFT, zufällige Ziegel, Quantum Volume und "
                 "QAOA, je 2.048 Messungen, gerechnet mit dem Phasenhof-Kern auf diesem Rechner."
               : "Dieselben dichten Schaltungen wie in unserer Messreihe: QFT, zufällige Ziegel, Quantum Volume und "
                 "QAOA, je 2.048 Messungen. Sind andere Simulatoren installiert, misst die App sie nach derselben "
                 "Regel mit.";
}

std::string laufZeile(TempoUmfang umfang, const std::vector<Gegner>& gegner) {
  std::string namen;
  // The separator goes before each name but the first: "Qiskit Aer", then "Qiskit Aer, qsim". The
  // order is that of `gegner`.
  for (const Gegner& g : gegner) namen += (namen.empty() ? "" : ", ") + g.name;
  return std::string(umfang.name()) + " · bis " + std::to_string(umfang.hoechstens()) + " Qubits · " +
         (gegner.empty() ? std::string("nur unser Kern") : namen);
}

std::string umfangZeile(TempoUmfang umfang) {
  return std::string(umfang.name()) + " · bis " + std::to_string(umfang.hoechstens()) + " Qubits";
}

std::string dauer(TempoUmfang umfang, bool store) {
  // Begins with the full stop that ends the duration before it, so both variants append it
  // directly.
  const std::string schluss = ". Am besten mit Netzteil und ohne andere große Programme.";
  if (store) return "Dauer: " + std::string(umfang.dauerKern()) + schluss;
  return "Nur der Kern: " + std::string(umfang.dauerKern()) + ". Mit anderen Simulatoren: " +
         std::string(umfang.dauerMit()) + schluss;
}

std::string nichtGefunden(const GegnerArt& art) { return art.name + ": nicht gefunden"; }

std::string gefragt(const std::vector<std::string>& pythons) {
  if (pythons.empty()) return "Kein Python gefunden, das sich fragen ließe.";
  std::string text = "Gefragt: ";
  for (size_t i = 0; i < pythons.size(); ++i) text += (i ? ", " : "") + pythons[i];
  return text;
}
std::string pipZeile(const GegnerArt& art) { return "python3 -m pip install " + art.paket; }

std::string keinPythonImOrdner(const std::string& ordner) { return "In diesem Ordner liegt kein „bin/python“: " + ordner; }

std::string keinPython(const std::string& programm) { return programm + " antwortet nicht als Python."; }

std::string umgebungZeile(const GegnerArt& art) {
  // The "&&" keeps pip from running when the environment could not be made. Calling the
  // environment's own pip installs there without activating it. pipGesperrt names the same folder,
  // so the two must change together.
  return "python3 -m venv ~/phasenhof-venv && ~/phasenhof-venv/bin/pip install " + art.paket;
}

std::string pipGesperrt(const std::string& python) {
  return "python3 ist hier " + python +
         ", von der Paketverwaltung verwaltet: pip lässt dort keine Pakete zu. Lege dir mit einer der Zeilen oben "
         "eine eigene Umgebung an und wähle danach „Umgebung wählen …“ mit dem Ordner ~/phasenhof-venv.";
}

std::string nichtGesucht(const std::string& grund) {
  return "Nach anderen Simulatoren ließ sich nicht suchen; ob welche installiert sind, ist nicht bekannt. " + grund;
}

std::string nurKern(const std::string& grund) {
  return "Gemessen wird nur der Kern: nach anderen Simulatoren ließ sich nicht suchen. " + grund;
}

std::string ergebnisZeile(const TempoBericht& b) {
  const plattform::Schreibweise schreib = plattform::Schreibweise::nutzer();
  std::string z = schreib.abgekuerztesDatum(b.datum) + ", " + schreib.kurzeZeit(b.datum) + " · " +
                  std::string(b.umfang.name()) + " · " + macWert(b, "chip") + " · " + macWert(b, "speicherGB") + " GB";
  if (!b.vollstaendig) z += " · abgebrochen";
  return z;
}

std::string fallZeile(const TempoFall& fall, const std::vector<Gegner>& gegner) {
  std::string z = "Kern exakt " + tempo_bericht_text::zeitText(fall.exakt()) + " · Kern einfach " + tempo_bericht_text::zeitText(fall.einfach());
  for (const Gegner& g : gegner) {
    // The list decides order and names, the case's map only the times: a competitor without an
    // entry is left out, and an entry whose key is not in the list is not shown.
    auto e = fall.gegner.find(g.key);
    if (e != fall.gegner.end()) z += " · " + g.name + " " + tempo_bericht_text::zeitDesGegners(e->second);
  }
  return z;
}

std::array<std::string, 3> kachelZeilen(const Kachel& k) {
  using namespace tempo_bericht_text;
  // Callers pick the lines by index, so the order is fixed: 0 competitor, 1 factor sentence, 2
  // counts.
  return {k.gegner.name + " " + k.gegner.version + " · " + genauigkeit(k.gegner), kachelSatz(k), kachelZaehlung(k)};
}

std::string dateiStamm(const TempoBericht& b) {
  // Rounding the time point down to whole days gives the UTC day, whatever time zone is set, so
  // one report gets the same name everywhere.
  const std::chrono::year_month_day tag(std::chrono::floor<std::chrono::days>(b.datum));
  char datum[32];
  // Zero-padded, year first, so that names sort by date; "2026-03-14" takes 11 bytes with its end
  // mark.
  std::snprintf(datum, sizeof datum, "%04d-%02u-%02u", static_cast<int>(tag.year()), static_cast<unsigned>(tag.month()),
                static_cast<unsigned>(tag.day()));
  std::string name = modell(b, "Mac");
  // A machine name may hold a "/", which no file name can.
  for (char& c : name)
    if (c == '/') c = '-';
  return std::string("Phasenhof-Tempo-") + datum + "-" + name;
}

std::string mailBetreff(const TempoBericht& b) {
  return "Phasenhof Tempo-Messung: " + macWert(b, "chip", "Mac") + ", " + macWert(b, "speicherGB") + " GB";
}

std::string mailText(const TempoBericht& b) {
  const std::string m = modell(b, "");
  // An unknown model drops its comma as well, leaving "(Normal)". The model goes in as recorded,
  // "/" included, since only file names need it replaced.
  return "Hallo " + std::string(marke::hersteller) + ",\n\nhier meine Tempo-Messung aus der App Phasenhof (" +
         std::string(b.umfang.name()) + (m.empty() ? "" : ", " + m) + "). Der Bericht hängt an.\n";
}

std::string keinMailProgramm() {
  return "Auf diesem Rechner ist kein Mail-Programm eingerichtet. Sichere den Bericht und schick ihn an " +
         std::string(marke::kontakt) + ".";
}

std::string mailNichtGeoeffnet() {
  return "Das Mail-Programm ließ sich nicht öffnen. Sichere den Bericht und schick ihn an " + std::string(marke::kontakt) +
         ".";
}

std::string mailHilfe() {
  return "Öffnet eine fertige E-Mail an " + std::string(marke::kontakt) +
         " mit dem Bericht im Anhang. Abschicken musst du selbst.";
}

std::string mailKnopf() { return "An die " + std::string(marke::hersteller) + " schicken"; }

}  // namespace tempo_texte
