#include "plattform/atomar_reste.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "plattform/atomar.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

struct AtomarReste : ::testing::Test {
  void SetUp() override {
    ordner = fs::temp_directory_path() /
             ("ph-atomar-reste-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
              "-" + std::to_string(::getpid()));
    fs::remove_all(ordner);
    fs::create_directories(ordner);
  }
  void TearDown() override { fs::remove_all(ordner); }

  std::set<std::string> namen(const fs::path& o) const {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(o)) n.insert(e.path().filename().string());
    return n;
  }

  fs::path ordner;
};

// A file as written an hour ago: what was left behind then, or a person's copy made earlier that day.
void alt(const fs::path& datei, const std::string& inhalt = "halb") {
  std::ofstream(datei) << inhalt;
  fs::last_write_time(datei, fs::file_time_type::clock::now() - hours(1));
}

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

// A save of `groesse` bytes to `ziel` in a process of its own, stopped (SIGSTOP) while its temporary file
// holds bytes: that file's name in `temp`. The child's answer, once it has ended, comes through a pipe.
struct AngehaltenerSchreiber {
  pid_t kind = -1;
  int rohr = -1;
  fs::path temp;

  // False when the save ended before it could be stopped (a fast disk, a busy test machine): then another
  // may be started.
  bool starten(const fs::path& ziel, size_t groesse) {
    std::set<fs::path> vorher;
    for (const auto& e : fs::directory_iterator(ziel.parent_path())) vorher.insert(e.path());
    int p[2];
    if (::pipe(p) != 0) return false;
    const std::string inhalt(groesse, 'x');
    kind = ::fork();
    if (kind == 0) {
      ::close(p[0]);
      const std::string grund = schreibeAtomar(ziel, inhalt).value_or("gesichert");
      if (::write(p[1], grund.data(), grund.size()) < 0) ::_exit(2);
      ::_exit(0);
    }
    ::close(p[1]);
    rohr = p[0];
    const auto frist = steady_clock::now() + seconds(60);
    while (steady_clock::now() < frist) {
      int status = 0;
      if (::waitpid(kind, &status, WNOHANG) == kind) {
        ::close(rohr);
        kind = -1;
        return false;
      }
      std::error_code f;
      for (const auto& e : fs::directory_iterator(ziel.parent_path(), f)) {
        if (vorher.count(e.path()) || fs::file_size(e.path(), f) == 0 || f) continue;
        ::kill(kind, SIGSTOP);
        if (::waitpid(kind, &status, WUNTRACED) != kind || !WIFSTOPPED(status)) {
          ::close(rohr);
          kind = -1;
          return false;
        }
        if (fs::exists(e.path())) {
          temp = e.path();
          return true;
        }
        beenden();
        return false;
      }
      std::this_thread::yield();
    }
    ADD_FAILURE() << "no temporary file appeared";
    return false;
  }
  // Lets it go on and answers what the save said.
  std::string beenden() {
    ::kill(kind, SIGCONT);
    std::string grund;
    char puffer[256];
    for (ssize_t n; (n = ::read(rohr, puffer, sizeof puffer)) > 0;) grund.append(puffer, static_cast<size_t>(n));
    ::close(rohr);
    int status = 0;
    ::waitpid(kind, &status, 0);
    kind = -1;
    return grund;
  }
  void toeten() {
    ::kill(kind, SIGKILL);
    int status = 0;
    ::waitpid(kind, &status, 0);
    ::close(rohr);
    kind = -1;
  }
};

// Stops a writer of `groesse` bytes while it writes, trying again while saves end before they are stopped.
void anhalten(AngehaltenerSchreiber& s, const fs::path& ziel, size_t groesse) {
  for (int versuch = 0; versuch < 20; ++versuch) {
    if (s.starten(ziel, groesse)) return;
  }
  FAIL() << "every save ended before it could be stopped";
}

