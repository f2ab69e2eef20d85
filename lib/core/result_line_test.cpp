/*
 * Checks the exact text ResultLine produces, field by field, and that its numbers keep a decimal
 * point under another locale. The elapsed time varies, so a helper cuts it off and returns it
 * separately for a range check.
 */
#include "core/result_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

namespace ph {
namespace {

// The line up to its "total_seconds" field, and that field's value; fails when the tail is not there.
std::string head_and_fields(const std::string& line, double* total) {
  // Searched from the end, since the time field is the last one written.
  const std::string key = ",\"total_seconds\":";
  const size_t at = line.rfind(key);
  EXPECT_NE(at, std::string::npos) << line;
  if (at == std::string::npos) return line;
  EXPECT_EQ(line.substr(line.size() - 2), "}\n") << line;
  *total = std::stod(line.substr(at + key.size(), line.size() - 2 - at - key.size()));
  return line.substr(0, at);
}

TEST(ResultLine, HeadFieldsAndTailInTheOrderWritten) {
  // Starting 5 ms in the past gives the total a firm lower bound without sleeping.
  const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(5);
  ResultLine line(24);
  line.word("output", "samples");
  line.integer("rest", -3);
  line.integer("low", std::numeric_limits<long long>::min());
  line.count("z_mask", std::numeric_limits<uint64_t>::max());
  // 17 significant digits show the double nearest to 0.1, hence 0.10000000000000001 below.
  line.real("norm_error", 0.1);
  line.real("tiny", -2.5e-300);
  line.flag("modul", true);
  line.flag("sparse_final", false);
  line.key("counts");
  line.text() += "{\"01\":2}";
  line.fields("");
  line.fields("\"status\": \"completed\", \"p\": 0.5");
  double total = -1;
  EXPECT_EQ(head_and_fields(line.finish(start), &total),
            "{\"implementation\":\"phasenhof-core-v1\",\"qubits\":24,\"output\":\"samples\",\"rest\":-3,"
            "\"low\":-9223372036854775808,\"z_mask\":18446744073709551615,\"norm_error\":0.10000000000000001,"
            "\"tiny\":-2.5e-300,\"modul\":true,\"sparse_final\":false,\"counts\":{\"01\":2},"
            "\"status\": \"completed\", \"p\": 0.5");
  EXPECT_GE(total, 0.005);
  EXPECT_LT(total, 600.0);
}

TEST(ResultLine, NumbersIgnoreTheProcessLocale) {
  // A locale with a decimal comma, when the machine has one; the numbers must not follow it.
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the returned string.
  const std::string before = saved ? saved : "C";
  // If the locale is not installed, the call changes nothing and the test runs under the current
  // one.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  ResultLine line(1);
  line.real("expectation", -0.25);
  double total = -1;
  const std::string text = head_and_fields(line.finish(std::chrono::steady_clock::now()), &total);
  // Restored before the expectation, so later tests keep their locale.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(text, "{\"implementation\":\"phasenhof-core-v1\",\"qubits\":1,\"expectation\":-0.25") << comma;
}

}  // namespace
}  // namespace ph
