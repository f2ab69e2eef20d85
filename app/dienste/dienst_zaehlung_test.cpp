#include "dienste/dienst_zaehlung.h"

#include <random>

#include <gtest/gtest.h>

#include "profi/histogramm.h"

using nlohmann::json;

namespace {

// Every shot of a random field on 1 ... 64 qubits, with bytes that are any non-zero value for a 1, counted
// one by one against the tally (the eight-byte gathering must see every byte).
TEST(DienstZaehlung, AgreesWithCountingShotByShot) {
  std::mt19937_64 zufall(26);
  for (int q : {1, 7, 8, 9, 16, 23, 60, 64}) {
    Vorbereitet v;
    v.qubits = q;
    const int64_t schuesse = 3000;
    std::vector<uint8_t> feld(static_cast<size_t>(schuesse * q));
    std::map<std::string, int64_t> erwartet;
    for (int64_t i = 0; i < schuesse; ++i) {
      // Few distinct answers, so that counts above 1 occur.
      const uint64_t wert = zufall() % 5 == 0 ? zufall() : zufall() % 4;
      for (int j = 0; j < q; ++j) {
        const bool eins = (wert >> j) & 1;
        feld[static_cast<size_t>(i * q + j)] = eins ? static_cast<uint8_t>(1 + zufall() % 255) : 0;
      }
      ++erwartet[ProfiRechner::schluessel(v, q == 64 ? wert : wert & ((uint64_t{1} << q) - 1))];
    }
    EXPECT_EQ(dienst::zaehlen(v, feld, schuesse), json(erwartet)) << q << " qubits";
    // The reply written straight from the tally is the JSON of the tally and the other members.
    const json rest = {{"qubits", q}, {"shots", schuesse}, {"seconds", {{"total", 0.25}}}};
    EXPECT_EQ(dienst::mitZaehlung(v, gemeinsam::feldZaehlen(feld, q, schuesse), rest),
              json({{"counts", erwartet}, {"qubits", q}, {"shots", schuesse}, {"seconds", {{"total", 0.25}}}}).dump())
        << q << " qubits";
  }
}

// Answers wider than 64 places (more classical bits than a key holds) and an empty tally are written as
// their JSON too.
TEST(DienstZaehlung, RepliesWrittenStraightFromTheTally) {
  Vorbereitet v;
  v.qubits = 2;
  v.clbits = 70;
  v.cregs = {{"a", 35}, {"b", 35}};
  for (int i = 0; i < 70; ++i) v.mess.push_back(i % 2);
  const std::vector<uint8_t> feld = {0, 0, 1, 0, 1, 1, 1, 0, 0, 1};
  const json rest = {{"shots", 5}};
  EXPECT_EQ(dienst::mitZaehlung(v, gemeinsam::feldZaehlen(feld, 2, 5), rest),
            json({{"counts", dienst::zaehlen(v, feld, 5)}, {"shots", 5}}).dump());
  EXPECT_EQ(dienst::mitZaehlung(v, {}, json::object()), R"({"counts":{}})");
  EXPECT_EQ(dienst::mitZaehlung(v, {}, rest), R"({"counts":{},"shots":5})");
}

// Values that differ only in qubits no classical bit shows share one text: their counts are summed.
TEST(DienstZaehlung, ValuesWithOneTextAreSummed) {
  Vorbereitet v;
  v.qubits = 3;
  v.clbits = 2;
  v.mess = {0, 2};
  v.cregs = {{"c", 2}};
  // Qubit 1 is measured into no bit: 000/010 and 101/111 give the same texts.
  const std::vector<uint8_t> feld = {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0};
  EXPECT_EQ(dienst::zaehlen(v, feld, 5), (json{{"00", 2}, {"11", 2}, {"01", 1}}));
}

TEST(DienstZaehlung, OnlyRowsTheFieldHoldsAreCounted) {
  Vorbereitet v;
  v.qubits = 2;
  EXPECT_EQ(dienst::zaehlen(v, {1, 0, 1, 0, 1}, 10), (json{{"01", 2}}));
  EXPECT_EQ(dienst::zaehlen(v, {}, 10), json::object());
  EXPECT_EQ(dienst::zaehlen(v, {1, 1}, 0), json::object());
}

}  // namespace
