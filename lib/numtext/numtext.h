// Locale-independent number text: what "%.17g" and "%.<n>f" write and what strtod reads in the C locale,
// whatever locale the host process has switched to, and the same numbers with a German decimal comma.
// Used by every reader and writer of machine text and by the texts for people that write a fixed comma.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ph {

// Appends v as "%.17g" would write it in the C locale ("nan", "inf", "-inf" for non-finite values).
void append_g17(std::string& out, double v);
std::string g17(double v);

// Appends v with `digits` significant digits, as "%.<digits>g" would.
void append_g(std::string& out, double v, int digits);

// Appends v as "%.<decimals>f" would write it in the C locale: the exact binary value rounded to
// `decimals` places (halves to even), "-0.0" for negative zero, "nan", "-nan", "inf", "-inf" for values
// that are not finite; a negative `decimals` counts as 6. Never fails, whatever the size of v.
void append_fixed(std::string& out, double v, int decimals);
std::string fixed(double v, int decimals);

// "%.<decimals>e" in the C locale ("1.50e+03").
std::string scientific(double v, int decimals);

// The same text with a decimal comma, as German texts write numbers (no digit groups): "1,50".
std::string fixed_comma(double v, int decimals);
// `text` with every decimal point turned into a comma ("2.5e-05" becomes "2,5e-05").
std::string with_decimal_comma(std::string text);

// Appends an integer.
void append_int(std::string& out, long long v);
void append_uint(std::string& out, unsigned long long v);

// Reads the longest prefix of `text` that the C library's strtod would convert in the C locale
// (decimal only: sign, digits, point, exponent; also "inf"/"nan" forms). Sets *consumed to the number
// of bytes used (0 when there is no number) and *range_error when the value overflows.
double parse_double_prefix(std::string_view text, size_t* consumed, bool* range_error = nullptr);

// True when `word` is 1..max_digits decimal digits; then *value holds it (u64, no overflow for <= 19).
bool parse_digits(std::string_view word, int max_digits, uint64_t* value);

}  // namespace ph
