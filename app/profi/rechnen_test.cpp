// The calculator through the real library.
#include "profi/rechnen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

#include "kern/kern.h"
#include "profi/pauli.h"
#include "profi/profi_fehler.h"

namespace ProfiRechner {
namespace {

// Without further arguments the run has the native format and the default settings, whose 2048
// shots several tests count on.
Lauf laufAus(std::string text, ProgrammFormat format = ProgrammFormat::eigen, Einstellungen e = {}) {
  Lauf l;
  l.titel = "Test";
  l.text = std::move(text);
  l.format = format;
  l.einstellungen = std::move(e);
  return l;
}

// Returns the text of the ProfiFehler that the question throws. A question that succeeds yields a
// marker no real message equals, so the comparison fails visibly; other exceptions pass through.
std::string fehlerVon(const std::function<void()>& frage) {
  try {
    frage();
  } catch (const ProfiFehler& e) {
    return e.text;
  }
  return "(kein Fehler)";
}

// The same circuit as the native text in the test below, so one set of expectations holds for both
// formats.
const char* bellQasm =
    "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> c;\n";

TEST(Rechnen, BellPairThroughTheLibrary) {
  for (const Lauf& eingabe : {laufAus("QUBITS 2\nH 0\nCX 0 1"), laufAus(bellQasm, ProgrammFormat::qasm)}) {
    const auto [lauf, feld] = rechnen(eingabe);
    ASSERT_FALSE(lauf.fehler) << *lauf.fehler;
    ASSERT_TRUE(feld);
    // One byte per shot and qubit: 2048 shots times 2 qubits.
    EXPECT_EQ(feld->size(), 2048u * 2);
    ASSERT_EQ(lauf.haeufig.size(), 2u);
    EXPECT_EQ(lauf.haeufig[0].anzahl + lauf.haeufig[1].anzahl, 2048);
    // The split between the two answers depends on the sampling, so only their sum and their keys
    // are fixed.
    for (const Eintrag& e : lauf.haeufig) EXPECT_TRUE(e.schluessel == "00" || e.schluessel == "11");
    EXPECT_EQ(lauf.verschieden, 2);
    EXPECT_EQ(lauf.rest, 0);
    EXPECT_EQ(lauf.qubits, 2);
    EXPECT_FALSE(lauf.dynamisch);
    ASSERT_TRUE(lauf.weg);
    EXPECT_EQ(lauf.weg->verfahren, "statevector");
    EXPECT_EQ(lauf.weg->gruppen, 1);
    EXPECT_EQ(lauf.weg->geraet, "CPU");
    EXPECT_GT(lauf.weg->gesamt, 0.0);
    // Identity, title, text and settings stay as they were.
    EXPECT_EQ(lauf.id, eingabe.id);
    EXPECT_EQ(lauf.einstellungen, eingabe.einstellungen);

    // Both bits agree in each answer of a Bell pair, so the product of their signs is +1.
    EXPECT_NEAR(erwartung(eingabe, "Z0 Z1").wert, 1.0, 1e-12);
    EXPECT_EQ(erwartung(eingabe, "z0 * z1").pauli, "Z0 Z1");
    const std::vector<Amplitude> z = zustand(eingabe);
    // Indices 1 and 2 have amplitude zero and are left out by zustand, so the second entry is
    // index 3.
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].index, 0);
    EXPECT_EQ(z[0].basis, "00");
    EXPECT_EQ(z[1].index, 3);
    EXPECT_EQ(z[1].basis, "11");
    // Compared exactly, so a change in the arithmetic that moves even the last bit shows up here.
    EXPECT_EQ(z[1].re, 0.70710678118654746);
  }
}

// Without gates the state stays at its start: all shots read 00, the expectation value is exactly
// 1 and a single amplitude remains.
TEST(Rechnen, AProgramWithoutInstructionsIsTheHeaderAlone) {
  const auto [lauf, feld] = rechnen(laufAus("QUBITS 2"));
  ASSERT_FALSE(lauf.fehler) << *lauf.fehler;
  EXPECT_EQ(lauf.haeufig, (std::vector<Eintrag>{{"00", 2048}}));
  EXPECT_EQ(erwartung(laufAus("QUBITS 2"), "Z0 Z1").wert, 1.0);
  const std::vector<Amplitude> z = zustand(laufAus("QUBITS 2"));
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].index, 0);
  EXPECT_EQ(z[0].re, 1.0);
}

