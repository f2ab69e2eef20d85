/*
 * Checks the splitting through a helper that drains a whole text, and the trimming of the carriage
 * return on its own.
 */
#include "gemeinsam/zeilen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Collects all lines as owned strings, checking after each that its number equals the count taken
// so far.
std::vector<std::string> alle(std::string_view text) {
  std::vector<std::string> aus;
  gemeinsam::Zeilen z(text);
  while (auto zeile = z.naechste()) {
    aus.emplace_back(*zeile);
    EXPECT_EQ(z.nummer(), static_cast<int64_t>(aus.size()));
  }
  EXPECT_FALSE(z.naechste());  // stays at the end
  return aus;
}

TEST(Zeilen, EveryLineFeedEndsALineAndTheRestIsTheLast) {
  using V = std::vector<std::string>;
  EXPECT_EQ(alle(""), V{""});
  EXPECT_EQ(alle("H 0"), V{"H 0"});
  EXPECT_EQ(alle("H 0\n"), (V{"H 0", ""}));
  EXPECT_EQ(alle("\n\nX 1"), (V{"", "", "X 1"}));
  // Splitting leaves every "\r" in its line; taking it off is the caller's separate step.
  EXPECT_EQ(alle("a\r\nb\r\n"), (V{"a\r", "b\r", ""}));
}

TEST(Zeilen, OnlyTheLastCarriageReturnOfALineIsAWindowsLineEnd) {
  EXPECT_EQ(gemeinsam::ohneWagenruecklauf("H 0\r"), "H 0");
  EXPECT_EQ(gemeinsam::ohneWagenruecklauf("H 0\r\r"), "H 0\r");
  EXPECT_EQ(gemeinsam::ohneWagenruecklauf("\r"), "");
  EXPECT_EQ(gemeinsam::ohneWagenruecklauf("H\r0"), "H\r0");
}

}  // namespace
