#include "plattform/dateien.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "plattform/schreibschutz_testhilfe.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// Removes a test's folder, making the folders it made unchangeable changeable first.
void wegraeumen(const fs::path& o) {
  std::error_code fehler;
  fs::permissions(o, fs::perms::owner_all, fs::perm_options::add, fehler);
  for (const auto& e : fs::recursive_directory_iterator(o, fehler)) {
    if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, fehler);
  }
  fs::remove_all(o, fehler);
}

// A fresh folder of the test's own, by its real path.
fs::path frischerOrdner(const std::string& name) {
  const fs::path o = fs::temp_directory_path() / name;
  wegraeumen(o);
  fs::create_directories(o);
  return fs::canonical(o);
}

void schreibe(const fs::path& datei, const std::string& inhalt = "{}") {
  fs::create_directories(datei.parent_path());
  std::ofstream(datei) << inhalt;
}

std::vector<std::string> inhalt(const fs::path& ordner) {
  std::vector<std::string> namen = eintraege(ordner);
  std::sort(namen.begin(), namen.end());
  return namen;
}

std::string text(std::vector<Geblieben> geblieben) {
  std::sort(geblieben.begin(), geblieben.end(), [](const auto& a, const auto& b) { return a.pfad < b.pfad; });
  std::string t;
  for (const Geblieben& g : geblieben)
    t += g.pfad.string() + (g.mitInhalt ? " mit allem darin" : "") + " (" + g.grund + ")\n";
  return t;
}

TEST(Dateien, ReadsRegularFilesWithinTheLimitOnly) {
  const std::filesystem::path o = std::filesystem::temp_directory_path() / "ph-dateien-test";
  std::filesystem::remove_all(o);
  std::filesystem::create_directories(o / "ordner");
  { std::ofstream(o / "a.txt", std::ios::binary) << std::string("x\0y", 3); }
  { std::ofstream(o / "leer.txt"); }
  ASSERT_EQ(mkfifo((o / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", o / "null");
  std::filesystem::create_symlink(o / "a.txt", o / "verweis");

  EXPECT_EQ(liesDatei(o / "a.txt", 3), std::string("x\0y", 3));
  EXPECT_FALSE(liesDatei(o / "a.txt", 2));  // too large
  EXPECT_EQ(liesDatei(o / "leer.txt", 10), "");
  EXPECT_EQ(liesDatei(o / "verweis", 10), std::string("x\0y", 3));
  for (const char* name : {"fifo", "null", "ordner", "fehlt"}) EXPECT_FALSE(liesDatei(o / name, 1 << 20)) << name;

  std::vector<std::string> namen = eintraege(o);
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"a.txt", "fifo", "leer.txt", "null", "ordner", "verweis"}));
  EXPECT_TRUE(eintraege(o / "fehlt").empty());

  EXPECT_TRUE(entferneDatei(o / "a.txt"));
  EXPECT_FALSE(entferneDatei(o / "a.txt"));
  EXPECT_FALSE(entferneDatei(o / "ordner"));
  EXPECT_TRUE(entferneOrdner(o));
  EXPECT_FALSE(std::filesystem::exists(o));
}

// A store folder that is a link (absolute, relative to the folder it lies in, a chain of both, reached
// through a linked parent) is followed: what the folder it leads to holds goes, that folder and every link
// on the way stay. Links inside go as links; what they lead to stays where it is.
TEST(Dateien, RemovingALinkedFolderEmptiesItsTargetAndKeepsTheLinks) {
  const fs::path t = frischerOrdner("ph-dateien-verweise");
  schreibe(t / "fremd" / "eigene.txt", "gesichert");
  schreibe(t / "platte" / "verlauf" / "1.json");
  schreibe(t / "platte" / "verlauf" / "alt" / "2.json");
  fs::create_symlink(t / "fremd" / "eigene.txt", t / "platte" / "verlauf" / "zur-datei");
  fs::create_symlink("../../fremd", t / "platte" / "verlauf" / "zum-ordner");
  schreibe(t / "platte" / "tempo" / "letzter.json");
  fs::create_directories(t / "daten");
  fs::create_symlink("../platte/verlauf", t / "daten" / "Verlauf");
  fs::create_symlink("platte/tempo", t / "kette");
  fs::create_symlink(t / "kette", t / "daten" / "Tempo");
  fs::create_symlink(t / "fehlt", t / "daten" / "Leer");
  // A linked parent one level deeper than the folder it leads to: "../platte" read from where the link
  // "Verlauf" really lies, not from the way it was reached.
  fs::create_directories(t / "tief");
  fs::create_symlink("../daten", t / "tief" / "heim");
  schreibe(t / "daten" / "Echt" / "unten" / "3.json");

  for (const char* pfad : {"tief/heim/Verlauf", "tief/heim/Tempo", "daten/Leer", "tief/heim/Echt", "daten/nie-da"}) {
    EXPECT_EQ(text(entferneOrdnerMitGrund(t / pfad)), "") << pfad;
  }
  EXPECT_EQ(inhalt(t / "platte" / "verlauf"), std::vector<std::string>{});
  EXPECT_EQ(inhalt(t / "platte" / "tempo"), std::vector<std::string>{});
  EXPECT_EQ(fs::read_symlink(t / "daten" / "Verlauf"), "../platte/verlauf");
  EXPECT_EQ(fs::read_symlink(t / "daten" / "Tempo"), t / "kette");
  EXPECT_EQ(fs::read_symlink(t / "kette"), "platte/tempo");
  EXPECT_EQ(fs::read_symlink(t / "daten" / "Leer"), t / "fehlt");
  EXPECT_EQ(inhalt(t / "daten"), (std::vector<std::string>{"Leer", "Tempo", "Verlauf"}));
  EXPECT_EQ(liesDatei(t / "fremd" / "eigene.txt", 100), "gesichert");
  wegraeumen(t);
}

