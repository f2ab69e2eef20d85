// The one table through which every message of the simulation library and its OpenQASM reader reaches the
// user in German. A row pairs an English pattern ("{}" stands for any text) with its German text ("{1}",
// "{2}" take the pattern's texts in order, {erlaubt} the allowed instruction names). The reader's
// "OpenQASM line <n>: " becomes "Zeile <n>: "; a message no row knows is shown whole after "Der Rechenkern
// meldet: ", never half translated. Pure functions over constant tables; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ProfiRechner {

struct Meldung {
  std::string_view englisch;
  std::string_view deutsch;
};

// Every row, for tests.
std::span<const Meldung> meldungen();

// A library or reader message in German.
std::string deutsch(std::string_view meldung);
// The reader's error in German (its line prefix rewritten), and the line number it names.
std::string qasmDeutsch(std::string_view fehler);
std::optional<int64_t> zeileAus(std::string_view fehler);
// The German text of a run's error.
std::string uebersetzt(std::string_view fehler);

}  // namespace ProfiRechner
