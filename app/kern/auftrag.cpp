/*
 * Turns a typed job into the library's text: wort() gives each option its header word, kopf()
 * joins the words in a fixed order and text() appends the instruction lines.
 */
#include "kern/auftrag.h"

namespace Kern {

std::string_view wort(Ausgabe a) {
  switch (a) {
    case Ausgabe::proben: return "samples";
    case Ausgabe::erwartung: return "z";
    case Ausgabe::zustand: return "state";
    case Ausgabe::netz: return "netz";
    case Ausgabe::reihe: return "reihe";
    case Ausgabe::grover: return "grover";
  }
  // Reached only by a value outside the enumerators; it then reads like the default output.
  return "samples";
}

std::string_view wort(Geraet g) {
  switch (g) {
    case Geraet::automatisch: return "auto";
    case Geraet::prozessor: return "cpu";
    case Geraet::grafikchip: return "gpu";
  }
  return "auto";
}

std::string_view wort(Genauigkeit g) { return g == Genauigkeit::einfach ? "single" : "exact"; }

std::optional<Geraet> geraetAus(std::string_view w) {
  // Compares with wort() itself, so both directions share one spelling; a new enumerator must be
  // added to this list as well.
  for (Geraet g : {Geraet::automatisch, Geraet::prozessor, Geraet::grafikchip})
    if (w == wort(g)) return g;
  return std::nullopt;
}

std::optional<Genauigkeit> genauigkeitAus(std::string_view w) {
  for (Genauigkeit g : {Genauigkeit::exakt, Genauigkeit::einfach})
    if (w == wort(g)) return g;
  return std::nullopt;
}

std::string Auftrag::kopf() const {
  std::string k = "PHASENHOF_CORE_V1 ";
  k += std::to_string(qubits);
  k += ' ';
  k += std::to_string(schuesse);
  k += ' ';
  k += std::to_string(startwert);
  k += ' ';
  k += wort(ausgabe);
  // Joined by bare blanks: an argument that contains a blank becomes two header words.
  for (const std::string& a : argumente) {
    k += ' ';
    k += a;
  }
  if (genauigkeit) {
    k += " precision=";
    k += wort(*genauigkeit);
  }
  if (geraet) {
    k += " device=";
    k += wort(*geraet);
  }
  if (mps) k += " method=mps";
  return k;
}

std::string Auftrag::text() const {
  std::string t = kopf();
  // One extra byte per line feed: "H 0" and "CX 0 1" add 4 + 7 to the header's length + 1, so
  // appending needs no further allocation.
  size_t laenge = t.size() + 1;
  for (const std::string& z : zeilen) laenge += z.size() + 1;
  t.reserve(laenge);
  t += '\n';
  for (const std::string& z : zeilen) {
    t += z;
    t += '\n';
  }
  return t;
}

}  // namespace Kern
