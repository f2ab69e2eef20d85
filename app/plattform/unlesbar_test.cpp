#include "plattform/unlesbar.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/steckdose_testhilfe.h"

namespace plattform::unlesbar {
namespace {

std::string lies(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  std::stringstream text;
  text << ein.rdbuf();
  return text.str();
}

std::string heute() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

class UnlesbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test and process: test programs of other build trees may run the same test at once.
    ordner_ = std::filesystem::temp_directory_path() /
              ("ph-unlesbar-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
    abholen();
  }
  void TearDown() override {
    anzeigenMit({});
    abholen();
    std::filesystem::remove_all(ordner_);
  }
  std::filesystem::path ordner_;
};

TEST_F(UnlesbarTest, TheFileIsMovedAsideUnchangedAndNoEarlierCopyIsEverReplaced) {
  const auto datei = ordner_ / "letzter.json";
  const std::string tag = heute();
  // Two copies kept on earlier occasions today, and a third name taken by something else.
  { std::ofstream(ordner_ / ("letzter.json.unlesbar-" + tag), std::ios::binary) << "erste"; }
  { std::ofstream(ordner_ / ("letzter.json.unlesbar-" + tag + "-2"), std::ios::binary) << "zweite"; }
  std::filesystem::create_symlink("nirgends", ordner_ / ("letzter.json.unlesbar-" + tag + "-3"));
  { std::ofstream(datei, std::ios::binary) << std::string("{\"kaputt\0\xff", 10); }

  EXPECT_TRUE(beiseitelegen(datei, "Inhalt beschädigt"));
  EXPECT_FALSE(std::filesystem::exists(datei));
  const auto kopie = ordner_ / ("letzter.json.unlesbar-" + tag + "-4");
  EXPECT_EQ(lies(kopie), std::string("{\"kaputt\0\xff", 10));
  EXPECT_EQ(lies(ordner_ / ("letzter.json.unlesbar-" + tag)), "erste");
  EXPECT_EQ(lies(ordner_ / ("letzter.json.unlesbar-" + tag + "-2")), "zweite");
  EXPECT_TRUE(std::filesystem::is_symlink(ordner_ / ("letzter.json.unlesbar-" + tag + "-3")));

  const std::vector<std::string> meldungen = abholen();
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(meldungen[0], "„letzter.json“ ließ sich nicht lesen (Inhalt beschädigt). Phasenhof hat die Datei "
                         "unverändert aufbewahrt als „" + kopie.string() + "“ und beginnt an ihrer Stelle eine neue.");
  EXPECT_TRUE(abholen().empty());  // once
}

TEST_F(UnlesbarTest, AMissingFileNeedsNothing) {
  EXPECT_TRUE(beiseitelegen(ordner_ / "gibt-es-nicht.json", "Ordner nicht vorhanden"));
  EXPECT_TRUE(abholen().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner_), {}), 0);
}

TEST_F(UnlesbarTest, AFileThatCannotBeMovedStaysAndMustNotBeWritten) {
  // The process file system renames nothing (not even for root).
  ASSERT_TRUE(std::filesystem::exists("/proc/self/status"));
  std::string warum;
  EXPECT_FALSE(beiseitelegen("/proc/self/status", "Inhalt beschädigt", &warum));
  EXPECT_FALSE(warum.empty());
  const std::vector<std::string> meldungen = abholen();
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(meldungen[0], "„/proc/self/status“ ließ sich nicht lesen (Inhalt beschädigt) und auch nicht "
                         "beiseitelegen (" + warum + "). Phasenhof lässt die Datei, wie sie ist, und sichert nichts "
                         "darin.");
}

// A folder the user may not enter (root's with mode 0700, as after one start as root with the user's home;
// for a user other than root, one of mode 0): nothing in it can be looked at, not even whether a name is
// free. The cause is told at once and once per file, however often a store asks, and nothing moves.
TEST_F(UnlesbarTest, InAFolderThatMayNotBeEnteredTheCauseIsToldOnceAndNothingMoves) {
  const auto gesperrt = ordner_ / "phasenhof";
  std::filesystem::create_directories(gesperrt);
  const auto datei = gesperrt / "vorgaben.ini";
  { std::ofstream(datei) << "[Phasenhof]\n"; }
  ASSERT_EQ(chmod(gesperrt.c_str(), geteuid() == 0 ? 0700 : 0), 0);
  const std::optional<std::string> falsch = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    if (beiseitelegen(datei, lesegrund(datei, 1 << 20))) return "darf geschrieben werden";
    if (beiseitelegen(datei, lesegrund(datei, 1 << 20))) return "beim zweiten Mal darf geschrieben werden";
    const std::vector<std::string> meldungen = abholen();
    if (meldungen.size() != 1) return std::to_string(meldungen.size()) + " Meldungen";
    return meldungen[0] == "„" + datei.string() + "“ ließ sich nicht lesen und auch nicht beiseitelegen (keine "
                                                  "Berechtigung). Phasenhof lässt die Datei, wie sie ist, und "
                                                  "sichert nichts darin."
               ? std::nullopt
               : std::optional<std::string>(meldungen[0]);
  });
  chmod(gesperrt.c_str(), 0700);
  EXPECT_FALSE(falsch) << *falsch;
  EXPECT_EQ(lies(datei), "[Phasenhof]\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(gesperrt), {}), 1);
}

