/*
 * Runs the formatter over a table of values at the edges of its branches, then repeats two of them
 * under a comma locale.
 */
#include "labor/zuzazid_zahltext.h"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(ZuzazidZahltext, NumberTextOfJobLines) {
  // The largest double below 1e16: doubles lie 2 apart here, so it is 9999999999999998 and the
  // last whole value to get a decimal.
  const double unter1e16 = std::nextafter(1e16, 0.0);
  const struct {
    double x;
    const char* text;
  } faelle[] = {
      {470, "470.0"},        {0, "0.0"},           {-0.0, "-0.0"},
      {-3, "-3.0"},          {0.5, "0.5"},         {0.25, "0.25"},
      {1e16, "1e+16"},       {unter1e16, "9999999999999998.0"},
      {0.000025, "2.5e-05"}, {1554.996, "1554.996"}, {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
  };
  for (const auto& f : faelle) EXPECT_EQ(zuzazid::auftragsZahl(f.x), f.text) << f.text;
  // The user's locale (GTK switches to it) never turns the point into a comma.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
    // 2.5 goes through to_chars and 470 through ph::fixed, so both ways of formatting meet the
    // comma locale.
    EXPECT_EQ(zuzazid::auftragsZahl(2.5), "2.5");
    EXPECT_EQ(zuzazid::auftragsZahl(470), "470.0");
    std::setlocale(LC_ALL, "C");
  }
}

}  // namespace
