/*
 * Checks the integer reader against a table that gives, for each JSON value, the expected result
 * under all three rules. One test runs every row through every rule, the other covers the lookup
 * of a member by its key.
 */
#include "gemeinsam/json_ganzzahl.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using gemeinsam::Ganzzahlregel;
using nlohmann::json;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// One row: a value and its three expected results, where std::nullopt means the rule refuses the
// value.
struct Fall {
  const char* text;  // the JSON value as written; "inf" and "nan" stand for the doubles no text gives
  std::optional<int64_t> nurGanzzahl, ganzerWert, begrenzt;
};

// The three rules side by side; the rows are where they part.
const Fall kFaelle[] = {
    {"16", 16, 16, 16},
    {"-3", -3, -3, -3},
    {"0", 0, 0, 0},
    {"9223372036854775807", kMax, kMax, kMax},
    {"-9223372036854775808", kMin, kMin, kMin},
    {"9223372036854775808", std::nullopt, std::nullopt, kMax},
    {"18446744073709551615", std::nullopt, std::nullopt, kMax},
    {"16.0", std::nullopt, 16, 16},
    {"1.6e1", std::nullopt, 16, 16},
    {"-0.0", std::nullopt, 0, 0},
    {"16.5", std::nullopt, std::nullopt, std::nullopt},
    {"9223372036854775808.0", std::nullopt, std::nullopt, kMax},
    {"-9223372036854775808.0", std::nullopt, kMin, kMin},
    {"-1e19", std::nullopt, std::nullopt, kMin},
    {"inf", std::nullopt, std::nullopt, std::nullopt},
    {"nan", std::nullopt, std::nullopt, std::nullopt},
    {"\"16\"", std::nullopt, std::nullopt, std::nullopt},
    {"true", std::nullopt, std::nullopt, std::nullopt},
    {"null", std::nullopt, std::nullopt, std::nullopt},
    {"[16]", std::nullopt, std::nullopt, std::nullopt},
};

// Rows that look alike take different branches: 9223372036854775808 is stored as unsigned,
// 9223372036854775808.0 as a double, and both must end at kMax under `begrenzt`.
TEST(JsonGanzzahl, EachRuleOnEachKindOfValue) {
  for (const Fall& f : kFaelle) {
    // Names the row in a failure message, since all rows share the same three checks.
    SCOPED_TRACE(f.text);
    const std::string text = f.text;
    const json wert = text == "inf"   ? json(std::numeric_limits<double>::infinity())
                      : text == "nan" ? json(std::numeric_limits<double>::quiet_NaN())
                                      : json::parse(text);
    EXPECT_EQ(gemeinsam::ganzzahl(wert, Ganzzahlregel::nurGanzzahl), f.nurGanzzahl);
    EXPECT_EQ(gemeinsam::ganzzahl(wert, Ganzzahlregel::ganzerWert), f.ganzerWert);
    EXPECT_EQ(gemeinsam::ganzzahl(wert, Ganzzahlregel::begrenzt), f.begrenzt);
  }
}

TEST(JsonGanzzahl, AMemberIsNoneWhenMissingOrNotInAnObject) {
  const json objekt = {{"shots", 2048}, {"seed", 1.5}};
  EXPECT_EQ(gemeinsam::ganzzahl(objekt, "shots"), 2048);
  // The member exists here, but 1.5 is not whole; the next check gets the same answer because the
  // key is missing.
  EXPECT_EQ(gemeinsam::ganzzahl(objekt, "seed", Ganzzahlregel::ganzerWert), std::nullopt);
  EXPECT_EQ(gemeinsam::ganzzahl(objekt, "qubits"), std::nullopt);
  // An array and a bare number hold no members, so the answer is none rather than an exception.
  EXPECT_EQ(gemeinsam::ganzzahl(json::array({1, 2}), "shots"), std::nullopt);
  EXPECT_EQ(gemeinsam::ganzzahl(json(7), "shots"), std::nullopt);
}

}  // namespace
