#include "profi/worte.h"

#include <charconv>
#include <cmath>

#include "kern/gatter_tabelle.h"

namespace ProgrammLeser {

namespace {

// The k-th operand as a plain integer; "?" when the reader dropped it.
std::string qubit(const Gatter& g, size_t k) {
  return k < g.qubits.size() ? ganzeZahlText(g.qubits[k]) : std::string("?");
}

// The first parameter in percent, rounded half away from zero.
std::string prozent(const Gatter& g) {
  if (g.winkel.empty() || !std::isfinite(g.winkel[0] * 100)) return "?";
  char buf[400];
  const auto [ende, ec] =
      std::to_chars(buf, buf + sizeof buf, std::round(g.winkel[0] * 100), std::chars_format::fixed, 0);
  std::string text(buf, ende);
  return text == "-0" ? "0" : text;
}

// The first character in lower case (ASCII and the Latin-1 capitals, which is all the table starts with).
std::string kleinAnfang(std::string s) {
  if (s.empty()) return s;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c >= 'A' && c <= 'Z') {
    s[0] = static_cast<char>(c + 32);
  } else if (c == 0xC3 && s.size() > 1) {
    const auto d = static_cast<unsigned char>(s[1]);
    if (d >= 0x80 && d <= 0x9E && d != 0x97) s[1] = static_cast<char>(d + 32);
  }
  return s;
}

}  // namespace

std::string wort(const Gatter& g, const Zahlform& zahlform) {
  // A name outside the table is its own sentence.
  const Kern::GatterArt* art = Kern::gatterArt(g.name);
  // Q0 is 0 when the gate has no operand at all: the diagram draws such a gate on wire 0.
  const std::string q0 = g.qubits.empty() ? "0" : ganzeZahlText(g.qubits[0]);
  std::string s;
  const std::string_view satz = art ? art->satz : std::string_view();
  if (!art) s = g.name;
  for (size_t i = 0; i < satz.size();) {
    const size_t auf = satz.find('{', i);
    s.append(satz.substr(i, auf == std::string_view::npos ? std::string_view::npos : auf - i));
    if (auf == std::string_view::npos) break;
    const size_t zu = satz.find('}', auf);
    if (zu == std::string_view::npos) break;
    const std::string_view feld = satz.substr(auf + 1, zu - auf - 1);
    if (feld == "q0")
      s += q0;
    else if (feld == "q1")
      s += qubit(g, 1);
    else if (feld == "q2")
      s += qubit(g, 2);
    else if (feld == "winkel")
      s += g.winkel.empty() ? std::string("?°") : grad(g.winkel[0], zahlform);
    else if (feld == "prozent")
      s += prozent(g);
    else if (feld == "bit")
      s += g.bit ? ganzeZahlText(*g.bit) : q0;
    i = zu + 1;
  }
  if (g.bedingung)
    return "Wenn Bit " + ganzeZahlText(g.bedingung->bit) + " = " + ganzeZahlText(g.bedingung->wert) + ": " +
           kleinAnfang(std::move(s));
  return s;
}

std::string wort(const Gatter& gatter) { return wort(gatter, Zahlform::nutzer()); }

std::vector<std::string> inWorten(const Programmansicht& p, long long schuesse, long long hoechstens,
                                  const Zahlform& zahlform) {
  std::vector<std::string> zeilen;
  if (p.qubits < 1) return zeilen;
  const long long schritte = std::max(p.spalten, 0);
  const long long gezeigt = std::min(std::max(hoechstens, 0LL), schritte);
  // Only the shown steps are described; the others are only counted.
  std::vector<std::string> schritt(static_cast<size_t>(gezeigt));
  for (const Gatter& g : p.gatter) {
    if (g.spalte < 0 || g.spalte >= gezeigt) continue;
    std::string& s = schritt[static_cast<size_t>(g.spalte)];
    if (!s.empty()) s += ", ";
    s += wort(g, zahlform);
  }
  for (long long i = 0; i < gezeigt; ++i)
    zeilen.push_back("Schritt " + ganzeZahlText(i + 1) + ": " + schritt[static_cast<size_t>(i)] + ".");
  if (gezeigt < schritte)
    zeilen.push_back("… und noch " + ganzeZahlText(schritte - gezeigt) + " Schritte, zusammen " +
                     zahlform.ganz(static_cast<long long>(p.gatter.size())) + " Gatter.");
  if (p.dynamisch)
    zeilen.push_back("Jeder der " + zahlform.ganz(schuesse) +
                     " Schüsse wird einzeln gerechnet, mit den Messungen mittendrin.");
  else
    zeilen.push_back("Zum Schluss: alle " + ganzeZahlText(p.qubits) + " Qubits messen, " +
                     zahlform.ganz(schuesse) + "-mal.");
  return zeilen;
}

std::vector<std::string> inWorten(const Programmansicht& p, long long schuesse, long long hoechstens) {
  return inWorten(p, schuesse, hoechstens, Zahlform::nutzer());
}

}  // namespace ProgrammLeser