// The leftovers of killed saves of the settings and of the benchmark's report go; names a person or another
// tool may give stay, however close they come to the writer's: dates, words, a hash, earlier versions'
// temporary names, the writer's form with another ending or target. Of the writer's exact form, a link, a
// folder, a FIFO, an empty file (its writer may be about to lock it) and a file that someone holds stay.
TEST_F(AtomarReste, RemovesWhatKilledSavesLeftButNoNameAPersonMayGive) {
  const fs::path vorgaben = ordner / "vorgaben.ini", bericht = ordner / "letzter.json";
  std::ofstream(vorgaben) << "[Phasenhof]\n";
  std::ofstream(bericht) << "{}";
  std::set<std::string> reste;
  for (int i = 0; i < 4; ++i) reste.insert(vomGetoetetenSchreiber(vorgaben));
  for (int i = 0; i < 4; ++i) reste.insert(vomGetoetetenSchreiber(bericht));
  ASSERT_EQ(reste.size(), 8u);
  const std::string form = ".vorgaben.ini.phasenhof-tmp-";
  const std::set<std::string> bleiben = {
      ".vorgaben.ini.Vor12Dez", ".vorgaben.ini.Neu24Dez", ".vorgaben.ini.Alt12Dez", ".vorgaben.ini.3f9a2c1b",
      ".vorgaben.ini.20241214", ".vorgaben.ini.original", ".vorgaben.ini.Backup01", ".letzter.json.Vor12Dez",
      ".letzter.json.Neu24Dez", "vorgaben.ini.Xy12Ab", "vorgaben.ini~",
      // Earlier versions' temporary names.
      ".vorgaben.ini.aZ3kQ9bX", ".vorgaben.ini.Ab12Cd34", ".letzter.json.zQ9Yx0Pw",
      // The writer's form, but one character too few or too many, a capital, a hyphen, no leading dot, another
      // target, another mark.
      form + "k3x9q2m7a1z", form + "k3x9q2m7a1zbc", form + "k3x9q2m7A1zb", form + "k3x9q2m7-1zb",
      "vorgaben.ini.phasenhof-tmp-k3x9q2m7a1zb", ".andere.ini.phasenhof-tmp-k3x9q2m7a1zb",
      ".vorgaben.ini.Phasenhof-tmp-k3x9q2m7a1zb", ".vorgaben.ini.phasenhof-temp-k3x9q2m7a1z"};
  for (const std::string& n : bleiben) alt(ordner / n, "meins");
  // Of the exact form: a link to a file with bytes, a folder, a FIFO, an empty file, a file held.
  alt(ordner / "ziel-des-verweises", "meins");
  fs::create_symlink("ziel-des-verweises", ordner / (form + "verweis00000"));
  fs::create_directory(ordner / (form + "ordner000000"));
  ASSERT_EQ(::mkfifo((ordner / (form + "fifo00000000")).c_str(), 0600), 0);
  alt(ordner / (form + "leer00000000"), "");
  alt(ordner / (form + "gehalten0000"));
  const int gehalten = ::open((ordner / (form + "gehalten0000")).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(gehalten, LOCK_EX), 0);

  EXPECT_EQ(entferneAtomarReste(vorgaben) + entferneAtomarReste(bericht), reste.size());
  std::set<std::string> erwartet = bleiben;
  erwartet.insert({"vorgaben.ini", "letzter.json", "ziel-des-verweises", form + "verweis00000", form + "ordner000000",
                   form + "fifo00000000", form + "leer00000000", form + "gehalten0000"});
  EXPECT_EQ(namen(ordner), erwartet);
  EXPECT_EQ(entferneAtomarReste(vorgaben), 0u);
  for (const std::string& n : bleiben) EXPECT_EQ(fs::file_size(ordner / n), 5u) << n;
  // Let go, the held file is a leftover like any other.
  ::close(gehalten);
  EXPECT_EQ(entferneAtomarReste(vorgaben), 1u);
  EXPECT_FALSE(fs::exists(ordner / (form + "gehalten0000")));
}

// A save stopped midway (SIGSTOP), however long ago it last wrote, keeps its file through every clean-up,
// from this process and from another, and then ends well; killed (SIGKILL), its file is the next clean-up's.
TEST_F(AtomarReste, ASaveStoppedMidwayKeepsItsFileAndAKilledOnesGoes) {
  const fs::path ziel = ordner / "letzter.json";
  std::ofstream(ziel) << "{}";
  const size_t groesse = size_t{64} << 20;
  {
    AngehaltenerSchreiber s;
    anhalten(s, ziel, groesse);
    ASSERT_FALSE(s.temp.empty());
    fs::last_write_time(s.temp, fs::file_time_type::clock::now() - hours(1));  // stopped for an hour
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entferneAtomarReste(ziel), 0u);
    EXPECT_FALSE(entferneAtomarRest(s.temp));
    const pid_t anderer = ::fork();
    if (anderer == 0) ::_exit(entferneAtomarReste(ziel) == 0 && !entferneAtomarRest(s.temp) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(anderer, &status, 0), anderer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::exists(s.temp));
    EXPECT_EQ(s.beenden(), "gesichert");
    EXPECT_EQ(fs::file_size(ziel), groesse);
    EXPECT_EQ(namen(ordner), std::set<std::string>{"letzter.json"});
  }
  {
    AngehaltenerSchreiber s;
    anhalten(s, ziel, groesse / 2);
    ASSERT_FALSE(s.temp.empty());
    s.toeten();
    EXPECT_TRUE(fs::exists(s.temp));
    EXPECT_EQ(entferneAtomarReste(ziel), 1u);
    EXPECT_EQ(namen(ordner), std::set<std::string>{"letzter.json"});
    EXPECT_EQ(fs::file_size(ziel), groesse);
  }
}

