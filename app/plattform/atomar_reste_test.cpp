#include "plattform/atomar_reste.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include "plattform/atomar.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

struct AtomarReste : ::testing::Test {
  void SetUp() override {
    ordner = fs::temp_directory_path() /
             ("ph-atomar-reste-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(ordner);
    fs::create_directories(ordner);
  }
  void TearDown() override { fs::remove_all(ordner); }

  // A file as a save that died an hour ago left it.
  void alt(const fs::path& datei) {
    std::ofstream(datei) << "halb";
    fs::last_write_time(datei, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  std::set<std::string> namen(const fs::path& o) const {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(o)) n.insert(e.path().filename().string());
    return n;
  }

  fs::path ordner;
};

// A save killed midway, in a process of its own: it may write only 4 KiB into a file, so writing more ends
// it (SIGXFSZ) with its temporary file left as the writer named it. Answers that name.
std::string vomGetoetetenSchreiber(const fs::path& ziel) {
  std::set<std::string> vorher;
  for (const auto& e : fs::directory_iterator(ziel.parent_path())) vorher.insert(e.path().filename().string());
  const pid_t kind = ::fork();
  if (kind == 0) {
    const rlimit keinAbbild{0, 0}, klein{4096, 4096};
    ::setrlimit(RLIMIT_CORE, &keinAbbild);
    ::setrlimit(RLIMIT_FSIZE, &klein);
    ::signal(SIGXFSZ, SIG_DFL);
    schreibeAtomar(ziel, std::string(1 << 16, 'x'));
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(kind, &status, 0), kind);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  for (const auto& e : fs::directory_iterator(ziel.parent_path())) {
    if (!vorher.count(e.path().filename().string())) return e.path().filename().string();
  }
  ADD_FAILURE() << "the killed writer left nothing";
  return {};
}

// The writer's temporary files of killed saves go; a name a person may have given a copy stays, however
// close it comes: a date, a word, a word with a number, GLib's style of names, a neighbour of the right
// name. Everything an hour old, as a copy made earlier that day.
TEST_F(AtomarReste, RemovesTheWritersTemporariesButNoNameAPersonMayHaveChosen) {
  const fs::path ziel = ordner / "vorgaben.ini";
  std::ofstream(ziel) << "[Phasenhof]\n";
  std::set<std::string> reste;
  for (int i = 0; i < 12; ++i) reste.insert(vomGetoetetenSchreiber(ziel));
  ASSERT_EQ(reste.size(), 12u);
  // As earlier versions drew them: any eight letters and digits, of which those without three of one kind in a
  // row are taken for the writer's.
  for (const char* n : {".vorgaben.ini.aZ3kQ9bX", ".vorgaben.ini.Ab12Cd34", ".vorgaben.ini.zQ9Yx0Pw"}) reste.insert(n);
  const std::set<std::string> bleiben = {
      // People's copies in the writer's shape: dates, numbers, words, words with numbers, capitals.
      ".vorgaben.ini.20241214", ".vorgaben.ini.00000000", ".vorgaben.ini.original", ".vorgaben.ini.Original",
      ".vorgaben.ini.ORIGINAL", ".vorgaben.ini.Backup01", ".vorgaben.ini.BackUp01", ".vorgaben.ini.BACKUP01",
      ".vorgaben.ini.Kopie001", ".vorgaben.ini.KopieAlt", ".vorgaben.ini.Sicher01", ".vorgaben.ini.save0001",
      ".vorgaben.ini.v2Backup", ".vorgaben.ini.Dez2024a", ".vorgaben.ini.Kopie1v2", ".vorgaben.ini.zzzzzzzz",
      ".vorgaben.ini.AbCd1234",
      // GLib's names (no writer of ours makes them), the random-looking one too.
      "vorgaben.ini.Backup", "vorgaben.ini.Kopie1", "vorgaben.ini.bak001", "vorgaben.ini.Sicher", "vorgaben.ini.save01",
      "vorgaben.ini.Ab12Cd", "vorgaben.ini.xYzzyQ",
      // Another length, another character, another target, another place of the dots.
      ".vorgaben.ini.aZ3kQ9b", ".vorgaben.ini.aZ3kQ9bX1", ".vorgaben.ini.aZ3-Q9bX", ".vorgaben.ini.aZ3.Q9bX",
      "vorgaben.ini.aZ3kQ9bX", ".vorgaben.inix.aZ3kQ9bX", ".andere.ini.aZ3kQ9bX", ".vorgaben.ini.", "vorgaben.ini~",
      ".vorgaben.ini.aZ3kQ9bX~"};
  for (const std::string& n : reste) alt(ordner / n);
  for (const std::string& n : bleiben) alt(ordner / n);
  // Of the right name but no regular file, or written since this process started.
  fs::create_directory(ordner / ".vorgaben.ini.Or1dN3r0");
  fs::create_symlink("vorgaben.ini", ordner / ".vorgaben.ini.Ve1rW3s0");
  std::ofstream(ordner / ".vorgaben.ini.Je1tZ3t0") << "im Gange";

  EXPECT_EQ(entferneAtomarReste(ziel), reste.size());
  std::set<std::string> erwartet = bleiben;
  erwartet.insert({"vorgaben.ini", ".vorgaben.ini.Or1dN3r0", ".vorgaben.ini.Ve1rW3s0", ".vorgaben.ini.Je1tZ3t0"});
  EXPECT_EQ(namen(ordner), erwartet);
  EXPECT_EQ(entferneAtomarReste(ziel), 0u);
}

// The writer's files lie beside the file a link leads to; a long name's temporary names are cut as the
// writer cuts them, so its leftovers are found too.
TEST_F(AtomarReste, FollowsLinksAsTheSystemDoesAndALongNamesCut) {
  fs::create_directories(ordner / "echt");
  std::ofstream(ordner / "echt" / "ziel.ini") << "x";
  fs::create_symlink("echt/ziel.ini", ordner / "verweis.ini");
  alt(ordner / "echt" / ".ziel.ini.Ab1Cd2Ef");
  alt(ordner / ".verweis.ini.Ab1Cd2Ef");
  EXPECT_EQ(entferneAtomarReste(ordner / "verweis.ini"), 1u);
  EXPECT_EQ(namen(ordner / "echt"), std::set<std::string>{"ziel.ini"});
  EXPECT_TRUE(fs::exists(ordner / ".verweis.ini.Ab1Cd2Ef"));
  // A link in a linked folder, leading out of it: its target lies above the folder link's target, not in
  // the link's neighbour c/dot.
  fs::create_directories(ordner / "real" / "phasenhof");
  fs::create_directories(ordner / "real" / "dot");
  fs::create_directories(ordner / "c" / "dot");
  fs::create_symlink("../real/phasenhof", ordner / "c" / "phasenhof");
  fs::create_symlink("../dot/v.ini", ordner / "real" / "phasenhof" / "vorgaben.ini");
  std::ofstream(ordner / "real" / "dot" / "v.ini") << "x";
  alt(ordner / "real" / "dot" / ".v.ini.Ab1Cd2Ef");
  alt(ordner / "c" / "dot" / ".v.ini.Ab1Cd2Ef");
  EXPECT_EQ(entferneAtomarReste(ordner / "c" / "phasenhof" / "vorgaben.ini"), 1u);
  EXPECT_EQ(namen(ordner / "real" / "dot"), std::set<std::string>{"v.ini"});
  EXPECT_EQ(namen(ordner / "c" / "dot"), std::set<std::string>{".v.ini.Ab1Cd2Ef"});

  const std::string lang(250, 'l');
  const std::string geschnitten = "." + std::string(245, 'l') + ".Ab1Cd2Ef";
  const std::string zuKurz = "." + std::string(244, 'l') + ".Ab1Cd2Ef";
  alt(ordner / geschnitten);
  alt(ordner / zuKurz);
  EXPECT_EQ(entferneAtomarReste(ordner / lang), 1u);
  EXPECT_FALSE(fs::exists(ordner / geschnitten));
  EXPECT_TRUE(fs::exists(ordner / zuKurz));
  // What the writer itself leaves after a finished save is only its target.
  EXPECT_FALSE(schreibeAtomar(ordner / lang, "inhalt"));
  EXPECT_EQ(entferneAtomarReste(ordner / lang), 0u);
}

}  // namespace
}  // namespace plattform
