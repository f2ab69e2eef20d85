/*
 * Reads small native programs with `ProgrammLeser::lesen` and compares the German sentences that
 * `wort` and `inWorten` make of them, character by character. `saetze` gives the bare sentence of
 * each gate, while the `inWorten` tests also cover numbering, the step limit and the closing line.
 * The number format is passed in explicitly, so the results do not follow the user's own settings.
 */
#include "profi/worte.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ProgrammLeser::inWorten;
using ProgrammLeser::wort;

// Built on the first call and then shared by the tests. It needs the German locale on the machine,
// which the first test checks.
const Zahlform& deutsch() {
  static const Zahlform f = Zahlform::aus("de_DE.UTF-8");
  return f;
}

Programmansicht eigen(const std::string& text) { return ProgrammLeser::lesen(text, ProgrammFormat::eigen); }

// The sentence of every gate of a native text, in order.
std::vector<std::string> saetze(const std::string& text) {
  std::vector<std::string> aus;
  // The view returned by `eigen` lives until the loop ends because `gatter` is a data member of
  // it. Through a function returning a reference, the loop could read a destroyed object.
  for (const Gatter& g : eigen(text).gatter) aus.push_back(wort(g, deutsch()));
  return aus;
}

TEST(Worte, BellProgramInGermanAndNeutralNumbers) {
  // Stops this test at once with a hint, since without the locale the number comparisons below
  // would fail for a less obvious reason.
  ASSERT_EQ(deutsch().komma, ",") << "de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
  const Programmansicht bell = eigen("QUBITS 2\nH 0\nCX 0 1\n");
  // Both gates use qubit 0, so they take two columns and become two steps.
  EXPECT_EQ(inWorten(bell, 2048, 60, deutsch()),
            (std::vector<std::string>{"Schritt 1: Münze schnippen (H) auf Qubit 0.",
                                      "Schritt 2: Wenn-dann (CX) von Qubit 0 auf Qubit 1.",
                                      "Zum Schluss: alle 2 Qubits messen, 2.048-mal."}));
  // Another number format changes only the grouping of the shot count; the sentences stay German.
  EXPECT_EQ(inWorten(bell, 2048, 60, Zahlform::aus("en_US.UTF-8")).back(),
            "Zum Schluss: alle 2 Qubits messen, 2,048-mal.");
  // Gates on different qubits share a column, so their sentences are joined by a comma in one
  // step.
  EXPECT_EQ(inWorten(eigen("QUBITS 2\nH 0\nH 1\n"), 10, 60, deutsch()).front(),
            "Schritt 1: Münze schnippen (H) auf Qubit 0, Münze schnippen (H) auf Qubit 1.");
  // Without qubits even the closing line is left out.
  EXPECT_TRUE(inWorten(Programmansicht::leer(), 2048, 60, deutsch()).empty());
  EXPECT_TRUE(inWorten(eigen(""), 2048, 60, deutsch()).empty());
}

