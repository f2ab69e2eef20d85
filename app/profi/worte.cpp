#include "profi/worte.h"

#include <charconv>
#include <cmath>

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
  const std::string& n = g.name;
  // Q0 is 0 when the gate has no operand at all: the diagram draws such a gate on wire 0.
  const std::string q0 = g.qubits.empty() ? "0" : ganzeZahlText(g.qubits[0]);
  const std::string q1 = qubit(g, 1), q2 = qubit(g, 2);
  const auto winkel = [&] { return g.winkel.empty() ? std::string("?°") : grad(g.winkel[0], zahlform); };
  std::string s;
  if (n == "H")
    s = "Münze schnippen (H) auf Qubit " + q0;
  else if (n == "X")
    s = "Umdrehen (X) auf Qubit " + q0;
  else if (n == "Y")
    s = "Umdrehen mit Phase (Y) auf Qubit " + q0;
  else if (n == "Z")
    s = "Phase umkehren (Z) auf Qubit " + q0;
  else if (n == "S")
    s = "Viertelphase (S) auf Qubit " + q0;
  else if (n == "SDG")
    s = "Viertelphase zurück (S†) auf Qubit " + q0;
  else if (n == "T")
    s = "Achtelphase (T) auf Qubit " + q0;
  else if (n == "TDG")
    s = "Achtelphase zurück (T†) auf Qubit " + q0;
  else if (n == "SX")
    s = "Halbes Umdrehen (√X) auf Qubit " + q0;
  else if (n == "SXDG")
    s = "Halbes Umdrehen zurück (√X†) auf Qubit " + q0;
  else if (n == "I")
    s = "Nichts tun (I) auf Qubit " + q0;
  else if (n == "RX")
    s = "Drehen um die X-Achse um " + winkel() + " (RX) auf Qubit " + q0;
  else if (n == "RY")
    s = "Drehen um die Y-Achse um " + winkel() + " (RY) auf Qubit " + q0;
  else if (n == "RZ")
    s = "Drehen um die Z-Achse um " + winkel() + " (RZ) auf Qubit " + q0;
  else if (n == "P")
    s = "Phase um " + winkel() + " (P) auf Qubit " + q0;
  else if (n == "U")
    s = "Allgemeine Drehung (U) auf Qubit " + q0;
  else if (n == "CX")
    s = "Wenn-dann (CX) von Qubit " + q0 + " auf Qubit " + q1;
  else if (n == "CY")
    s = "Wenn-dann mit Y (CY) von Qubit " + q0 + " auf Qubit " + q1;
  else if (n == "CZ")
    s = "Gemeinsame Phase (CZ) von Qubit " + q0 + " und " + q1;
  else if (n == "CP")
    s = "Gemeinsame Phase um " + winkel() + " (CP) von Qubit " + q0 + " und " + q1;
  else if (n == "SWAP")
    s = "Tauschen (SWAP) von Qubit " + q0 + " und " + q1;
  else if (n == "CCX")
    s = "Doppel-Wenn-dann (Toffoli) von Qubit " + q0 + " und " + q1 + " auf Qubit " + q2;
  else if (n == "XXZ")
    s = "Kopplung (XXZ) von Qubit " + q0 + " und " + q1;
  else if (n == "M")
    s = "Messen: Qubit " + q0 + " in Bit " + (g.bit ? ganzeZahlText(*g.bit) : q0);
  else if (n == "RESET")
    s = "Auf 0 zurücksetzen: Qubit " + q0;
  else if (n == "BITFLIP")
    s = "Rauschen: Qubit " + q0 + " klappt mit " + prozent(g) + " % um";
  else if (n == "PHASEFLIP")
    s = "Rauschen: Phase von Qubit " + q0 + " kippt mit " + prozent(g) + " %";
  else if (n == "DAMP")
    s = "Rauschen: Qubit " + q0 + " verliert Energie mit " + prozent(g) + " %";
  else if (n == "MARK")
    s = "Orakel: markiert den gesuchten Zustand";
  else if (n == "DIFFUSE")
    s = "Diffusion über alle Qubits";
  else
    s = n;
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
