// The answer line of a run: the one writer of its common head ({"implementation":"phasenhof-core-v1",
// "qubits":n) and tail (,"total_seconds":t}\n); each method adds its own fields in between, in its own
// order, without blanks, numbers locale-free ("%.17g" for reals). Names and word values are written as
// given (the methods' fixed ASCII words, never outside text). A plain value of one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ph {

class ResultLine {
 public:
  // Opens the object with the head; `reserve` is a hint for the length of the whole line.
  explicit ResultLine(long long qubits, size_t reserve = 512);

  // Starts field `name`; its value is appended to text() by the caller.
  void key(std::string_view name);
  void real(std::string_view name, double value);
  void integer(std::string_view name, long long value);
  void count(std::string_view name, unsigned long long value);
  void flag(std::string_view name, bool value);
  void word(std::string_view name, std::string_view value);
  // Appends complete fields written elsewhere ("\"a\":1,\"b\":[2]": no braces, no leading comma).
  void fields(std::string_view body);

  std::string& text() { return text_; }

  // Adds "total_seconds" since `start`, closes the object and the line, and hands the text over.
  std::string finish(std::chrono::steady_clock::time_point start);

 private:
  std::string text_;
};

}  // namespace ph
