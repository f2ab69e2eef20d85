#include <array>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "qasm/fehler.h"
#include "qasm/token.h"

namespace ph::qasm::detail {

namespace {

// Byte classes, one table lookup per byte.
enum : unsigned char { sonst = 0, ziffer_k = 1, name_k = 2, leer_k = 4 };

constexpr std::array<unsigned char, 256> klassen() {
  std::array<unsigned char, 256> k{};
  for (int c = '0'; c <= '9'; ++c) k[static_cast<std::size_t>(c)] = ziffer_k;
  for (int c = 'a'; c <= 'z'; ++c) k[static_cast<std::size_t>(c)] = name_k;
  for (int c = 'A'; c <= 'Z'; ++c) k[static_cast<std::size_t>(c)] = name_k;
  // Bytes of UTF-8 sequences belong to names, so that names such as "π" are identifiers.
  for (int c = 0x80; c <= 0xFF; ++c) k[static_cast<std::size_t>(c)] = name_k;
  k['_'] = name_k;
  for (char c : {' ', '\t', '\v', '\f', '\r'}) k[static_cast<unsigned char>(c)] = leer_k;
  return k;
}
constexpr std::array<unsigned char, 256> kKlasse = klassen();

bool ziffer(unsigned char c) { return kKlasse[c] == ziffer_k; }
bool namensanfang(unsigned char c) { return kKlasse[c] == name_k; }
bool namenszeichen(unsigned char c) { return (kKlasse[c] & (name_k | ziffer_k)) != 0; }

// The symbols: "->", "==", "**", "!=", ">=" and "<=" before the twenty single ones.
constexpr std::array<bool, 256> einzelne() {
  std::array<bool, 256> e{};
  for (char c : std::string_view("()[]{},;:+-*/^=@%<>!")) e[static_cast<unsigned char>(c)] = true;
  return e;
}
constexpr std::array<bool, 256> kEinzeln = einzelne();

std::size_t symbollaenge(unsigned char c, unsigned char d) {
  switch (c) {
    case '-': return d == '>' ? 2 : 1;
    case '=': return d == '=' ? 2 : 1;
    case '*': return d == '*' ? 2 : 1;
    case '!':
    case '>':
    case '<': return d == '=' ? 2 : 1;
    default: return kEinzeln[c] ? 1 : 0;
  }
}

// Powers of ten that a double holds exactly.
constexpr double kZehnHoch[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a run of at most 15 digits with at most one "." and nothing else, or false. Its digits as a
// whole number m and the power of ten p it is divided by are both exact doubles, so the one rounding of
// m / 10^p gives the nearest double, as reading the decimal text does.
bool schlichter_wert(std::string_view run, double& value) {
  std::uint64_t m = 0;
  int ziffern = 0;
  int nachkomma = -1;
  for (char c : run) {
    if (c >= '0' && c <= '9') {
      if (++ziffern > 15) return false;
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      if (nachkomma >= 0) ++nachkomma;
    } else if (c == '.' && nachkomma < 0) {
      nachkomma = 0;
    } else {
      return false;
    }
  }
  if (ziffern == 0) return false;
  value = static_cast<double>(m) / kZehnHoch[nachkomma > 0 ? nachkomma : 0];
  return true;
}

// The value of a number run: the longest decimal number at the start of the run without its "_".
double zahlwert(std::string_view run, int line) {
  double schnell = 0.0;
  if (schlichter_wert(run, schnell)) return schnell;
  std::string ohne;
  std::string_view ziffern = run;
  if (run.find('_') != std::string_view::npos) {
    for (char c : run)
      if (c != '_') ohne += c;
    ziffern = ohne;
  }
  double value = 0.0;
  // from_chars reads the longest decimal number at the start, whatever the process locale is.
  const auto r = std::from_chars(ziffern.data(), ziffern.data() + ziffern.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range)
    throw std::out_of_range("OpenQASM line " + std::to_string(line) + ": number out of range");
  return value;
}

}  // namespace

Token Zerleger::naechstes() {
  const std::string_view text = text_;
  const std::size_t n = text.size();
  std::size_t i = i_;
  auto at = [&](std::size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(text[k]) : 0; };

  while (i < n) {
    const unsigned char c = at(i);
    if (c == '\n') {
      ++line_;
      ++i;
      continue;
    }
    if (kKlasse[c] == leer_k) {
      ++i;
      continue;
    }
    if (c == '/' && at(i + 1) == '/') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && at(i + 1) == '*') {
      i += 2;
      while (i < n && !(text[i] == '*' && at(i + 1) == '/')) {
        if (text[i] == '\n') ++line_;
        ++i;
      }
      i = i < n ? i + 2 : n;  // an unclosed comment takes the rest of the text
      continue;
    }
    break;
  }
  i_ = i;
  Token t;
  t.line = line_;
  if (i >= n) return t;  // the end token, on the line after the last byte

  const unsigned char c = at(i);
  std::size_t k = i;
  if (ziffer(c) || (c == '.' && ziffer(at(i + 1)))) {
    while (k < n && (ziffer(at(k)) || at(k) == '_' || at(k) == '.')) ++k;
    if (at(k) == 'e' || at(k) == 'E') {
      ++k;
      if (at(k) == '+' || at(k) == '-') ++k;
      while (k < n && ziffer(at(k))) ++k;
    }
    t.kind = tok::number;
    t.text = std::string_view(text.data() + i, k - i);
    t.value = zahlwert(t.text, line_);
  } else if (namensanfang(c)) {
    while (k < n && namenszeichen(at(k))) ++k;
    t.kind = tok::identifier;
    t.text = std::string_view(text.data() + i, k - i);
  } else if (c == '"') {
    k = i + 1;
    while (k < n && text[k] != '"') {
      if (text[k] == '\n') ++line_;
      ++k;
    }
    if (k >= n) fehler(t.line, "unterminated string");
    t.kind = tok::string;
    t.text = std::string_view(text.data() + i + 1, k - i - 1);
    ++k;
  } else {
    const std::size_t laenge = symbollaenge(c, at(i + 1));
    if (laenge == 0) fehler(line_, std::string("unexpected character '") + text[i] + "'");
    t.kind = tok::symbol;
    t.text = std::string_view(text.data() + i, laenge);
    k = i + laenge;
  }
  i_ = k;
  return t;
}

std::vector<Token> zerlegen(std::string_view text, int line) {
  std::vector<Token> tokens;
  Zerleger z(text, line);
  do {
    tokens.push_back(z.naechstes());
  } while (tokens.back().kind != tok::end);
  return tokens;
}

}  // namespace ph::qasm::detail
