// The lines of a text, split at each line feed: a text with k line feeds has k + 1 lines, the last one empty
// when the text ends in a line feed. The lines are views into the text, which must outlive them. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gemeinsam {

class Zeilen {
 public:
  explicit Zeilen(std::string_view text) : rest_(text) {}

  // The next line without its line feed; none after the last.
  std::optional<std::string_view> naechste();
  // The 1-based number of the line naechste() returned last (0 before the first).
  int64_t nummer() const { return nummer_; }

 private:
  std::string_view rest_;
  bool fertig_ = false;
  int64_t nummer_ = 0;
};

// A line without the carriage return a Windows line end leaves before the line feed.
std::string_view ohneWagenruecklauf(std::string_view zeile);

}  // namespace gemeinsam
