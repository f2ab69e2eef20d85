/*
 * Reads and writes numbers independently of the locale: reading settles sign and base by hand and
 * leaves the digits to std::from_chars, writing goes through the ph formatters.
 */
#include "zuzazid/steinaufbau/zahl.h"

#include "numtext/numtext.h"

#include <charconv>
#include <system_error>

namespace zuzazid {

namespace {

bool ist_ziffer(char c) { return c >= '0' && c <= '9'; }

bool ist_hexziffer(char c) {
  return ist_ziffer(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::size_t zahl_lesen(std::string_view text, double& wert) {
  const char* anfang = text.data();
  const char* ende = anfang + text.size();
  const char* p = anfang;
  bool negativ = false;
  if (p != ende && (*p == '+' || *p == '-')) {
    negativ = *p == '-';
    ++p;
  }
  // from_chars takes neither a plus sign nor the "0x" prefix, so both are handled here.
  std::chars_format form = std::chars_format::general;
  // "0x" counts as a prefix only with a hex digit behind it, directly or after a point; "0xg"
  // takes the decimal branch and reads as 0 with one byte used.
  if (ende - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      ((ende - p >= 3 && ist_hexziffer(p[2])) ||
       (ende - p >= 4 && p[2] == '.' && ist_hexziffer(p[3])))) {
    form = std::chars_format::hex;
    p += 2;
  } else if (p == ende || !(ist_ziffer(*p) || (*p == '.' && p + 1 != ende && ist_ziffer(p[1])))) {
    // Stops "inf", "nan" and a second sign as in "+-5", which from_chars would partly accept.
    return 0;
  }
  double x = 0;
  auto [rest, fehler] = std::from_chars(p, ende, x, form);
  if (fehler != std::errc() || rest == p) {
    return 0;
  }
  wert = negativ ? -x : x;
  // The length includes sign and prefix: "-0x1F," returns 5 and sets wert to -31.
  return static_cast<std::size_t>(rest - anfang);
}

std::string zahl17(double x) { return ph::g17(x); }

std::string zahl_g(double x, int stellen) {
  std::string s;
  ph::append_g(s, x, stellen);
  return s;
}

}  // namespace zuzazid
