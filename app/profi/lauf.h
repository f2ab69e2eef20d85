// One calculation of the Pro window and its parts, plain values: the settings, the answer histogram, how
// the library computed it, expectation values and state entries on request. The JSON form is lauf_json.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kern/auftrag.h"
#include "plattform/uuid.h"
#include "plattform/zeit.h"
#include "profi/programm_format.h"

// The settings of one run; precision and device go into the job as they are (precision=, device=).
struct Einstellungen {
  int64_t schuesse = 2048;  // as entered; the job limits it to 1 ... 1048576
  int64_t startwert = 1;    // the job uses max(startwert, 1)
  Kern::Genauigkeit genau = Kern::Genauigkeit::exakt;
  Kern::Geraet geraet = Kern::Geraet::automatisch;

  friend bool operator==(const Einstellungen&, const Einstellungen&) = default;
};

// One line of the answer histogram, identified by its answer text.
struct Eintrag {
  std::string schluessel;
  int64_t anzahl = 0;

  friend bool operator==(const Eintrag&, const Eintrag&) = default;
};

// How the library computed a run; gesamt is measured by the application.
struct Rechenweg {
  std::string verfahren;
  std::string geraet;
  std::string genauigkeit;
  double normfehler = 0;
  double lesen = 0;
  double rechnen = 0;
  double ziehen = 0;
  double gesamt = 0;
  int64_t operationen = 0;
  int64_t gruppen = 0;
  std::string darstellung;

  friend bool operator==(const Rechenweg&, const Rechenweg&) = default;
};

// One expectation value of a Pauli product; two entries for one product stay distinct by their id.
struct Erwartung {
  plattform::Uuid id = plattform::Uuid::neu();
  std::string pauli;
  double wert = 0;

  friend bool operator==(const Erwartung&, const Erwartung&) = default;
};

// One entry of a computed state vector.
struct Amplitude {
  int64_t index = 0;
  std::string basis;
  double re = 0;
  double im = 0;

  double p() const { return re * re + im * im; }
  friend bool operator==(const Amplitude&, const Amplitude&) = default;
};

// One run of the Pro window, identified by its id.
struct Lauf {
  plattform::Uuid id = plattform::Uuid::neu();
  plattform::Zeitpunkt datum = plattform::jetzt();
  std::string titel;
  ProgrammFormat format = ProgrammFormat::qasm;
  std::string text;
  Einstellungen einstellungen;
  int64_t qubits = 0;
  std::vector<Eintrag> haeufig;  // at most 4096, by anzahl descending, ties by schluessel ascending
  int64_t verschieden = 0;       // distinct answers among all shots
  int64_t rest = 0;              // shots whose answers are not in haeufig
  std::optional<Rechenweg> weg;
  std::optional<std::string> fehler;
  std::optional<int64_t> fehlerZeile;
  std::optional<std::vector<double>> zJeQubit;
  std::vector<Erwartung> erwartungen;
  std::optional<std::vector<Amplitude>> zustand;
  bool dynamisch = false;  // from the prepared program: measures, resets or branches inside the circuit
  bool abgebrochen = false;

  friend bool operator==(const Lauf&, const Lauf&) = default;
};
