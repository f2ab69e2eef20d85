// The one table through which every message of the simulation library and its OpenQASM reader reaches the
// user in German. A row pairs an English pattern ("{}" stands for any text) with its German text ("{1}",
// "{2}" take the pattern's texts in order, quoted as gemeinsam::zitat bounds them, {erlaubt} the allowed
// instruction names). The reader's "OpenQASM line <n>: " becomes "Zeile <n>: "; a message no row knows is
// shown untranslated after "Der Rechenkern meldet: " (bounded the same way), never half translated. Pure
// functions over constant tables; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kern/auftrag.h"

namespace Kern {

// What a message means to the callers that act on it beyond showing it.
enum class Grund {
  sonst,
  abgebrochen,  // the run was cancelled
  zuBreit,      // a connected group of qubits is wider than any method holds
  speicher,     // the memory of this computer does not hold the state or the sector
};

struct Meldung {
  std::string_view englisch;
  std::string_view deutsch;
  Grund grund = Grund::sonst;
};

// Every row, for tests.
std::span<const Meldung> meldungen();

// A library or reader message in German.
std::string deutsch(std::string_view meldung);
// The meaning of a library message: the reason of the row that matches it, Grund::sonst when none does.
Grund grund(std::string_view meldung);
// The reader's error in German (its line prefix rewritten), and the line number it names.
std::string qasmDeutsch(std::string_view fehler);
std::optional<int64_t> zeileAus(std::string_view fehler);
// The German text of a run's error.
std::string uebersetzt(std::string_view fehler);

// What a refusal's advice may build on: this machine and the run's settings. Only advice the user can
// follow here is given: no graphics chip to choose where there is none, no single precision where it is
// chosen already or cannot help (the processor computes exactly).
struct Lage {
  bool grafikchip = false;       // the library found a usable graphics device
  bool einfach = false;          // precision "single" chosen
  Geraet geraet = Geraet::automatisch;  // the device setting
  int64_t qubits = 0;            // the program's width, 0 when unknown
  bool dynamisch = false;        // measurements in the middle, resets or noise
  uint64_t freierSpeicher = 0;   // bytes this computer has available, 0 when unknown
};
// The German text of a run's error with advice that fits the machine; the memory refusals name what the
// state needs and what the machine has free, in GB.
std::string uebersetzt(std::string_view fehler, const Lage& lage);

}  // namespace Kern
