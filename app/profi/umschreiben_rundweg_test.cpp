// Converted programs read back through the library's own OpenQASM reader and run to the same result.
#include <gtest/gtest.h>

#include <complex>
#include <map>
#include <random>

#include "kern/kern.h"
#include "profi/programm_leser.h"
#include "profi/programme_testhilfe.h"
#include "profi/umschreiben.h"
#include "profi/vorbereiten.h"

namespace {

// Qubit count and native lines as the library reads them; after a refusal it stays at zero qubits
// and no lines.
struct Gelesen {
  int qubits = 0;
  std::vector<std::string> zeilen;
};

// The library's reading of an OpenQASM text; fails the test when it refuses.
Gelesen openqasmLesen(const std::string& qasm) {
  const nlohmann::json antwort = Kern::qasm(qasm);
  Gelesen g;
  if (antwort.contains("error")) {
    ADD_FAILURE() << antwort["error"] << "\n" << qasm;
    return g;
  }
  g.qubits = antwort["qubits"].get<int>();
  const std::string programm = antwort["program"].get<std::string>();
  size_t a = 0;
  while (a < programm.size()) {
    size_t e = programm.find('\n', a);
    // A last line without a newline ends at the end of the text; a then moves past it and the loop
    // stops.
    if (e == std::string::npos) e = programm.size();
    if (e > a) g.zeilen.push_back(programm.substr(a, e - a));
    a = e + 1;
  }
  return g;
}

// Builds a job text and runs it. `ausgabe` holds the rest of the header after the qubit count: for
// 2 qubits, the line "H 0" and "500 1 samples" the job is "PHASENHOF_CORE_V1 2 500 1 samples"
// followed by "H 0". An error is recorded as a test failure, but the answer is still returned.
nlohmann::json laufen(int qubits, const std::vector<std::string>& zeilen, const std::string& ausgabe) {
  std::string job = "PHASENHOF_CORE_V1 " + std::to_string(qubits) + " " + ausgabe + "\n";
  for (const auto& z : zeilen) (job += z) += '\n';
  nlohmann::json antwort = Kern::rechnen(job);
  EXPECT_FALSE(antwort.contains("error")) << antwort.dump() << "\n" << job;
  return antwort;
}

std::vector<std::complex<double>> zustand(const nlohmann::json& antwort) {
  std::vector<std::complex<double>> z;
  for (const auto& paar : antwort["state"]) z.emplace_back(paar[0].get<double>(), paar[1].get<double>());
  return z;
}

// Largest distance between a and b after taking out one global phase.
double abstandBisAufPhase(const std::vector<std::complex<double>>& a,
                          const std::vector<std::complex<double>>& b) {
  // Infinity exceeds any tolerance, so states of different size fail the comparison.
  if (a.size() != b.size()) return INFINITY;
  // The phase is read where a is largest: that entry is not zero in a normalised state, and
  // rounding disturbs the quotient least there.
  size_t groesst = 0;
  for (size_t i = 1; i < a.size(); ++i)
    if (std::abs(a[i]) > std::abs(a[groesst])) groesst = i;
  // Dividing the quotient by its own magnitude leaves a pure phase, so a difference in scale still
  // counts as distance. For b = -a the phase is -1 and the distance 0.
  const std::complex<double> phase = b[groesst] / a[groesst] / std::abs(b[groesst] / a[groesst]);
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(b[i] - phase * a[i]));
  return d;
}

// The prepared native lines with every number written as zahl writes it.
std::vector<std::string> normiert(const std::vector<std::string>& zeilen) {
  std::vector<std::string> aus;
  for (const auto& z : zeilen) {
    std::string n;
    for (const auto w : ProgrammLeser::woerter(z)) {
      if (!n.empty()) n += ' ';
      const auto ganz = ProgrammLeser::ganzeZahl(w);
      const auto komma = ProgrammLeser::kommazahl(w);
      // Only words that read as decimal numbers but not as integers are rewritten; gate names and
      // qubit numbers stay as they are.
      n += !ganz && komma ? ProgrammLeser::zahl(*komma) : std::string(w);
    }
    aus.push_back(n);
  }
  return aus;
}

