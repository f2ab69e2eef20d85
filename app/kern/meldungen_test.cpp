#include "kern/meldungen.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "kern/gatter_tabelle.h"

namespace Kern {
namespace {

namespace fs = std::filesystem;

// The library's error texts reach the application with every byte outside printable ASCII blanked.
std::string wieGemeldet(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) >= 0x80) c = ' ';
  return text;
}

TEST(Meldungen, LeserUndKernMitIhrenWerten) {
  const struct {
    const char* englisch;
    const char* deutsch;
  } faelle[] = {
      // The reader's phrases of the application's table, with the reader's own quotes.
      {"OpenQASM line 7: unknown gate 'foo'", "Zeile 7: unbekanntes Gatter 'foo'"},
      {"OpenQASM line 3: more than 60 qubits", "Zeile 3: mehr als 60 Qubits"},
      {"OpenQASM line 2: register 'q' declared twice", "Zeile 2: Register 'q' doppelt angelegt"},
      {"OpenQASM line 4: unknown quantum register 'r'", "Zeile 4: unbekanntes Quantenregister 'r'"},
      {"OpenQASM line 4: unknown qubit argument 'b'", "Zeile 4: unbekanntes Qubit-Argument 'b'"},
      {"OpenQASM line 4: invalid angle in gate 'rx'", "Zeile 4: ungültiger Winkel im Gatter 'rx'"},
      {"OpenQASM line 5: nested conditions are not supported", "Zeile 5: verschachtelte Bedingungen gehen nicht"},
      {"OpenQASM line 4: gate definitions nested too deeply", "Zeile 4: Gatter-Definitionen zu tief verschachtelt"},
      {"OpenQASM line 4: measure: quantum and classical operands differ in size",
       "Zeile 4: measure: Quanten- und klassischer Teil sind verschieden groß"},
      {"OpenQASM line 4: expected ';'", "Zeile 4: erwartet ';'"},
      {"OpenQASM line 4: missing '}'", "Zeile 4: fehlt: '}'"},
      {"OpenQASM line 5: 'else' is not supported", "Zeile 5: 'else' geht nicht"},
      {"OpenQASM line 12: index out of range for 'q'", "Zeile 12: Index außerhalb des Bereichs bei 'q'"},
      {"OpenQASM line 12: index out of range", "Zeile 12: Index außerhalb des Bereichs"},
      // Messages those phrases would leave half English have German texts of their own.
      {"OpenQASM line 3: gate 'rx' expects 1 parameter(s)", "Zeile 3: Das Gatter „rx“ braucht 1 Parameter."},
      {"OpenQASM line 3: gate 'cx' expects 2 qubit(s)", "Zeile 3: Das Gatter „cx“ braucht 2 Qubit-Argumente."},
      {"OpenQASM line 5: 'opaque' is not supported by the Phasenhof OpenQASM reader",
       "Zeile 5: „opaque“ kennt der OpenQASM-Leser von Phasenhof nicht."},
      {"OpenQASM line 1: unexpected character '#'", "Zeile 1: Unerwartetes Zeichen „#“."},
      {"OpenQASM line 1: file must start with OPENQASM 2.0; or OPENQASM 3;",
       "Zeile 1: Die Datei muss mit „OPENQASM 2.0;“ oder „OPENQASM 3;“ beginnen."},
      {"OpenQASM line 4: ',' or ';' expected", "Zeile 4: Erwartet: „,“ oder „;“."},
      {"OpenQASM line 3: initialised bit declarations are not supported", "Zeile 3: Bits mit Anfangswert gehen nicht."},
      {"OpenQASM line 6: number out of range", "Zeile 6: Die Zahl ist zu groß."},
      {"Repeated wire", "Ein Gatter nennt dasselbe Qubit zweimal."},
      {"Cancelled", "Abgebrochen."},
      {"Dynamic/noisy programs return samples, not a fictitious pure state or expectation",
       "Programme mit Messung mittendrin oder Rauschen liefern nur Stichproben, keinen Zustand und keine "
       "Erwartungswerte."},
      {"GPU: state buffer of 512 MiB", "Der Grafikchip meldet einen Fehler (state buffer of 512 MiB)."},
      {"Frame: fixed outcome not  1", "Interner Fehler im Rechenkern: Rahmen-Verfahren (fixed outcome not  1)."},
      // Nothing half translated: unknown texts stay whole behind one German lead.
      {"Something new", "Der Rechenkern meldet: Something new"},
      {"OpenQASM line 9: something new", "Der Rechenkern meldet: OpenQASM line 9: something new"},
      {"Repeated wire ", "Der Rechenkern meldet: Repeated wire "},
      {"repeated wire", "Der Rechenkern meldet: repeated wire"},
      {"", "Der Rechenkern meldet: "},
  };
  for (const auto& f : faelle) EXPECT_EQ(deutsch(f.englisch), f.deutsch) << f.englisch;

  // A program's name of 8 MB, in a message of the table or in one no row knows, is quoted by its first
  // 200 characters: the message never grows with the program.
  const std::string name(8'000'000, 'g'), gekuerzt = std::string(200, 'g') + "…";
  EXPECT_EQ(deutsch("OpenQASM line 2: unknown gate '" + name + "'"), "Zeile 2: unbekanntes Gatter '" + gekuerzt + "'");
  EXPECT_EQ(deutsch("OpenQASM line 2: gate '" + name + "' expects 2 qubit(s)"),
            "Zeile 2: Das Gatter „" + gekuerzt + "“ braucht 2 Qubit-Argumente.");
  EXPECT_EQ(deutsch(name), "Der Rechenkern meldet: " + gekuerzt);
  EXPECT_EQ(uebersetzt("Unknown instruction"), "Unbekanntes Gatter. Erlaubt sind " + Kern::erlaubteGatter() + ".");
  EXPECT_EQ(deutsch(wieGemeldet("Netz: nur unitäre Gatter ohne Messung, Reset oder Rauschen")),
            "Tensornetz: nur unitäre Gatter ohne Messung, Reset oder Rauschen.");
}

