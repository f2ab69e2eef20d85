#include "plattform/eigener_ordner.h"

#include <glib.h>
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
#include "plattform/eigener_temporaerordner.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// A temporary folder of the test's own as TMPDIR, the user's own, in a folder other users may pass; the
// session's folder and the cache folder the test's own too, set for each test (the person's never count).
class EigenerOrdnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string muster = (fs::temp_directory_path() / "ph-eigener-ordner.XXXXXX").string();
    ASSERT_NE(::mkdtemp(muster.data()), nullptr);
    ort_ = muster;
    ASSERT_EQ(::chmod(ort_.c_str(), 0755), 0);
    fs::create_directory(ort_ / "tmp");
    fs::permissions(ort_ / "tmp", fs::perms::owner_all);
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      const char* alt = std::getenv(name);
      alt_.emplace_back(name, alt ? std::optional<std::string>(alt) : std::nullopt);
    }
    ::setenv("TMPDIR", (ort_ / "tmp").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_CACHE_HOME", (ort_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, wert] : alt_) {
      if (wert) ::setenv(name, wert->c_str(), 1); else ::unsetenv(name);
    }
    if (!ort_.empty()) plattform::testhilfe::wegraeumen(ort_);
  }

  fs::path ort_;
  std::vector<std::pair<const char*, std::optional<std::string>>> alt_;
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

// A temporary folder that cannot be used gives way to the cache folder; where that cannot be used either, the
// refusal names the temporary folder with its cause, and nothing is made where a link leads.
TEST_F(EigenerOrdnerTest, ATemporaryFolderThatIsNotThereIsNamedWithItsCause) {
  fs::create_directory_symlink(ort_ / "weg", ort_ / "verweis");
  std::ofstream(ort_ / "datei") << "x";
  fs::create_directory(ort_ / "zu");
  fs::permissions(ort_ / "zu", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string o = ort_.string();
  const struct {
    std::string tmpdir, grund;
  } faelle[] = {
      {o + "/fehlt", "Ordner nicht vorhanden"},
      {o + "/verweis", "die Verknüpfung „" + o + "/verweis“ führt zum Ordner „" + o + "/weg“, den es nicht gibt"},
      {o + "/datei", "ein Teil des Pfads ist kein Ordner"},
      // Root may write anywhere.
      {o + "/zu", ::geteuid() == 0 ? "" : "keine Berechtigung"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.tmpdir);
    ::setenv("TMPDIR", f.tmpdir.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (ort_ / "cache").c_str(), 1);
    {
      const EigenerOrdner ordner;
      ASSERT_FALSE(ordner.fehler()) << *ordner.fehler();
      EXPECT_EQ(ordner.pfad().parent_path(), f.grund.empty() ? fs::path(f.tmpdir) : ort_ / "cache" / "phasenhof" / "tmp");
    }
    // The cache folder is a file: no folder of the user's own at all.
    ::setenv("XDG_CACHE_HOME", (ort_ / "datei").c_str(), 1);
    const EigenerOrdner ordner;
    EXPECT_EQ(ordner.fehler().value_or(""), f.grund.empty() ? "" : "Im temporären Ordner „" + f.tmpdir +
                                                                     "“ lässt sich kein Arbeitsordner anlegen (" +
                                                                     f.grund + "). " + kAndererTemporaerOrdner);
    EXPECT_EQ(ordner.pfad().empty(), !f.grund.empty());
  }
  EXPECT_FALSE(fs::exists(ort_ / "weg"));  // nothing is made where the link leads
  fs::permissions(ort_ / "zu", fs::perms::owner_all);
}

// A temporary folder shared without the sticky bit lets any user who may write into it rename the new
// folder aside and put one of their own in its place, whose files the child would run; a sticky one, as /tmp,
// lets them put a file beside it that a program looking upward from the child's folder finds (a version
// manager's ".python-version"). Neither is used, nor one below such a folder: the private folder goes into the
// user's cache folder instead. A folder whose group holds only the user and one open to all that nobody else
// can reach are used. Where the cache folder lies below such a folder too, nothing is made, and the cause
// names the folder at fault, with the way out.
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
  ordner(o / "klebend" / "meins", 0700);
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
      {o / "klebend", "andere Benutzer dürfen in den Ordner schreiben", false},
      {o / "klebend" / "meins", "andere Benutzer dürfen in den Ordner „" + (o / "klebend").string() + "“ schreiben", false},
  };
  const fs::path cache = o / "cache" / "phasenhof" / "tmp";
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.tmpdir);
    if (f.nurRoot && !root) continue;
    if (!fs::exists(f.tmpdir)) {
      std::cout << "[ SKIPPED  ] " << f.tmpdir << ": no such group on this machine\n";
      continue;
    }
    ::setenv("TMPDIR", f.tmpdir.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (o / "cache").c_str(), 1);
    {
      const EigenerOrdner eigener;
      ASSERT_FALSE(eigener.fehler()) << *eigener.fehler();
      EXPECT_EQ(eigener.pfad().parent_path(), f.grund.empty() ? f.tmpdir : cache);
    }
    // The cache folder below the shared one too.
    ::setenv("XDG_CACHE_HOME", (o / "klebend" / "meins" / "cache").c_str(), 1);
    {
      const EigenerOrdner eigener;
      EXPECT_EQ(eigener.fehler().value_or(""), f.grund.empty() ? "" : "Im temporären Ordner „" + f.tmpdir.string() +
                                                                         "“ lässt sich kein Arbeitsordner anlegen (" +
                                                                         f.grund + "). " + kAndererTemporaerOrdner);
      EXPECT_EQ(eigener.pfad().empty(), !f.grund.empty());
    }
    if (!f.grund.empty()) {
      EXPECT_EQ(eintraege(f.tmpdir), f.tmpdir == o / "klebend" ? std::vector<std::string>{"meins"}
                                                              : std::vector<std::string>{});  // nothing is left there
    }
    EXPECT_FALSE(fs::exists(o / "klebend" / "meins" / "cache")) << "made below a shared folder";
    EXPECT_EQ(eintraege(cache), std::vector<std::string>{});
  }
}

