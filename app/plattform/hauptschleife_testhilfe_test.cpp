// The deadline of a whole test that the waits of the test helper share (PH_TESTFRIST, as the window tests'
// runner sets it), and a step that must come. The deadline is read once per process: the case without one
// runs only in a process of its own, as ctest runs each case.
#include "plattform/hauptschleife_testhilfe.h"

#include <chrono>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "plattform/umgebung_testhilfe.h"

namespace plattform {
namespace {

using namespace std::chrono;

TEST(Testfrist, EveryWaitEndsThereAndTheFirstOneCutShortFailsAtItsStep) {
  const long long ende = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + 2;
  ASSERT_TRUE(testhilfe::umgebung("PH_TESTFRIST", std::to_string(ende)));

  // A condition that holds answers at once, also with a deadline.
  EXPECT_TRUE(warteBis([] { return true; }, 60000));

  // A wait longer than the time left ends at the deadline and fails at the line that waited.
  const auto beginn = steady_clock::now();
  bool erfuellt = true;
  int zeile = 0;
  ::testing::TestPartResultArray meldungen;
  {
    ::testing::ScopedFakeTestPartResultReporter abfangen(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &meldungen);
    zeile = __LINE__ + 1;
    erfuellt = warteBis([] { return false; }, 60000);
  }
  const auto gewartet = steady_clock::now() - beginn;
  EXPECT_FALSE(erfuellt);
  EXPECT_LT(gewartet, seconds(20));
  ASSERT_EQ(meldungen.size(), 1);
  const ::testing::TestPartResult& meldung = meldungen.GetTestPartResult(0);
  EXPECT_TRUE(meldung.nonfatally_failed());
  EXPECT_STREQ(meldung.file_name(), __FILE__);
  EXPECT_EQ(meldung.line_number(), zeile);
  EXPECT_NE(std::string(meldung.message()).find("Die Frist der ganzen Prüfung ist abgelaufen, während dieser Schritt "
                                                "wartete (nach "),
            std::string::npos)
      << meldung.message();

  // Later waits end at once, without another failure; pausing too.
  const auto danach = steady_clock::now();
  EXPECT_FALSE(warteBis([] { return false; }, 60000));
  pumpen(60000);
  EXPECT_LT(steady_clock::now() - danach, seconds(5));
  EXPECT_TRUE(warteBis([] { return true; }, 60000));
}

// A step that does not come fails at the line that waited for it, naming it, once its own bound has run out;
// one that comes fails nothing, nor does a plain wait that ends unfulfilled.
TEST(Schritt, OneThatDoesNotComeFailsAtItsLineNamingIt) {
  if (frist::ende()) GTEST_SKIP() << "the deadline of another case of this process holds";
  ::testing::TestPartResultArray meldungen;
  int zeile = 0;
  bool gekommen = true;
  {
    ::testing::ScopedFakeTestPartResultReporter abfangen(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &meldungen);
    EXPECT_TRUE(warteAufSchritt([] { return true; }, 50, "kommt"));
    EXPECT_FALSE(warteBis([] { return false; }, 50));
    zeile = __LINE__ + 1;
    gekommen = warteAufSchritt([] { return false; }, 50, "die Meldung „Gelöscht“ erscheint");
  }
  EXPECT_FALSE(gekommen);
  ASSERT_EQ(meldungen.size(), 1);
  const ::testing::TestPartResult& meldung = meldungen.GetTestPartResult(0);
  EXPECT_TRUE(meldung.nonfatally_failed());
  EXPECT_STREQ(meldung.file_name(), __FILE__);
  EXPECT_EQ(meldung.line_number(), zeile);
  EXPECT_NE(std::string(meldung.message()).find("Dieser Schritt kam nicht in 50 ms zustande: die Meldung „Gelöscht“ "
                                                "erscheint"),
            std::string::npos)
      << meldung.message();
}

}  // namespace
}  // namespace plattform
