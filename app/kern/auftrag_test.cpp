// The typed job's text, the words of its options, and the real library reading every kind of header it
// writes.
#include "kern/auftrag.h"

#include <gtest/gtest.h>

#include "kern/kern.h"

namespace Kern {
namespace {

// Fills the fields most cases vary; precision, device and mps keep their defaults, so a case that
// needs one sets it afterwards.
Auftrag auftrag(int64_t qubits, int64_t schuesse, uint64_t startwert, Ausgabe ausgabe,
                std::vector<std::string> argumente = {}, std::vector<std::string> zeilen = {}) {
  Auftrag a;
  a.qubits = qubits;
  a.schuesse = schuesse;
  a.startwert = startwert;
  a.ausgabe = ausgabe;
  a.argumente = std::move(argumente);
  a.zeilen = std::move(zeilen);
  return a;
}

// The headers the application's callers write, option order included.
TEST(Auftrag, WritesTheHeaderAndEveryLineWithItsLineFeed) {
  // Has an output argument and two options, which pins that "packed" stands before "precision="
  // and "device=".
  Auftrag profi = auftrag(2, 1024, 7, Ausgabe::proben, {"packed"}, {"H 0", "CX 0 1"});
  profi.genauigkeit = Genauigkeit::einfach;
  profi.geraet = Geraet::grafikchip;
  // Mask 5 is binary 101: bits 0 and 2, the qubits the two H lines act on.
  Auftrag erwartung = auftrag(3, 1, 1, Ausgabe::erwartung, {"5"}, {"H 0", "H 2"});
  erwartung.genauigkeit = Genauigkeit::exakt;
  // A device set to automatic is still written, as "device=auto"; only an absent one leaves no
  // word.
  erwartung.geraet = Geraet::automatisch;
  Auftrag zustand = auftrag(1, 1, 1, Ausgabe::zustand, {}, {"X 0"});
  zustand.genauigkeit = Genauigkeit::exakt;
  zustand.geraet = Geraet::prozessor;
  // With neither precision nor device set, "method=mps" follows the output word directly.
  Auftrag wand = auftrag(40, 2048, 5, Ausgabe::proben, {}, {"X 0"});
  wand.mps = true;
  // All three options at once and an argument of two words; without instruction lines the text
  // ends right after the header's line feed.
  Auftrag alles = auftrag(4, 8, 3, Ausgabe::proben, {"top", "4"});
  alles.genauigkeit = Genauigkeit::exakt;
  alles.geraet = Geraet::prozessor;
  alles.mps = true;
  const struct {
    Auftrag a;
    const char* text;
  } faelle[] = {
      {profi, "PHASENHOF_CORE_V1 2 1024 7 samples packed precision=single device=gpu\nH 0\nCX 0 1\n"},
      {erwartung, "PHASENHOF_CORE_V1 3 1 1 z 5 precision=exact device=auto\nH 0\nH 2\n"},
      {zustand, "PHASENHOF_CORE_V1 1 1 1 state precision=exact device=cpu\nX 0\n"},
      {wand, "PHASENHOF_CORE_V1 40 2048 5 samples method=mps\nX 0\n"},
      {alles, "PHASENHOF_CORE_V1 4 8 3 samples top 4 precision=exact device=cpu method=mps\n"},
      {auftrag(6, 2048, 42, Ausgabe::grover, {"3", "6"}), "PHASENHOF_CORE_V1 6 2048 42 grover 3 6\n"},
      {auftrag(3, 1, 42, Ausgabe::netz, {"block", "0,1", "1--"}, {"H 0"}),
       "PHASENHOF_CORE_V1 3 1 42 netz block 0,1 1--\nH 0\n"},
      {auftrag(16, 1, 5, Ausgabe::reihe, {"8", "30", "20"}, {"X 1"}), "PHASENHOF_CORE_V1 16 1 5 reihe 8 30 20\nX 1\n"},
      // The seed is the library's unsigned 64-bit word.
      {auftrag(1, 1, 18446744073709551615ULL, Ausgabe::proben), "PHASENHOF_CORE_V1 1 1 18446744073709551615 samples\n"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(f.a.text(), f.text);
    // kopf() ends without a line feed, so one is added here and the expected text is cut just
    // after its first one.
    EXPECT_EQ(f.a.kopf() + "\n", std::string(f.text).substr(0, std::string(f.text).find('\n') + 1));
  }
}

TEST(Auftrag, OptionWordsBothWays) {
  // Each value must survive the way to its word and back. The lists are written out, so a new
  // enumerator is covered only once it is added here.
  for (Geraet g : {Geraet::automatisch, Geraet::prozessor, Geraet::grafikchip}) EXPECT_EQ(geraetAus(wort(g)), g);
  for (Genauigkeit g : {Genauigkeit::exakt, Genauigkeit::einfach}) EXPECT_EQ(genauigkeitAus(wort(g)), g);
  // Matching is exact: other case, a trailing blank or line feed and the empty text all give
  // nothing, for both options.
  for (const char* fremd : {"", "GPU", "Auto", "double", "exact ", "cpu\n"}) {
    EXPECT_FALSE(geraetAus(fremd)) << fremd;
    EXPECT_FALSE(genauigkeitAus(fremd)) << fremd;
  }
}

// The library reads every header the job writes: each answer kind with its arguments and options.
TEST(Auftrag, TheLibraryReadsEveryKindOfHeader) {
  Auftrag proben = auftrag(2, 64, 3, Ausgabe::proben, {"packed"}, {"H 0", "CX 0 1"});
  proben.genauigkeit = Genauigkeit::einfach;
  proben.geraet = Geraet::prozessor;
  // H and the chain of CX leave only 0000 and 1111 as possible outcomes, so "top 2" has room for
  // both.
  Auftrag mps = auftrag(4, 16, 5, Ausgabe::proben, {"top", "2"}, {"H 0", "CX 0 1", "CX 1 2", "CX 2 3"});
  mps.mps = true;
  // Each output kind occurs at least once, with arguments that fit its lines: mask 3 covers qubits
  // 0 and 1, and the series' 2 preparation lines plus 2 blocks of 1 line make the 4 lines given.
  // Grover has none.
  const Auftrag faelle[] = {
      proben,
      mps,
      auftrag(2, 1, 1, Ausgabe::erwartung, {"3"}, {"H 0", "CX 0 1"}),
      auftrag(2, 1, 1, Ausgabe::zustand, {}, {"H 0"}),
      auftrag(6, 32, 42, Ausgabe::grover, {"3", "6"}),
      auftrag(2, 1, 42, Ausgabe::netz, {"amplitude", "11"}, {"H 0", "CX 0 1"}),
      auftrag(4, 1, 5, Ausgabe::reihe, {"2", "1", "2"}, {"X 0", "X 1", "XXZ 1 2 0.3 0.5", "XXZ 0 1 0.3 0.5"}),
  };
  for (const Auftrag& a : faelle) {
    // Names the header in a failure, since all cases share the one check below.
    SCOPED_TRACE(a.kopf());
    // Runs the job for real; the values in the reply are not compared, only whether it completed.
    const Antwort antwort = rechnen(a);
    // A network question may be declined on a slow machine; what matters is that the header was read.
    if (a.ausgabe == Ausgabe::netz && antwort.verfahren) continue;
    // A cancelled job fails here as well as a refused one; the library's text is printed as the
    // reason.
    EXPECT_TRUE(antwort.fertig()) << antwort.text;
  }
}

}  // namespace
}  // namespace Kern
