// Runs the built profi-probe as a user would: prepared programs, German errors with their line, the gateway.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct Ergebnis {
  int status;
  std::string aus;
};

Ergebnis starte(const std::string& befehl) {
  Ergebnis e{-1, {}};
  FILE* p = popen(befehl.c_str(), "r");
  if (p == nullptr) return e;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) e.aus.append(puffer, n);
  const int rc = pclose(p);
  e.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return e;
}

const std::string probe = PH_PROBE;
const std::string daten = PH_TESTDATA "/profi/";

TEST(ProfiProbe, PreparesProgramsOfBothFormats) {
  const struct {
    std::string datei, zusatz;
    int qubits;
    std::vector<std::string> zeilen;
    bool dynamisch;
  } faelle[] = {
      {"bell.txt", "", 2, {"H 0", "CX 0 1"}, false},
      {"bell_windows.txt", "", 2, {"H 0", "CX 0 1"}, false},
      {"dynamisch.txt", "", 2, {"H 0", "M 0 0", "IF 0 1 X 1"}, true},
      {"bell.qasm", "", 2, {"H 0", "CX 0 1"}, false},
      {"bell.qasm", " --format qasm", 2, {"H 0", "CX 0 1"}, false},
  };
  for (const auto& f : faelle) {
    const Ergebnis e = starte(probe + " vorbereiten " + daten + f.datei + f.zusatz);
    ASSERT_EQ(e.status, 0) << f.datei;
    const nlohmann::json o = nlohmann::json::parse(e.aus);
    EXPECT_EQ(o["qubits"], f.qubits) << f.datei;
    EXPECT_EQ(o["zeilen"], f.zeilen) << f.datei;
    EXPECT_EQ(o["dynamisch"], f.dynamisch) << f.datei;
  }
  const nlohmann::json qasm = nlohmann::json::parse(starte(probe + " vorbereiten " + daten + "bell.qasm").aus);
  EXPECT_EQ(qasm["cregs"], nlohmann::json::parse(R"([["c", 2]])"));
  EXPECT_EQ(qasm["mess"], nlohmann::json::parse("[0, 1]"));
}

TEST(ProfiProbe, GermanErrorsAndTheirLineGoToStandardError) {
  const struct {
    std::string argumente, ausgabe;
  } faelle[] = {
      {"qubits_ohne_zahl.txt", "fehler: Zeile 4: „QUBITS“ braucht eine Zahl.\nzeile: 4\n"},
      {"ausserhalb.txt", "fehler: Qubit 2 liegt außerhalb von QUBITS 2.\n"},
      {"unbekanntes_gatter.qasm", "fehler: Zeile 5: unbekanntes Gatter"},
      // Read as the native format, an OpenQASM text names no qubit.
      {"bell.qasm --format eigen", "fehler: Das Programm ist leer."},
  };
  for (const auto& f : faelle) {
    const Ergebnis e = starte(probe + " vorbereiten " + daten + f.argumente + " 2>&1 >/dev/null");
    EXPECT_EQ(e.status, 1) << f.argumente;
    EXPECT_EQ(e.aus.rfind(f.ausgabe, 0), 0u) << f.argumente << ": " << e.aus;
  }
  EXPECT_NE(starte(probe + " vorbereiten " + daten + "unbekanntes_gatter.qasm 2>&1").aus.find("\nzeile: 5\n"),
            std::string::npos);
}

TEST(ProfiProbe, KernShowsTheGateway) {
  const Ergebnis e = starte(probe + " kern");
  ASSERT_EQ(e.status, 0);
  const nlohmann::json o = nlohmann::json::parse(e.aus);
  EXPECT_EQ(o["version"], "phasenhof-core 0.9.0-beta (2026-11-17)");
  EXPECT_EQ(o["faehigkeiten"]["threads"], o["threads"]);
}

TEST(ProfiProbe, WrongUseExplainsItself) {
  for (const char* argumente : {"", " vorbereiten", " vorbereiten x --format Eigen", " rechnen x"})
    EXPECT_EQ(starte(probe + argumente + " 2>/dev/null").status, 2) << argumente;
}

}  // namespace
