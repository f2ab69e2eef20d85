/*
 * Checks how JSON values and whole texts become doubles, and which inputs must come back absent.
 * The first test covers single values and then arrays, the second the strict text reader, which it
 * runs again under a comma locale.
 */
#include "labor/zuzazid_zahlen.h"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

TEST(ZuzazidZahlen, NumbersButNeverBooleans) {
  const json wahr = true, falsch = false, text = "3", nichts = nullptr;
  const json drei = 3, dreieinhalb = 3.5, minus = -7, gross = 18446744073709551615ull;
  const json liste = {1}, objekt = {{"a", 1}};
  for (const json* w : {&wahr, &falsch, &text, &nichts, &liste, &objekt}) {
    EXPECT_FALSE(zuzazid::zahl(w)) << w->dump();
  }
  EXPECT_FALSE(zuzazid::zahl(nullptr));
  EXPECT_EQ(zuzazid::zahl(drei), 3.0);
  EXPECT_EQ(zuzazid::zahl(dreieinhalb), 3.5);
  EXPECT_EQ(zuzazid::zahl(minus), -7.0);
  // 2^64 - 1 has no exact double; the value and this literal both round to 2^64, so they compare
  // equal.
  EXPECT_EQ(zuzazid::zahl(gross), 18446744073709551615.0);

  // An unreadable element keeps its place as 0, so six elements in give six out and the indices
  // still match.
  EXPECT_EQ(zuzazid::zahlen(json::parse(R"([1, 2.5, "x", null, true, [1]])")),
            (std::vector<double>{1, 2.5, 0, 0, 0, 0}));
  EXPECT_TRUE(zuzazid::zahlen(json::parse(R"({"a": 1})")).empty());
  EXPECT_TRUE(zuzazid::zahlen(nullptr).empty());
}

TEST(ZuzazidZahlen, StrictNumberOfAWholeText) {
  const struct {
    const char* text;
    double zahl;
  } gelesen[] = {{"1555.02", 1555.02}, {"+2", 2}, {"-0.5", -0.5}, {"2.5e-05", 2.5e-05}, {"1E3", 1000}, {".5", 0.5}};
  for (const auto& g : gelesen) EXPECT_EQ(zuzazid::strengeZahl(g.text), g.zahl) << g.text;
  // NaN equals nothing, itself included, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(*zuzazid::strengeZahl("nan")));
  EXPECT_EQ(zuzazid::strengeZahl("-inf"), -std::numeric_limits<double>::infinity());
  // "1e400" lies beyond the largest double (about 1.8e308): overflow is absent, not infinity.
  for (const char* falsch : {"", "+", "+-1", "1,5", " 1", "1 ", "1x", "0x10", "--1", "1e400"}) {
    EXPECT_FALSE(zuzazid::strengeZahl(falsch)) << falsch;
  }
  // The user's locale (GTK switches to it) never makes a comma a decimal separator.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
    EXPECT_EQ(zuzazid::strengeZahl("2.5"), 2.5);
    EXPECT_FALSE(zuzazid::strengeZahl("2,5"));
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, "C");
  }
}

}  // namespace
