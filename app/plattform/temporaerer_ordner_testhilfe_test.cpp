// A test's own temporary folder: in TMPDIR, and gone at the test's end with everything the test left in it.
#include "plattform/temporaerer_ordner_testhilfe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "plattform/schreibschutz_testhilfe.h"

namespace plattform::testhilfe {
namespace {

namespace fs = std::filesystem;

// As a user other than root (root may enter and remove anything): the folder lies in TMPDIR, and nothing of
// it is left when the object goes, though the test closed a folder in it (mode 0) with another closed one
// inside, made one read-only with a file in it, made the folder itself read-only and put a link in it to a
// read-only folder outside; that folder keeps its file and its mode.
TEST(TemporaererOrdner, GoesWithWhatTheTestClosedAndLeavesWhatALinkLeadsTo) {
  const TemporaererOrdner bereich("ph-tmp-hilfe");
  const fs::path tmp = bereich.pfad() / "tmp", draussen = bereich.pfad() / "draussen";
  fs::create_directories(tmp);
  fs::create_directories(draussen);
  std::ofstream(draussen / "bleibt") << "x";
  ASSERT_EQ(::chmod(bereich.pfad().c_str(), 0711), 0);
  if (::geteuid() == 0) {
    for (const fs::path& p : {tmp, draussen, draussen / "bleibt"}) ASSERT_EQ(::lchown(p.c_str(), kNiemand, kNiemand), 0);
  }
  ASSERT_EQ(::chmod(draussen.c_str(), 0500), 0);

  const std::optional<std::string> fehler = alsAndererNutzer([&]() -> std::optional<std::string> {
    ::setenv("TMPDIR", tmp.c_str(), 1);
    fs::path pfad;
    try {
      const TemporaererOrdner ordner("probe");
      pfad = ordner.pfad();
      if (pfad.parent_path() != tmp) return "not in TMPDIR: " + pfad.string();
      fs::create_directories(pfad / "zu" / "innen");
      std::ofstream(pfad / "zu" / "innen" / "datei") << "x";
      fs::create_directories(pfad / "nurlesbar");
      std::ofstream(pfad / "nurlesbar" / "datei") << "x";
      fs::create_directory_symlink(draussen, pfad / "verweis");
      if (::chmod((pfad / "zu" / "innen").c_str(), 0) != 0 || ::chmod((pfad / "zu").c_str(), 0) != 0 ||
          ::chmod((pfad / "nurlesbar").c_str(), 0500) != 0 || ::chmod(pfad.c_str(), 0500) != 0)
        return std::string("chmod failed");
    } catch (const std::exception& f) {
      return std::string("no folder: ") + f.what();
    }
    std::error_code egal;
    if (fs::symlink_status(pfad, egal).type() != fs::file_type::not_found) return "left behind: " + pfad.string();
    return std::nullopt;
  });
  EXPECT_EQ(fehler, std::nullopt);
  EXPECT_TRUE(fs::exists(draussen / "bleibt"));
  struct stat s {};
  ASSERT_EQ(::stat(draussen.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0500u);
}

}  // namespace
}  // namespace plattform::testhilfe
