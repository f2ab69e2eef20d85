/*
 * Turns a finished benchmark report into one German HTML page, with its style inline and nothing
 * loaded from elsewhere. The report is first reduced to a tally per competitor, and the page shows
 * these tallies between the machine table and the list of single circuits. Both steps only read
 * the report and keep nothing between calls. Names, versions, machine values and notes from the
 * report are escaped before they enter the markup, while fixed labels go in as they are.
 */
#include "tempo/tempo_bericht.h"

#include <algorithm>

#include "plattform/marke.h"
#include "plattform/schreibweise.h"
#include "tempo/tempo_bericht_text.h"

namespace {

using namespace tempo_bericht_text;

// The rules take their colours from four variables, which the dark scheme redefines, so a new
// colour needs a value in both places. The class names must match those written by html below.
constexpr const char* kStil =
    ":root{--tinte:#17233e;--tinte2:#54637b;--papier:#fff;--linie:#dfe5f0;color-scheme:light dark}\n"
    "@media (prefers-color-scheme:dark){:root{--tinte:#eef2fa;--tinte2:#aab5cf;--papier:#0d1428;--linie:#2a3760}}\n"
    "body{font-family:-apple-system,BlinkMacSystemFont,\"Helvetica Neue\",sans-serif;font-size:16px;"
    "line-height:1.55;color:var(--tinte);background:var(--papier);margin:0}\n"
    "main{max-width:980px;margin:0 auto;padding:32px 20px}\n"
    "h1{font-size:30px;margin:0 0 4px}\n"
    "h2{font-size:20px;margin:32px 0 10px}\n"
    ".klein{color:var(--tinte2);font-size:14px}\n"
    ".kacheln{display:grid;grid-template-columns:repeat(auto-fit,minmax(260px,1fr));gap:12px}\n"
    ".kachel{border:1px solid var(--linie);border-radius:16px;padding:14px 16px}\n"
    ".kachel b{display:block;font-size:19px;margin:6px 0}\n"
    ".fall{border-top:1px solid var(--linie);padding:8px 0;font-variant-numeric:tabular-nums}\n"
    ".fall span{color:var(--tinte2)}\n"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:4px 16px;margin:0}\n"
    "dt{color:var(--tinte2)}\n"
    "dd{margin:0}\n";

// One row of the machine table, "<dt>Chip</dt><dd>M3</dd>"; nothing when the value is not known.
std::string macZeile(const TempoBericht& b, const char* titel, const char* key, const char* danach = "") {
  auto it = b.mac.find(key);
  // A missing key and an empty value are treated alike. Only the value is escaped, so title and
  // suffix must be fixed text: "16" with the suffix " GB" reads "16 GB".
  if (it == b.mac.end() || it->second.empty()) return {};
  return std::string("<dt>") + titel + "</dt><dd>" + escaped(it->second) + danach + "</dd>";
}

}  // namespace

