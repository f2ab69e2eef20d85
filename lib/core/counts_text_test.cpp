// The counts body against a plain writer (std::map of key texts): short and long shot lists, widths from 0
// to 64 qubits, words that differ only in high bytes (the radix sort's skipped passes), repeated answers.
#include "core/counts_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ph {
namespace {

// The map supplies the ascending order and the count of each distinct word.
std::string plain_counts(const std::vector<uint64_t>& shots, int qubits) {
  std::map<uint64_t, uint64_t> counts;
  for (uint64_t w : shots) ++counts[w];
  std::string text;
  for (const auto& [word, count] : counts) {
    if (!text.empty()) text += ',';
    text += '"';
    // With 0 qubits the loop writes nothing and the key is the empty text.
    for (int q = qubits - 1; q >= 0; --q) text += ((word >> q) & 1) ? '1' : '0';
    text += "\":" + std::to_string(count);
  }
  return text;
}

TEST(CountsText, MatchesAPlainWriter) {
  std::mt19937_64 rng(5);
  struct Case {
    const char* what;
    int qubits;
    std::vector<uint64_t> shots;
  };
  std::vector<Case> cases = {
      {"no shots", 3, {}},
      {"no qubits", 0, {0, 0, 0}},
      {"one answer", 5, {0b10110}},
      {"all bits of 64 qubits", 64, {~uint64_t{0}, 0, uint64_t{1} << 63, ~uint64_t{0}, 1}},
  };
  // `mask` selects the bits that vary at random; `fixed` is set in every word.
  auto random_case = [&](const char* what, int qubits, size_t n, uint64_t mask, uint64_t fixed) {
    Case c{what, qubits, {}};
    for (size_t i = 0; i < n; ++i) c.shots.push_back((rng() & mask) | fixed);
    cases.push_back(std::move(c));
  };
  // Three random bits allow at most eight distinct words, so each count is around 25000.
  random_case("few answers, many shots (counts of several digits)", 10, 200000, 0x7, 0);
  random_case("every answer distinct, 60 qubits", 60, 50000, (uint64_t{1} << 60) - 1, 0);
  // Only bits 52 to 55 vary, so a single radix pass runs and its result has to be copied back from
  // the spare buffer.
  random_case("differing only in the high bytes", 60, 20000, uint64_t{0xF} << 52, 0x5A5A);
  // 4095 words still go to std::sort; 4096 is the first size for the radix sort.
  random_case("just below the radix sort", 40, 4095, (uint64_t{1} << 40) - 1, 0);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = plain_counts(c.shots, c.qubits);
    // The brace stands for text already in the answer, which must be kept in front of the body.
    std::string out = "{";
    // append_counts() sorts its argument in place, so it works on a copy.
    std::vector<uint64_t> shots = c.shots;
    const uint64_t distinct = append_counts(out, shots, c.qubits);
    EXPECT_EQ(out, "{" + expected);
    std::vector<uint64_t> sorted = c.shots;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shots, sorted);
    EXPECT_EQ(distinct, static_cast<uint64_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin()));
  }
}

}  // namespace
}  // namespace ph