TEST(Worte, EverySentenceOfTheTable) {
  const std::string pi2 = ProgrammLeser::zahl(std::numbers::pi / 2);
  // One sentence per instruction of `text` below, in the same order, so a new instruction needs
  // its entry at the same place. Angles are given in radians and shown in degrees: 0.3 becomes
  // 17,2°. The probability 0.125 is 12.5 percent and rounds away from zero to 13. After a
  // condition the sentence starts in lower case.
  const std::vector<std::string> erwartet = {
      "Münze schnippen (H) auf Qubit 0",
      "Umdrehen (X) auf Qubit 1",
      "Umdrehen mit Phase (Y) auf Qubit 2",
      "Phase umkehren (Z) auf Qubit 3",
      "Viertelphase (S) auf Qubit 0",
      "Viertelphase zurück (S†) auf Qubit 0",
      "Achtelphase (T) auf Qubit 0",
      "Achtelphase zurück (T†) auf Qubit 0",
      "Halbes Umdrehen (√X) auf Qubit 0",
      "Halbes Umdrehen zurück (√X†) auf Qubit 0",
      "Nichts tun (I) auf Qubit 0",
      "Drehen um die X-Achse um 90° (RX) auf Qubit 3",
      "Drehen um die Y-Achse um 17,2° (RY) auf Qubit 0",
      "Drehen um die Z-Achse um -90° (RZ) auf Qubit 0",
      "Phase um 180° (P) auf Qubit 1",
      "Allgemeine Drehung (U) auf Qubit 2",
      "Wenn-dann (CX) von Qubit 0 auf Qubit 1",
      "Wenn-dann mit Y (CY) von Qubit 1 auf Qubit 0",
      "Gemeinsame Phase (CZ) von Qubit 2 und 3",
      "Gemeinsame Phase um 45° (CP) von Qubit 0 und 3",
      "Tauschen (SWAP) von Qubit 1 und 2",
      "Doppel-Wenn-dann (Toffoli) von Qubit 0 und 1 auf Qubit 3",
      "Kopplung (XXZ) von Qubit 2 und 3",
      "Messen: Qubit 2 in Bit 5",
      "Auf 0 zurücksetzen: Qubit 1",
      "Rauschen: Qubit 0 klappt mit 13 % um",
      "Rauschen: Qubit 0 klappt mit 10 % um",
      "Rauschen: Phase von Qubit 1 kippt mit 50 %",
      "Rauschen: Qubit 2 verliert Energie mit 3 %",
      "Orakel: markiert den gesuchten Zustand",
      "Diffusion über alle Qubits",
      "Wenn Bit 0 = 1: umdrehen (X) auf Qubit 1",
      "Wenn Bit 3 = 0: drehen um die X-Achse um 90° (RX) auf Qubit 3",
  };
  const std::string text = "QUBITS 6\nH 0\nX 1\nY 2\nZ 3\nS 0\nSDG 0\nT 0\nTDG 0\nSX 0\nSXDG 0\nI 0\nRX 3 " +
                           pi2 + "\nRY 0 0.3\nRZ 0 -" + pi2 +
                           "\nP 1 3.141592653589793\nU 2 1 2 3\nCX 0 1\nCY 1 0\nCZ 2 3\n"
                           "CP 0 3 0.7853981633974483\nSWAP 1 2\nCCX 0 1 3\nXXZ 2 3 0.5 1\nM 2 5\nRESET 1\n"
                           "BITFLIP 0 0.125\nBITFLIP 0 0.1\nPHASEFLIP 1 0.5\nDAMP 2 0.03\nMARK 3\nDIFFUSE\n"
                           "IF 0 1 X 1\nIF 3 0 RX 3 " +
                           pi2 + "\n";
  EXPECT_EQ(saetze(text), erwartet);
  Gatter fremd;
  // Outside the table, so the name itself is the sentence. `Ü` is the two bytes C3 9C in UTF-8,
  // and adding 32 to the second gives C3 BC, which is `ü`.
  fremd.name = "ÜBER";
  fremd.bedingung = Bedingung{1, 0};
  EXPECT_EQ(wort(fremd, deutsch()), "Wenn Bit 1 = 0: üBER");  // only the first character
}

// Words that do not read as numbers, "nan" and "inf" never make the description fail.
TEST(Worte, MissingAndNonFiniteNumbersReadAsQuestionMarks) {
  // `H a` has no operand left and reads as qubit 0, while a missing second or third operand reads
  // `?`. `M 1 a` has no bit and falls back to its qubit number. 1e30 is finite, so its percentage
  // is written out with all the digits of the nearest double.
  const std::vector<std::string> erwartet = {
      "Drehen um die X-Achse um ?° (RX) auf Qubit 0",
      "Phase um ?° (P) auf Qubit 0",
      "Drehen um die Y-Achse um ?° (RY) auf Qubit 1",
      "Münze schnippen (H) auf Qubit 0",
      "Wenn-dann (CX) von Qubit 1 auf Qubit ?",
      "Doppel-Wenn-dann (Toffoli) von Qubit 0 und 1 auf Qubit ?",
      "Rauschen: Qubit 0 klappt mit ? % um",
      "Rauschen: Qubit 0 klappt mit ? % um",
      "Rauschen: Qubit 0 klappt mit 100000000000000005366162204393472 % um",
      "Messen: Qubit 1 in Bit 1",
  };
  EXPECT_EQ(
      saetze("QUBITS 2\nRX 0 nan\nP 0 -inf\nRY 1 x\nH a\nCX 1 a\nCCX 0 1 b\nBITFLIP 0 inf\nBITFLIP 0 nan\n"
             "BITFLIP 0 1e30\nM 1 a\n"),
      erwartet);
}

