/*
 * Runs `vorbereiten` on short programs in both formats and compares the whole result, or the whole
 * refusal, with what is written here. Accepted native programs are rows of one table, compared
 * field by field. Refused programs go through `pruefeFehler`, which wants both the German text and
 * the line. The limit tests build their long inputs in code, so their expected line numbers follow
 * from how many lines come before.
 */
#include "profi/vorbereiten.h"

#include <gtest/gtest.h>

#include "profi/profi_fehler.h"

namespace ProfiRechner {
namespace {

// One accepted program and what it must turn into. `name` labels the row in failure output, and
// `zeilen` holds the lines as passed on, with the first word in upper case.
struct Gut {
  const char* name;
  std::string text;
  int64_t qubits;
  std::vector<std::string> zeilen;
  bool dynamisch;
};

TEST(VorbereitenEigen, PreparesLinesCountsQubitsAndFindsDynamicPrograms) {
  // Without a QUBITS line the count is the largest named index plus one: `CX 0 3` gives 4. Only
  // runs of spaces shrink to one, so the tab in `X\t0` stays. An inner instruction of IF keeps its
  // own case, since only the first word of the line is raised.
  const Gut faelle[] = {
      {"bell", "# Bell\n\nQUBITS 2\nh 0\ncx 0 1", 2, {"H 0", "CX 0 1"}, false},
      {"largest index + 1", "H 0\nCX 0 3", 4, {"H 0", "CX 0 3"}, false},
      {"blanks, tabs, comment", "  h   2  # erst\n\tx\t0 ", 3, {"H 2", "X\t0"}, false},
      {"windows line ends", "QUBITS 2\r\nh 0\r\ncx 0 1\r\n", 2, {"H 0", "CX 0 1"}, false},
      {"later QUBITS wins", "QUBITS 9\nQUBITS 2\nH 1", 2, {"H 1"}, false},
      {"sign on the count", "QUBITS +3\nH 0", 3, {"H 0"}, false},
      {"measurement", "M 0 0", 1, {"M 0 0"}, true},
      {"reset", "reset 0", 1, {"RESET 0"}, true},
      {"condition", "IF 0 1 x 0", 1, {"IF 0 1 x 0"}, true},
      {"noise is not dynamic", "BITFLIP 0 0.1", 1, {"BITFLIP 0 0.1"}, false},
      // Which words name qubits: the angle or probability at the end never does.
      {"rx", "rx 1 0.5", 2, {"RX 1 0.5"}, false},
      {"u", "U 0 1 2 3", 1, {"U 0 1 2 3"}, false},
      {"xxz", "XXZ 0 1 0.5 2", 2, {"XXZ 0 1 0.5 2"}, false},
      {"cp", "CP 0 2 7", 3, {"CP 0 2 7"}, false},
      {"damp", "DAMP 1 5", 2, {"DAMP 1 5"}, false},
      {"m names its qubit only", "M 0 5", 1, {"M 0 5"}, true},
      {"inner instruction of IF", "IF 0 1 RX 1 2", 2, {"IF 0 1 RX 1 2"}, true},
      {"inner U of IF", "QUBITS 1\nIF 5 1 u 0 7 7 7", 1, {"IF 5 1 u 0 7 7 7"}, true},
      {"mark and diffuse name none", "H 1\nMARK 7\nDIFFUSE", 2, {"H 1", "MARK 7", "DIFFUSE"}, false},
      {"words that are no numbers are ignored", "H 0\nH q7\nH 1.5", 1, {"H 0", "H q7", "H 1.5"}, false},
      {"index too large for a number is ignored", "H 0\nH 99999999999999999999", 1,
       {"H 0", "H 99999999999999999999"}, false},
  };
  for (const Gut& f : faelle) {
    SCOPED_TRACE(f.name);
    // Declared before the assertion because the macro puts the assignment in a block of its own,
    // and the checks below still need the value.
    Vorbereitet v;
    ASSERT_NO_THROW(v = vorbereiten(f.text, ProgrammFormat::eigen));
    EXPECT_EQ(v.qubits, f.qubits);
    EXPECT_EQ(v.zeilen, f.zeilen);
    EXPECT_EQ(v.dynamisch, f.dynamisch);
    // Classical bits stay unreported for native text, even for `M 0 5`, which names bit 5.
    EXPECT_EQ(v.clbits, 0);
    EXPECT_TRUE(v.mess.empty());
    EXPECT_TRUE(v.cregs.empty());
  }
}

struct Schlecht {
  std::string text;
  std::string fehler;
  // No value when the refusal concerns the program as a whole, such as an empty one.
  std::optional<int64_t> zeile;
};

// Expects a refusal, with `jedeZeile` left at false. An exception of another type is not caught
// here and fails the test by itself.
void pruefeFehler(const Schlecht& f, ProgrammFormat format) {
  SCOPED_TRACE(f.text);
  try {
    vorbereiten(f.text, format);
    ADD_FAILURE() << "no error";
  } catch (const ProfiFehler& e) {
    EXPECT_EQ(e.text, f.fehler);
    EXPECT_EQ(e.zeile, f.zeile);
  }
}

TEST(VorbereitenEigen, RefusesWithGermanTextAndLine) {
  const std::string leer = "Das Programm ist leer. Schreib zum Beispiel „QUBITS 2“, „H 0“ und „CX 0 1“.";
  const std::string zahl3 = "Zeile 3: „QUBITS“ braucht eine Zahl.";
  // QUBITS 2 allows the indexes 0 and 1, so index 2 is refused. `MARK`, `DIFFUSE` and `H -5` yield
  // no qubit, which leaves the program as empty as a comment does. The last row names the largest
  // int64_t: index plus one would overflow, so the index itself is refused.
  const Schlecht faelle[] = {
      {"QUBITS 2\nCX 0 2", "Zeile 2: Qubit 2 liegt außerhalb von QUBITS 2.", 2},
      {"H 0\n\nQUBITS two", zahl3, 3},
      {"H 0\n\nQUBITS 0", zahl3, 3},
      {"H 0\n\nQUBITS 2 3", zahl3, 3},
      {"H 0\n\nQUBITS", zahl3, 3},
      {"H 0\n\nQUBITS -2", zahl3, 3},
      {"H 0\n\nqubits 99999999999999999999", zahl3, 3},
      {"phasenhof_core_v1 2 10 1 samples",
       "Zeile 1: Die Kopfzeile setzt die App selbst. Schreib nur „QUBITS n“ und die Gatter.", 1},
      {"# nur Kommentar\n\n   \n\t# noch einer", leer, std::nullopt},
      {"", leer, std::nullopt},
      {"MARK 3\nDIFFUSE", leer, std::nullopt},
      {"H -5", leer, std::nullopt},
      {"H 9223372036854775807",
       "Zeile 1: Qubit 9223372036854775807 liegt außerhalb von QUBITS 9223372036854775807.", 1},
  };
  for (const Schlecht& f : faelle) pruefeFehler(f, ProgrammFormat::eigen);
  // A declared count with no instruction is a program, and "\r" before the line feed is no part of the count.
  EXPECT_EQ(vorbereiten("QUBITS 2\r", ProgrammFormat::eigen).qubits, 2);
}

// The library's limits, held while reading: 65,536 instruction lines pass and the next is refused at its
// line, whatever follows; a line passed on with 256 characters passes and one more is refused, however its
// words were spaced. Lines that pass nothing on (comments, QUBITS) do not count.
TEST(VorbereitenEigen, StopsAtTheLibrarysLimits) {
  std::string voll = "QUBITS 1\n# Kommentar\n";
  for (int i = 0; i < 65'536; ++i) voll += "X 0\n";
  // The limit has to hold in both modes, so checking each line must neither move the refusal nor
  // change its text.
  for (const bool jedeZeile : {false, true}) {
    EXPECT_EQ(vorbereiten(voll + "\n# Ende\nQUBITS 1\n", ProgrammFormat::eigen, jedeZeile).zeilen.size(), 65'536u);
    try {
      // The text after the surplus line holds an over-long line of ten million characters. Getting
      // the count error instead shows that reading stopped at the first line too many.
      vorbereiten(voll + "X 0\nunbekannt\n" + std::string(10'000'000, 'Y'), ProgrammFormat::eigen, jedeZeile);
      ADD_FAILURE() << "one instruction too many";
    } catch (const ProfiFehler& f) {
      EXPECT_EQ(f.text, "Zeile 65539: Das Programm hat zu viele Anweisungen.");
      EXPECT_EQ(f.zeile, 65539);
    }
  }

  // RX 0 and an angle of 0 followed by as many zeros as make 256 characters.
  const std::string winkel = "0." + std::string(256 - 8, '0');
  // The length adds up as `RX`, a space, `0`, the tab and one space, which is 6 characters, plus
  // 250 for the angle (`0.` and 248 zeros).
  const std::string genau = "RX   0\t " + winkel;  // passed on as "RX 0\t" and the angle: 256 characters
  // The trailing comment and the spaces before it are removed before the length counts, otherwise
  // this line would be refused.
  const Vorbereitet v = vorbereiten("QUBITS 1\n" + genau + "  # Kommentar", ProgrammFormat::eigen);
  ASSERT_EQ(v.zeilen.size(), 1u);
  EXPECT_EQ(v.zeilen[0].size(), 256u);
  EXPECT_EQ(vorbereiten("QUBITS 1\nH" + std::string(1000, ' ') + "0", ProgrammFormat::eigen).zeilen,
            std::vector<std::string>{"H 0"});
  // One more zero makes 257 characters. In the second row the 2,000 spaces shrink to one, but the
  // 300 zeros alone are too many. The third shows that length is checked even where an unknown
  // name would pass.
  const Schlecht faelle[] = {
      {"QUBITS 1\n" + genau + "0", "Zeile 2: Eine Anweisung ist zu lang.", 2},
      {"QUBITS 1\nX" + std::string(2'000, ' ') + std::string(300, '0'), "Zeile 2: Eine Anweisung ist zu lang.", 2},
      {"QUBITS 1\nH 0\n" + std::string(300, 'G') + " 0", "Zeile 3: Eine Anweisung ist zu lang.", 3},
  };
  for (const Schlecht& f : faelle) pruefeFehler(f, ProgrammFormat::eigen);
}

TEST(VorbereitenQasm, ReadsTheLibrarysAnswer) {
  const std::string bell =
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0],q[1];\n"
      "measure q -> c;\n";
  const Vorbereitet v = vorbereiten(bell, ProgrammFormat::qasm);
  EXPECT_EQ(v.qubits, 2);
  // The closing measurement is no instruction line; it appears only in `clbits` and `mess`.
  EXPECT_EQ(v.zeilen, (std::vector<std::string>{"H 0", "CX 0 1"}));
  EXPECT_EQ(v.clbits, 2);
  // Indexed by classical bit: bit 0 receives qubit 0 and bit 1 receives qubit 1.
  EXPECT_EQ(v.mess, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(v.cregs, (std::vector<std::pair<std::string, int64_t>>{{"c", 2}}));
  // Measuring only at the end needs no shot-by-shot run, while a native `M` line always counts as
  // dynamic.
  EXPECT_FALSE(v.dynamisch);

  // The flip depends on a measured bit and qubit 0 is measured again afterwards, so the
  // measurements cannot be moved to the end.
  const std::string dynamisch =
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg a[1];\ncreg b[1];\nmeasure q[0] -> a[0];\n"
      "if (a == 1) x q[0];\nmeasure q[0] -> b[0];\n";
  const Vorbereitet d = vorbereiten(dynamisch, ProgrammFormat::qasm);
  EXPECT_TRUE(d.dynamisch);
  EXPECT_EQ(d.cregs, (std::vector<std::pair<std::string, int64_t>>{{"a", 1}, {"b", 1}}));
  // In a dynamic program the measurement stays among the instructions, here qubit 0 into bit 0.
  EXPECT_EQ(d.zeilen.front(), "M 0 0");
}

TEST(VorbereitenQasm, ReaderErrorsComeBackInGermanWithTheirLine) {
  const std::string kopf = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\n";
  const Schlecht faelle[] = {
      {kopf + "\n\n\nfoo q[0];\n", "Zeile 7: unbekanntes Gatter 'foo'", 7},
      {"OPENQASM 2.0;\n", "Zeile 2: Es sind keine Qubits angelegt.", 2},
      {kopf + "qreg q[1];\n", "Zeile 4: Register 'q' doppelt angelegt", 4},
      {kopf + "rx q[0];\n", "Zeile 4: Das Gatter „rx“ braucht 1 Parameter.", 4},
      {kopf + "# comment\n", "Zeile 4: Unerwartetes Zeichen „#“.", 4},
      // A statement without its ";" is marked where it ends, not where the next one begins.
      {"OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2]\nh q[0];\n", "Zeile 3: erwartet ';'", 3},
      {"OPENQASM 2.0;\nqreg q[2]   // two\n\n// gates\n  h q[0];\n", "Zeile 2: erwartet ';'", 2},
      {"OPENQASM 2.0;\nqreg q[2] h q[0];\n", "Zeile 2: erwartet ';'", 2},
      {kopf + "h q[0]\ncx q[0], q[1];\n", "Zeile 4: Erwartet: „,“ oder „;“.", 4},
      {"qreg q[2];\n", "Zeile 1: Die Datei muss mit „OPENQASM 2.0;“ oder „OPENQASM 3;“ beginnen.", 1},
  };
  for (const Schlecht& f : faelle) pruefeFehler(f, ProgrammFormat::qasm);
}

}  // namespace
}  // namespace ProfiRechner