TEST(Rundweg, StaticNativeProgramsComeBackThroughTheOpenQasmReader) {
  // The fixed seed yields the same generator sequence on each run, so a failing round can be
  // repeated.
  std::mt19937_64 zufall(2021);
  const auto& namen = testprogramme::umschreibbar();
  for (int runde = 0; runde < 200; ++runde) {
    // 1 to 10 qubits, and below that an instruction count of 1 to 30.
    const int qubits = 1 + static_cast<int>(zufall() % 10);
    const std::string text =
        testprogramme::native(zufall, qubits, 1 + static_cast<int>(zufall() % 30), namen);
    const std::string qasm = ProgrammLeser::nachOpenQASM(text);
    const Gelesen zurueck = openqasmLesen(qasm);
    // Stops here on a different width, since the same number is used to run both versions below.
    ASSERT_EQ(zurueck.qubits, qubits) << qasm;
    const Vorbereitet v = ProfiRechner::vorbereiten(text, ProgrammFormat::eigen);

    const auto z1 = zustand(laufen(qubits, v.zeilen, "1 1 state"));
    const auto z2 = zustand(laufen(qubits, zurueck.zeilen, "1 1 state"));
    // A global phase does not change any measurement, so the converted program may differ by one.
    ASSERT_LE(abstandBisAufPhase(z1, z2), 1e-12) << text << qasm;

    const bool wortgleich = text.find("XXZ") == std::string::npos && text.find("\nI ") == std::string::npos;
    if (!wortgleich) continue;
    ASSERT_EQ(normiert(v.zeilen), zurueck.zeilen) << text << qasm;
    const std::string seed = std::to_string(1 + runde);
    // Equal lines with an equal seed must give the very same counts, not just similar ones.
    EXPECT_EQ(laufen(qubits, v.zeilen, "500 " + seed + " samples")["counts"],
              laufen(qubits, zurueck.zeilen, "500 " + seed + " samples")["counts"])
        << text;
  }
}

