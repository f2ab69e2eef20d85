#include "plattform/eigener_ordner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "plattform/dateien.h"
#include "plattform/ordner.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// A temporary folder of the test's own as TMPDIR, open to every user as /tmp is.
class EigenerOrdnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char muster[] = "/tmp/ph-eigener-ordner.XXXXXX";
    ASSERT_NE(::mkdtemp(muster), nullptr);
    ort_ = muster;
    fs::create_directory(ort_ / "tmp");
    fs::permissions(ort_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
    if (const char* alt = std::getenv("TMPDIR")) alt_ = alt;
    ::setenv("TMPDIR", (ort_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (alt_) ::setenv("TMPDIR", alt_->c_str(), 1); else ::unsetenv("TMPDIR");
    fs::remove_all(ort_);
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
      {o + "/fehlt", "Im temporären Ordner „" + o + "/fehlt“ lässt sich kein Arbeitsordner anlegen (Ordner nicht vorhanden)."},
      {o + "/verweis", "Im temporären Ordner „" + o + "/verweis“ lässt sich kein Arbeitsordner anlegen (die Verknüpfung „" +
                           o + "/verweis“ führt zum Ordner „" + o + "/weg“, den es nicht gibt)."},
      {o + "/datei", "Im temporären Ordner „" + o + "/datei“ lässt sich kein Arbeitsordner anlegen (ein Teil des Pfads ist "
                                                       "kein Ordner)."},
      // Root may write anywhere.
      {o + "/zu", ::geteuid() == 0 ? "" : "Im temporären Ordner „" + o + "/zu“ lässt sich kein Arbeitsordner anlegen (keine "
                                                                        "Berechtigung)."},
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
