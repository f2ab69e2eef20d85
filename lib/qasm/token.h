// Lexical items of OpenQASM text and the tokenizer `zerlegen`. Pure functions over their input; they keep
// no state and are safe to call from any number of threads at once.
#pragma once

#include <string>
#include <vector>

namespace ph::qasm::detail {

// Token kinds, as stored in Token::kind.
namespace tok {
enum : int { identifier = 0, number = 1, string = 2, symbol = 3, end = 4 };
}

struct Token {
  int kind = tok::end;
  std::string text;    // identifier text, number text without "_", string contents, symbol, or empty
  double value = 0.0;  // value of a number
  int line = 0;        // 1-based line on which the token starts
};

// Splits OpenQASM text into tokens; the list always ends with exactly one `end` token. Throws the reader's
// error for an unexpected byte or an unterminated string, and std::out_of_range for a number literal
// beyond the range of a double.
std::vector<Token> zerlegen(const std::string& text);

}  // namespace ph::qasm::detail