TEST(Rechnen, RegistersNameTheAnswers) {
  const std::string text =
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[3];\ncreg a[1];\ncreg b[2];\nx q[0];\nx q[2];\n"
      "measure q[0] -> a[0];\nmeasure q[1] -> b[0];\nmeasure q[2] -> b[1];\n";
  const auto [lauf, feld] = rechnen(laufAus(text, ProgrammFormat::qasm, {16, 1}));
  ASSERT_FALSE(lauf.fehler) << *lauf.fehler;
  // Qubits 0 and 2 are set. Qubit 0 goes to a, which reads "1"; b gets 0 in b[0] and 1 in b[1] and
  // reads "10" with the higher bit first. The register declared later stands on the left, hence
  // "10 1".
  EXPECT_EQ(lauf.haeufig, (std::vector<Eintrag>{{"10 1", 16}}));
}

TEST(Rechnen, FailuresAreWrittenIntoTheRun) {
  // Each case names the input, the expected sentence, the editor line and the qubit count. The
  // count is 0 where preparation refuses, since the run then keeps its initial value, and 61 where
  // preparation succeeds and the limit in stichprobe refuses.
  const struct {
    const char* name;
    Lauf eingabe;
    std::string fehler;
    std::optional<int64_t> zeile;
    int64_t qubits;
  } faelle[] = {
      {"preparation", laufAus("QUBITS 2\nH 0\nQUBITS x"), "Zeile 3: „QUBITS“ braucht eine Zahl.", 3, 0},
      {"61 qubits", laufAus("QUBITS 61\nH 60"), "Höchstens 60 Qubits.", std::nullopt, 61},
      // What the library would refuse is refused with its editor line.
      {"unknown gate", laufAus("QUBITS 2\n# FOO\nH 0\nFOO 0"),
       "Zeile 4: Unbekanntes Gatter „FOO“. Erlaubt sind I, H, X, Y, Z, S, SDG, T, TDG, SX, SXDG, RX, RY, RZ, P, U, "
       "CX, CY, CZ, SWAP, CP, CCX, XXZ, M, RESET, BITFLIP, PHASEFLIP, DAMP, MARK, DIFFUSE, IF.",
       4, 0},
      {"repeated wire", laufAus("CX 1 1"), "Zeile 1: Ein Gatter nennt dasselbe Qubit zweimal.", 1, 0},
      {"missing angle", laufAus("QUBITS 2\nRX 0"),
       "Zeile 2: Ein Gatter hat zu wenige oder ungültige Angaben, zum Beispiel fehlt bei RX der Winkel.", 2, 0},
      {"extra operand", laufAus("QUBITS 2\nH 0 1"), "Zeile 2: Ein Gatter hat zu viele Angaben.", 2, 0},
      {"noise probability", laufAus("QUBITS 1\nBITFLIP 0 1.5"),
       "Zeile 2: Eine Rauschwahrscheinlichkeit liegt zwischen 0 und 1.", 2, 0},
      {"condition on a missing bit", laufAus("QUBITS 2\nIF 2 1 X 0"),
       "Zeile 2: IF braucht ein klassisches Bit unter der Zahl der Qubits, den Wert 0 oder 1 und ein Gatter.", 2, 0},
      {"marked state too large", laufAus("QUBITS 2\nMARK 4"),
       "Zeile 2: Der gesuchte Zustand von MARK ist größer, als die Qubits fassen.", 2, 0},
      {"measured bit outside", laufAus("QUBITS 2\nM 0 2"), "Zeile 2: Qubit 2 liegt außerhalb von QUBITS 2.", 2, 0},
      {"OpenQASM in the native format", laufAus("OPENQASM 2.0;\nqreg q[1];"),
       "Zeile 1: Das ist ein OpenQASM-Programm. Stell das Format oben auf „OpenQASM“.", 1, 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Lauf alt = f.eingabe;
    alt.weg = Rechenweg{"alt", "CPU", "exact", 0, 0, 0, 0, 0, 1, 1, "x"};  // an earlier outcome is replaced
    alt.haeufig = {{"1", 3}};
    const auto [lauf, feld] = rechnen(alt);
    // An empty optional never equals a plain string, so this also fails when the run reports no
    // error at all.
    EXPECT_EQ(lauf.fehler, f.fehler);
    EXPECT_EQ(lauf.fehlerZeile, f.zeile);
    EXPECT_EQ(lauf.qubits, f.qubits);
    EXPECT_FALSE(lauf.abgebrochen);
    EXPECT_FALSE(lauf.weg);
    EXPECT_TRUE(lauf.haeufig.empty());
    EXPECT_FALSE(feld);
  }
}

// An entered shot count of 0 runs as one shot, so the field for one qubit is a single byte, while
// the run keeps the 0 as entered.
TEST(Rechnen, ShotCountIsLimitedButTheSettingsKeepTheirValue) {
  const auto [lauf, feld] = rechnen(laufAus("H 0", ProgrammFormat::eigen, {0, -5, Kern::Genauigkeit::exakt, Kern::Geraet::prozessor}));
  ASSERT_FALSE(lauf.fehler) << *lauf.fehler;
  EXPECT_EQ(feld->size(), 1u);
  EXPECT_EQ(lauf.einstellungen.schuesse, 0);
}

TEST(Rechnen, DynamicProgramsAndLimits) {
  // With mid-circuit measurements the library samples the classical bits: bit 0 is the measured 1.
  const Lauf dynamisch = laufAus("X 0\nM 0 0\nIF 0 1 X 0");
  const auto [lauf, feld] = rechnen(dynamisch);
  ASSERT_FALSE(lauf.fehler) << *lauf.fehler;
  EXPECT_TRUE(lauf.dynamisch);
  // The condition flips the qubit back to 0, so reading the qubit instead of the classical bit
  // would give "0" here.
  EXPECT_EQ(lauf.haeufig, (std::vector<Eintrag>{{"1", 2048}}));
  EXPECT_EQ(fehlerVon([&] { erwartung(dynamisch, "Z0"); }),
            "Erwartungswerte rechnet die App für Programme ohne Messung mittendrin.");
  EXPECT_EQ(fehlerVon([&] { zustand(dynamisch); }), "Den Zustand zeigt die App für Programme ohne Messung mittendrin.");
  // There is no QUBITS line, so naming qubit 14 makes 15 qubits, one more than allowed.
  EXPECT_EQ(fehlerVon([] { zustand(laufAus("H 14")); }), "Den ganzen Zustand zeigt die App bis 14 Qubits.");
  // Noise is not dynamic for the calculator; the library's own answer comes back.
  const auto [rauschen, f2] = rechnen(laufAus("X 0\nBITFLIP 0 0.5"));
  EXPECT_FALSE(rauschen.dynamisch);
  EXPECT_FALSE(rauschen.fehler);
  // CX 0 1 makes two qubits, so Z2 is out of range and the message names 0 to 1.
  EXPECT_EQ(fehlerVon([] { erwartung(laufAus("H 0\nCX 0 1"), "Z2"); }),
            "„Z2“ verstehe ich nicht. Schreib zum Beispiel „Z0 Z1“ oder „X0 Y3“, Qubits 0 bis 1.");
  // A refusal from the preparation reaches the caller of erwartung with its wording and line
  // unchanged.
  EXPECT_EQ(fehlerVon([] { erwartung(laufAus("H 0\nQUBITS 0"), "Z0"); }), "Zeile 2: „QUBITS“ braucht eine Zahl.");
}

// A static circuit that keeps the dense engine busy for seconds.
std::string langesProgramm() {
  std::string p = "QUBITS 20\n";
  for (int l = 0; l < 200; ++l)
    for (int q = 0; q < 20; ++q)
      p += "RX " + std::to_string(q) + " 0.3\nCX " + std::to_string(q) + " " + std::to_string((q + 1 + l % 19) % 20) + "\n";
  return p;
}

TEST(Rechnen, ACancelledRunSaysSo) {
  // A run without instructions leaves the progress at 0, so a rise shows that the long run has begun.
  Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
  // The explicit async policy gives the run its own thread. The default policy may defer it until
  // get, which comes after the cancel.
  auto lauf = std::async(std::launch::async, [] { return rechnen(laufAus(langesProgramm())); });
  // Waits until the long run shows progress, so that the cancel hits it. The loop also ends when
  // the run finishes early, which then fails the expectations below instead of hanging the test.
  while (Kern::fortschritt() <= 0 && lauf.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout) {
  }
  Kern::abbrechen();
  const auto [ergebnis, feld] = lauf.get();
  EXPECT_TRUE(ergebnis.abgebrochen);
  EXPECT_EQ(ergebnis.fehler, "Abgebrochen.");
  EXPECT_FALSE(feld);
}

// The local service calls the calculator beside the Pro window: eight callers at once, each with its own
// program, get the answers a lone caller gets (the runs have fixed seeds).
TEST(Rechnen, EightCallersAtOnceGetWhatOneCallerGets) {
  // Everything one caller gets for one program, kept together so that lone and concurrent answers
  // can be compared.
  struct Antworten {
    std::vector<Eintrag> haeufig;
    double wert = 0;
    std::vector<Amplitude> zustand;
    std::string norm;
  };
  // The programs have 3 to 10 qubits, so an answer handed to the wrong caller differs in size as
  // well as in values.
  std::vector<Lauf> laeufe;
  for (int k = 0; k < 8; ++k) {
    std::string text = "QUBITS " + std::to_string(3 + k) + "\n";
    // The angle is put together as text, so q + k + 1 = 10 gives 0.10, not 1.0. The values only
    // need to be reproducible.
    for (int q = 0; q < 3 + k; ++q) text += "RY " + std::to_string(q) + " 0." + std::to_string(q + k + 1) + "\n";
    for (int q = 0; q + 1 < 3 + k; ++q) text += "CX " + std::to_string(q) + " " + std::to_string(q + 1) + "\n";
    // Programs with odd k use the default settings, the others 512 shots and a value of their own,
    // so callers with different settings also overlap.
    laeufe.push_back(k % 2 ? laufAus(text) : laufAus(text, ProgrammFormat::eigen, {512, 7 + k, Kern::Genauigkeit::exakt, Kern::Geraet::prozessor}));
  }
  // Asks all the questions in turn. Z0 X1 fits each program, as the smallest has three qubits.
  auto fragen = [](const Lauf& l) {
    Antworten a;
    a.haeufig = rechnen(l).first.haeufig;
    a.wert = erwartung(l, "Z0 X1").wert;
    a.zustand = zustand(l);
    a.norm = pauli("y1*z0", 3).norm;
    return a;
  };
  std::vector<Antworten> allein;
  for (const Lauf& l : laeufe) allein.push_back(fragen(l));
  std::vector<std::thread> rufer;
  // Each thread writes to its own element only, so counting needs no lock.
  std::vector<int> abweichungen(8, 0);
  for (int k = 0; k < 8; ++k)
    rufer.emplace_back([&, k] {
      for (int runde = 0; runde < 4; ++runde) {
        // Thread k starts with program k and moves on by one each round, so in the same round no
        // two threads ask about the same program.
        const size_t i = static_cast<size_t>((k + runde) % 8);
        const Antworten a = fragen(laeufe[i]);
        const Antworten& b = allein[i];
        if (a.haeufig != b.haeufig || a.wert != b.wert || a.zustand.size() != b.zustand.size() || a.norm != b.norm)
          ++abweichungen[static_cast<size_t>(k)];
        // Runs to the shorter length, because a difference in size has already been counted. The
        // numbers must match exactly, without tolerance.
        for (size_t j = 0; j < a.zustand.size() && j < b.zustand.size(); ++j)
          if (a.zustand[j].index != b.zustand[j].index || a.zustand[j].re != b.zustand[j].re ||
              a.zustand[j].im != b.zustand[j].im)
            ++abweichungen[static_cast<size_t>(k)];
      }
    });
  // The counters may be read only after all threads have ended.
  for (std::thread& t : rufer) t.join();
  EXPECT_EQ(abweichungen, std::vector<int>(8, 0));
  EXPECT_EQ(allein[0].norm, "Y1 Z0");
  // rechnen reports errors inside the run, which fragen does not look at; two failed runs would
  // compare equal with empty histograms, and this line rules that out for one program.
  EXPECT_FALSE(allein[1].haeufig.empty());
}

TEST(Rechnen, AgreesWithAnIndependentStateVectorSimulation) {
  FILE* p = popen(("/usr/bin/python3 " + PH_TESTDATA + "/profi/referenz.py 100 20261212").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char puffer[65536];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) text.append(puffer, n);
  // pclose returns the exit status of the script. A failure skips the test before its output,
  // possibly empty or cut short, is parsed.
  if (pclose(p) != 0) GTEST_SKIP() << "no numpy for /usr/bin/python3";
  const nlohmann::json faelle = nlohmann::json::parse(text);
  ASSERT_EQ(faelle.size(), 100u);
  for (const nlohmann::json& f : faelle) {
    const Lauf lauf = laufAus(f["text"].get<std::string>());
    SCOPED_TRACE(lauf.text);
    for (const nlohmann::json& produkt : f["produkte"])
      EXPECT_NEAR(erwartung(lauf, produkt[0].get<std::string>()).wert, produkt[1].get<double>(), 1e-10)
          << produkt[0];
    // zustand leaves out tiny amplitudes, so its entries are put back at their index; a slot that
    // stays empty marks a dropped one. at throws if an index lies beyond the reference state.
    std::vector<std::optional<Amplitude>> voll(f["zustand"].size());
    for (const Amplitude& a : zustand(lauf)) voll.at(static_cast<size_t>(a.index)) = a;
    for (size_t i = 0; i < voll.size(); ++i) {
      const double re = f["zustand"][i][0].get<double>(), im = f["zustand"][i][1].get<double>();
      if (voll[i]) {
        EXPECT_NEAR(voll[i]->re, re, 1e-12) << i;
        EXPECT_NEAR(voll[i]->im, im, 1e-12) << i;
      } else {
        // Slightly above the cutoff of 1e-14 in zustand, because the two simulations may round a
        // borderline amplitude differently.
        EXPECT_LE(re * re + im * im, 1.1e-14) << i;  // dropped as too small
      }
    }
  }
}

}  // namespace
}  // namespace ProfiRechner
