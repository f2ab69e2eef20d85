#include "plattform/utf8.h"

#include <gtest/gtest.h>

namespace plattform {
namespace {

TEST(GueltigesUtf8, KeepsValidTextAndReplacesEachBadByte) {
  const std::string ersatz = "\xEF\xBF\xBD";
  struct Fall {
    std::string ein, aus;
  } faelle[] = {
      {"", ""},
      {"Rechenkern nicht verfügbar", "Rechenkern nicht verfügbar"},
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},              // four-byte sequence
      {std::string("a\0b", 3), std::string("a\0b", 3)},              // a zero byte is text too
      {"a\xFFz", "a" + ersatz + "z"},                                // never valid
      {"\xC3", ersatz},                                              // cut at the end
      {"\xC0\xAF", ersatz + ersatz},                                 // overlong form
      {"\xED\xA0\x80", ersatz + ersatz + ersatz},                    // surrogate
      {"\xF4\x90\x80\x80", ersatz + ersatz + ersatz + ersatz},       // above U+10FFFF
      {"\xE2\x82x", ersatz + ersatz + "x"},                          // broken in the middle
  };
  for (const Fall& f : faelle) EXPECT_EQ(gueltigesUtf8(f.ein), f.aus) << f.ein;
}

}  // namespace
}  // namespace plattform
