#include "profi/views/editor_modell.h"

#include <regex>

#include <gtest/gtest.h>

#include "profi/programm_hilfe.h"

namespace {

using namespace editor_modell;

std::string hilfeDerZeile(const std::string& zeile) {
  auto t = hilfen(zeile);
  return t && !t->empty() ? std::string(t->front().text) : "";
}

TEST(EditorModell, HilfeAufDemErstenWort) {
  struct Fall {
    const char* zeile;
    const char* wort;  // whose help the line gets; "" for none
  } faelle[] = {
      {"  h q[0];", "h"},
      {"if (c==1) x q[0];", "x"},
      {"IF 3 1 X 0", "x"},
      {"\tCX 0 1", "cx"},
      {"// h q[0];", ""},
      {"# H 0", ""},
      {"frobnicate q;", ""},
      {"if (c==1) 5", "if"},     // no word after the condition: the pattern takes "if" itself
      {"IF 3 X 0", "if"},        // not a native condition: "IF" itself is the word
      {"if(c==1)x q[0];", "x"},  // blanks around the condition are optional
      {"", ""},
  };
  for (const auto& f : faelle) {
    std::string erwartet = *f.wort ? std::string(ProgrammLeser::hilfe(f.wort)) : "";
    EXPECT_EQ(hilfeDerZeile(f.zeile), erwartet) << f.zeile;
  }
  EXPECT_EQ(ProgrammLeser::hilfe("h").substr(0, 10), "Hadamard: ");
}

// The hand-written matcher finds what the help pattern finds, line by line.
TEST(EditorModell, ErstesWortWieDasMuster) {
  std::regex muster(R"(^[ \t]*(?:if\s*\([^)]*\)\s*|IF\s+\d+\s+\d+\s+)?([A-Za-z][A-Za-z0-9_]*))");
  const char* zeilen[] = {"h q;",    "  h",       "if (a) b",    "if(a)",   "if (a",        "IF 1 2 X",  "IF 1 2",
                          "IF 1 2 3", "IF  12\t3 Y", "\t\tMEASURE", "9abc",   "_x",           "x_1y2 z",   "iF (a) b",
                          "if () z",  "IF 1 2 _",  "   ",         "if (a)b", "IFX 1 2 3",    "if (a) if (b) c"};
  for (const char* z : zeilen) {
    std::cmatch m;
    bool gefunden = std::regex_search(z, m, muster);
    auto w = erstesWort(z);
    ASSERT_EQ(gefunden, w.has_value()) << z;
    if (gefunden) {
      EXPECT_EQ(m.position(1), w->first) << z;
      EXPECT_EQ(m.position(1) + m.length(1), w->second) << z;
    }
  }
}

TEST(EditorModell, HilfetabelleUndNachschlagen) {
  std::string text = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\n  h q[0];\nfoo\ncx q[0], q[1];\n";
  auto t = hilfen(text);
  ASSERT_TRUE(t);
  std::vector<int> zeilen;
  for (const auto& h : *t) zeilen.push_back(h.zeile);
  // Lines 3 (h) and 5 (cx) at least; foo (4) never.
  EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), 3), zeilen.end());
  EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), 5), zeilen.end());
  EXPECT_EQ(std::find(zeilen.begin(), zeilen.end(), 4), zeilen.end());
  EXPECT_EQ(hilfeBei(*t, 3, 2), ProgrammLeser::hilfe("h"));
  EXPECT_EQ(hilfeBei(*t, 3, 3), "");  // the blank after the word
  EXPECT_EQ(hilfeBei(*t, 3, 1), "");  // the indentation
  EXPECT_EQ(hilfeBei(*t, 5, 1), ProgrammLeser::hilfe("cx"));
  EXPECT_EQ(hilfeBei(*t, 4, 0), "");
}

TEST(EditorModell, GrenzeDerHilfeInUtf16Einheiten) {
  EXPECT_EQ(utf16Laenge("aä€𝄞"), 1u + 1u + 1u + 2u);
  std::string text(kHilfeGrenze - 1, 'x');
  text.replace(0, 4, "h 0\n");
  EXPECT_TRUE(hilfen(text));
  text += "x";
  EXPECT_FALSE(hilfen(text));
  // Two bytes per unit: 1,000,000 "ä" are 1,000,000 units, well below the limit.
  std::string umlaute;
  for (int i = 0; i < 1000000; ++i) umlaute += "ä";
  EXPECT_TRUE(hilfen(umlaute));
  // A surrogate pair counts two: 1,000,000 of them reach the limit.
  std::string paare;
  for (int i = 0; i < 1000000; ++i) paare += "𝄞";
  EXPECT_FALSE(hilfen(paare));
}

TEST(EditorModell, MarkierteFehlerzeile) {
  std::string fuenf = "a\nb\nc\nd\ne";
  struct Fall {
    std::string text;
    std::optional<int64_t> zeile;
    std::optional<int> marke;
  } faelle[] = {
      {fuenf, 3, 2},           {fuenf, 9, 4},      {fuenf, 0, std::nullopt}, {fuenf, std::nullopt, std::nullopt},
      {fuenf, -2, std::nullopt}, {fuenf + "\n", 9, 4}, {"", 1, std::nullopt},    {"\n", 5, 0},
      {fuenf, 1, 0},
  };
  for (const auto& f : faelle) EXPECT_EQ(markierteZeile(f.text, f.zeile), f.marke) << f.text << " " << f.zeile.value_or(-99);
}

TEST(EditorModell, Linealzahlen) {
  EXPECT_EQ(linealText(0, 1, true), "1");    // empty text
  EXPECT_EQ(linealText(0, 2, false), "1");   // "a\n": line 1 ...
  EXPECT_EQ(linealText(1, 2, true), "");     // ... and no number for the empty line after the break
  EXPECT_EQ(linealText(4, 5, false), "5");   // a last line with text
  EXPECT_EQ(linealText(2, 5, true), "3");    // an empty line in the middle keeps its number
  EXPECT_TRUE(linealRot(2, 3));
  EXPECT_FALSE(linealRot(4, 9));             // 9 of 5 marks line 5 in the text, not in the ruler
  EXPECT_FALSE(linealRot(0, std::nullopt));
}

TEST(EditorModell, AbgelegteDateien) {
  EXPECT_TRUE(oeffnetDatei({"/tmp/bell.QASM"}));
  EXPECT_TRUE(oeffnetDatei({"x.txt", "y.png"}));
  EXPECT_TRUE(oeffnetDatei({"prog.Qc"}));
  EXPECT_FALSE(oeffnetDatei({"a.png", "b.qasm"}));
  EXPECT_FALSE(oeffnetDatei({"notes.md"}));
  EXPECT_FALSE(oeffnetDatei({"qasm"}));
  EXPECT_FALSE(oeffnetDatei({}));
}

}  // namespace
