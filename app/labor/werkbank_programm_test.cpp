#include "labor/werkbank_programm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "labor/zuzazid_fehler.h"

namespace Werkbank {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A helper folder with small programs of our own (shell scripts), removed at the end.
class Helfer {
 public:
  Helfer() {
    std::random_device zufall;
    ordner_ = fs::temp_directory_path() / ("werkbank-helfer-" + std::to_string(zufall()) + std::to_string(zufall()));
    fs::create_directories(ordner_);
  }
  ~Helfer() {
    std::error_code egal;
    fs::remove_all(ordner_, egal);
  }
  void programm(const std::string& name, const std::string& skript) {
    const fs::path pfad = ordner_ / name;
    std::ofstream(pfad) << "#!/bin/sh\n" << skript << "\n";
    fs::permissions(pfad, fs::perms::owner_all);
  }
  const fs::path& ordner() const { return ordner_; }
  fs::path operator/(const std::string& name) const { return ordner_ / name; }

  // A program that leaves a mark once it runs (so once it holds a slot), sleeps `sekunden` (its first
  // argument when empty) and writes {}.
  void markierendesProgramm(const std::string& name, const std::string& sekunden = "$1") {
    programm(name, "touch \"$(dirname \"$0\")/laeuft.$$\"; sleep \"" + sekunden + "\"; echo '{}'");
  }
  // Waits until `n` marks are there, however long a busy machine takes to start the programs (at most two
  // minutes); answers whether they are.
  bool laufen(int n) const {
    const auto grenze = std::chrono::steady_clock::now() + 120s;
    for (;;) {
      int da = 0;
      for (const auto& e : fs::directory_iterator(ordner_)) da += e.path().filename().string().rfind("laeuft.", 0) == 0;
      if (da >= n || std::chrono::steady_clock::now() > grenze) return da >= n;
      std::this_thread::sleep_for(10ms);
    }
  }
  void markenWeg() const {
    for (const auto& e : fs::directory_iterator(ordner_))
      if (e.path().filename().string().rfind("laeuft.", 0) == 0) fs::remove(e.path());
  }

