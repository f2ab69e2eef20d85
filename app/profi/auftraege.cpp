/*
 * Builds typed jobs from a prepared program and the run's settings. A shared helper fills the
 * common fields and copies the program's lines; each builder then sets the arguments, extra lines
 * or device that its kind of output needs.
 */
#include "profi/auftraege.h"

#include <algorithm>

namespace ProfiRechner {
namespace {

Kern::Auftrag auftrag(const Vorbereitet& v, int64_t schuesse, const Einstellungen& e, Kern::Ausgabe ausgabe) {
  Kern::Auftrag a;
  a.qubits = v.qubits;
  a.schuesse = schuesse;
  a.startwert = static_cast<uint64_t>(std::max<int64_t>(e.startwert, 1));
  a.ausgabe = ausgabe;
  a.genauigkeit = e.genau;
  a.geraet = e.geraet;
  a.zeilen = v.zeilen;
  return a;
}

}  // namespace

int64_t schussZahl(int64_t schuesse) { return std::clamp<int64_t>(schuesse, 1, hoechsteSchuesse); }

Kern::Auftrag auftragRechnen(const Vorbereitet& v, const Einstellungen& e) {
  Kern::Auftrag a = auftrag(v, schussZahl(e.schuesse), e, Kern::Ausgabe::proben);
  a.argumente = {"packed"};
  return a;
}

Kern::Auftrag auftragErwartung(const Vorbereitet& v, const Einstellungen& e, uint64_t maske,
                               const std::vector<std::string>& drehung) {
  // One shot, whatever number the settings ask for.
  Kern::Auftrag a = auftrag(v, 1, e, Kern::Ausgabe::erwartung);
  a.argumente = {std::to_string(maske)};
  // The rotation lines must follow the program's own, because they act on its final state.
  a.zeilen.insert(a.zeilen.end(), drehung.begin(), drehung.end());
  return a;
}

Kern::Auftrag auftragZustand(const Vorbereitet& v, const Einstellungen& e) {
  Kern::Auftrag a = auftrag(v, 1, e, Kern::Ausgabe::zustand);
  // Replaces the device from the settings, so a job asked for gpu still says cpu.
  a.geraet = Kern::Geraet::prozessor;
  return a;
}

}  // namespace ProfiRechner