// What stays is named by its real path with its cause: entries of a folder that may not be changed, a
// folder of which nothing goes (named once for its entries), an emptied folder that cannot go itself, and
// the folder behind a link. Run as another user (root may change any folder), who may change only the
// folders of mode 777.
TEST(Dateien, RemovalNamesWhatStaysAndWhy) {
  const fs::path t = frischerOrdner("ph-dateien-reste");
  const fs::path b = t / "daten";
  schreibe(b / "eigen" / "a.json");
  schreibe(b / "eigen" / "frei" / "b.json");
  schreibe(b / "eigen" / "fremd" / "x.json");
  schreibe(b / "eigen" / "fremd" / "y.json");
  schreibe(b / "eigen" / "einzeln" / "z.json");
  schreibe(b / "gesperrt" / "1.json");
  schreibe(b / "gesperrt" / "2.json");
  schreibe(b / "voll" / "1.json");
  fs::create_directories(b / "leer");
  schreibe(t / "ziele" / "v" / "1.json");
  schreibe(t / "ziele" / "v" / "2.json");
  fs::create_symlink("../ziele/v", b / "verweis");
  const auto modus = [](const fs::path& p, fs::perms m) { fs::permissions(p, m); };
  for (const char* frei : {"eigen", "eigen/frei", "voll", "leer"}) modus(b / frei, fs::perms::all);
  // Mode 555: nobody may change these, their owner neither.
  const fs::perms lesbar = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  for (const char* zu : {"eigen/fremd", "eigen/einzeln", "gesperrt", "../ziele/v", "."}) modus(b / zu, lesbar);

  const std::optional<std::string> antwort = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    std::ostringstream aus;
    for (const char* store : {"eigen", "gesperrt", "voll", "leer", "verweis"})
      aus << store << ":\n" << text(entferneOrdnerMitGrund(b / store));
    return aus.str();
  });
  ASSERT_TRUE(antwort);
  const std::string kB = " (keine Berechtigung)\n";
  EXPECT_EQ(*antwort, "eigen:\n" + (b / "eigen/einzeln/z.json").string() + kB + (b / "eigen/fremd").string() +
                          " mit allem darin" + kB + "gesperrt:\n" + (b / "gesperrt").string() + " mit allem darin" +
                          kB + "voll:\n" + (b / "voll").string() + kB + "leer:\n" + (b / "leer").string() + kB +
                          "verweis:\n" + (t / "ziele/v").string() + " mit allem darin" + kB);
  // What the other user could remove is gone.
  EXPECT_EQ(inhalt(b / "eigen"), (std::vector<std::string>{"einzeln", "fremd"}));
  EXPECT_EQ(inhalt(b / "voll"), std::vector<std::string>{});
  EXPECT_EQ(inhalt(t / "ziele" / "v"), (std::vector<std::string>{"1.json", "2.json"}));
  wegraeumen(t);
}

// A read-only file system keeps everything: the folder is named once, with its cause.
TEST(Dateien, RemovalOnAReadOnlyFileSystemNamesTheFolder) {
  const fs::path t = frischerOrdner("ph-dateien-nurlesbar");
  fs::create_directories(t / "platte");
  bool gemountet = false;
  {
    testhilfe::KleinesDateisystem platte(t / "platte", "300k");
    gemountet = platte.bereit();
    if (gemountet) {
      schreibe(t / "platte" / "Verlauf" / "1.json");
      schreibe(t / "platte" / "Verlauf" / "2.json");
      schreibe(t / "platte" / "Tempo" / "letzter.json");
      ASSERT_TRUE(platte.nurLesbar());
      EXPECT_EQ(text(entferneOrdnerMitGrund(t / "platte" / "Verlauf")),
                (t / "platte" / "Verlauf").string() + " mit allem darin (schreibgeschütztes Dateisystem)\n");
      EXPECT_EQ(text(entferneOrdnerMitGrund(t / "platte" / "Tempo")),
                (t / "platte" / "Tempo" / "letzter.json").string() + " (schreibgeschütztes Dateisystem)\n");
    }
  }
  wegraeumen(t);
  if (!gemountet) GTEST_SKIP() << "no tmpfs can be mounted here";
}

}  // namespace
}  // namespace plattform