 private:
  fs::path ordner_;
};

std::string fehlerVon(Programme& p, const std::string& name, const std::optional<std::string>& eingabe = {}) {
  try {
    p.programm(name, {}, eingabe);
  } catch (const ZuzazidFehler& f) {
    return f.text;
  }
  return "(kein Fehler)";
}

const Rechengrenzen kurz{1500ms, 2000ms, 300ms};

TEST(WerkbankProgramm, ThreadCount) {
  const std::pair<unsigned, int> faelle[] = {{0, 2}, {1, 2}, {3, 2}, {4, 2}, {5, 2}, {8, 4}, {10, 5}, {15, 7}, {16, 8}, {24, 8}};
  for (const auto& [kerne, n] : faelle) EXPECT_EQ(threads(kerne), n) << kerne;
  EXPECT_EQ(threads(), std::to_string(threads(std::thread::hardware_concurrency())));
}

TEST(WerkbankProgramm, ErrorTexts) {
  std::string aeh;
  for (int i = 0; i < 1000; ++i) aeh += "ä";
  std::string letzte;
  for (int i = 0; i < 300; ++i) letzte += "ä";
  const std::pair<std::string, std::string> faelle[] = {
      {"", "Rechenprogramm meldet einen Fehler"},
      {" \n\t\r\n", "Rechenprogramm meldet einen Fehler"},
      {"\n steinaufbau: Platz fehlt im Aufbau: magnet \n", "steinaufbau: Platz fehlt im Aufbau: magnet"},
      {aeh + "\n", letzte},
      // Invalid bytes are repaired first, then counted as one character each.
      {"a\xff" + std::string(299, 'b'), "\xEF\xBF\xBD" + std::string(299, 'b')},
      {"x\xe2\x82\xac" + std::string(299, 'y'), "\xe2\x82\xac" + std::string(299, 'y')},
  };
  for (const auto& [roh, text] : faelle) EXPECT_EQ(fehlertext(roh), text) << roh.substr(0, 40);
}

TEST(WerkbankProgramm, OutcomesOfAChild) {
  Helfer h;
  h.programm("echo", "cat");
  h.programm("leise", "exit 1");
  h.programm("umlaute", "i=0; while [ $i -lt 1000 ]; do printf 'ä' >&2; i=$((i+1)); done; exit 3");
  h.programm("feld", "echo '[1]'");
  h.programm("absturz", "printf '{\"a\": '; kill -SEGV $$");
  h.programm("teilweise", "printf '{\"a\": 1,'; echo 'steinaufbau: Gleichungssystem ist singulaer' >&2; exit 1");
  std::ofstream(h / "nicht-ausfuehrbar") << "#!/bin/sh\necho '{}'\n";
  Programme p(h.ordner(), kurz);
  EXPECT_EQ(p.programm("echo", {}, std::string(R"({"x": [1, 2], "ä": "ü"})")), nlohmann::json::parse(R"({"x": [1, 2], "ä": "ü"})"));
  EXPECT_EQ(fehlerVon(p, "echo"), "Antwort des Rechenprogramms nicht lesbar.");  // empty input, empty output
  EXPECT_EQ(fehlerVon(p, "leise"), "Rechenprogramm meldet einen Fehler");
  const std::string umlaute = fehlerVon(p, "umlaute");
  EXPECT_EQ(umlaute.size(), 600u);
  EXPECT_NO_THROW(nlohmann::json({{"fehler", umlaute}}).dump());  // valid UTF-8, so valid JSON
  EXPECT_EQ(fehlerVon(p, "feld"), "Antwort des Rechenprogramms nicht lesbar.");
  EXPECT_EQ(fehlerVon(p, "absturz"), "Rechenprogramm meldet einen Fehler");
  EXPECT_EQ(fehlerVon(p, "teilweise"), "steinaufbau: Gleichungssystem ist singulaer");
  EXPECT_EQ(fehlerVon(p, "fehlt"), "Das Rechenprogramm fehlt fehlt in der App.");
  EXPECT_EQ(fehlerVon(p, "nicht-ausfuehrbar"), "Das Rechenprogramm nicht-ausfuehrbar fehlt in der App.");
  // Every one of these gave its slot back: two at once still run.
  auto a = std::async(std::launch::async, [&] { return p.programm("echo", {}, std::string("{}")); });
  auto b = std::async(std::launch::async, [&] { return p.programm("echo", {}, std::string("{}")); });
  EXPECT_EQ(a.get(), nlohmann::json::object());
  EXPECT_EQ(b.get(), nlohmann::json::object());
}

TEST(WerkbankProgramm, ArgumentsArePassedWithoutAShell) {
  Helfer h;
  h.programm("argumente", R"(printf '{"n": %d, "a": "%s", "b": "%s"}' $# "$1" "$2")");
  Programme p(h.ordner(), kurz);
  EXPECT_EQ(p.programm("argumente", {"ein wort", "$HOME;*"}),
            nlohmann::json::parse(R"({"n": 2, "a": "ein wort", "b": "$HOME;*"})"));
}

// How the group is stopped and reaped is kindLaufen's (its own test scans /proc); here: the page's text, the
// time it takes, and the slot given back.
TEST(WerkbankProgramm, HungChildGivesItsTextAndFreesTheSlot) {
  Helfer h;
  // Ignores SIGTERM, never reads its input, and leaves a grandchild that holds every pipe.
  h.programm("haengt", "trap '' TERM; (trap '' TERM; sleep 60) & sleep 60");
  h.programm("gut", "echo '{}'");
  Programme p(h.ordner(), kurz);
  const auto anfang = std::chrono::steady_clock::now();
  EXPECT_EQ(fehlerVon(p, "haengt", std::string(1 << 20, 'x')), "Die Rechnung hat zu lange gedauert.");
  EXPECT_LT(std::chrono::steady_clock::now() - anfang, 15s);
  auto a = std::async(std::launch::async, [&] { return fehlerVon(p, "haengt"); });
  auto b = std::async(std::launch::async, [&] { return p.programm("gut", {}); });
  EXPECT_EQ(b.get(), nlohmann::json::object());
  EXPECT_EQ(a.get(), "Die Rechnung hat zu lange gedauert.");
}

TEST(WerkbankProgramm, AThirdCallWaitsForASlotAndGivesUp) {
  Helfer h;
  // Both slots are taken once both marks are there; each is then held for four more seconds.
  h.markierendesProgramm("langsam", "4");
  h.programm("dritter", "touch \"$(dirname \"$0\")/gestartet\"; echo '{\"dritter\": true}'");
  Programme p(h.ordner(), {1000ms, 20000ms, 300ms});
  auto a = std::async(std::launch::async, [&] { return p.programm("langsam", {}); });
  auto b = std::async(std::launch::async, [&] { return p.programm("langsam", {}); });
  ASSERT_TRUE(h.laufen(2));
  EXPECT_EQ(fehlerVon(p, "dritter"), "Gerade rechnet die Werkbank schon zweimal. Bitte gleich noch einmal.");
  EXPECT_FALSE(fs::exists(h / "gestartet"));
  h.markenWeg();
  Programme geduldig(h.ordner(), {30000ms, 20000ms, 300ms});
  auto c = std::async(std::launch::async, [&] { return geduldig.programm("langsam", {}); });
  auto d = std::async(std::launch::async, [&] { return geduldig.programm("langsam", {}); });
  ASSERT_TRUE(h.laufen(2));
  EXPECT_EQ(geduldig.programm("dritter", {}), nlohmann::json({{"dritter", true}}));
  EXPECT_TRUE(fs::exists(h / "gestartet"));
  for (auto* f : {&a, &b, &c, &d}) EXPECT_EQ(f->get(), nlohmann::json::object());
}

// The application's own limits: a slot is waited for 20 s.
TEST(WerkbankProgrammEcht, SlotWaitOfTwentySeconds) {
  Helfer h;
  // Each "lang" leaves a mark once it runs, so in a slot: the test waits for both marks.
  h.markierendesProgramm("lang");
  h.programm("dritter", "touch \"$(dirname \"$0\")/gestartet\"; echo '{}'");
  Programme p(h.ordner());
  {
    auto a = std::async(std::launch::async, [&] { return p.programm("lang", {"23"}); });
    auto b = std::async(std::launch::async, [&] { return p.programm("lang", {"23"}); });
    ASSERT_TRUE(h.laufen(2));
    const auto anfang = std::chrono::steady_clock::now();
    EXPECT_EQ(fehlerVon(p, "dritter"), "Gerade rechnet die Werkbank schon zweimal. Bitte gleich noch einmal.");
    EXPECT_GE(std::chrono::steady_clock::now() - anfang, 19s);
    EXPECT_FALSE(fs::exists(h / "gestartet"));
    a.get();
    b.get();
  }
  h.markenWeg();
  auto a = std::async(std::launch::async, [&] { return p.programm("lang", {"15"}); });
  auto b = std::async(std::launch::async, [&] { return p.programm("lang", {"25"}); });
  ASSERT_TRUE(h.laufen(2));
  EXPECT_EQ(p.programm("dritter", {}), nlohmann::json::object());  // gets the first slot after about 15 s
  EXPECT_TRUE(fs::exists(h / "gestartet"));
  a.get();
  b.get();
}

// The application's own limits: a child is given 30 s.
TEST(WerkbankProgrammEcht, RunLimitOfThirtySeconds) {
  Helfer h;
  h.programm("haengt", "trap '' TERM; sleep 120");
  Programme p(h.ordner());
  const auto anfang = std::chrono::steady_clock::now();
  EXPECT_EQ(fehlerVon(p, "haengt"), "Die Rechnung hat zu lange gedauert.");
  const auto dauer = std::chrono::steady_clock::now() - anfang;
  EXPECT_GE(dauer, 30s);
  EXPECT_LT(dauer, 45s);
}

}  // namespace
}  // namespace Werkbank
