#include "profi/programm_leser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <thread>

#include "kern/gatter_tabelle.h"
#include "profi/programm_hilfe.h"
#include "profi/programme_testhilfe.h"

namespace {

using ProgrammLeser::lesen;

Programmansicht eigen(const std::string& text) { return lesen(text, ProgrammFormat::eigen); }

// name@spalte for every gate, in order.
std::vector<std::string> plaetze(const Programmansicht& v) {
  std::vector<std::string> aus;
  for (const Gatter& g : v.gatter) aus.push_back(g.name + "@" + std::to_string(g.spalte));
  return aus;
}

// The reader's shapes are the gate table's, one per row.
TEST(ProgrammLeser, ShapesAreTheGateTablesRows) {
  ASSERT_EQ(ProgrammLeser::form().size(), Kern::gatterTabelle().size());
  for (const Kern::GatterArt& a : Kern::gatterTabelle()) {
    const auto it = ProgrammLeser::form().find(std::string(a.name));
    ASSERT_NE(it, ProgrammLeser::form().end()) << a.name;
    EXPECT_EQ(it->second.qubits, a.qubits) << a.name;
    EXPECT_EQ(it->second.parameter, a.parameter) << a.name;
  }
}

TEST(ProgrammLeser, ColumnsFollowTheSpanOfEachGate) {
  struct Fall {
    const char* text;
    std::vector<std::string> erwartet;
    int spalten;
  };
  const Fall faelle[] = {
      {"QUBITS 3\nH 0\nCX 0 2\nX 1\n", {"H@0", "CX@1", "X@2"}, 3},
      {"QUBITS 2\nH 0\nH 1\n", {"H@0", "H@0"}, 1},
      // MARK spans every wire and reads no state number.
      {"QUBITS 3\nH 2\nMARK 5\nX 0\n", {"H@0", "MARK@1", "X@2"}, 3},
      // A gate on wire 2 only is not held back by a gate on wire 0.
      {"QUBITS 3\nCX 0 1\nH 2\nH 0\n", {"CX@0", "H@0", "H@1"}, 2},
      // An unknown name and a negative wire are left out; the other lines still appear.
      {"QUBITS 3\nFOO 1\nH -1\nH 1\n", {"H@0"}, 1},
      // Too few words: skipped. An operand that is no number is dropped, the gate stays (on wire 0).
      {"QUBITS 2\nRX 1\nH a\nX 0\n", {"H@0", "X@1"}, 2},
      // Classical bits are wires: a gate conditioned on a bit comes after the measurement that writes it,
      // a measurement into a bit after the gates that read it; a conditioned gate keeps the wire above free.
      {"QUBITS 2\nH 0\nM 0 0\nIF 0 1 X 1\nM 1 1\n", {"H@0", "M@1", "X@2", "M@3"}, 4},
      {"QUBITS 3\nM 2 0\nIF 0 1 X 0\n", {"M@0", "X@1"}, 2},
      {"QUBITS 3\nIF 1 1 X 0\nM 2 1\n", {"X@0", "M@1"}, 2},
      {"QUBITS 3\nM 0 0\nM 1 1\nIF 1 0 Z 2\n", {"M@0", "M@0", "Z@1"}, 2},
      {"QUBITS 3\nH 1\nIF 0 1 X 2\n", {"H@0", "X@1"}, 2},
  };
  for (const Fall& f : faelle) {
    const Programmansicht v = eigen(f.text);
    EXPECT_FALSE(v.fehler) << f.text;
    EXPECT_EQ(plaetze(v), f.erwartet) << f.text;
    EXPECT_EQ(v.spalten, f.spalten) << f.text;
  }
  const Programmansicht mark = eigen("QUBITS 3\nMARK 5\n");
  EXPECT_EQ(mark.gatter[0].qubits, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(mark.gatter[0].winkel.empty());
  // id counts prepared lines only, not comments and blank lines.
  const Programmansicht ids = eigen("# Kopf\nQUBITS 2\n\nFOO\nH 0 # eins\nX 1\n");
  ASSERT_EQ(ids.gatter.size(), 2u);
  EXPECT_EQ(ids.gatter[0].id, 1);
  EXPECT_EQ(ids.gatter[1].id, 2);
}

TEST(ProgrammLeser, MeasurementsConditionsAndNoiseMakeTheViewDynamic) {
  const Programmansicht m = eigen("QUBITS 3\nM 0 5\n");
  ASSERT_EQ(m.gatter.size(), 1u);
  EXPECT_EQ(m.gatter[0].qubits, std::vector<int>{0});
  EXPECT_EQ(m.gatter[0].bit, 5);
  EXPECT_TRUE(m.dynamisch);

  const Programmansicht wenn = eigen("QUBITS 2\nIF 0 1 X 1\n");
  ASSERT_EQ(wenn.gatter.size(), 1u);
  EXPECT_EQ(wenn.gatter[0].name, "X");
  EXPECT_EQ(wenn.gatter[0].qubits, std::vector<int>{1});
  EXPECT_EQ(wenn.gatter[0].bedingung, (Bedingung{0, 1}));
  EXPECT_TRUE(wenn.dynamisch);

  // Only bit and value: no gate. The inner name in lower case: no gate (the lookup is exact).
  EXPECT_TRUE(eigen("QUBITS 2\nIF 0 1\n").gatter.empty());
  EXPECT_TRUE(eigen("QUBITS 2\nIF 0 1 x 1\n").gatter.empty());

  // Noise is dynamic in the view although the calculation runs it without mid-circuit measurement.
  const Programmansicht rauschen = eigen("QUBITS 1\nBITFLIP 0 0.1\n");
  EXPECT_TRUE(rauschen.dynamisch);
  EXPECT_FALSE(eigen("QUBITS 2\nH 0\nCX 0 1\n").dynamisch);
}

TEST(ProgrammLeser, RefusedProgramsGiveTheEmptyViewWithTheReason) {
  struct Fall {
    const char* text;
    const char* fehler;
  };
  const Fall faelle[] = {
      {"", "Das Programm ist leer. Schreib zum Beispiel „QUBITS 2“, „H 0“ und „CX 0 1“."},
      {"QUBITS 3\nH 7\n", "Zeile 2: Qubit 7 liegt außerhalb von QUBITS 3."},
      {"QUBITS zwei\n", "Zeile 1: „QUBITS“ braucht eine Zahl."},
      // Wider than any run: no wire list of that size is ever made.
      {"QUBITS 99999999999\nH 0\nMARK 1\n", "Höchstens 60 Qubits."},
      {"H 99999999999\n", "Höchstens 60 Qubits."},
      {"QUBITS 61\nDIFFUSE\n", "Höchstens 60 Qubits."},
  };
  for (const Fall& f : faelle) {
    const Programmansicht v = eigen(f.text);
    EXPECT_EQ(v.fehler.value_or("-"), f.fehler) << f.text;
    EXPECT_EQ(v.qubits, 0);
    EXPECT_TRUE(v.gatter.empty());
    EXPECT_EQ(v.spalten, 0);
  }
  const Programmansicht sechzig = eigen("QUBITS 60\nDIFFUSE\n");
  EXPECT_FALSE(sechzig.fehler);
  EXPECT_EQ(sechzig.gatter.at(0).qubits.size(), 60u);
}

TEST(ProgrammLeser, ReadsNumbersLikeTheProgramFormat) {
  const Programmansicht v =
      eigen("QUBITS 2\nRX +1 nan\nRY 0 -inf\nP 0 1e999\nRZ 0 0x10\nU 0 1 2 3\nCP +0 1 .5\n");
  ASSERT_EQ(v.gatter.size(), 6u);
  EXPECT_EQ(v.gatter[0].qubits, std::vector<int>{1});
  EXPECT_TRUE(std::isnan(v.gatter[0].winkel.at(0)));
  EXPECT_EQ(v.gatter[1].winkel.at(0), -INFINITY);
  EXPECT_EQ(v.gatter[2].winkel.at(0), INFINITY);
  EXPECT_TRUE(v.gatter[3].winkel.empty());  // hexadecimal is not a decimal number
  EXPECT_EQ(v.gatter[4].winkel, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(v.gatter[5].qubits, (std::vector<int>{0, 1}));
  EXPECT_EQ(v.gatter[5].winkel, std::vector<double>{0.5});

  using ProgrammLeser::ganzeZahl;
  using ProgrammLeser::kommazahl;
  EXPECT_EQ(ganzeZahl("+5"), 5);
  EXPECT_EQ(ganzeZahl("-0"), 0);
  EXPECT_EQ(ganzeZahl("007"), 7);
  for (const char* kein : {"", "+", "-", "+-1", "5.0", "1e3", "99999999999999999999", " 5", "5 "})
    EXPECT_FALSE(ganzeZahl(kein)) << kein;
  EXPECT_EQ(kommazahl("1e-999"), 0.0);
  EXPECT_EQ(kommazahl("-1e999"), -INFINITY);
  EXPECT_EQ(kommazahl("+.5"), 0.5);
  for (const char* kein : {"", "+", "0,5", "1e", "\t1", "0x1p3"}) EXPECT_FALSE(kommazahl(kein)) << kein;
}

TEST(ProgrammLeser, OpenQasmProgramsReadThroughTheLibrary) {
  const Programmansicht bell = lesen(
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> "
      "c;\n",
      ProgrammFormat::qasm);
  EXPECT_FALSE(bell.fehler);
  EXPECT_EQ(bell.qubits, 2);
  EXPECT_EQ(plaetze(bell), (std::vector<std::string>{"H@0", "CX@1"}));  // final measurements are no lines
  EXPECT_FALSE(bell.dynamisch);

  const Programmansicht wenn = lesen(
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg b[1];\nmeasure q[0] -> b[0];\nif (b == 1) x "
      "q[1];\n",
      ProgrammFormat::qasm);
  ASSERT_EQ(wenn.gatter.size(), 2u);
  EXPECT_EQ(wenn.gatter[1].bedingung, (Bedingung{0, 1}));
  EXPECT_TRUE(wenn.dynamisch);

  const Programmansicht kaputt = lesen("OPENQASM 2.0;\nqreg q[2];\nfoo q[0];\n", ProgrammFormat::qasm);
  ASSERT_TRUE(kaputt.fehler);
  EXPECT_TRUE(kaputt.fehler->starts_with("Zeile 3: ")) << *kaputt.fehler;
}

// Every column 0 … spalten − 1 holds a gate, and the wire spans of the gates in one column are apart.
TEST(ProgrammLeser, ColumnsOfRandomProgramsAreFullAndFreeOfOverlap) {
  std::mt19937_64 zufall(21);
  std::vector<std::string> alle;
  for (const auto& [name, f] : ProgrammLeser::form()) alle.push_back(name);
  alle.push_back("IF");
  std::sort(alle.begin(), alle.end());
  for (int runde = 0; runde < 1000; ++runde) {
    const int qubits = 1 + static_cast<int>(zufall() % 12);
    const std::string text = testprogramme::native(zufall, qubits, 1 + static_cast<int>(zufall() % 40), alle);
    const Programmansicht v = eigen(text);
    ASSERT_FALSE(v.fehler) << text;
    std::vector<std::vector<std::pair<int, int>>> spannen(static_cast<size_t>(v.spalten));
    for (const Gatter& g : v.gatter) {
      ASSERT_GE(g.spalte, 0);
      ASSERT_LT(g.spalte, v.spalten) << text;
      const int lo = g.qubits.empty() ? 0 : *std::min_element(g.qubits.begin(), g.qubits.end());
      const int hi = g.qubits.empty() ? 0 : *std::max_element(g.qubits.begin(), g.qubits.end());
      for (const auto& [a, b] : spannen[static_cast<size_t>(g.spalte)])
        ASSERT_TRUE(hi < a || lo > b) << text << "gate " << g.id;
      spannen[static_cast<size_t>(g.spalte)].emplace_back(lo, hi);
    }
    for (int s = 0; s < v.spalten; ++s) ASSERT_FALSE(spannen[static_cast<size_t>(s)].empty()) << text;
  }
}

TEST(ProgrammLeser, GradUsesTheUsersNumbersAndZahlNever) {
  const Zahlform de = Zahlform::aus("de_DE.UTF-8");
  const Zahlform c = Zahlform::aus("en_US.UTF-8");
  ASSERT_EQ(de.komma, ",") << "de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
  using ProgrammLeser::grad;
  EXPECT_EQ(grad(std::numbers::pi, de), "180°");
  EXPECT_EQ(grad(std::numbers::pi / 2, de), "90°");
  EXPECT_EQ(grad(0.3, de), "17,2°");
  EXPECT_EQ(grad(0.123456, de), "7,1°");
  EXPECT_EQ(grad(0.123456, c), "7.1°");
  EXPECT_EQ(grad(-0.0001, c), "0°");
  EXPECT_EQ(grad(100, de), "5.729,6°");
  EXPECT_EQ(grad(NAN, de), "?°");
  EXPECT_EQ(grad(1e308, de), "?°");

  // zahl writes what "%.17g" writes in the C locale, also while the process runs in German.
  const char* vorher = setlocale(LC_NUMERIC, nullptr);
  const std::string alt = vorher ? vorher : "C";
  ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8"));
  EXPECT_EQ(ProgrammLeser::zahl(std::numbers::pi), "3.1415926535897931");
  EXPECT_EQ(ProgrammLeser::zahl(0.5), "0.5");
  EXPECT_EQ(ProgrammLeser::zahl(1e-20), "9.9999999999999995e-21");
  EXPECT_EQ(ProgrammLeser::zahl(-2), "-2");
  EXPECT_EQ(ProgrammLeser::zahl(1e300), "1.0000000000000001e+300");
  setlocale(LC_NUMERIC, alt.c_str());
  std::mt19937_64 zufall(3);
  for (int i = 0; i < 1000; ++i) {
    const double x = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(zufall),
                                static_cast<int>(zufall() % 200) - 100);
    char erwartet[40];
    std::snprintf(erwartet, sizeof erwartet, "%.17g", x);
    ASSERT_EQ(ProgrammLeser::zahl(x), erwartet);
  }
}

TEST(ProgrammLeser, HelpHasEveryKeywordInTableOrder) {
  const auto& h = ProgrammLeser::hilfe();
  const std::vector<std::string> schluessel = {
      "h",       "x",         "y",    "z",    "s",      "sdg",   "t",       "tdg",      "sx",   "sxdg",
      "id",      "i",         "rx",   "ry",   "rz",     "p",     "u1",      "u",        "u3",   "u2",
      "cx",      "cnot",      "cy",   "cz",   "cp",     "cu1",   "swap",    "ccx",      "ch",   "crx",
      "cry",     "crz",       "rxx",  "ryy",  "rzz",    "iswap", "xxz",     "measure",  "m",    "reset",
      "barrier", "if",        "qreg", "creg", "qubit",  "bit",   "include", "openqasm", "gate", "qubits",
      "bitflip", "phaseflip", "damp", "mark", "diffuse"};
  ASSERT_EQ(h.size(), 55u);
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(h[i].first, schluessel[i]);
    EXPECT_EQ(ProgrammLeser::hilfe(h[i].first), h[i].second);
  }
  EXPECT_EQ(ProgrammLeser::hilfe("i"), "Identität: tut nichts.");
  EXPECT_EQ(ProgrammLeser::hilfe("id"), ProgrammLeser::hilfe("i"));
  EXPECT_EQ(ProgrammLeser::hilfe("sdg"), "S†: Viertelphase zurück, −90°.");
  EXPECT_EQ(ProgrammLeser::hilfe("cy"), "CY: wenn das erste Qubit 1 ist, wirkt Y auf das zweite.");
  EXPECT_EQ(ProgrammLeser::hilfe("include"),
            "include: lädt die Standardgatter, „qelib1.inc“ bei Version 2, „stdgates.inc“ bei Version 3.");
  EXPECT_EQ(ProgrammLeser::hilfe("H"), "");  // keys are lower case
}

// The reader runs on a worker while the main loop edits: many readers at once share the tables.
TEST(ProgrammLeser, ReadsOnManyThreadsAtOnce) {
  const std::string text = "QUBITS 3\nH 0\nCX 0 2\nX 1\nMARK 3\nIF 0 1 RX 2 0.5\n";
  const Programmansicht erwartet = eigen(text);
  std::vector<std::thread> faeden;
  std::vector<int> gleich(8, 0);
  for (int t = 0; t < 8; ++t)
    faeden.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const Programmansicht v = eigen(text);
        gleich[static_cast<size_t>(t)] +=
            plaetze(v) == plaetze(erwartet) && !ProgrammLeser::hilfe("h").empty();
      }
    });
  for (auto& f : faeden) f.join();
  for (int g : gleich) EXPECT_EQ(g, 200);
}

}  // namespace