TEST(Rundweg, DynamicProgramsKeepTheirBitsInAscendingRegisters) {
  std::mt19937_64 zufall(17);
  std::vector<std::string> namen = {"H", "X", "RY", "CX", "CZ", "SWAP", "CP", "U", "M", "M", "IF", "RESET"};
  for (int runde = 0; runde < 100; ++runde) {
    const int qubits = 1 + static_cast<int>(zufall() % 6);
    // A condition at the end keeps the measurements before it mid-circuit.
    const std::string text =
        testprogramme::native(zufall, qubits, 2 + static_cast<int>(zufall() % 20), namen) + "IF " +
        std::to_string(zufall() % qubits) + " 1 X 0\n";
    // The parsed view supplies the bits that gates and conditions use, independently of the
    // converted text.
    const Programmansicht ansicht = ProgrammLeser::lesen(text, ProgrammFormat::eigen);
    const std::string qasm = ProgrammLeser::nachOpenQASM(text);
    const nlohmann::json antwort = Kern::qasm(qasm);
    ASSERT_FALSE(antwort.contains("error")) << antwort << qasm;
    // If the converted text were no longer read as dynamic, its answers would stand for qubits and
    // could not be compared bit by bit.
    ASSERT_TRUE(antwort["dynamic"].get<bool>()) << qasm;

    // The bits in use, ascending: register b<k> is the reader's classical bit of rank k.
    std::vector<long long> bits;
    for (const Gatter& g : ansicht.gatter) {
      if (g.bit) bits.push_back(*g.bit);
      if (g.bedingung) bits.push_back(g.bedingung->bit);
    }
    // unique removes only neighbouring duplicates, so the list has to be sorted first.
    std::sort(bits.begin(), bits.end());
    bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    ASSERT_EQ(antwort["clbits"].get<size_t>(), bits.size()) << qasm;
    std::vector<std::string> namenDerRegister;
    for (const auto& r : antwort["cregs"]) namenDerRegister.push_back(r[0].get<std::string>());
    std::vector<std::string> erwartet;
    for (long long b : bits) erwartet.push_back("b" + std::to_string(b));
    // Both names and order must match, because the renumbering below relies on register number r
    // belonging to the bit of rank r.
    ASSERT_EQ(namenDerRegister, erwartet);

    const Vorbereitet v = ProfiRechner::vorbereiten(text, ProgrammFormat::eigen);
    const Gelesen zurueck = openqasmLesen(qasm);
    const std::string seed = std::to_string(5 + runde);
    const nlohmann::json vorher = laufen(qubits, v.zeilen, "300 " + seed + " samples");
    const nlohmann::json nachher = laufen(qubits, zurueck.zeilen, "300 " + seed + " samples");
    // Both runs must sample the same kind of answer, as only classical answers are renumbered.
    ASSERT_EQ(vorher["register"], nachher["register"]);
    // Answers of measured bits: bit k of the native run is bit rank(k) of the converted one. Without a
    // measurement the answers are the qubits themselves.
    const bool klassisch = vorher["register"] == "classical";
    std::map<std::string, int> umnummeriert;
    for (const auto& [schluessel, anzahl] : vorher["counts"].items()) {
      std::string neu = schluessel;
      if (klassisch) {
        neu.assign(schluessel.size(), '0');
        // Bits count from the right end of the key. With bits 0 and 3 in use, "1000" becomes
        // "0010": rank 0 takes bit 0, a 0, and rank 1 takes bit 3, a 1. Positions without a bit in
        // use stay 0.
        for (size_t r = 0; r < bits.size(); ++r)
          neu[neu.size() - 1 - r] = schluessel[schluessel.size() - 1 - static_cast<size_t>(bits[r])];
      }
      // Adds up instead of assigning, since keys that differ only outside the used bits would fall
      // together.
      umnummeriert[neu] += anzahl.get<int>();
    }
    std::map<std::string, int> gezaehlt;
    for (const auto& [schluessel, anzahl] : nachher["counts"].items())
      gezaehlt[schluessel] += anzahl.get<int>();
    EXPECT_EQ(umnummeriert, gezaehlt) << text << qasm;
  }
}

TEST(Rundweg, OpenQasmProgramsConvertAndRunAlike) {
  const std::string kopf = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n";
  // The four programs cover a plain register, two separate registers, a condition in mid-circuit
  // and OpenQASM 3 syntax.
  const std::vector<std::string> programme = {
      kopf +
          "qreg q[3];\ncreg c[3];\nh q[0];\ncx q[0], q[1];\nry(0.7) q[2];\nmeasure q[0] -> c[0];\n"
          "measure q[1] -> c[1];\nmeasure q[2] -> c[2];\n",
      kopf +
          "qreg q[2];\ncreg a[1];\ncreg b[1];\nh q[0];\ncx q[0], q[1];\nmeasure q[0] -> a[0];\nmeasure q[1] "
          "-> b[0];\n",
      kopf +
          "qreg q[2];\ncreg a[1];\ncreg b[1];\nh q[0];\nmeasure q[0] -> a[0];\nif (a == 1) x q[1];\nmeasure "
          "q[1] -> b[0];\n",
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = "
      "measure q;\n",
  };
  for (const std::string& qasm : programme) {
    const std::string eigen = ProgrammLeser::nachPhasenhof(qasm);
    const Vorbereitet original = ProfiRechner::vorbereiten(qasm, ProgrammFormat::qasm);
    const Vorbereitet umgeschrieben = ProfiRechner::vorbereiten(eigen, ProgrammFormat::eigen);
    // The prepared lines are compared, so the comments nachPhasenhof writes at the top play no
    // part.
    EXPECT_EQ(umgeschrieben.zeilen, original.zeilen) << eigen;
    // The shared seed makes the counts comparable exactly; both versions run with the qubit count
    // from their own preparation, so a lost qubit would show in the keys.
    EXPECT_EQ(laufen(original.qubits, original.zeilen, "400 9 samples")["counts"],
              laufen(umgeschrieben.qubits, umgeschrieben.zeilen, "400 9 samples")["counts"])
        << eigen;
  }
}

}  // namespace
