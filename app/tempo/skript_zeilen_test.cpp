// What the benchmark reads of the script's output: probe replies, the competitors they name, a
// measurement's result and its run lines.
#include "tempo/skript_zeilen.h"

#include <gtest/gtest.h>

#include <locale.h>

namespace {

using Versionen = std::map<std::string, std::string>;

// An empty map and no value are different answers: "{}" is a valid reply that names no simulator,
// while a reply that cannot be read gives nothing at all.
TEST(SkriptZeilen, ProbeReplies) {
  struct Fall {
    const char* was;
    std::string text;
    std::optional<Versionen> erwartet;
  };
  // The CRLF case passes because the carriage return stays on the line and JSON skips it as
  // whitespace. One member that is a number refuses the whole reply, including the good "aer"
  // beside it.
  const Fall faelle[] = {
      {"one simulator", "{\"aer\": \"0.15.1\"}\n", Versionen{{"aer", "0.15.1"}}},
      {"nothing installed", "{}\n", Versionen{}},
      {"earlier lines ignored", "Warnung: alt\n{\"qsim\": \"0.21\"}", Versionen{{"qsim", "0.21"}}},
      {"trailing empty lines", "{\"kokkos\": \"0.40\"}\n\n\n", Versionen{{"kokkos", "0.40"}}},
      {"CRLF", "{\"aer\": \"1\"}\r\n", Versionen{{"aer", "1"}}},
      {"a member that is a number", "{\"aer\": \"1\", \"qsim\": 0.21}\n", std::nullopt},
      {"an array", "[\"aer\"]\n", std::nullopt},
      {"no JSON", "Traceback (most recent call last):\n", std::nullopt},
      {"JSON only on an earlier line", "{\"aer\": \"1\"}\nfertig\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"blank lines only", "\n\n", std::nullopt},
  };
  for (const Fall& f : faelle) EXPECT_EQ(skript_zeilen::probe(f.text), f.erwartet) << f.was;
}

// The unreadable first reply is skipped without stopping the others, and the third interpreter's
// "aer" 0.16 loses to the 0.15 found before it.
TEST(SkriptZeilen, FoundCompetitorsInTableOrderFirstInterpreterWins) {
  const auto gefunden = skript_zeilen::gefunden({
      {"/a/python3", "kaputt"},
      {"/b/python3", "{\"lightning\": \"0.38\", \"aer\": \"0.15\"}\n"},
      {"/c/python", "{\"aer\": \"0.16\", \"qsim\": \"0.21\", \"kokkos\": \"0.40\", \"fremd\": \"1\"}\n"},
  });
  // The single "lightning" version fills two rows, and "fremd" matches no probe name and gives
  // none. Sorted by key, "kokkos" would come second, so this order shows that the table decides.
  const std::vector<Gegner> erwartet = {
      {"aer", "Qiskit Aer", "0.15", "/b/python3", "exakt"},
      {"qsim", "qsim", "0.21", "/c/python", "einfach"},
      {"lightning", "PennyLane Lightning", "0.38", "/b/python3", "exakt"},
      {"lightning-einfach", "PennyLane Lightning, einfach", "0.38", "/b/python3", "einfach"},
      {"kokkos", "PennyLane Lightning Kokkos", "0.40", "/c/python", "exakt"},
  };
  EXPECT_EQ(gefunden, erwartet);
  EXPECT_TRUE(skript_zeilen::gefunden({}).empty());
}

TEST(SkriptZeilen, MeasurementResultAndRunLines) {
  // Only the last line counts here; the run line before it is not taken for the result.
  EXPECT_EQ(skript_zeilen::outer("BEREIT\nLAUF 1\n{\"outer\": 1.25}\n"), 1.25);
  // A whole number without a line feed after it is read as well.
  EXPECT_EQ(skript_zeilen::outer("{\"outer\": 2}"), 2.0);
  // Together with 9.9e-6 in the refused list, this pins the shortest accepted time from both
  // sides.
  EXPECT_EQ(skript_zeilen::outer("{\"outer\": 1e-5}"), 1e-5);
  // Only a number of seconds a measurement can give is a time: a negative one would win every race, and
  // one shorter than the clock can time timed nothing.
  for (const char* ohne : {"{\"outer\": 1.25}\nfertig\n", "{\"outer\": \"1.25\"}", "{\"innen\": 1}", "1.25",
                           "{\"outer\": 1e999}", "", "{\"outer\": -2.5}", "{\"outer\": 0}", "{\"outer\": -0.0}",
                           "{\"outer\": 1e-400}", "{\"outer\": -1e999}", "{\"outer\": 1e-9}",
                           "{\"outer\": 1e-320}", "{\"outer\": 5e-324}", "{\"outer\": 9.9e-6}"})
    EXPECT_FALSE(skript_zeilen::outer(ohne)) << ohne;

  // Numbers with a point, also under a German locale.
  const char* vorher = setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // `s` is empty where the line must be refused.
  struct Zeile {
    const char* text;
    std::optional<double> s;
  };
  // "LAUF 1/6 0.5" gives its last piece, and the doubled and trailing blanks around 3 do no harm.
  // A reader that followed the German locale would take "0,5" for a half; here it must be refused.
  // 330 passes and 331 does not, which pins the longest accepted time.
  const Zeile zeilen[] = {{"LAUF 0.125", 0.125},    {"LAUF  3 ", 3.0},       {"LAUF 1/6 0.5", 0.5},
                          {"LAUF 1e-3", 0.001},     {"LAUF", std::nullopt},  {"LAUF ", std::nullopt},
                          {"LAUF 0,5", std::nullopt}, {"LAUF x", std::nullopt}, {"LAUFEN 1", std::nullopt},
                          {"LAUF inf", std::nullopt}, {"BEREIT", std::nullopt}, {"lauf 1", std::nullopt},
                          // A run's time no measurement gives moves no lane.
                          {"LAUF 1e300", std::nullopt}, {"LAUF 331", std::nullopt}, {"LAUF 1e-9", std::nullopt},
                          {"LAUF 5e-324", std::nullopt}, {"LAUF 0", std::nullopt}, {"LAUF -1", std::nullopt},
                          {"LAUF 330", 330.0}, {"LAUF 0.00001", 1e-5}};
  for (const Zeile& z : zeilen) EXPECT_EQ(skript_zeilen::lauf(z.text), z.s) << z.text;
  // `vorher` is null when the German locale is not installed; the cases then ran under the
  // unchanged one and there is nothing to reset. Otherwise the setting holds for the whole process
  // and would reach later tests. A failed EXPECT_EQ does not leave the loop, so this line is still
  // reached.
  if (vorher) setlocale(LC_NUMERIC, "C");
}

}  // namespace
