/*
 * Checks how setting text becomes numbers, how the readers treat absent and out-of-range
 * variables, and which start values pass the range test. The environment cases set real process
 * variables, read them, check the result and unset them. Start settings also land in the shared
 * settings() block, so that test saves it first and puts it back at the end.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ph {
namespace {

TEST(Settings, LeadingNumberReading) {
  struct {
    const char* text;
    int64_t value;
  } ints[] = {{"12", 12}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"99999999999999999999999", INT64_MAX}};
  for (const auto& c : ints) EXPECT_EQ(parse_leading_int(c.text), c.value) << c.text;
  EXPECT_EQ(parse_leading_real(" 0.25s"), 0.25);
  EXPECT_EQ(parse_leading_real("1e-3"), 1e-3);
  EXPECT_EQ(parse_leading_real("x1"), 0.0);
}

TEST(Settings, KindsOfReading) {
  setenv("PH_TEST_FLAG", "aus", 1);
  EXPECT_FALSE(env_flag("PH_TEST_FLAG", true));  // not a number: reads as 0
  setenv("PH_TEST_FLAG", "2", 1);
  EXPECT_TRUE(env_flag("PH_TEST_FLAG", false));
  unsetenv("PH_TEST_FLAG");
  EXPECT_TRUE(env_flag("PH_TEST_FLAG", true));
  setenv("PH_TEST_PRESENT", "", 1);
  EXPECT_TRUE(env_present("PH_TEST_PRESENT"));
  unsetenv("PH_TEST_PRESENT");
  EXPECT_FALSE(env_present("PH_TEST_PRESENT"));
  setenv("PH_TEST_INT", "5000000000", 1);
  // 5000000000 exceeds 2147483647, so the int reader must clamp; truncation to 32 bits would give
  // 705032704.
  EXPECT_EQ(env_int("PH_TEST_INT", 1), INT32_MAX);
  EXPECT_EQ(env_int64("PH_TEST_INT", 1), 5000000000LL);
  unsetenv("PH_TEST_INT");
}

TEST(Settings, StartRangesAndSafeBounds) {
  const Settings saved = settings();
  struct {
    const char* name;
    const char* value;
    int code;
  } cases[] = {{"PH_RAHMEN_K", "30", 0}, {"PH_RAHMEN_K", "31", 3}, {"PH_RAHMEN_K", "-1", 3},
               {"PH_CLIFFORD_MIN", "0", 3}, {"PH_CLIFFORD_MIN", "62", 3}, {"PH_CLIFFORD_MIN", "61", 0}};
  for (const auto& c : cases) {
    // Reading writes only the variables that are present, so a leftover rahmen_k of -1 would make
    // the later PH_CLIFFORD_MIN=61 case return 3.
    settings() = Settings{};
    setenv(c.name, c.value, 1);
    read_start_settings();
    EXPECT_EQ(check_start_settings(), c.code) << c.name << "=" << c.value;
    unsetenv(c.name);
  }
  settings() = Settings{};
  setenv("PH_PAULI_K_Z", "60", 1);
  setenv("PH_RAHMEN_BATCH_K", "63", 1);
  setenv("PH_SPLIT_BRIDGES", "2", 1);
  read_start_settings();
  // The range test is not called here: reading alone must bring 60 and 63 down to 24 or less.
  EXPECT_LE(settings().pauli_k_z, 24);
  EXPECT_LE(settings().rahmen_batch_k, 24);
  EXPECT_EQ(settings().split_bridges, 2);
  unsetenv("PH_PAULI_K_Z");
  unsetenv("PH_RAHMEN_BATCH_K");
  unsetenv("PH_SPLIT_BRIDGES");
  settings() = saved;
}

TEST(Settings, DefaultsWithoutEnvironment) {
  const Settings d;
  EXPECT_EQ(d.clifford_min, 25);
  EXPECT_EQ(d.rahmen_k, 24);
  EXPECT_EQ(d.kette_bond, 256);
  EXPECT_DOUBLE_EQ(d.rahmen_limit_s, 10.0);
}

}  // namespace
}  // namespace ph
