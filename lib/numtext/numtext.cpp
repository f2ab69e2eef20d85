/*
 * Converts between numbers and text with std::to_chars and std::from_chars, which ignore the
 * process locale. The append functions write into a stack buffer or straight into the grown output
 * string, and the functions returning a string mostly wrap them. The comma form is made afterwards
 * from the finished text. Reading first finds the end of the number by hand and only then converts
 * that stretch, so the caller learns how much was used.
 */
#include "numtext/numtext.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace ph {

// `digits` must keep the text within 64 characters; 17 digits need at most 24, as in
// -1.2345678901234567e-308.
void append_g(std::string& out, double v, int digits) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  out.append(buf, r.ptr);
}

void append_g17(std::string& out, double v) { append_g(out, v, 17); }

std::string g17(double v) {
  std::string s;
  append_g17(s, v);
  return s;
}

void append_fixed(std::string& out, double v, int decimals) {
  if (decimals < 0) decimals = 6;
  // Sign, up to 309 integer digits, the point and the decimals.
  const size_t start = out.size();
  // Grows the string to the worst case, lets to_chars write in place and then cuts it back to the
  // end reached. The pointer is taken after the resize because growing may move the buffer.
  out.resize(start + 320 + static_cast<size_t>(decimals));
  char* first = out.data() + start;
  auto r = std::to_chars(first, out.data() + out.size(), v, std::chars_format::fixed, decimals);
  out.resize(static_cast<size_t>(r.ptr - out.data()));
}

std::string fixed(double v, int decimals) {
  std::string s;
  append_fixed(s, v, decimals);
  return s;
}

std::string scientific(double v, int decimals) {
  if (decimals < 0) decimals = 6;
  // The 32 spare characters cover sign, leading digit, point and an exponent such as e+308.
  std::string s(32 + static_cast<size_t>(decimals), '\0');
  auto r = std::to_chars(s.data(), s.data() + s.size(), v, std::chars_format::scientific, decimals);
  s.resize(static_cast<size_t>(r.ptr - s.data()));
  return s;
}

std::string fixed_comma(double v, int decimals) { return with_decimal_comma(fixed(v, decimals)); }

std::string with_decimal_comma(std::string text) {
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

void append_int(std::string& out, long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_uint(std::string& out, unsigned long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

namespace {
// `word` must be in lower case, as only the text is folded, and `at` must not exceed s.size(), or
// the unsigned subtraction wraps.
bool starts_ci(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = s[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}
}  // namespace

double parse_double_prefix(std::string_view text, size_t* consumed, bool* range_error) {
  if (range_error) *range_error = false;
  *consumed = 0;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Special words, as strtod accepts them.
  if (starts_ci(text, i, "infinity")) {
    *consumed = i + 8;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  // Tried after the longer word, so "infinity" uses 8 characters, while "infinit" matches here and
  // uses 3.
  if (starts_ci(text, i, "inf")) {
    *consumed = i + 3;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (starts_ci(text, i, "nan")) {
    *consumed = i + 3;
    return negative ? -NAN : NAN;
  }
  // Hexadecimal floats are left out on purpose: no program or setting text writes them, and from_chars
  // reads them only without the 0x prefix.
  const size_t start = i;
  size_t j = i;
  bool digits = false;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, digits = true;
  if (j < text.size() && text[j] == '.') {
    ++j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, digits = true;
  }
  // "5." and ".5" pass, but a lone "." or "-" ends here with *consumed still 0, so the sign is not
  // counted as used.
  if (!digits) return 0.0;
  // The exponent is taken only if a digit follows: "2e+" reads as 2 with one character used,
  // leaving "e+" to the caller.
  if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
    size_t k = j + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
      j = k;
    }
  }
  double v = 0.0;
  // The range starts after the sign because from_chars does not accept a leading plus; the minus
  // is applied at the end, which also keeps "-0" negative.
  auto r = std::from_chars(text.data() + start, text.data() + j, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves v untouched on a range error; strtod gives ±HUGE_VAL on overflow and a tiny or
    // zero value on underflow. Tell the two apart by the exponent's sign.
    bool underflow = false;
    // 1e-999 thus becomes 0 and 1e999 becomes HUGE_VAL; both set *range_error.
    for (size_t k = start; k < j; ++k)
      if ((text[k] == 'e' || text[k] == 'E') && k + 1 < j && text[k + 1] == '-') underflow = true;
    v = underflow ? 0.0 : HUGE_VAL;
    if (range_error) *range_error = true;
  }
  *consumed = j;
  return negative ? -v : v;
}

// Leading zeros count towards max_digits, and *value stays untouched when the result is false.
bool parse_digits(std::string_view word, int max_digits, uint64_t* value) {
  if (word.empty() || static_cast<int>(word.size()) > max_digits) return false;
  uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

}  // namespace ph
