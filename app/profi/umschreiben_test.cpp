/*
 * Checks the conversion of circuit programs between the line-based Phasenhof format and OpenQASM
 * in both directions. Each test feeds short program texts to nachOpenQASM or nachPhasenhof and
 * compares the whole output, so a changed space, number format or statement order fails it.
 * Refusals arrive as a thrown ProfiFehler, whose text and optional line are compared as well. The
 * tests share no mutable state and can run in any order.
 */
#include "profi/umschreiben.h"

#include <gtest/gtest.h>

#include "profi/profi_fehler.h"
#include "profi/programm_leser.h"

namespace {

using ProgrammLeser::nachOpenQASM;
using ProgrammLeser::nachPhasenhof;

// Starts the expected OpenQASM texts; the first check below spells it out in full, so a slip in
// this constant does not go unnoticed.
const std::string kKopf =
    "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n// Umgeschrieben aus dem Phasenhof-Format\n";

// The refusal of a conversion, as (text, line or 0).
std::pair<std::string, int64_t> abgelehnt(const std::string& eigen) {
  try {
    nachOpenQASM(eigen);
  } catch (const ProfiFehler& f) {
    // A refusal without a line becomes 0, which cannot clash with a real one because lines count
    // from 1.
    return {f.text, f.zeile.value_or(0)};
  }
  // Reached when nothing was thrown: this text matches no expected message, so a program accepted
  // by mistake fails the comparison.
  return {"umgeschrieben", 0};
}

TEST(NachOpenQASM, WritesEachNativeInstruction) {
  EXPECT_EQ(nachOpenQASM("QUBITS 2\nH 0\nCX 0 1\n"),
            "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n// Umgeschrieben aus dem Phasenhof-Format\nqreg "
            "q[2];\ncreg c[2];\n"
            "h q[0];\ncx q[0], q[1];\nmeasure q -> c;\n");
  struct Fall {
    const char* zeile;
    const char* qasm;
  };
  // Angles are expected with up to 17 significant digits, enough to read back the same double:
  // 3.141592653589793 becomes 3.1415926535897931, while 0.5 stays short. XXZ has no single
  // counterpart and splits into three gates, the last angle being the product 0.25 * 2 = 0.5.
  const Fall faelle[] = {
      {"RX 0 0.5", "rx(0.5) q[0];"},
      {"P 0 3.141592653589793", "p(3.1415926535897931) q[0];"},
      {"XXZ 0 1 0.25 2", "rxx(0.25) q[0], q[1]; ryy(0.25) q[0], q[1]; rzz(0.5) q[0], q[1];"},
      {"U 1 1 2 3", "u(1, 2, 3) q[1];"},
      {"CP 1 0 -1e-20", "cp(-9.9999999999999995e-21) q[1], q[0];"},
      {"ccx 2 0 1", "ccx q[2], q[0], q[1];"},
      {"I 0", "id q[0];"},
      {"SXDG 1", "sxdg q[1];"},
      {"RESET 2", "reset q[2];"},
  };
  for (const Fall& f : faelle) {
    const std::string aus = nachOpenQASM(std::string("QUBITS 3\n") + f.zeile + "\n");
    // RESET makes a program dynamic, so neither the register c nor the closing measurement of all
    // qubits is expected.
    const bool dynamisch = std::string(f.zeile).starts_with("RESET");
    const std::string rumpf = kKopf + "qreg q[3];\n" + (dynamisch ? "" : "creg c[3];\n") + f.qasm + "\n" +
                              (dynamisch ? "" : "measure q -> c;\n");
    EXPECT_EQ(aus, rumpf) << f.zeile;
  }
}

// OpenQASM 2 compares a whole register in a condition, so each classical bit needs a register of
// its own. Bits 0 and 3 become b0 and b3, declared in ascending order although bit 3 is measured
// first; the unused bits 1 and 2 get none.
TEST(NachOpenQASM, DynamicProgramsGetOneRegisterPerBit) {
  EXPECT_EQ(nachOpenQASM("QUBITS 2\nM 0 3\nIF 3 1 X 1\nM 1 0\nIF 0 0 RESET 0\n"),
            kKopf +
                "qreg q[2];\ncreg b0[1];\ncreg b3[1];\nmeasure q[0] -> b3[0];\nif (b3 == 1) x q[1];\n"
                "measure q[1] -> b0[0];\nif (b0 == 0) reset q[0];\n");
}

TEST(NachOpenQASM, RefusesWhatOpenQasmCannotSayOrTheReaderCannotRead) {
  struct Fall {
    const char* text;
    const char* fehler;
    // The line expected in the exception, 0 for none; where there is one, the message also begins
    // with it.
    int64_t zeile;
  };
  const Fall faelle[] = {
      {"QUBITS 1\nDAMP 0 0.1\n",
       "„DAMP“ gibt es in OpenQASM nicht. Rauschen, MARK und DIFFUSE bleiben im Phasenhof-Format.", 0},
      {"QUBITS 2\nMARK 3\n",
       "„MARK“ gibt es in OpenQASM nicht. Rauschen, MARK und DIFFUSE bleiben im Phasenhof-Format.", 0},
      // The noise message comes before the condition's.
      {"QUBITS 2\nIF 0 1 BITFLIP 0 0.1\n",
       "„BITFLIP“ gibt es in OpenQASM nicht. Rauschen, MARK und DIFFUSE bleiben im Phasenhof-Format.", 0},
      {"QUBITS 2\nM 0 0\nIF 0 1 XXZ 0 1 0.5 1\n", "Eine Bedingung vor XXZ geht in OpenQASM 2 nicht.", 0},
      // Lines the reader leaves out would vanish from the program: refused with their editor line.
      {"# Bell\nQUBITS 2\n\nH 0\n  cnot 0 1   # verschränken\n",
       "Zeile 5: „cnot 0 1“ lässt sich nicht umschreiben.", 5},
      {"QUBITS 1\nRX 0\n", "Zeile 2: „RX 0“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\nIF 0 1 x 1\n", "Zeile 2: „IF 0 1 x 1“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\nH -1\n", "Zeile 2: „H -1“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\nIF 0 1\n", "Zeile 2: „IF 0 1“ lässt sich nicht umschreiben.", 2},
      // A gate short of an operand or parameter, or with a word too many, would change meaning.
      {"QUBITS 2\nH a\n", "Zeile 2: „H a“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\nRZ 0 x\n", "Zeile 2: „RZ 0 x“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\nM 0\n", "Zeile 2: „M 0“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\nM 0 -1\n", "Zeile 2: „M 0 -1“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\nH 0 1\n", "Zeile 2: „H 0 1“ lässt sich nicht umschreiben.", 2},
      {"QUBITS 2\r\nX 1\r\nXXZ 0 1 0.5\r\n", "Zeile 3: „XXZ 0 1 0.5“ lässt sich nicht umschreiben.", 3},
      // The preparation's refusals pass unchanged, with their line.
      {"QUBITS 2\nQUBITS zwei\n", "Zeile 2: „QUBITS“ braucht eine Zahl.", 2},
      {"", "Das Programm ist leer. Schreib zum Beispiel „QUBITS 2“, „H 0“ und „CX 0 1“.", 0},
      {"QUBITS 61\nH 0\n", "Höchstens 60 Qubits.", 0},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(abgelehnt(f.text), std::make_pair(std::string(f.fehler), f.zeile)) << f.text;
}

TEST(NachPhasenhof, WritesThePreparedLinesWithTheResultsNoteWhereNeeded) {
  const std::string kopf = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\n";
  const std::string hinweis =
      "# Die Ergebnisse stehen hier je Qubit, höchstes zuerst; die Namen der klassischen Register gibt es im "
      "Phasenhof-Format nicht.\n";
  struct Fall {
    // Strings rather than character pointers, because the rows are joined from kopf and hinweis at
    // run time.
    std::string qasm;
    std::string eigen;
  };
  // Closing measurements vanish from the output, and the note appears when their bits do not match
  // the qubits or several registers hold them. Registers are numbered through in declaration
  // order: after a[1], b[0] is bit 1, hence "M 0 1" and "IF 1 1 X 1".
  const Fall faelle[] = {
      {kopf + "creg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q[0] -> c[0];\nmeasure q[1] -> c[1];\n",
       "# Umgeschrieben aus OpenQASM\nQUBITS 2\nH 0\nCX 0 1\n"},
      {kopf + "creg c[2];\nh q[0];\nmeasure q[0] -> c[1];\nmeasure q[1] -> c[0];\n",
       "# Umgeschrieben aus OpenQASM\n" + hinweis + "QUBITS 2\nH 0\n"},
      {kopf + "creg a[1];\ncreg b[1];\nx q[1];\nmeasure q[0] -> a[0];\nmeasure q[1] -> b[0];\n",
       "# Umgeschrieben aus OpenQASM\n" + hinweis + "QUBITS 2\nX 1\n"},
      // Never for a dynamic program, nor without classical registers.
      {kopf + "creg c[2];\nh q[0];\nmeasure q[0] -> c[1];\nh q[0];\nmeasure q[1] -> c[0];\n",
       "# Umgeschrieben aus OpenQASM\nQUBITS 2\nH 0\nM 0 1\nH 0\nM 1 0\n"},
      {kopf + "creg a[1];\ncreg b[1];\nmeasure q[0] -> b[0];\nif (b == 1) x q[1];\n",
       "# Umgeschrieben aus OpenQASM\nQUBITS 2\nM 0 1\nIF 1 1 X 1\n"},
      {"OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nh q[2];\n",
       "# Umgeschrieben aus OpenQASM\nQUBITS 3\nH 2\n"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(nachPhasenhof(f.qasm), f.eigen) << f.qasm;

  try {
    nachPhasenhof("OPENQASM 2.0;\nqreg q[1];\nfoo q[0];\n");
    // Without this line the test would pass when no exception is thrown.
    ADD_FAILURE() << "an unknown gate converted";
  } catch (const ProfiFehler& f) {
    EXPECT_EQ(f.zeile, 3);
    EXPECT_EQ(f.text, "Zeile 3: unbekanntes Gatter 'foo'");
  }
}

}  // namespace
