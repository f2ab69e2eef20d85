/*
 * Holds the application's instruction table against the library's gate codes and checks the texts
 * the table adds. The first test looks up each library name in the table, then compares both name
 * sets, so a row missing on either side fails. The other two read only the application's side: the
 * sentence placeholders and the list of permitted names.
 */
#include "kern/gatter_tabelle.h"

#include <set>

#include <gtest/gtest.h>

#include "core/gate_code.h"
#include "core/program.h"

namespace {

using Kern::gatterArt;
using Kern::gatterTabelle;

// The application names exactly the library's instructions, with the library's operand shapes.
TEST(GatterTabelle, GleichtDerTabelleDerBibliothek) {
  std::set<std::string_view> bibliothek;
  // Relies on the codes running without a gap from 0 up to kUnknown, which ends the loop and is
  // not looked up itself.
  for (int c = 0; c < static_cast<int>(ph::GateCode::kUnknown); ++c) {
    const auto code = static_cast<ph::GateCode>(c);
    const std::string_view name = ph::gate_text(code);
    bibliothek.insert(name);
    const Kern::GatterArt* art = Kern::gatterArt(name);
    ASSERT_NE(art, nullptr) << name;
    EXPECT_EQ(art->qubits, ph::gate_shape(code).wires) << name;
    EXPECT_EQ(art->parameter, ph::gate_shape(code).params) << name;
  }
  std::set<std::string_view> app;
  for (const auto& a : Kern::gatterTabelle()) EXPECT_TRUE(app.insert(a.name).second) << "twice: " << a.name;
  EXPECT_EQ(app, bibliothek);
  EXPECT_EQ(Kern::kHoechstensAnweisungen, ph::kMaxInstructions);
  EXPECT_EQ(Kern::kLaengsteAnweisung, ph::kMaxLineLength);
}

TEST(GatterTabelle, JedeZeileIstVollstaendig) {
  for (const auto& a : Kern::gatterTabelle()) {
    EXPECT_FALSE(a.satz.empty()) << a.name;
    EXPECT_FALSE(a.hilfe.empty()) << a.name;
    // Every placeholder of the sentence is one the words know, and only qubits the shape has.
    for (size_t i = a.satz.find('{'); i != std::string_view::npos; i = a.satz.find('{', i + 1)) {
      // For "{q0}" this is the text between the braces, "q0".
      const std::string_view feld = a.satz.substr(i + 1, a.satz.find('}', i) - i - 1);
      EXPECT_TRUE(feld == "q0" || feld == "q1" || feld == "q2" || feld == "winkel" || feld == "prozent" ||
                  feld == "bit")
          << a.name << ": " << feld;
      if (feld.starts_with("q")) {
        // A row without qubit operands may still name {q0}; with two qubits, {q1} passes and {q2}
        // fails.
        EXPECT_LT(feld[1] - '0', std::max(a.qubits, 1)) << a.name;
      }
      if (feld == "winkel" || feld == "prozent") {
        EXPECT_GE(a.parameter, 1) << a.name;
      }
    }
  }
}

TEST(GatterTabelle, ErlaubteNenntJedesGatterUndIf) {
  // Wrapping list and name in separators makes the search match whole entries: a bare "X" would
  // also be found inside "CX".
  const std::string& erlaubt = Kern::erlaubteGatter();
  for (const auto& a : Kern::gatterTabelle())
    EXPECT_NE((", " + erlaubt + ",").find(", " + std::string(a.name) + ","), std::string::npos) << a.name;
  EXPECT_TRUE(erlaubt.ends_with(", IF"));
  for (const char* fehlte : {"I", "XXZ", "MARK", "DIFFUSE", "BITFLIP", "PHASEFLIP", "DAMP"})
    EXPECT_NE(erlaubt.find(fehlte), std::string::npos);
}

}  // namespace