// A temporary file taken away during the save by someone else (an earlier version's clean-up, a person)
// fails the save with that cause, not with a missing folder, and the file saved before stays.
TEST_F(AtomarReste, ASaveWhoseFileIsTakenAwaySaysSo) {
  const fs::path ziel = ordner / "vorgaben.ini";
  std::ofstream(ziel) << "[Phasenhof]\n";
  AngehaltenerSchreiber s;
  anhalten(s, ziel, size_t{32} << 20);
  ASSERT_FALSE(s.temp.empty());
  fs::remove(s.temp);
  EXPECT_EQ(s.beenden(), "die Datei wurde während des Schreibens entfernt");
  EXPECT_EQ(namen(ordner), std::set<std::string>{"vorgaben.ini"});
  EXPECT_EQ(fs::file_size(ziel), 12u);
}

// The writer's files lie beside the file a link leads to; a long name's temporary names are cut as the
// writer cuts them, so its leftovers are found too.
TEST_F(AtomarReste, FollowsLinksAsTheSystemDoesAndALongNamesCut) {
  fs::create_directories(ordner / "echt");
  std::ofstream(ordner / "echt" / "ziel.ini") << "x";
  fs::create_symlink("echt/ziel.ini", ordner / "verweis.ini");
  const std::string ende = ".phasenhof-tmp-ab1cd2ef3gh4";
  alt(ordner / "echt" / (".ziel.ini" + ende));
  alt(ordner / (".verweis.ini" + ende));
  EXPECT_EQ(entferneAtomarReste(ordner / "verweis.ini"), 1u);
  EXPECT_EQ(namen(ordner / "echt"), std::set<std::string>{"ziel.ini"});
  EXPECT_TRUE(fs::exists(ordner / (".verweis.ini" + ende)));
  // A link in a linked folder, leading out of it: its target lies above the folder link's target, not in
  // the link's neighbour c/dot.
  fs::create_directories(ordner / "real" / "phasenhof");
  fs::create_directories(ordner / "real" / "dot");
  fs::create_directories(ordner / "c" / "dot");
  fs::create_symlink("../real/phasenhof", ordner / "c" / "phasenhof");
  fs::create_symlink("../dot/v.ini", ordner / "real" / "phasenhof" / "vorgaben.ini");
  std::ofstream(ordner / "real" / "dot" / "v.ini") << "x";
  alt(ordner / "real" / "dot" / (".v.ini" + ende));
  alt(ordner / "c" / "dot" / (".v.ini" + ende));
  EXPECT_EQ(entferneAtomarReste(ordner / "c" / "phasenhof" / "vorgaben.ini"), 1u);
  EXPECT_EQ(namen(ordner / "real" / "dot"), std::set<std::string>{"v.ini"});
  EXPECT_EQ(namen(ordner / "c" / "dot"), std::set<std::string>{".v.ini" + ende});

  // 255 bytes in all: "." and the mark and the ending take 28, so 227 of the name's 250 are kept.
  const std::string lang(250, 'l');
  const std::string geschnitten = std::string(".").append(227, 'l').append(ende);
  const std::string zuKurz = std::string(".").append(226, 'l').append(ende);
  alt(ordner / geschnitten);
  alt(ordner / zuKurz);
  EXPECT_EQ(entferneAtomarReste(ordner / lang), 1u);
  EXPECT_FALSE(fs::exists(ordner / geschnitten));
  EXPECT_TRUE(fs::exists(ordner / zuKurz));
  // A killed writer of the long name leaves a name of that cut, and a finished save only its target.
  const std::string rest = vomGetoetetenSchreiber(ordner / lang);
  EXPECT_EQ(rest.size(), 255u);
  EXPECT_EQ(entferneAtomarReste(ordner / lang), 1u);
  EXPECT_FALSE(schreibeAtomar(ordner / lang, "inhalt"));
  EXPECT_EQ(entferneAtomarReste(ordner / lang), 0u);
  EXPECT_TRUE(fs::exists(ordner / zuKurz));
}

}  // namespace
}  // namespace plattform
