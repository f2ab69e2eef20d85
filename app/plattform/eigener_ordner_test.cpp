#include "plattform/eigener_ordner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "plattform/dateien.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// A temporary folder of the test's own as TMPDIR, open to every user as /tmp is, in a folder other users may
// pass.
class EigenerOrdnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string muster = (fs::temp_directory_path() / "ph-eigener-ordner.XXXXXX").string();
    ASSERT_NE(::mkdtemp(muster.data()), nullptr);
    ort_ = muster;
    ASSERT_EQ(::chmod(ort_.c_str(), 0755), 0);
    fs::create_directory(ort_ / "tmp");
    fs::permissions(ort_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
    if (const char* alt = std::getenv("TMPDIR")) alt_ = alt;
    ::setenv("TMPDIR", (ort_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (alt_) ::setenv("TMPDIR", alt_->c_str(), 1); else ::unsetenv("TMPDIR");
    if (!ort_.empty()) plattform::testhilfe::wegraeumen(ort_);
  }

  fs::path ort_;
  std::optional<std::string> alt_;
};

// Private to this user, and gone with all it held: also a folder the child closed to itself.
TEST_F(EigenerOrdnerTest, APrivateFolderInTheTemporaryFolderGoneAtTheEnd) {
  fs::path pfad;
  {
    const EigenerOrdner ordner;
    ASSERT_FALSE(ordner.fehler()) << *ordner.fehler();
    pfad = ordner.pfad();
    EXPECT_EQ(pfad.parent_path(), ort_ / "tmp");
    EXPECT_EQ(pfad.filename().string().rfind("phasenhof-arbeit.", 0), 0u) << pfad;
    struct stat info {};
    ASSERT_EQ(::lstat(pfad.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    // A second one is another folder.
    const EigenerOrdner zweiter;
    EXPECT_NE(zweiter.pfad(), pfad);
    fs::create_directories(pfad / "a" / "b");
    std::ofstream(pfad / "a" / "b" / "datei") << "x";
    fs::create_symlink(ort_, pfad / "a" / "verweis");
    fs::permissions(pfad / "a", fs::perms::none);
  }
  EXPECT_FALSE(fs::exists(pfad));
  EXPECT_EQ(eintraege(ort_ / "tmp"), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(ort_ / "tmp"));  // what a link in it led to stays
}

TEST_F(EigenerOrdnerTest, ATemporaryFolderThatIsNotThereIsNamedWithItsCause) {
  fs::create_directory_symlink(ort_ / "weg", ort_ / "verweis");
  std::ofstream(ort_ / "datei") << "x";
  fs::create_directory(ort_ / "zu");
  fs::permissions(ort_ / "zu", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string o = ort_.string();
  const struct {
    std::string tmpdir, fehler;
  } faelle[] = {
      {o + "/fehlt", "Im temporären Ordner „" + o + "/fehlt“ lässt sich kein Arbeitsordner anlegen (Ordner nicht vorhanden). " +
                         kAndererTemporaerOrdner},
      {o + "/verweis", "Im temporären Ordner „" + o + "/verweis“ lässt sich kein Arbeitsordner anlegen (die Verknüpfung „" +
                           o + "/verweis“ führt zum Ordner „" + o + "/weg“, den es nicht gibt). " + kAndererTemporaerOrdner},
      {o + "/datei", "Im temporären Ordner „" + o + "/datei“ lässt sich kein Arbeitsordner anlegen (ein Teil des Pfads ist "
                                                       "kein Ordner). " + kAndererTemporaerOrdner},
      // Root may write anywhere.
      {o + "/zu", ::geteuid() == 0 ? "" : "Im temporären Ordner „" + o + "/zu“ lässt sich kein Arbeitsordner anlegen (keine "
                                                                        "Berechtigung). " + kAndererTemporaerOrdner},
  };
  for (const auto& f : faelle) {
    ::setenv("TMPDIR", f.tmpdir.c_str(), 1);
    const EigenerOrdner ordner;
    EXPECT_EQ(ordner.fehler().value_or(""), f.fehler) << f.tmpdir;
    EXPECT_EQ(ordner.pfad().empty(), !f.fehler.empty()) << f.tmpdir;
  }
  EXPECT_FALSE(fs::exists(ort_ / "weg"));  // nothing is made where the link leads
  fs::permissions(ort_ / "zu", fs::perms::owner_all);
}

// A temporary folder shared without the sticky bit lets any user who may write into it rename the new
// folder aside and put one of their own in its place, whose files the child would run: no folder is made
// there, and the cause names the folder at fault, with the way out. A sticky one, as /tmp, is used, and so
// are a folder whose group holds only the user and one open to all that nobody else can reach.
TEST_F(EigenerOrdnerTest, NoFolderWhereAnotherUserCouldReplaceIt) {
  const fs::path o = fs::canonical(ort_);
  if (!testhilfe::fuerAndereErreichbar(o)) GTEST_SKIP() << "other users cannot reach " << o;
  const auto ordner = [](const fs::path& p, mode_t modus, std::optional<gid_t> gruppe = std::nullopt) {
    fs::create_directories(p);
    if (gruppe) ::chown(p.c_str(), static_cast<uid_t>(-1), *gruppe);
    ::chmod(p.c_str(), modus);
  };
  const std::optional<gid_t> mitAnderen = testhilfe::gruppeMitAnderen();
  const std::optional<gid_t> nurMeine = testhilfe::gruppeNurMeine();
  ordner(o / "offen", 0777);
  if (mitAnderen) ordner(o / "gruppe", 02775, mitAnderen);
  if (nurMeine) ordner(o / "private-gruppe", 0775, nurMeine);
  ordner(o / "zu" / "offen", 0777);
  ordner(o / "zu", 0700);
  ordner(o / "geteilt", 0777);
  ordner(o / "geteilt" / "meins", 0700);
  ordner(o / "klebend", 01777);
  const bool root = ::geteuid() == 0;
  if (root) {
    ordner(o / "fremd", 0700);
    ordner(o / "fremd-oben" / "meins", 0700);
    ::chmod((o / "fremd-oben").c_str(), 0755);
    ::chown((o / "fremd").c_str(), 65534, 65534);
    ::chown((o / "fremd-oben").c_str(), 65534, 65534);
  }
  const struct {
    fs::path tmpdir;
    std::string grund;  // empty: made
    bool nurRoot;
  } faelle[] = {
      {o / "offen", "andere Benutzer dürfen in den Ordner schreiben", false},
      {o / "gruppe", "andere Benutzer dürfen in den Ordner schreiben", false},
      {o / "private-gruppe", "", false},
      {o / "zu" / "offen", "", false},
      {o / "geteilt" / "meins", "andere Benutzer dürfen in den Ordner „" + (o / "geteilt").string() + "“ schreiben", false},
      {o / "fremd", "der Ordner gehört einem anderen Benutzer", true},
      {o / "fremd-oben" / "meins", "der Ordner „" + (o / "fremd-oben").string() + "“ gehört einem anderen Benutzer", true},
      {o / "klebend", "", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.tmpdir);
    if (f.nurRoot && !root) continue;
    if (!fs::exists(f.tmpdir)) {
      std::cout << "[ SKIPPED  ] " << f.tmpdir << ": no such group on this machine\n";
      continue;
    }
    ::setenv("TMPDIR", f.tmpdir.c_str(), 1);
    {
      const EigenerOrdner eigener;
      if (f.grund.empty()) {
        ASSERT_FALSE(eigener.fehler()) << *eigener.fehler();
        EXPECT_EQ(eigener.pfad().parent_path(), f.tmpdir);
        continue;
      }
      EXPECT_EQ(eigener.fehler().value_or(""), "Im temporären Ordner „" + f.tmpdir.string() +
                                                   "“ lässt sich kein Arbeitsordner anlegen (" + f.grund + "). " +
                                                   kAndererTemporaerOrdner);
      EXPECT_TRUE(eigener.pfad().empty());
    }
    EXPECT_EQ(eintraege(f.tmpdir), std::vector<std::string>{});  // nothing is left there
  }
}

// Once the end's removal has run, a thread still at work makes no folder that nothing would remove any more;
// one made before goes with the removal. (In a child: the end is for good.)
TEST_F(EigenerOrdnerTest, NoFolderIsMadeOnceTheEndsRemovalRan) {
  const fs::path tmp = ort_ / "tmp";
  EXPECT_EXIT(
      {
        auto vorher = std::make_unique<EigenerOrdner>();
        if (vorher->pfad().empty()) std::_Exit(3);
        eigeneOrdnerEntfernen();
        if (!eintraege(tmp).empty()) std::_Exit(4);
        const EigenerOrdner danach;
        if (!danach.pfad().empty() || !eintraege(tmp).empty()) std::_Exit(5);
        if (danach.fehler().value_or("") != "Das Programm endet: im temporären Ordner „" + tmp.string() +
                                                "“ wird kein Arbeitsordner mehr angelegt.")
          std::_Exit(6);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(eintraege(tmp), std::vector<std::string>{});
}

// The end's removal and the thread whose folder it is remove the same folder at the same moment (the
// benchmark's thread lets go of its folder as the program ends), and the program ends as soon as the end's
// removal has returned, whatever that thread is doing: the folder goes with every file the child left in it.
// Each round in a process of its own, as the end is for good.
TEST_F(EigenerOrdnerTest, AFolderFullOfTheChildsFilesGoesWhenTheEndAndItsThreadRemoveItTogether) {
  const fs::path tmp = ort_ / "tmp";
  constexpr int kRunden = 100;
  constexpr int kDateien = 400;
  for (int runde = 0; runde < kRunden; ++runde) {
    const pid_t prozess = ::fork();
    ASSERT_GE(prozess, 0);
    if (prozess == 0) {
      auto ordner = std::make_unique<EigenerOrdner>();
      if (ordner->pfad().empty()) std::_Exit(3);
      // What a competitor leaves: a cache and scratch files, some in a folder of their own.
      fs::create_directory(ordner->pfad() / "cache");
      for (int i = 0; i < kDateien; ++i) {
        const fs::path datei = ordner->pfad() / (i % 4 == 0 ? "cache" : ".") / ("kreis-" + std::to_string(i));
        if (!std::ofstream(datei)) std::_Exit(4);
      }
      std::atomic<int> bereit{0};
      std::thread seiner([&] {
        ++bereit;
        while (bereit.load() < 2) {
        }
        ordner.reset();
      });
      ++bereit;
      while (bereit.load() < 2) {
      }
      eigeneOrdnerEntfernen();
      // The program's end does not wait for the thread.
      seiner.detach();
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(prozess, &status, 0), prozess);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << runde << ", status " << status;
    const std::vector<std::string> geblieben = eintraege(tmp);
    ASSERT_EQ(geblieben, std::vector<std::string>{}) << "round " << runde << " of " << kRunden;
  }
}

// A relative TMPDIR names a folder from the working folder, and the path is full.
TEST_F(EigenerOrdnerTest, ARelativeTemporaryFolderIsTheOneInTheWorkingFolder) {
  const fs::path vorher = fs::current_path();
  fs::current_path(ort_);
  ::setenv("TMPDIR", "tmp", 1);
  EXPECT_EQ(temporaerOrdner(), ort_ / "tmp");
  {
    const EigenerOrdner ordner;
    EXPECT_EQ(ordner.pfad().parent_path(), ort_ / "tmp");
  }
  ::unsetenv("TMPDIR");
  EXPECT_EQ(temporaerOrdner(), "/tmp");
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(temporaerOrdner(), "/tmp");
  fs::current_path(vorher);
}

}  // namespace
}  // namespace plattform