TEST(Meldungen, DeutscheTexteHabenKeinEnglischMehr) {
  // Each German text is complete: no pattern placeholder left over, no English reader phrase inside.
  for (const Meldung& m : meldungen()) {
    EXPECT_EQ(std::string(m.deutsch).find("{}"), std::string::npos) << m.englisch;
    for (const char* wort : {" expected", " not supported", "unknown ", " missing"})
      EXPECT_EQ(std::string(m.deutsch).find(wort), std::string::npos) << m.deutsch;
  }
}

// Every message the library's sources raise has a row: the first text of each fail, refuse, fehler, throw
// and error_json call starts a row's pattern. A new message without a row fails here.
TEST(Meldungen, JedeMeldungDerBibliothekHatEineZeile) {
  const fs::path lib = fs::path(PH_TESTDATA) / ".." / "lib";
  ASSERT_TRUE(fs::is_directory(lib)) << lib;
  const std::regex aufruf(
      R"re((?:\bfail|\brefuse|\bfehler|throw std::\w+|error_json|setting_error_ =)\s*\(?(?:[^;"]*?,\s*)?(?:std::string\()?"((?:[^"\\]|\\.)*)")re");
  std::set<std::string> gefunden;
  size_t dateien = 0;
  for (const auto& e : fs::recursive_directory_iterator(lib)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.find("_test") != std::string::npos || name.find("_testhilfe") != std::string::npos)
      continue;
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    ++dateien;
    std::ifstream f(e.path());
    std::stringstream s;
    s << f.rdbuf();
    const std::string text = s.str();
    for (std::sregex_iterator it(text.begin(), text.end(), aufruf), ende; it != ende; ++it) {
      std::string kopf = (*it)[1];
      if (kopf.starts_with("OpenQASM line ")) continue;          // the reader's line prefix
      if (name == "phm.cpp" && !kopf.starts_with("GPU")) kopf = "GPU: " + kopf;  // its fail adds the prefix
      gefunden.insert(wieGemeldet(kopf));
    }
  }
  EXPECT_GT(dateien, 50u);
  EXPECT_GT(gefunden.size(), 120u);
  for (const std::string& kopf : gefunden) {
    bool hat = false;
    for (const Meldung& m : meldungen()) {
      const std::string muster = wieGemeldet(std::string(m.englisch));
      const std::string fest = muster.substr(0, muster.find("{}"));
      // The call's first text starts the pattern, or the pattern's fixed head starts the call's text.
      if (muster.starts_with(kopf) || (!fest.empty() && kopf.starts_with(fest))) hat = true;
    }
    EXPECT_TRUE(hat) << "no row for the library message \"" << kopf << "\"";
  }
}

// Refusal advice the user can follow on this machine: no graphics chip to choose where there is none,
// single precision only where it halves the state and is not chosen yet, the memory case in GB.
TEST(Meldungen, RatPasstZurMaschine) {
  const Lage ohneChip{false, false, Geraet::automatisch, 24, false, 0};
  const Lage mitChipAufCpu{true, false, Geraet::prozessor, 24, false, 0};
  const Lage rauschen{false, false, Geraet::automatisch, 10, true, 0};
  const Lage breitOhneChip{false, true, Geraet::automatisch, 30, false, 12'000'000'000};
  const Lage breitMitChip{true, false, Geraet::automatisch, 30, false, 12'000'000'000};
  const Lage breitMitChipEinfach{true, true, Geraet::grafikchip, 30, false, 12'000'000'000};
  const Lage unbekannt{false, false, Geraet::automatisch, 0, false, 0};
  const struct {
    const char* englisch;
    const Lage& lage;
    const char* deutsch;
  } faelle[] = {
      {"Work budget exceeded", ohneChip, "Die Schaltung ist für den Prozessor zu groß. Versuch weniger Gatter oder weniger Qubits."},
      {"Work budget exceeded", mitChipAufCpu,
       "Die Schaltung ist für den Prozessor zu groß. Stell das Gerät auf „automatisch“ oder „Grafikchip“."},
      {"Work budget exceeded", rauschen, "Die Schaltung ist für den Prozessor zu groß. Versuch weniger Schüsse oder weniger Gatter."},
      {"Not enough memory for the state", breitOhneChip,
       "Der Zustand von 30 Qubits braucht 17,2 GB, dieser Rechner hat 12,0 GB frei. Versuch weniger Qubits."},
      {"The state is too large for the memory of this computer", breitMitChip,
       "Der Zustand von 30 Qubits braucht 17,2 GB, dieser Rechner hat 12,0 GB frei. Versuch einfache Genauigkeit oder "
       "weniger Qubits."},
      {"The state is too large for the memory of this computer", breitMitChipEinfach,
       "Der Zustand von 30 Qubits braucht 8,6 GB, dieser Rechner hat 12,0 GB frei. Versuch weniger Qubits."},
      {"Not enough memory for the state", unbekannt,
       "Für den Zustand reicht der Speicher dieses Rechners nicht. Versuch weniger Qubits."},
      {"Repeated wire", ohneChip, "Ein Gatter nennt dasselbe Qubit zweimal."},
  };
  for (const auto& f : faelle) EXPECT_EQ(uebersetzt(f.englisch, f.lage), f.deutsch) << f.englisch;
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

}  // namespace
}  // namespace Kern
