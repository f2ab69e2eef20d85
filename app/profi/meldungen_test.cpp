/*
 * Checks three text functions against fixed inputs and answers. qasmDeutsch replaces known English
 * phrases inside a message and keeps the rest, zeileAus pulls a line number out of a message, and
 * uebersetzt swaps a message only when its whole text is known. What they don't recognise comes
 * back unchanged or, for the number, as nullopt.
 */
#include "profi/meldungen.h"

#include <gtest/gtest.h>

namespace ProfiRechner {
namespace {

// A longer phrase has to be replaced before a shorter one inside it: with "not supported" first,
// "reset is not supported" would end as "reset is geht nicht". Words without an entry stay
// English, like the "but" in "erwartet ';' but fehlt:".
TEST(QasmDeutsch, LinePrefixAndPhrasesInTableOrder) {
  const struct {
    const char* englisch;
    const char* deutsch;
  } faelle[] = {
      {"OpenQASM line 7: unknown gate 'foo'", "Zeile 7: unbekanntes Gatter 'foo'"},
      {"OpenQASM line 12: index out of range for q", "Zeile 12: Index außerhalb des Bereichs bei q"},
      {"index out of range", "Index außerhalb des Bereichs"},
      {"OpenQASM line 3: reset is not supported", "Zeile 3: reset geht nicht"},
      {"opaque not supported", "opaque geht nicht"},
      {"OpenQASM line 2: expected ';' but missing", "Zeile 2: erwartet ';' but fehlt:"},
      {"OpenQASM line 4: conditions on registers with more than one bit are not supported; use a single bit",
       "Zeile 4: Bedingungen auf Registern mit mehr als einem Bit gehen nicht; nimm ein einzelnes Bit"},
      {"OpenQASM line 5: nested conditions are not supported", "Zeile 5: verschachtelte Bedingungen gehen nicht"},
      {"measure: quantum and classical operands differ in size",
       "measure: Quanten- und klassischer Teil sind verschieden groß"},
      {"unknown gate a, unknown gate b", "unbekanntes Gatter a, unbekanntes Gatter b"},
      // Only a prefix at the very start with digits, colon and blank is rewritten.
      {"OpenQASM line x: declared twice", "OpenQASM line x: doppelt angelegt"},
      {"at OpenQASM line 3: more than 60 qubits", "at OpenQASM line 3: mehr als 60 Qubits"},
      {"OpenQASM line 9:missing", "OpenQASM line 9:fehlt:"},
      {"Unknown Gate", "Unknown Gate"},  // case-sensitive
  };
  for (const auto& f : faelle) EXPECT_EQ(qasmDeutsch(f.englisch), f.deutsch) << f.englisch;
}

TEST(ZeileAus, FirstLineNumberAnywhere) {
  const struct {
    const char* text;
    std::optional<int64_t> zeile;
  } faelle[] = {
      {"OpenQASM line 7: unknown gate", 7},
      {"error in line 12 near line 14", 12},
      {"the line x, then line 3", 3},
      {"no number here", std::nullopt},
      {"line", std::nullopt},
      {"line 99999999999999999999", std::nullopt},
      {"deadline 5", 5},  // the regular expression has no word boundary
  };
  for (const auto& f : faelle) EXPECT_EQ(zeileAus(f.text), f.zeile) << f.text;
}

TEST(Uebersetzt, WholeTextsOnly) {
  EXPECT_EQ(uebersetzt("Repeated wire"), "Ein Gatter nennt dasselbe Qubit zweimal.");
  EXPECT_EQ(uebersetzt("Work budget exceeded"),
            "Die Schaltung ist für den Prozessor zu groß. Stell das Gerät auf „automatisch“ oder „Grafikchip“.");
  EXPECT_EQ(uebersetzt("The state is too large for the graphics memory of this Mac"),
            "Der Zustand passt nicht in den Speicher dieses Rechners. Versuch einfache Genauigkeit oder weniger "
            "Qubits.");
  EXPECT_EQ(uebersetzt("Unknown instruction"),
            "Unbekanntes Gatter. Erlaubt sind H, X, Y, Z, S, SDG, T, TDG, SX, SXDG, RX, RY, RZ, P, U, CX, CY, CZ, "
            "SWAP, CP, CCX, M, RESET, IF.");
  // Near misses of known texts (a trailing blank, a small first letter, an added ": FOO") must
  // come back untouched.
  for (const char* gleich : {"Cancelled", "Repeated wire ", "repeated wire", "", "Unknown instruction: FOO"})
    EXPECT_EQ(uebersetzt(gleich), gleich);
}

}  // namespace
}  // namespace ProfiRechner
