#include "plattform/fremd_aenderbar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// Real folders and links, each case in a folder of its own; the folder at fault named by its real path
// unless it is the one asked about.
TEST(FremdAenderbar, EveryFolderAndLinkOnTheWayCounts) {
  const testhilfe::TemporaererOrdner tmp("ph-fremd-aenderbar");
  const fs::path ort = fs::canonical(tmp.pfad());
  const auto ordner = [](const fs::path& p, mode_t modus) {
    fs::create_directories(p);
    ASSERT_EQ(::chmod(p.c_str(), modus), 0) << p;
  };
  const auto niemandem = [](const fs::path& p) {
    ASSERT_EQ(::lchown(p.c_str(), testhilfe::kNiemand, testhilfe::kNiemand), 0) << p;
  };
  struct Fall {
    const char* was;
    std::function<void(const fs::path&)> anlegen;  // in the case's own folder
    std::string gefragt;                           // below it
    std::function<std::string(const fs::path&)> grund;  // "" for nothing
    bool nurRoot = false;                          // only root can give a folder or link to another user
  };
  const auto kein = [](const fs::path&) { return std::string(); };
  const std::vector<Fall> faelle = {
      {"private", [&](const fs::path& f) { ordner(f / "a", 0700); }, "a", kein},
      {"open to all with the sticky bit, as /tmp", [&](const fs::path& f) { ordner(f / "a", 01777); }, "a", kein},
      {"read by all", [&](const fs::path& f) { ordner(f / "a", 0755); }, "a/", kein},
      {"open to all", [&](const fs::path& f) { ordner(f / "a", 0777); }, "a",
       [](const fs::path&) { return "andere Benutzer dürfen in den Ordner schreiben"; }},
      {"the group's, set-group-ID", [&](const fs::path& f) { ordner(f / "a", 02775); }, "a",
       [](const fs::path&) { return "andere Benutzer dürfen in den Ordner schreiben"; }},
      {"a private folder in an open one", [&](const fs::path& f) { ordner(f / "a", 0777); ordner(f / "a/b", 0700); },
       "a/b", [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "a").string() + "“ schreiben"; }},
      {"a private folder in a sticky one", [&](const fs::path& f) { ordner(f / "a", 01777); ordner(f / "a/b", 0700); },
       "a/b", kein},
      {"an own link to an open folder",
       [&](const fs::path& f) { ordner(f / "ziel", 0777); fs::create_directory_symlink(f / "ziel", f / "a"); }, "a",
       [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "ziel").string() + "“ schreiben"; }},
      {"an own link from an open folder to a private one",
       [&](const fs::path& f) { ordner(f / "ziel", 0700); ordner(f / "offen", 0777);
                                fs::create_directory_symlink("../ziel", f / "offen" / "a"); },
       "offen/a",
       [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "offen").string() + "“ schreiben"; }},
      {"an own relative link to a private folder up the way",
       [&](const fs::path& f) { ordner(f / "b/c", 0700); ordner(f / "ziel", 0700);
                                fs::create_directory_symlink("../../ziel", f / "b/c/a"); },
       "b/c/a", kein},
      {"a link into an open folder's private one",
       [&](const fs::path& f) { ordner(f / "offen/ziel", 0700); ::chmod((f / "offen").c_str(), 0777);
                                fs::create_directory_symlink(f / "offen/ziel", f / "a"); },
       "a", [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "offen").string() + "“ schreiben"; }},
      {"a file", [&](const fs::path& f) { std::ofstream(f / "a") << "x"; }, "a",
       [](const fs::path&) { return "an dieser Stelle liegt kein Ordner"; }},
      {"not there", [](const fs::path&) {}, "a/b", [](const fs::path&) { return "Ordner nicht vorhanden"; }},
      {"another user's folder", [&](const fs::path& f) { ordner(f / "a", 0700); niemandem(f / "a"); }, "a",
       [](const fs::path&) { return "der Ordner gehört einem anderen Benutzer"; }, true},
      {"another user's sticky folder", [&](const fs::path& f) { ordner(f / "a", 01777); niemandem(f / "a"); }, "a",
       [](const fs::path&) { return "der Ordner gehört einem anderen Benutzer"; }, true},
      {"a private folder in another user's",
       [&](const fs::path& f) { ordner(f / "a/b", 0700); ::chmod((f / "a").c_str(), 0755); niemandem(f / "a"); }, "a/b",
       [](const fs::path& f) { return "der Ordner „" + (f / "a").string() + "“ gehört einem anderen Benutzer"; }, true},
      {"another user's link to a private folder",
       [&](const fs::path& f) { ordner(f / "ziel", 0700); fs::create_directory_symlink(f / "ziel", f / "a");
                                niemandem(f / "a"); }, "a",
       [](const fs::path&) { return "eine Verknüpfung eines anderen Benutzers"; }, true},
      {"another user's link on the way",
       [&](const fs::path& f) { ordner(f / "ziel/b", 0700); fs::create_directory_symlink(f / "ziel", f / "a");
                                niemandem(f / "a"); }, "a/b",
       [](const fs::path& f) { return "die Verknüpfung „" + (f / "a").string() + "“ gehört einem anderen Benutzer"; }, true},
  };
  for (size_t i = 0; i < faelle.size(); ++i) {
    const Fall& f = faelle[i];
    SCOPED_TRACE(f.was);
    if (f.nurRoot && ::geteuid() != 0) continue;
    const fs::path fall = ort / std::to_string(i);
    fs::create_directory(fall);
    ASSERT_EQ(::chmod(fall.c_str(), 0700), 0);
    f.anlegen(fall);
    const std::string grund = f.grund(fall);
    EXPECT_EQ(fremdAenderbar(fall / f.gefragt).value_or(""), grund);
    // The same asked relative to the working folder.
    const fs::path vorher = fs::current_path();
    fs::current_path(fall);
    EXPECT_EQ(fremdAenderbar(f.gefragt).value_or(""), grund);
    fs::current_path(vorher);
  }
  // The root folder and the system's temporary folder, as every system has them.
  EXPECT_EQ(fremdAenderbar("/"), std::nullopt);
  struct stat st {};
  if (::stat("/tmp", &st) == 0 && (st.st_mode & 07777) == 01777 && st.st_uid == 0) {
    EXPECT_EQ(fremdAenderbar("/tmp"), std::nullopt);
  }
}

}  // namespace
}  // namespace plattform