TEST(Worte, LongProgramsStopAtTheLimit) {
  std::string text = "QUBITS 1\n";
  // All on one qubit, so each gate needs a column of its own: 65 steps.
  for (int i = 0; i < 65; ++i) text += "X 0\n";
  const std::vector<std::string> lang = inWorten(eigen(text), 1048576, 60, deutsch());
  // 60 steps, the line for the rest and the closing line. The assertion also protects the indexing
  // below.
  ASSERT_EQ(lang.size(), 62u);
  EXPECT_EQ(lang[59], "Schritt 60: Umdrehen (X) auf Qubit 0.");
  EXPECT_EQ(lang[60], "… und noch 5 Schritte, zusammen 65 Gatter.");
  EXPECT_EQ(lang[61], "Zum Schluss: alle 1 Qubits messen, 1.048.576-mal.");

  std::string genau = "QUBITS 1\n";
  for (int i = 0; i < 60; ++i) genau += "X 0\n";
  // Exactly at the limit nothing is left over, so there are 60 steps and the closing line only.
  EXPECT_EQ(inWorten(eigen(genau), 1, 60, deutsch()).size(), 61u);

  // The gate total is grouped, the step count is not.
  std::string breit = "QUBITS 2\n";
  // Each pair shares a column, which gives 1,500 steps but 3,000 gates.
  for (int i = 0; i < 1500; ++i) breit += "H 0\nH 1\n";
  // A limit of 0 describes no step, yet the rest and closing lines still appear.
  const std::vector<std::string> b = inWorten(eigen(breit), 2048, 0, deutsch());
  EXPECT_EQ(b, (std::vector<std::string>{"… und noch 1500 Schritte, zusammen 3.000 Gatter.",
                                         "Zum Schluss: alle 2 Qubits messen, 2.048-mal."}));
}

TEST(Worte, DynamicProgramsEndShotByShot) {
  // The measurement touches another qubit than `H 0` and so falls into the same step. It also
  // makes the program dynamic, which changes the closing line.
  const std::vector<std::string> m = inWorten(eigen("QUBITS 3\nH 0\nM 2 5\n"), 2048, 60, deutsch());
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], "Schritt 1: Münze schnippen (H) auf Qubit 0, Messen: Qubit 2 in Bit 5.");
  EXPECT_EQ(m[1], "Jeder der 2.048 Schüsse wird einzeln gerechnet, mit den Messungen mittendrin.");
}

// The steps follow the classical bits too: the conditioned flip is described after the measurement.
TEST(Worte, ConditionedStepComesAfterItsMeasurement) {
  // By qubits alone the flip on qubit 1 would fit into step 1, as nothing before it uses that
  // qubit. Reading bit 0 holds it back until step 3.
  EXPECT_EQ(inWorten(eigen("QUBITS 2\nH 0\nM 0 0\nIF 0 1 X 1\nM 1 1\n"), 2048, 60, deutsch()),
            (std::vector<std::string>{"Schritt 1: Münze schnippen (H) auf Qubit 0.",
                                      "Schritt 2: Messen: Qubit 0 in Bit 0.",
                                      "Schritt 3: Wenn Bit 0 = 1: umdrehen (X) auf Qubit 1.",
                                      "Schritt 4: Messen: Qubit 1 in Bit 1.",
                                      "Jeder der 2.048 Schüsse wird einzeln gerechnet, mit den Messungen mittendrin."}));
}

}  // namespace
