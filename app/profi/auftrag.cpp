/*
 * Writes jobs directly as text. One helper writes the start of the header with qubits, shots and
 * seed, the builders append output kind, precision and device, and a second helper joins header
 * and instruction lines.
 */
#include "profi/auftrag.h"

#include <algorithm>

namespace ProfiRechner {
namespace {

// Header line + line feed, then every instruction line with its line feed.
std::string auftrag(std::string kopf, const std::vector<std::string>& zeilen,
                    const std::vector<std::string>& danach = {}) {
  kopf += '\n';
  for (const std::string& z : zeilen) kopf += z + '\n';
  for (const std::string& z : danach) kopf += z + '\n';
  return kopf;
}

// Ends in a space because the builders append the output kind directly. The shot count is written
// as given, so callers limit it first; a seed of 0 or -3 becomes 1.
std::string anfang(const Vorbereitet& v, int64_t schuesse, const Einstellungen& e) {
  return "PHASENHOF_CORE_V1 " + std::to_string(v.qubits) + " " + std::to_string(schuesse) + " " +
         std::to_string(std::max<int64_t>(e.startwert, 1)) + " ";
}

}  // namespace

int64_t schussZahl(int64_t schuesse) { return std::clamp<int64_t>(schuesse, 1, hoechsteSchuesse); }

// Compares exactly, so "GPU" or an empty word is refused. The builders below copy the words
// without checking them.
bool einstellungenGueltig(const Einstellungen& e) {
  return (e.genau == "exact" || e.genau == "single") &&
         (e.geraet == "auto" || e.geraet == "cpu" || e.geraet == "gpu");
}

std::string auftragRechnen(const Vorbereitet& v, const Einstellungen& e) {
  return auftrag(anfang(v, schussZahl(e.schuesse), e) + "samples packed precision=" + e.genau +
                     " device=" + e.geraet,
                 v.zeilen);
}

std::string auftragErwartung(const Vorbereitet& v, const Einstellungen& e, uint64_t maske,
                             const std::vector<std::string>& drehung) {
  return auftrag(anfang(v, 1, e) + "z " + std::to_string(maske) + " precision=" + e.genau + " device=" + e.geraet,
                 v.zeilen, drehung);
}

std::string auftragZustand(const Vorbereitet& v, const Einstellungen& e) {
  // The device is fixed here; e.geraet is not read.
  return auftrag(anfang(v, 1, e) + "state precision=" + e.genau + " device=cpu", v.zeilen);
}

}  // namespace ProfiRechner