namespace tempo_bericht {

// Gives one tile per competitor in the report's order, also when none of its times count; von is
// then 0 and bis is empty. With 6 s against our 2 s and then 1 s against 2 s, von ends at 2, vorn
// at 1 and bis at 3.
std::vector<Kachel> kacheln(const TempoBericht& bericht) {
  std::vector<Kachel> liste;
  for (const Gegner& g : bericht.gegner) {
    Kachel k{g, 0, 0, 0, std::nullopt};
    for (const TempoFall& f : bericht.faelle) {
      auto eintrag = f.gegner.find(g.key);
      // A time no measurement can have given (a report written by hand) counts for nothing, least of all a win.
      if (eintrag == f.gegner.end() || !eintrag->second.s || !Zeit::moeglich(*eintrag->second.s)) continue;
      const std::optional<double> kern = kernZeit(f, g);
      // Without a time of our own there is nothing to compare, so the case does not enter von
      // either.
      if (!kern) continue;
      const double s = *eintrag->second.s;
      ++k.von;
      // A tie counts in von but not as a lead.
      if (s > *kern) ++k.vorn;
      // An entry marked ueber still counts as compared and can count as a lead, but its ratio
      // stays out of bis.
      if (eintrag->second.ueber) {
        ++k.ueber;
      } else {
        // Keeps the largest ratio; starting from 0 lets the first one in, even one below 1 where
        // the competitor was faster.
        k.bis = std::max(s / *kern, k.bis.value_or(0));
      }
    }
    liste.push_back(std::move(k));
  }
  return liste;
}

// Appends the page from top to bottom. Elements are opened and closed in different statements, so
// a section has to be moved or made conditional as a whole.
std::string html(const TempoBericht& b) {
  std::string h;
  h += "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
       "content=\"width=device-width,initial-scale=1\">\n";
  h += "<title>Phasenhof Tempo-Messung</title><style>\n";
  h += kStil;
  h += "</style></head><body><main>\n";
  h += "<h1>Phasenhof Tempo-Messung</h1><p class=\"klein\">";
  const plattform::Schreibweise schreib = plattform::Schreibweise::nutzer();
  h += escaped(schreib.langesDatum(b.datum) + ", " + schreib.kurzeZeit(b.datum));
  h += " · Umfang " + escaped(b.umfang.name()) + " · Dauer " + escaped(zeitText(b.dauer));
  if (!b.vollstaendig) h += " · abgebrochen";
  h += "</p>\n";
  // What the machine record does not know (a graphics core count on Linux, say) is left out.
  h += "<h2>Rechner</h2><dl>" + macZeile(b, "Modell", "modell") + macZeile(b, "Chip", "chip") +
       macZeile(b, "Speicher", "speicherGB", " GB") + "\n";
  // The row for the operating system reads the key "macOS" whatever the platform, and only its
  // title is general. The list is closed here even when no row was written.
  h += macZeile(b, "Grafikchip", "gpuKerne", " Kerne") + macZeile(b, "Prozessor", "prozessorKerne", " Kerne") +
       macZeile(b, "Betriebssystem", "macOS") + macZeile(b, "Rechenkern", "kern") + "</dl>";

  const std::vector<Kachel> liste = kacheln(b);
  // The section depends on competitors being in the report, not on times: one without a comparable
  // time still gets its tile.
  if (!liste.empty()) {
    h += "<h2>Gegen andere Simulatoren auf diesem Rechner</h2><div class=\"kacheln\">";
    for (const Kachel& k : liste) {
      h += "<div class=\"kachel\"><span class=\"klein\">" + escaped(k.gegner.name) + " " + escaped(k.gegner.version) +
           " · " + genauigkeit(k.gegner) + "</span>";
      h += "<b>" + escaped(kachelSatz(k)) + "</b><span>" + kachelZaehlung(k) + "</span></div>";
    }
    h += "</div>";
  }

  h += "<h2>Alle Schaltungen</h2>";
  for (const TempoFall& f : b.faelle) {
    h += "<div class=\"fall\"><b>" + escaped(f.fall) + "</b><br><span>Kern exakt " + zeitText(f.exakt()) +
         " · Kern einfach " + zeitText(f.einfach());
    for (const Gegner& g : b.gegner) {
      auto eintrag = f.gegner.find(g.key);
      // A competitor without an entry for this circuit is left out of the line. One whose entry
      // holds no time is still shown, unlike in the tally above.
      if (eintrag == f.gegner.end()) continue;
      h += " · " + escaped(g.name) + " " + escaped(zeitDesGegners(eintrag->second));
    }
    h += "</span></div>";
  }

  // This explanation is fixed text. Its numbers, such as five runs or 26 qubits, are not read from
  // the report, so a change to the measuring has to be repeated here.
  h += "<h2>Wie gemessen wurde</h2><ul><li>Je Schaltung 2.048 Messungen, gemessen wird der ganze Aufruf; ein "
       "Aufwärmlauf, dann der Median aus fünf Läufen.</li>";
  h += "<li>Unser Kern wurde am Anfang und am Ende gemessen; es zählt der langsamere Wert. Bei den anderen zählt "
       "der gemessene Wert, bei qsim die bessere der Fusionsbreiten 2 und 3.</li>";
  h += "<li>Lightning und Kokkos rechnen ab 26 Qubits einen einzigen Lauf. Nach 5 Minuten wird abgebrochen.</li>"
       "<li>Jeder Simulator steht gegen unseren Kern in gleicher Genauigkeit: doppelt gegen exakt, einfach gegen "
       "einfach.</li></ul>";

  if (!b.hinweise.empty()) {
    h += "<h2>Hinweise</h2><ul>";
    for (const std::string& hinweis : b.hinweise) h += "<li>" + escaped(hinweis) + "</li>";
    h += "</ul>";
  }
  h += "<p class=\"klein\">Erstellt mit der App Phasenhof von der " + std::string(marke::hersteller) + ", " +
       std::string(marke::seitenHost) + ". Der Bericht enthält keine Angaben zur Person.</p></main></body></html>";
  return h;
}

}  // namespace tempo_bericht
