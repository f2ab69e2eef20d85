#include "gemeinsam/antwortzaehler.h"

#include <map>
#include <random>

#include <gtest/gtest.h>

namespace {

using gemeinsam::Antwortzahl;

// Far more distinct values than the first table holds, each counted a different number of times: the
// tally must keep every count through its growth and hand the values back once, ascending.
TEST(Antwortzaehler, KeepsEveryCountThroughGrowth) {
  std::mt19937_64 zufall(7);
  gemeinsam::Antwortzaehler z;
  std::map<uint64_t, int64_t> erwartet;
  for (int i = 0; i < 50000; ++i) {
    const uint64_t wert = i % 3 == 0 ? zufall() : zufall() % 5000;
    const int64_t anzahl = 1 + static_cast<int64_t>(zufall() % 3);
    z.zaehlen(wert, anzahl);
    erwartet[wert] += anzahl;
  }
  z.zaehlen(12, 0);  // nothing to count
  std::vector<Antwortzahl> soll;
  for (const auto& [wert, anzahl] : erwartet) soll.push_back({wert, anzahl});
  EXPECT_EQ(z.werte(), soll);
  EXPECT_EQ(z.verschieden(), soll.size());
}

// Rows are `qubits` bytes apart, any non-zero byte is a 1, and a field shorter than the shots asked for
// is counted as far as it goes.
TEST(Antwortzaehler, CountsTheRowsOfAShotField) {
  const std::vector<uint8_t> feld = {1, 0, 0,  0, 7, 255,  1, 0, 0,  9, 9};
  EXPECT_EQ(gemeinsam::feldZaehlen(feld, 3, 10), (std::vector<Antwortzahl>{{0b001, 2}, {0b110, 1}}));
  EXPECT_EQ(gemeinsam::feldZaehlen(feld, 3, 1), (std::vector<Antwortzahl>{{0b001, 1}}));
  EXPECT_TRUE(gemeinsam::feldZaehlen(feld, 0, 10).empty());
  EXPECT_TRUE(gemeinsam::feldZaehlen(feld, 3, 0).empty());
}

// A field with more distinct answers than the table takes is counted by sorting: same tally.
TEST(Antwortzaehler, ManyDistinctAnswersCountAlike) {
  std::mt19937_64 zufall(11);
  const int64_t qubits = 20, schuesse = 200000;
  std::vector<uint8_t> feld(static_cast<size_t>(qubits * schuesse));
  std::map<uint64_t, int64_t> erwartet;
  for (int64_t i = 0; i < schuesse; ++i) {
    const uint64_t wert = zufall() & ((uint64_t{1} << qubits) - 1);
    for (int64_t j = 0; j < qubits; ++j) feld[static_cast<size_t>(i * qubits + j)] = (wert >> j) & 1 ? 3 : 0;
    ++erwartet[wert];
  }
  ASSERT_GT(erwartet.size(), size_t{1} << 16);
  std::vector<Antwortzahl> soll;
  for (const auto& [wert, anzahl] : erwartet) soll.push_back({wert, anzahl});
  EXPECT_EQ(gemeinsam::feldZaehlen(feld, qubits, schuesse), soll);
}

}  // namespace
