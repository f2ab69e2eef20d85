#include "plattform/kindprozess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

namespace plattform {
namespace {

using namespace std::chrono_literals;

TEST(KindAusfuehren, OutputStatusAndStandardError) {
  struct Fall {
    const char* skript;
    Fehlerausgabe fehler;
    int status;
    const char* ausgabe;
  };
  const Fall faelle[] = {
      {"printf out; printf err >&2; exit 3", Fehlerausgabe::verwerfen, 3, "out"},
      {"printf out; printf err >&2", Fehlerausgabe::mitlesen, 0, "outerr"},
      // Standard input is /dev/null: a reader ends at once instead of waiting.
      {"cat; printf fertig", Fehlerausgabe::verwerfen, 0, "fertig"},
      // Invalid UTF-8 is repaired, not refused.
      {"printf 'a\\377b'", Fehlerausgabe::verwerfen, 0, "a\xEF\xBF\xBD" "b"},
      {"kill -TERM $$", Fehlerausgabe::verwerfen, -SIGTERM, ""},
  };
  for (const Fall& f : faelle) {
    const KindLauf lauf = kindAusfuehren("/bin/sh", {"-c", f.skript}, 10s, f.fehler);
    EXPECT_TRUE(lauf.gestartet) << f.skript;
    EXPECT_FALSE(lauf.zeitUeberschritten) << f.skript;
    EXPECT_EQ(lauf.status, f.status) << f.skript;
    EXPECT_EQ(lauf.ausgabe, f.ausgabe) << f.skript;
    EXPECT_EQ(lauf.erfolgreich(), f.status == 0) << f.skript;
  }
}

TEST(KindAusfuehren, RunsInTheGivenFolder) {
  EXPECT_EQ(kindAusfuehren("/bin/sh", {"-c", "pwd"}, 10s, Fehlerausgabe::verwerfen, "/tmp").ausgabe, "/tmp\n");
  EXPECT_FALSE(kindAusfuehren("/bin/sh", {"-c", "pwd"}, 10s, Fehlerausgabe::verwerfen, "/nonexistent-folder").gestartet);
}

TEST(KindAusfuehren, MissingProgramIsNotStarted) {
  const KindLauf lauf = kindAusfuehren("/nonexistent/python3", {"-c", "1"}, 5s);
  EXPECT_FALSE(lauf.gestartet);
  EXPECT_FALSE(lauf.erfolgreich());
  EXPECT_EQ(lauf.status, -1);
  EXPECT_FALSE(lauf.ausgabe.empty());
}

TEST(KindAusfuehren, RunPastItsLimitIsKilledWithWhatItStartedAndKeepsItsOutput) {
  const auto anfang = std::chrono::steady_clock::now();
  // The background sleep holds the pipe too: the whole group has to go, or the read would never end.
  const KindLauf lauf = kindAusfuehren("/bin/sh", {"-c", "sleep 60 & printf bisher; sleep 60"}, 700ms);
  const auto dauer = std::chrono::steady_clock::now() - anfang;
  EXPECT_TRUE(lauf.gestartet);
  EXPECT_TRUE(lauf.zeitUeberschritten);
  EXPECT_EQ(lauf.status, -9);
  EXPECT_FALSE(lauf.erfolgreich());
  EXPECT_EQ(lauf.ausgabe, "bisher");
  EXPECT_LT(dauer, 10s);
}

TEST(KindAusfuehren, EndedChildWhoseBackgroundJobHoldsThePipeCountsAsEnded) {
  const KindLauf lauf = kindAusfuehren("/bin/sh", {"-c", "sleep 3 & printf da; exit 4"}, 20s);
  EXPECT_FALSE(lauf.zeitUeberschritten);
  EXPECT_EQ(lauf.status, 4);
  EXPECT_EQ(lauf.ausgabe, "da");
}

}  // namespace
}  // namespace plattform
