// Lexical items of OpenQASM text: the tokenizer `Zerleger`, which hands out one token at a time so that a
// text is never held as tokens in full, and `zerlegen`, which collects them. A token's text points into the
// tokenized text, which must outlive it. Neither keeps state beyond one object; safe on any number of threads.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ph::qasm::detail {

// Token kinds, as stored in Token::kind.
namespace tok {
enum : int { identifier = 0, number = 1, string = 2, symbol = 3, end = 4 };
}

struct Token {
  int kind = tok::end;
  int line = 0;             // 1-based line on which the token starts
  double value = 0.0;       // value of a number (its text without "_")
  std::string_view text;    // identifier text, number as written, string contents, symbol, or empty
};

class Zerleger {
 public:
  // Tokenizes `text`, whose first byte stands on line `line`.
  explicit Zerleger(std::string_view text, int line = 1) : text_(text), line_(line) {}

  // The next token; after the last one the `end` token, again on every later call. Throws the reader's error
  // for an unexpected byte or an unterminated string, and std::out_of_range for a number literal beyond the
  // range of a double.
  Token naechstes();

 private:
  std::string_view text_;
  std::size_t i_ = 0;
  int line_;
};

// Every token of `text`; the list always ends with exactly one `end` token.
std::vector<Token> zerlegen(std::string_view text, int line = 1);

}  // namespace ph::qasm::detail
