// The learning experiments of the web pages: checking a page's request (pruefen), the playground notation
// and its network questions (spielwiese, frage, netz), and running a checked request on the library
// (ausfuehren). Refusals and failures are VersuchFehler with a ready-to-show German text. Everything here
// is free of shared state and callable from any thread; the runs block for the whole library call. Free
// functions: the checks and the locks in versuche_pruefen.cpp, the playground in versuche_spielwiese.cpp,
// the network questions in versuche_netz.cpp, the runs in versuche_ausfuehren.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kern/kern.h"

struct VersuchFehler {
  std::string text;
};

namespace Versuche {

inline constexpr int schuesse = 2048;
inline constexpr int startwert = 42;
inline constexpr int oben = 64;
inline constexpr const char* implementierung = "phasenhof-core-v1";

// One row of the lock mode of "suche": qubits, highest code, Grover rounds.
struct Schloss {
  int qubits;
  int64_t hoechster;
  int64_t runden;
};
const std::vector<Schloss>& schloesser();
const Schloss* schlossFuer(int64_t qubits);

// The cleaned request of a page's request.
nlohmann::json pruefen(const nlohmann::json& anfrage);

// The native instruction lines of a playground circuit.
std::vector<std::string> spielwiese(int64_t qubits, const std::string& notation);
// The cleaned network question for a circuit of `qubits` qubits.
nlohmann::json frage(int64_t qubits, const nlohmann::json& frage);
// Answers a network question about the circuit's final state.
nlohmann::json netz(int64_t qubits, const std::vector<std::string>& zeilen, const nlohmann::json& frage,
                    Kern::Tor& kern = Kern::tor());

// Runs a cleaned request; the result fields for the job's record.
nlohmann::json ausfuehren(const nlohmann::json& anfrage, Kern::Tor& kern = Kern::tor());
// Runs one job; the library's reply and the wall span in seconds. A cancelled run is refused with
// "Abgebrochen.", any other error with "Der Rechenkern lehnte ab: " and the library's text.
std::pair<nlohmann::json, double> rechne(const Kern::Auftrag& auftrag, Kern::Tor& kern = Kern::tor());
// The fields every sampling run carries.
nlohmann::json kernFelder(const nlohmann::json& antwort, double wand);
// Grover rounds for N candidates.
int64_t runden(double kandidaten);

// A JSON number with an exact integer value (2.0 counts), clamped to the 64-bit range; else nothing.
std::optional<int64_t> ganzzahl(const nlohmann::json& wert);

}  // namespace Versuche
