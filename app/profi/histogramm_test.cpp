#include "profi/histogramm.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace ProfiRechner {
namespace {

// A shot field of the given values, n bytes per shot.
std::vector<uint8_t> feldAus(const std::vector<uint64_t>& werte, int64_t n) {
  std::vector<uint8_t> feld;
  for (uint64_t w : werte)
    for (int64_t j = 0; j < n; ++j) feld.push_back(static_cast<uint8_t>((w >> j) & 1));
  return feld;
}

Vorbereitet nurQubits(int64_t n) {
  Vorbereitet v;
  v.qubits = n;
  return v;
}

TEST(Schluessel, QubitsHighestFirstOrClassicalRegistersLastDeclaredFirst) {
  EXPECT_EQ(schluessel(nurQubits(3), 6), "110");
  EXPECT_EQ(schluessel(nurQubits(1), 0), "0");
  // Registers a[1] then b[2], qubits 0, 1, 2 measured into bits 0, 1, 2; qubits 0 and 2 read 1.
  Vorbereitet r;
  r.qubits = 3;
  r.clbits = 3;
  r.mess = {0, 1, 2};
  r.cregs = {{"a", 1}, {"b", 2}};
  EXPECT_EQ(schluessel(r, 0b101), "10 1");
  // An unmeasured bit and a qubit index beyond 63 read 0; bits below the first register are not shown.
  r.mess = {0, 70};
  EXPECT_EQ(schluessel(r, 0b111), "00 1");
  r.clbits = 4;
  r.mess = {0, 1, 2, 0};
  EXPECT_EQ(schluessel(r, 0b001), "10 0");
  // Mid-circuit measurements: classical bit i is the value's bit i.
  Vorbereitet d = r;
  d.clbits = 3;
  d.dynamisch = true;
  d.mess = {2, 2, 2};
  EXPECT_EQ(schluessel(d, 0b011), "01 1");
}

TEST(Histogramm, SortsByCountThenTextAndKeepsAtMost4096Lines) {
  // 5000 distinct answers on 13 qubits: answer k is drawn k % 7 + 1 times.
  std::vector<uint64_t> werte;
  std::map<std::string, int64_t> erwartet;
  for (uint64_t k = 0; k < 5000; ++k)
    for (uint64_t m = 0; m <= k % 7; ++m) werte.push_back(k * 1237 % 8192);
  std::shuffle(werte.begin(), werte.end(), std::mt19937_64(5));
  const Vorbereitet v = nurQubits(13);
  for (uint64_t w : werte) ++erwartet[schluessel(v, w)];
  const Histogramm h = histogramm(v, feldAus(werte, 13), static_cast<int64_t>(werte.size()));
  EXPECT_EQ(h.verschieden, 5000);
  ASSERT_EQ(h.haeufig.size(), 4096u);
  std::vector<Eintrag> alle;
  for (const auto& [t, a] : erwartet) alle.push_back({t, a});
  std::stable_sort(alle.begin(), alle.end(), [](const Eintrag& a, const Eintrag& b) { return a.anzahl > b.anzahl; });
  EXPECT_EQ(h.haeufig, std::vector<Eintrag>(alle.begin(), alle.begin() + 4096));
  int64_t rest = 0;
  for (size_t i = 4096; i < alle.size(); ++i) rest += alle[i].anzahl;
  EXPECT_EQ(h.rest, rest);
  int64_t summe = h.rest;
  for (const Eintrag& e : h.haeufig) summe += e.anzahl;
  EXPECT_EQ(summe, static_cast<int64_t>(werte.size()));
}

TEST(Histogramm, EqualCountsByTextAndFewAnswersLeaveNoRest) {
  const Histogramm h = histogramm(nurQubits(2), feldAus({2, 1, 1, 2, 0}, 2), 5);
  EXPECT_EQ(h.haeufig, (std::vector<Eintrag>{{"01", 2}, {"10", 2}, {"00", 1}}));
  EXPECT_EQ(h.verschieden, 3);
  EXPECT_EQ(h.rest, 0);
}

TEST(Histogramm, ValuesSharingATextAreOneAnswer) {
  // Registers that leave qubit 1 out: 000 and 010 both read "0 0".
  Vorbereitet r;
  r.qubits = 3;
  r.clbits = 2;
  r.mess = {0, 2};
  r.cregs = {{"a", 1}, {"b", 1}};
  const Histogramm h = histogramm(r, feldAus({0b000, 0b010, 0b101, 0b111, 0b010}, 3), 5);
  EXPECT_EQ(h.haeufig, (std::vector<Eintrag>{{"0 0", 3}, {"1 1", 2}}));
  EXPECT_EQ(h.verschieden, 2);
}

TEST(Histogramm, CountingByValueAgreesWithCountingTexts) {
  // Random register layouts, measurement maps and shots: the grouped count equals counting answer texts.
  std::mt19937_64 zufall(11);
  for (int fall = 0; fall < 300; ++fall) {
    Vorbereitet v;
    v.qubits = 1 + static_cast<int64_t>(zufall() % 8);
    v.dynamisch = zufall() % 4 == 0;
    if (zufall() % 3 != 0) {
      const int regs = 1 + static_cast<int>(zufall() % 3);
      for (int r = 0; r < regs; ++r) {
        std::string name(1, 'r');
        name += std::to_string(r);
        v.cregs.push_back({name, 1 + static_cast<int64_t>(zufall() % 3)});
      }
      for (const auto& reg : v.cregs) v.clbits += reg.second;
      v.clbits += static_cast<int64_t>(zufall() % 2);  // sometimes a bit below the first register
      for (int64_t i = 0; i < v.clbits; ++i)
        if (zufall() % 5 != 0)  // sometimes an unmeasured bit, sometimes no qubit at all
          v.mess.push_back(static_cast<int64_t>(zufall() % static_cast<uint64_t>(v.qubits + 1)) - (zufall() % 9 == 0 ? 2 : 0));
    }
    std::vector<uint64_t> werte(1 + zufall() % 200);
    for (uint64_t& w : werte) w = zufall() % (uint64_t{1} << v.qubits);
    std::map<std::string, int64_t> texte;
    for (uint64_t w : werte) ++texte[schluessel(v, w)];
    const Histogramm h = histogramm(v, feldAus(werte, v.qubits), static_cast<int64_t>(werte.size()));
    ASSERT_EQ(h.verschieden, static_cast<int64_t>(texte.size()));
    for (size_t i = 0; i < h.haeufig.size(); ++i) {
      EXPECT_EQ(texte[h.haeufig[i].schluessel], h.haeufig[i].anzahl);
      if (i > 0) {
        const Eintrag &a = h.haeufig[i - 1], &b = h.haeufig[i];
        EXPECT_TRUE(a.anzahl > b.anzahl || (a.anzahl == b.anzahl && a.schluessel < b.schluessel));
      }
    }
  }
}

}  // namespace
}  // namespace ProfiRechner
