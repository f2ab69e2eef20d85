#include "numtext/numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <string>

#include "numtext/json_escape.h"

namespace {

// Writing and reading stay those of the C locale while the process runs under one with a decimal comma.
TEST(NumberText, IgnoresTheProcessLocale) {
  const double values[] = {0.1, -2.5e-300, 1e21, 123456.789, -0.0};
  std::string expected[5];
  char c_text[64];
  for (int k = 0; k < 5; ++k) {
    std::snprintf(c_text, sizeof c_text, "%.17g", values[k]);  // still in the C locale
    expected[k] = c_text;
  }
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
  if (german) {
    std::snprintf(c_text, sizeof c_text, "%.1f", 0.5);
    EXPECT_STREQ(c_text, "0,5");  // the locale really writes a comma
  }
  for (int k = 0; k < 5; ++k) EXPECT_EQ(ph::g17(values[k]), expected[k]);
  std::string s;
  ph::append_g(s, 1234.5678, 6);
  EXPECT_EQ(s, "1234.57");
  size_t used = 0;
  EXPECT_EQ(ph::parse_double_prefix("3.25,7", &used), 3.25);
  EXPECT_EQ(used, 4u);
  bool range = false;
  EXPECT_EQ(ph::parse_double_prefix("-1e999x", &used, &range), -HUGE_VAL);
  EXPECT_TRUE(range);
  EXPECT_EQ(used, 6u);
  EXPECT_EQ(ph::parse_double_prefix("e5", &used), 0.0);
  EXPECT_EQ(used, 0u);
  std::setlocale(LC_ALL, before.c_str());
  if (!german) GTEST_SKIP() << "no German locale installed; checked in the C locale only";
}

// Fixed decimals are printf's "%.<n>f" in the C locale to the byte (the table is checked against printf
// before the process switches to a German locale), and the comma form only swaps the point.
TEST(NumberText, FixedDecimalsAsPrintfWritesThem) {
  struct Case {
    double v;
    int decimals;
    const char* fixed;
    const char* comma;
  };
  const Case cases[] = {
      {0.125, 2, "0.12", "0,12"},      // an exact half rounds to even
      {0.375, 2, "0.38", "0,38"},
      {2.5, 0, "2", "2"},
      {3.5, 0, "4", "4"},
      {-0.5, 0, "-0", "-0"},
      {1.005, 2, "1.00", "1,00"},      // stored a little below 1.005
      {-0.0, 2, "-0.00", "-0,00"},
      {-1e-7, 3, "-0.000", "-0,000"},
      {1555.02, 4, "1555.0200", "1555,0200"},
      {1e21, 1, "1000000000000000000000.0", "1000000000000000000000,0"},
      {0.5, -1, "0.500000", "0,500000"},  // a negative precision means six
      {NAN, 2, "nan", "nan"},
      {-NAN, 1, "-nan", "-nan"},
      {INFINITY, 2, "inf", "inf"},
      {-INFINITY, 0, "-inf", "-inf"},
  };
  char c_text[400];
  for (const Case& c : cases) {
    std::snprintf(c_text, sizeof c_text, "%.*f", c.decimals, c.v);
    EXPECT_STREQ(c_text, c.fixed) << "printf itself, " << c.v;
  }
  // The largest double has 309 digits before the point; the text grows to hold them.
  std::snprintf(c_text, sizeof c_text, "%.3f", 1.7976931348623157e308);
  const std::string largest = c_text;
  EXPECT_EQ(largest.size(), 313u);

  const std::string before = std::setlocale(LC_ALL, nullptr);
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
  for (const Case& c : cases) {
    EXPECT_EQ(ph::fixed(c.v, c.decimals), c.fixed) << c.v;
    EXPECT_EQ(ph::fixed_comma(c.v, c.decimals), c.comma) << c.v;
  }
  std::string s = "x=";
  ph::append_fixed(s, 1.7976931348623157e308, 3);
  EXPECT_EQ(s, "x=" + largest);
  EXPECT_EQ(ph::fixed(-1.7976931348623157e308, 100).size(), 1u + 309u + 1u + 100u);
  EXPECT_EQ(ph::scientific(1500, 2), "1.50e+03");
  EXPECT_EQ(ph::scientific(-0.0, 1), "-0.0e+00");
  EXPECT_EQ(ph::with_decimal_comma("2.5e-05"), "2,5e-05");
  std::setlocale(LC_ALL, before.c_str());
  if (!german) GTEST_SKIP() << "no German locale installed; checked in the C locale only";
}

TEST(JsonEscape, EveryInputBecomesAValidStringBody) {
  struct Case {
    std::string in, unicode, short_forms;
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"a\"b\\c", "a\\\"b\\\\c", "a\\\"b\\\\c"},
      {"x\ny\tz\r", "x\\u000ay\\u0009z\\u000d", "x\\ny\\tz\\u000d"},
      {std::string("a\0b", 3), "a\\u0000b", "a\\u0000b"},
      {"N\xC3\xA4he \xE2\x82\xAC \xF0\x9F\x98\x80", "N\xC3\xA4he \xE2\x82\xAC \xF0\x9F\x98\x80",
       "N\xC3\xA4he \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\x80", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                                // stray continuation byte
      {"a\xC3", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},                             // cut off at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},    // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ph::json_string_body(c.in), c.unicode) << c.in;
    std::string out = "\"";
    ph::append_json_string_body(out, c.in, ph::ControlEscapes::kShortNewlineTab);
    EXPECT_EQ(out, "\"" + c.short_forms) << c.in;
  }
}

}  // namespace