TEST_F(UnlesbarTest, WaitingMessagesReachTheReceiverOnceAndLaterOnesAsTheyCome) {
  { std::ofstream(ordner_ / "a.ini") << "x"; }
  { std::ofstream(ordner_ / "b.ini") << "y"; }
  ASSERT_TRUE(beiseitelegen(ordner_ / "a.ini", "Inhalt beschädigt"));
  std::vector<std::string> gezeigt;
  anzeigenMit([&gezeigt](const Meldung& m) {
    EXPECT_STREQ(m.titel.c_str(), titel);
    gezeigt.push_back(m.text);
  });
  ASSERT_EQ(gezeigt.size(), 1u);
  EXPECT_EQ(gezeigt[0].rfind("„a.ini“", 0), 0u);
  // Found on another thread: handed over there.
  std::thread([this] { beiseitelegen(ordner_ / "b.ini", "Inhalt beschädigt"); }).join();
  ASSERT_EQ(gezeigt.size(), 2u);
  EXPECT_EQ(gezeigt[1].rfind("„b.ini“", 0), 0u);
  EXPECT_TRUE(abholen().empty());
}

using testhilfe::steckdose;

// What stands in a store's place that is no file (a FIFO, also one a writer holds open, a socket, a folder)
// is told as what it is, at once, without waiting for a writer, and set aside as it is. Its copy goes with
// the copies, never opened, but a folder, which stays as it is, never entered, and is named.
TEST_F(UnlesbarTest, WhatIsNoFileIsToldSetAsideAndItsCopyGoesButAFolder) {
  const struct {
    const char* art;
    std::string grund;
    bool bleibt;
  } faelle[] = {{"fifo", "an dieser Stelle liegt keine gewöhnliche Datei", false},
                {"socket", "an dieser Stelle liegt keine gewöhnliche Datei", false},
                {"ordner", "an dieser Stelle liegt ein Ordner", true}};
  for (const auto& f : faelle) {
    const auto ort = ordner_ / f.art;
    std::filesystem::create_directories(ort);
    const auto datei = ort / "letzter.json";
    int schreiber = -1;
    if (f.art == std::string("fifo")) {
      ASSERT_EQ(::mkfifo(datei.c_str(), 0600), 0);
      schreiber = ::open(datei.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(schreiber, 0);
    } else if (f.art == std::string("socket")) {
      ASSERT_TRUE(steckdose(datei));
    } else {
      std::filesystem::create_directories(datei);
      std::ofstream(datei / "notiz.txt") << "bleibt";
    }
    EXPECT_EQ(lesegrund(datei, 1 << 20), f.grund) << f.art;
    EXPECT_TRUE(beiseitelegen(datei, f.grund)) << f.art;
    if (schreiber >= 0) ::close(schreiber);
    const auto kopie = ort / ("letzter.json.unlesbar-" + heute());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(datei))) << f.art;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kopie))) << f.art;
    const std::vector<Geblieben> geblieben = kopienEntfernen(datei);
    if (f.bleibt) {
      ASSERT_EQ(geblieben.size(), 1u) << f.art;
      EXPECT_EQ(geblieben[0].pfad, kopie);
      EXPECT_EQ(geblieben[0].grund, f.grund);
      EXPECT_EQ(lies(kopie / "notiz.txt"), "bleibt");
    } else {
      EXPECT_TRUE(geblieben.empty()) << f.art;
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(kopie))) << f.art;
    }
  }
  EXPECT_EQ(abholen().size(), 3u);
}

TEST(UnlesbarName, TheFirstFreeNameOfTheDay) {
  int fehler = 0;
  EXPECT_EQ(freierName("/gibt/es/nicht/vorgaben.ini", "2026-12-14", fehler),
            "/gibt/es/nicht/vorgaben.ini.unlesbar-2026-12-14");
}

