// The particle lab's pure pieces: the Python generator and number form, the program lines, the start
// patterns, the disorder, the binomial coefficient and the free-fermion reference, against Python itself.
#include "dienste/teilchenlabor.h"

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dienste/python_zufall.h"

using nlohmann::json;

namespace {

// Runs the command through the shell and returns all it prints. If the pipe cannot be opened the
// result is empty, and json::parse in the callers then throws. The exit status is not looked at.
std::string python(const std::string& befehl) {
  std::unique_ptr<FILE, int (*)(FILE*)> rohr(popen(befehl.c_str(), "r"), pclose);
  std::string aus;
  char puffer[65536];
  size_t n;
  while (rohr && (n = fread(puffer, 1, sizeof puffer, rohr.get())) > 0) aus.append(puffer, n);
  return aus;
}

TEST(PythonZufall, DrawForDrawAsPython) {
  // The seeds include 0 and 4294967295, the two ends of the 32-bit range.
  for (uint32_t seed : {0u, 1u, 20261124u, 4294967295u}) {
    SCOPED_TRACE(seed);
    json erwartet = json::parse(python("/usr/bin/python3 -c 'import random,json; random.seed(" + std::to_string(seed) +
                                       "); print(json.dumps([random.random() for _ in range(1000)]))'"));
    ASSERT_EQ(erwartet.size(), 1000u);
    PythonZufall z(seed);
    // Compares for exact equality, which works because Python prints doubles so that they read
    // back unchanged. ASSERT stops at the first wrong draw, as those after it would differ too.
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(z.random(), erwartet[i].get<double>()) << "draw " << i;
  }
}

TEST(Teilchenlabor, NumbersAsPythonRepr) {
  // The values sit around the points where Python changes its notation: 1e-4 is written 0.0001 but
  // 5e-05 keeps its exponent, and 1e15 is written out while 1e16 becomes 1e+16. Negative zero must
  // keep its sign.
  const std::vector<double> werte = {0.0, -0.0, 0.7, -0.35, 1.0499999999999998, 5e-05, 1e-4, 0.5249999999999999,
                                     1e16, 123456.789, 1.5e-7, 1e15, 1234567890123456789.0, -2.5e-300, 100.0};
  std::string liste;
  for (double w : werte) {
    if (!liste.empty()) liste += ',';
    liste += Teilchenlabor::zahl(w);
  }
  // Each text must also read back as its value; Python then writes its repr of the same list.
  std::string befehl = "/usr/bin/python3 -c 'import json; print(json.dumps([repr(x) for x in [";
  befehl.append(liste).append("]]))'");
  json erwartet = json::parse(python(befehl));
  ASSERT_EQ(erwartet.size(), werte.size()) << liste;
  for (size_t i = 0; i < werte.size(); ++i) EXPECT_EQ(Teilchenlabor::zahl(werte[i]), erwartet[i].get<std::string>());
  EXPECT_EQ(Teilchenlabor::zahl(5e-05), "5e-05");
  EXPECT_EQ(Teilchenlabor::zahl(1e16), "1e+16");
  EXPECT_EQ(Teilchenlabor::zahl(-0.0), "-0.0");
}

TEST(Teilchenlabor, BondAndStep) {
  // The odd last digits are intended: 0.35 * 1.5 in doubles is 0.5249999999999999, not 0.525.
  const std::vector<std::string> sieben = {"CX 2 3", "H 2", "P 3 -0.35", "CP 3 2 0.7", "H 2", "RZ 3 0.5249999999999999", "CX 2 3"};
  EXPECT_EQ(Teilchenlabor::bond(2, 3, 1.5), sieben);
  std::vector<std::string> sechs = sieben;
  // With no interaction the RZ line is left out altogether, not written with angle 0.
  sechs.erase(sechs.begin() + 5);
  EXPECT_EQ(Teilchenlabor::bond(2, 3, 0.0), sechs);

  const std::vector<double> ohne(16, 0.0);
  auto sektor = Teilchenlabor::schrittGatter(16, 1.5, ohne, true);
  // An open chain of 16 sites has 15 bonds. The 8 that begin on an even site come first, then the
  // 7 that begin on an odd one, hence the change at index 8.
  ASSERT_EQ(sektor.size(), 15u);
  EXPECT_EQ(sektor[0], "XXZ 0 1 0.35 1.5");
  EXPECT_EQ(sektor[7], "XXZ 14 15 0.35 1.5");
  EXPECT_EQ(sektor[8], "XXZ 1 2 0.35 1.5");
  EXPECT_EQ(sektor[14], "XXZ 13 14 0.35 1.5");
  EXPECT_EQ(Teilchenlabor::schrittGatter(4, 0.0, {0, 0, 0, 0}, true)[0], "XXZ 0 1 0.35 0.0");

  // W = 0 still draws from the generator, and its values (some negative zero) write no phases.
  auto null = Teilchenlabor::unordnung(16, 0.0);
  EXPECT_EQ(null.size(), 16u);
  EXPECT_EQ(Teilchenlabor::schrittGatter(16, 0.0, null, true).size(), 15u);
  auto d = Teilchenlabor::unordnung(16, 1.0);
  auto mit = Teilchenlabor::schrittGatter(16, 0.0, d, true);
  ASSERT_EQ(mit.size(), 31u);
  // The phase lines follow the bonds, and the angle is the disorder value times 0.35:
  // 0.647790076930828 gives 0.2267265269257898.
  EXPECT_EQ(mit[15], "RZ 0 0.2267265269257898");
  EXPECT_EQ(d[0], 0.647790076930828);
  EXPECT_EQ(d[1], 0.3506366454406229);
  EXPECT_EQ(d[2], -0.993156775168643);
  for (double x : Teilchenlabor::unordnung(30, 2.5)) {
    // The range is half open: -W can occur, W itself cannot.
    EXPECT_GE(x, -2.5);
    EXPECT_LT(x, 2.5);
  }

  // Bond form: 6 or 7 lines per bond, open chain.
  EXPECT_EQ(Teilchenlabor::schrittGatter(40, 0.0, std::vector<double>(40, 0.0), false).size(), 39u * 6);
  auto sieben40 = Teilchenlabor::schrittGatter(40, 1.0, std::vector<double>(40, 0.0), false);
  EXPECT_EQ(sieben40.size(), 39u * 7);
  // The last bond of a step is the last odd one, 37-38, since 38-39 belongs to the even group.
  EXPECT_EQ(sieben40.back(), "CX 37 38");
}

TEST(Teilchenlabor, StartsAndBinomial) {
  EXPECT_EQ(Teilchenlabor::startPlaetze(16, "damm"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Teilchenlabor::startPlaetze(16, "neel"), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
  // The pair sits on the two middle sites, 29 and 30 of 0 to 59.
  EXPECT_EQ(Teilchenlabor::startPlaetze(60, "paar"), (std::vector<int>{29, 30}));
  EXPECT_EQ(Teilchenlabor::binom(16, 8), 12870);
  EXPECT_EQ(Teilchenlabor::binom(32, 16), 601080390);
  EXPECT_EQ(Teilchenlabor::binom(60, 2), 1770);
  EXPECT_EQ(Teilchenlabor::binom(30, 15), 155117520);
  EXPECT_EQ(Teilchenlabor::binom(5, 0), 1);
  // Choosing more than there are, or a negative number, gives 0 and not an error.
  EXPECT_EQ(Teilchenlabor::binom(5, 6), 0);
  EXPECT_EQ(Teilchenlabor::binom(5, -1), 0);
}

TEST(Teilchenlabor, FreeFermionsAsNumpy) {
  struct Fall {
    int plaetze;
    const char* start;
    int unordnung;
    int schritte;
  };
  for (const Fall& f : {Fall{16, "damm", 0, 40}, Fall{16, "neel", 10, 40}, Fall{30, "damm", 0, 80},
                        Fall{30, "paar", 25, 120}}) {
    SCOPED_TRACE(std::to_string(f.plaetze) + " " + f.start + " " + std::to_string(f.unordnung));
    const double w = f.unordnung / 10.0;
    // The disorder strength is passed as text written by zahl, so the script reads back the very
    // same double.
    json ref = json::parse(python("/usr/bin/python3 " + PH_TESTDATA + "/freie_fermionen.py " + std::to_string(f.plaetze) + " " +
                                  f.start + " " + Teilchenlabor::zahl(w) + " " + std::to_string(f.schritte)));
    auto d = Teilchenlabor::unordnung(f.plaetze, w);
    ASSERT_EQ(ref["d"].size(), d.size());
    // The disorder must agree to the last bit, or the two solutions would describe different
    // chains.
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], ref["d"][i].get<double>());
    auto zeilen = Teilchenlabor::freieFermionen(f.plaetze, Teilchenlabor::startPlaetze(f.plaetze, f.start), d, f.schritte);
    ASSERT_EQ(zeilen.size(), size_t(f.schritte / 2 + 1));
    ASSERT_EQ(ref["dichte"].size(), zeilen.size());
    double groesste = 0;
    for (size_t r = 0; r < zeilen.size(); ++r) {
      ASSERT_EQ(zeilen[r].size(), size_t(f.plaetze));
      for (size_t i = 0; i < zeilen[r].size(); ++i) {
        groesste = std::max(groesste, std::abs(zeilen[r][i] - ref["dichte"][r][i].get<double>()));
      }
    }
    // The densities need not agree bit for bit, as the two calculations may round differently.
    // 1e-12 is still far below the 1e-7 that a run is allowed to deviate from this reference.
    EXPECT_LT(groesste, 1e-12);
  }
}

}  // namespace
