#include <charconv>
#include <stdexcept>
#include <system_error>

#include "qasm/fehler.h"
#include "qasm/token.h"

namespace ph::qasm::detail {

namespace {

bool ziffer(unsigned char c) { return c >= '0' && c <= '9'; }
bool buchstabe(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes of UTF-8 sequences belong to names, so that names such as "π" are identifiers.
bool namensanfang(unsigned char c) { return buchstabe(c) || c == '_' || c >= 0x80; }
bool namenszeichen(unsigned char c) { return namensanfang(c) || ziffer(c); }

constexpr const char* kZwei[] = {"->", "==", "**", "!=", ">=", "<="};
constexpr const char kEins[] = "()[]{},;:+-*/^=@%<>!";

}  // namespace

std::vector<Token> zerlegen(const std::string& text) {
  std::vector<Token> tokens;
  const std::size_t n = text.size();
  std::size_t i = 0;
  int line = 1;
  auto at = [&](std::size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(text[k]) : 0; };

  while (i < n) {
    const unsigned char c = at(i);
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r') {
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
        if (text[i] == '\n') ++line;
        ++i;
      }
      i = i < n ? i + 2 : n;  // an unclosed comment takes the rest of the text
      continue;
    }
    Token t;
    t.line = line;
    if (ziffer(c) || (c == '.' && ziffer(at(i + 1)))) {
      std::size_t k = i;
      while (k < n && (ziffer(at(k)) || at(k) == '_' || at(k) == '.')) ++k;
      if (at(k) == 'e' || at(k) == 'E') {
        ++k;
        if (at(k) == '+' || at(k) == '-') ++k;
        while (k < n && ziffer(at(k))) ++k;
      }
      t.kind = tok::number;
      for (std::size_t j = i; j < k; ++j)
        if (text[j] != '_') t.text += text[j];
      // from_chars reads the longest decimal number at the start, whatever the process locale is.
      const auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), t.value,
                                     std::chars_format::general);
      if (r.ec == std::errc::result_out_of_range)
        throw std::out_of_range("OpenQASM line " + std::to_string(line) + ": number out of range");
      i = k;
    } else if (namensanfang(c)) {
      std::size_t k = i;
      while (k < n && namenszeichen(at(k))) ++k;
      t.kind = tok::identifier;
      t.text.assign(text, i, k - i);
      i = k;
    } else if (c == '"') {
      std::size_t k = i + 1;
      while (k < n && text[k] != '"') {
        if (text[k] == '\n') ++line;
        ++k;
      }
      if (k >= n) fehler(t.line, "unterminated string");
      t.kind = tok::string;
      t.text.assign(text, i + 1, k - i - 1);
      i = k + 1;
    } else {
      t.kind = tok::symbol;
      std::size_t laenge = 0;
      for (const char* z : kZwei)
        if (laenge == 0 && c == static_cast<unsigned char>(z[0]) && at(i + 1) == static_cast<unsigned char>(z[1]))
          laenge = 2;
      for (const char* e = kEins; laenge == 0 && *e; ++e)
        if (c == static_cast<unsigned char>(*e)) laenge = 1;
      if (laenge == 0) fehler(line, std::string("unexpected character '") + text[i] + "'");
      t.text = text.substr(i, laenge);
      i += t.text.size();
    }
    tokens.push_back(std::move(t));
  }
  Token ende;
  ende.kind = tok::end;
  ende.line = line;
  tokens.push_back(std::move(ende));
  return tokens;
}

}  // namespace ph::qasm::detail
