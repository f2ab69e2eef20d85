/*
 * Checks the exports and the distance against worked numbers, and lets Python read the written
 * files as an independent second opinion. Most tests start from one small fixed run and change the
 * fields they need; the NumPy comparison computes a real run instead. Files go into a temporary
 * folder shared by the tests of this process. Tests that need Python, numpy or the German locale
 * are skipped where these are not installed.
 */
#include "profi/ausgabe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "plattform/atomar.h"
#include "profi/lauf_json.h"
#include "profi/rechnen.h"

namespace ProfiRechner {
namespace {

// The counts add up to 1030 + 1018 = 2048, the default shot count, so the shares add up to 1. The
// quotation marks in the title are not ASCII and so also exercise UTF-8 in the JSON export.
Lauf bellLauf() {
  Lauf l;
  l.titel = "Bell „Paar“";
  l.text = "QUBITS 2\nH 0\nCX 0 1\n";
  l.format = ProgrammFormat::eigen;
  l.qubits = 2;
  l.haeufig = {{"00", 1030}, {"11", 1018}};
  l.verschieden = 2;
  return l;
}

// This process's own folder in the temporary folder (test programs of other build trees may run the same
// test at once), removed with its files when the process ends.
class Ordner {
 public:
  Ordner() {
    // mkdtemp replaces the six X in this string's own buffer, so afterwards muster holds the name
    // of the folder it made. On failure pfad_ stays empty and the destructor removes nothing.
    std::string muster = (std::filesystem::temp_directory_path() / "ph-ausgabe-test.XXXXXX").string();
    if (mkdtemp(muster.data()) != nullptr) pfad_ = muster;
  }
  ~Ordner() {
    // With an error code remove_all reports failures instead of throwing, and an exception leaving
    // a destructor would end the process.
    std::error_code egal;
    if (!pfad_.empty()) std::filesystem::remove_all(pfad_, egal);
  }
  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

std::filesystem::path tempDatei(const std::string& name) {
  // Made on the first call and kept until normal process exit, so files written by one call are
  // still there for the next.
  static const Ordner ordner;
  return ordner.pfad() / name;
}

// Runs a Python snippet with /usr/bin/python3; its standard output, or nothing when it failed.
std::optional<std::string> python(const std::string& code, const std::string& argumente = "") {
  // Each call overwrites the same script file. That works because pclose waits for Python to end
  // before the next call can begin.
  const std::filesystem::path skript = tempDatei("skript.py");
  { std::ofstream(skript) << code; }
  FILE* p = popen(("/usr/bin/python3 " + skript.string() + " " + argumente).c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string aus;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) aus.append(puffer, n);
  // A missing interpreter shows up here and not at popen: the shell itself starts, then ends with
  // a non-zero status. A failed assert in the snippet gives the same empty result.
  if (pclose(p) != 0) return std::nullopt;
  return aus;
}

// With 2048 shots, 1030 / 2048 = 0.50292969 and 17 / 2048 = 0.00830078 after rounding to 8 places.
// A run without answers gives the heading alone, and the line for the rest appears when the rest
// is above 0.
TEST(Csv, TheWorkedExamplesExactly) {
  EXPECT_EQ(csv(bellLauf()), "antwort,anzahl,anteil\n\"00\",1030,0.50292969\n\"11\",1018,0.49707031\n");
  Lauf leer;
  EXPECT_EQ(csv(leer), "antwort,anzahl,anteil\n");
  Lauf rest = bellLauf();
  rest.haeufig = {{"00", 2031}};
  rest.rest = 17;
  EXPECT_EQ(csv(rest), "antwort,anzahl,anteil\n\"00\",2031,0.99169922\n\"übrige\",17,0.00830078\n");
  // Shares divide by the shot count the job used: at least 1, at most 1048576.
  Lauf null = bellLauf();
  null.einstellungen.schuesse = 0;
  null.haeufig = {{"1", 1}};
  EXPECT_EQ(csv(null), "antwort,anzahl,anteil\n\"1\",1,1.00000000\n");
  Lauf viele = bellLauf();
  viele.einstellungen.schuesse = 5000000;
  viele.haeufig = {{"0", 1048576}};
  EXPECT_EQ(csv(viele), "antwort,anzahl,anteil\n\"0\",1048576,1.00000000\n");
}

TEST(Csv, PythonReadsItAlsoFromAGermanProcess) {
  // setlocale returns null and changes nothing when the locale is not installed, so the result is
  // kept and judged later.
  const bool deutsch = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  Lauf rest = bellLauf();
  rest.rest = 17;
  // Built while the German locale is active: a decimal comma here would split a share into two CSV
  // fields.
  const std::string text = csv(rest);
  // Restored before the skip below can leave the test, because the locale belongs to the whole
  // process and would reach later tests.
  std::setlocale(LC_ALL, "C");
  if (!deutsch) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  ASSERT_FALSE(plattform::schreibeAtomar(tempDatei("ph_ausgabe.csv"), text));
  const auto aus = python(
      "import csv, sys\n"
      "zeilen = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
      "print(repr(zeilen))\n",
      tempDatei("ph_ausgabe.csv").string());
  if (!aus) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(*aus,
            "[['antwort', 'anzahl', 'anteil'], ['00', '1030', '0.50292969'], ['11', '1018', '0.49707031'], "
            "['übrige', '17', '0.00830078']]\n");
}

// Both shapes end up with a 128-byte preamble. For (1, 1) the text has 59 characters, so 63 - 69 %
// 64 = 58 spaces and a line feed follow, and the single data byte sits at index 128.
TEST(Npy, PreambleIsAMultipleOf64) {
  const std::string a = npy(std::vector<uint8_t>(2048 * 2, 1), 2048, 2);
  EXPECT_EQ(a.size(), 128u + 4096u);
  EXPECT_EQ(a.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
  // The casts come first because char may be signed, and a byte above 127 would otherwise widen to
  // a negative number.
  EXPECT_EQ(static_cast<uint8_t>(a[8]) | static_cast<uint8_t>(a[9]) << 8, 118);
  EXPECT_EQ(a.substr(10, 62), "{'descr': '|b1', 'fortran_order': False, 'shape': (2048, 2), }");
  EXPECT_EQ(a.substr(72, 56), std::string(55, ' ') + "\n");
  const std::string b = npy({1}, 1, 1);
  EXPECT_EQ(b.size(), 129u);
  EXPECT_EQ(b.substr(10, 59), "{'descr': '|b1', 'fortran_order': False, 'shape': (1, 1), }");
  EXPECT_EQ(b.substr(69, 59), std::string(58, ' ') + "\n");
  EXPECT_EQ(b[128], '\x01');
}

TEST(Npy, NumpyCountsTheSameAnswersAsTheHistogram) {
  // H on 13 qubits, 1048576 shots: more distinct answers than the kept lines.
  Lauf l;
  l.format = ProgrammFormat::eigen;
  // One H on each of 13 qubits makes 2^13 = 8192 answers equally likely, about 128 shots each, so
  // practically all of them occur while the histogram keeps 4096.
  for (int q = 0; q < 13; ++q) l.text += "H " + std::to_string(q) + "\n";
  l.einstellungen.schuesse = 1048576;
  const auto [lauf, feld] = rechnen(l);
  ASSERT_FALSE(lauf.fehler) << *lauf.fehler;
  ASSERT_TRUE(feld);
  EXPECT_EQ(lauf.haeufig.size(), 4096u);
  EXPECT_EQ(lauf.verschieden, 8192);
  // Starts from the rest, so kept counts and rest together must account for every shot.
  int64_t summe = lauf.rest;
  for (size_t i = 0; i < lauf.haeufig.size(); ++i) {
    summe += lauf.haeufig[i].anzahl;
    if (i > 0) {
      const Eintrag &a = lauf.haeufig[i - 1], &b = lauf.haeufig[i];
      // Higher counts come first and equal counts are ordered by key. Checking neighbours is
      // enough to prove the whole order.
      EXPECT_TRUE(a.anzahl > b.anzahl || (a.anzahl == b.anzahl && a.schluessel < b.schluessel));
    }
  }
  EXPECT_EQ(summe, 1048576);
  ASSERT_FALSE(plattform::schreibeAtomar(tempDatei("ph_ausgabe.npy"), npy(*feld, 1048576, 13)));
  // The script relies on this layout: distinct answers on the first line, the rest on the second,
  // then one key and count per line.
  std::string kopf = "verschieden " + std::to_string(lauf.verschieden) + "\nrest " + std::to_string(lauf.rest) + "\n";
  for (const Eintrag& e : lauf.haeufig) kopf += e.schluessel + " " + std::to_string(e.anzahl) + "\n";
  ASSERT_FALSE(plattform::schreibeAtomar(tempDatei("ph_ausgabe_erwartet.txt"), kopf));
  // The product with 1, 2, 4 ... turns each row into a number in which column q weighs 2^q.
  // Written as 13 binary digits, qubit 0 stands rightmost, as in the histogram's keys.
  const auto aus = python(
      "import sys, numpy as np\n"
      "a = np.load(sys.argv[1])\n"
      "assert a.dtype == np.bool_ and a.shape == (1048576, 13), (a.dtype, a.shape)\n"
      "werte, zahlen = np.unique(a.astype(np.int64) @ (1 << np.arange(13)), return_counts=True)\n"
      "zaehlung = {format(w, '013b'): n for w, n in zip(werte.tolist(), zahlen.tolist())}\n"
      "zeilen = open(sys.argv[2]).read().split('\\n')\n"
      "assert int(zeilen[0].split()[1]) == len(zaehlung)\n"
      "gezeigt = 0\n"
      "for z in zeilen[2:]:\n"
      "    if z:\n"
      "        t, n = z.split(); assert zaehlung[t] == int(n), t; gezeigt += int(n)\n"
      "assert int(zeilen[1].split()[1]) == a.shape[0] - gezeigt\n"
      "print('gut')\n",
      tempDatei("ph_ausgabe.npy").string() + " " + tempDatei("ph_ausgabe_erwartet.txt").string());
  if (!aus) {
    // Tell a missing numpy from a disagreement.
    if (!python("import numpy\n")) GTEST_SKIP() << "no numpy for /usr/bin/python3";
    FAIL() << "numpy disagrees with the histogram";
  }
  EXPECT_EQ(*aus, "gut\n");
}

// Writes a run, parses it back and expects an equal one, then lets Python confirm that the keys
// are sorted at every depth.
TEST(JsonExport, SortedKeysThatPythonReadsAndWeReadBack) {
  Lauf l = bellLauf();
  l.weg = Rechenweg{"statevector", "CPU", "exact", 0, 1e-5, 2e-4, 3e-3, 0.5, 2, 1, "complex"};
  l.zJeQubit = std::vector<double>{0.0, -0.125};
  const std::optional<std::string> text = json(l);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\n  \"abgebrochen\": false,\n"), std::string::npos) << *text;
  const std::optional<Lauf> wieder = lauf_json::lesenText(*text);
  ASSERT_TRUE(wieder);
  // Takes the date over from the parsed run, which leaves it out of the comparison below.
  l.datum = wieder->datum;
  EXPECT_EQ(*wieder, l);
  ASSERT_FALSE(plattform::schreibeAtomar(tempDatei("ph_ausgabe.json"), *text));
  const auto aus = python(
      "import json, sys\n"
      "o = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "def sortiert(x):\n"
      "    if isinstance(x, dict):\n"
      "        return list(x) == sorted(x) and all(sortiert(v) for v in x.values())\n"
      "    if isinstance(x, list):\n"
      "        return all(sortiert(v) for v in x)\n"
      "    return True\n"
      "print(sortiert(o), o['titel'], o['weg']['lesen'], o['datum'])\n",
      tempDatei("ph_ausgabe.json").string());
  if (!aus) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(*aus, "True Bell „Paar“ 1e-05 " + plattform::isoSekunden(l.datum) + "\n");
  // A number that is not finite gives no export.
  l.zJeQubit->push_back(std::nan(""));
  // JSON has no form for NaN, so the whole export is refused.
  EXPECT_FALSE(json(l));
}

TEST(Abstand, TotalVariationWithTheRestsCountedInFull) {
  const Lauf a = bellLauf();
  EXPECT_EQ(abstand(a, a).wert, 0.0);
  EXPECT_TRUE(abstand(a, a).genau);
  Lauf b = a;
  // No answer in common: half of (1030 + 1018 + 2048) / 2048 is 1, the largest distance.
  b.haeufig = {{"01", 2048}};
  EXPECT_DOUBLE_EQ(abstand(a, b).wert, 1.0);
  Lauf c = a;
  c.haeufig = {{"00", 1024}};
  c.rest = 1024;
  const Abstand ac = abstand(a, c);
  // The terms are |1030 - 1024| for "00", 1018 for "11", which c lacks, and c's rest of 1024. They
  // add up to 2048, so the distance is 0.5.
  EXPECT_DOUBLE_EQ(ac.wert, 0.5 * (6.0 / 2048 + 1018.0 / 2048 + 1024.0 / 2048));
  EXPECT_FALSE(ac.genau);
  Lauf null = a;
  // Zero shots count as 1. Dividing by 0 would give infinity minus infinity, which is NaN and not
  // 0.
  null.einstellungen.schuesse = 0;
  null.haeufig = {{"00", 1}};
  EXPECT_DOUBLE_EQ(abstand(null, null).wert, 0.0);
}

}  // namespace
}  // namespace ProfiRechner