// The session's folder of the user comes before the cache folder where TMPDIR cannot be used: in its own
// folder "phasenhof", made with mode 0700. A session folder that is not the user's alone, or lies below a
// folder others may write into, is passed over.
TEST_F(EigenerOrdnerTest, WithoutAFitTemporaryFolderTheSessionFolderThenTheCacheFolder) {
  const fs::path o = fs::canonical(ort_);
  const auto ordner = [](const fs::path& p, mode_t modus) {
    fs::create_directories(p);
    ::chmod(p.c_str(), modus);
  };
  ordner(o / "offen", 0777);
  ordner(o / "sitzung", 0700);
  ordner(o / "sitzung-offen", 0755);
  ordner(o / "klebend", 01777);
  ordner(o / "klebend" / "sitzung", 0700);
  ::setenv("TMPDIR", (o / "offen").c_str(), 1);
  const fs::path cache = o / "cache" / "phasenhof" / "tmp";
  const struct {
    std::optional<fs::path> sitzung;
    fs::path erwartet;
  } faelle[] = {
      {o / "sitzung", o / "sitzung" / "phasenhof"},
      {std::nullopt, cache},
      {o / "sitzung-offen", cache},
      {o / "klebend" / "sitzung", cache},
      {o / "fehlt", cache},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.sitzung.value_or("(none)"));
    if (f.sitzung) ::setenv("XDG_RUNTIME_DIR", f.sitzung->c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
    fs::path pfad;
    {
      const EigenerOrdner eigener;
      ASSERT_FALSE(eigener.fehler()) << *eigener.fehler();
      pfad = eigener.pfad();
      EXPECT_EQ(pfad.parent_path(), f.erwartet);
      struct stat st {};
      ASSERT_EQ(::stat(f.erwartet.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    EXPECT_FALSE(fs::exists(pfad));
    EXPECT_EQ(eintraege(o / "offen"), std::vector<std::string>{});
  }
  EXPECT_FALSE(fs::exists(o / "sitzung-offen" / "phasenhof"));
  EXPECT_FALSE(fs::exists(o / "klebend" / "sitzung" / "phasenhof"));
}

// The way out works from where the person is: never the folder that was refused, and no "mkdir" where the
// folder is there and fit; where the home folder itself is not the user's alone, what such a folder must be.
// (A home that nobody else may pass through would make an open ~/tmp in it fit: this one lets others pass.)
TEST_F(EigenerOrdnerTest, TheWayOutNamesAFolderThatWouldWork) {
  const fs::path o = fs::canonical(ort_);
  const char* altHeim = std::getenv("HOME");
  const std::string heimVorher = altHeim ? altHeim : "";
  const fs::path heim = o / "heim";
  fs::create_directories(heim);
  ::chmod(heim.c_str(), 0755);
  ::setenv("HOME", heim.c_str(), 1);
  if (g_get_home_dir() != heim.string()) {
    ::setenv("HOME", heimVorher.c_str(), 1);
    GTEST_SKIP() << "GLib keeps the home it read first";
  }
  const std::string mitMkdir = kAndererTemporaerOrdner;
  const std::string anders =
      "Starte das Programm mit TMPDIR auf einem Ordner, den nur du ändern kannst (etwa nach „mkdir -m 700 "
      "~/tmp-phasenhof“ mit „TMPDIR=~/tmp-phasenhof“).";
  EXPECT_EQ(andererTemporaerOrdner(o / "offen"), mitMkdir);
  fs::create_directory(heim / "tmp");
  ::chmod((heim / "tmp").c_str(), 0777);
  EXPECT_EQ(andererTemporaerOrdner(heim / "tmp"), anders);
  EXPECT_EQ(andererTemporaerOrdner(o / "offen"), anders);
  ::chmod((heim / "tmp").c_str(), 0700);
  EXPECT_EQ(andererTemporaerOrdner(o / "offen"),
            "Starte das Programm mit TMPDIR auf einem Ordner, den nur du ändern kannst (etwa mit „TMPDIR=~/tmp“).");
  EXPECT_EQ(andererTemporaerOrdner(heim / "tmp"), anders);
  ::chmod(heim.c_str(), 0777);
  EXPECT_EQ(andererTemporaerOrdner(o / "offen"),
            "Starte das Programm mit TMPDIR auf einem Ordner, den nur du ändern kannst und auf dessen Weg kein Ordner "
            "liegt, in den andere Benutzer schreiben dürfen.");
  ::chmod(heim.c_str(), 0755);
  ::setenv("HOME", heimVorher.c_str(), 1);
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
