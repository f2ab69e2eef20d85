#include "gemeinsam/register_namen.h"

#include <map>
#include <random>

#include <gtest/gtest.h>

namespace {

using gemeinsam::Antwortzahl;
using gemeinsam::Register;
using gemeinsam::Registernamen;

Register qubits(int64_t n) { return Register{n, 0, {}, {}, false}; }

struct Fall {
  const char* name;
  Register reg;
  uint64_t wert;
  const char* text;
};

TEST(Registernamen, NamesAShotAsTheProgramReadsIt) {
  const Fall faelle[] = {
      {"qubits from the highest", qubits(3), 0b110, "110"},
      {"one qubit", qubits(1), 0, "0"},
      // c[2] then d[1]: d first, then c from its highest bit; c1 <- q0, c0 <- q2, d0 <- q1.
      {"registers last first", {3, 3, {2, 0, 1}, {{"c", 2}, {"d", 1}}, false}, 0b101, "0 11"},
      {"a bit nothing was measured into", {3, 3, {2, -1, 1}, {{"c", 2}, {"d", 1}}, false}, 0b111, "1 01"},
      {"measure list shorter than the bits", {2, 2, {1}, {{"c", 2}}, false}, 0b10, "01"},
      {"a dynamic program's value holds the bits", {2, 3, {}, {{"c", 1}, {"d", 2}}, true}, 0b011, "01 1"},
      {"a qubit beyond the value reads 0", {70, 1, {65}, {{"c", 1}}, false}, ~uint64_t{0}, "0"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(Registernamen(f.reg).text(f.wert), f.text) << f.name;
}

TEST(Registernamen, PlainOnlyWhereTheLibrarysOwnKeysReadTheSame) {
  EXPECT_TRUE(Registernamen(qubits(5)).schlicht());
  EXPECT_TRUE(Registernamen({2, 2, {0, 1}, {{"c", 2}}, false}).schlicht());
  EXPECT_FALSE(Registernamen({2, 2, {1, 0}, {{"c", 2}}, false}).schlicht());
  EXPECT_FALSE(Registernamen({2, 2, {0, 1}, {{"c", 1}, {"d", 1}}, false}).schlicht());
  EXPECT_FALSE(Registernamen({3, 2, {0, 1}, {{"c", 2}}, false}).schlicht());
}

// The key must order as the texts do and give the text back, for plain and register layouts alike; the
// tally read through the names sums values of one text (here q2 is never measured) and sorts by text,
// whether it goes by key or, beyond 64 varying places, by text.
TEST(Registernamen, KeysAndNamedTalliesFollowTheTexts) {
  std::vector<Register> formen = {
      qubits(6),
      qubits(64),
      {5, 4, {3, 0, -1, 1}, {{"a", 1}, {"b", 3}}, false},
      {4, 3, {}, {{"a", 2}, {"b", 1}}, true},
  };
  Register breit{40, 80, {}, {{"w", 80}}, false};
  for (int i = 0; i < 80; ++i) breit.mess.push_back(i % 40 == 2 ? -1 : i % 40);
  formen.push_back(breit);

  std::mt19937_64 zufall(3);
  for (const Register& reg : formen) {
    const Registernamen namen(reg);
    std::vector<Antwortzahl> zahlen;
    std::map<std::string, int64_t> erwartet;
    for (uint64_t i = 0; i < 300; ++i) {
      const uint64_t wert = zufall() & (reg.qubits >= 64 ? ~uint64_t{0} : (uint64_t{1} << reg.qubits) - 1);
      zahlen.push_back({wert, static_cast<int64_t>(i % 4 + 1)});
      erwartet[namen.text(wert)] += static_cast<int64_t>(i % 4 + 1);
      if (namen.schluesselPasst()) {
        EXPECT_EQ(namen.textAusSchluessel(namen.schluessel(wert)), namen.text(wert));
        const uint64_t anderer = zufall();
        EXPECT_EQ(namen.schluessel(wert) < namen.schluessel(anderer), namen.text(wert) < namen.text(anderer));
      }
    }
    const std::vector<std::pair<std::string, int64_t>> soll(erwartet.begin(), erwartet.end());
    EXPECT_EQ(namen.benennen(zahlen), soll) << reg.qubits << " qubits, " << reg.clbits << " bits";
  }
  EXPECT_FALSE(Registernamen(breit).schluesselPasst());
}

}  // namespace