TEST(UnlesbarKopie, OnlyTheNamesOfCopiesKeptAsideCount) {
  const struct {
    const char* name;
    bool kopie;
  } faelle[] = {
      {"vorgaben.ini.unlesbar-2026-12-14", true},
      {"vorgaben.ini.unlesbar-2026-12-14-2", true},
      {"vorgaben.ini.unlesbar-2026-12-14-1000", true},
      {"vorgaben.ini.unlesbar-2026-12-14-1", false},
      {"vorgaben.ini.unlesbar-2026-12-14-1001", false},
      {"vorgaben.ini.unlesbar-2026-12-14-02", false},
      {"vorgaben.ini.unlesbar-2026-12-14-", false},
      {"vorgaben.ini.unlesbar-2026-12-14.bak", false},
      {"vorgaben.ini.unlesbar-2026-1-14", false},
      {"vorgaben.ini.unlesbar-", false},
      {"vorgaben.ini", false},
      {"meine-vorgaben.ini.unlesbar-2026-12-14", false},
      {"vorgaben.ini.alt", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(istKopieVon(f.name, "vorgaben.ini"), f.kopie) << f.name;
}

TEST_F(UnlesbarTest, CopiesGoBesideTheFileAndBesideWhereItsLinkLeadsAndNothingElse) {
  const auto hier = ordner_ / "hier";
  const auto dort = ordner_ / "dort";
  std::filesystem::create_directories(hier);
  std::filesystem::create_directories(dort);
  std::filesystem::create_symlink("../dort/phasenhof.ini", hier / "vorgaben.ini");
  for (const char* name : {"vorgaben.ini.unlesbar-2026-12-14", "vorgaben.ini.unlesbar-2026-12-14-2", "notizen.txt",
                           "vorgaben.ini.unlesbar-2026-12-14.bak"})
    std::ofstream(hier / name) << "x";
  for (const char* name : {"phasenhof.ini.unlesbar-2026-12-13", "vorgaben.ini.unlesbar-2026-12-13"})
    std::ofstream(dort / name) << "x";
  // A copy's name on a link goes as the link, on a FIFO (as one set aside in the settings' place) as the
  // FIFO, never opened; a folder of that name stays as it is, never entered, and is named.
  std::ofstream(ordner_ / "ziel.txt") << "bleibt";
  std::filesystem::create_symlink("../ziel.txt", dort / "phasenhof.ini.unlesbar-2026-12-14");
  ASSERT_EQ(::mkfifo((hier / "vorgaben.ini.unlesbar-2026-12-15").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dort / "phasenhof.ini.unlesbar-2026-12-16").c_str(), 0600), 0);
  std::filesystem::create_directories(dort / "phasenhof.ini.unlesbar-2026-12-15");
  std::ofstream(dort / "phasenhof.ini.unlesbar-2026-12-15" / "vorgaben.ini.unlesbar-2026-12-15") << "x";

  const std::vector<Geblieben> geblieben = kopienEntfernen(hier / "vorgaben.ini");
  ASSERT_EQ(geblieben.size(), 1u);
  EXPECT_EQ(geblieben[0].pfad, dort / "phasenhof.ini.unlesbar-2026-12-15");
  EXPECT_EQ(geblieben[0].grund, "an dieser Stelle liegt ein Ordner");
  EXPECT_EQ(lies(dort / "phasenhof.ini.unlesbar-2026-12-15" / "vorgaben.ini.unlesbar-2026-12-15"), "x");

  std::vector<std::string> hierNoch, dortNoch;
  for (const auto& e : std::filesystem::directory_iterator(hier)) hierNoch.push_back(e.path().filename().string());
  for (const auto& e : std::filesystem::directory_iterator(dort)) dortNoch.push_back(e.path().filename().string());
  std::sort(hierNoch.begin(), hierNoch.end());
  std::sort(dortNoch.begin(), dortNoch.end());
  EXPECT_EQ(hierNoch, (std::vector<std::string>{"notizen.txt", "vorgaben.ini", "vorgaben.ini.unlesbar-2026-12-14.bak"}));
  EXPECT_EQ(dortNoch, (std::vector<std::string>{"phasenhof.ini.unlesbar-2026-12-15", "vorgaben.ini.unlesbar-2026-12-13"}));
  EXPECT_EQ(lies(ordner_ / "ziel.txt"), "bleibt");
}

}  // namespace
}  // namespace plattform::unlesbar
