#include "plattform/atomar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

class Atomar : public ::testing::Test {
 protected:
  void SetUp() override {
    // Of this process alone: the same test may run in another build beside it.
    std::string muster = (std::filesystem::temp_directory_path() /
                          ("ph-atomar-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                           ".XXXXXX"))
                             .string();
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    ordner_ = muster;
    // Open to the user "nobody", who tries the read-only folders when the test runs as root.
    std::filesystem::permissions(ordner_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec);
  }
  void TearDown() override {
    if (!ordner_.empty()) testhilfe::wegraeumen(ordner_);
  }
  static std::string lies(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  int eintraege() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(ordner_), {}));
  }
  std::filesystem::path ordner_;
};

TEST_F(Atomar, WritesNewAndReplacesOldContentLeavingNoTemporaryFile) {
  const auto ziel = ordner_ / "lauf.json";
  const std::string gross(3 << 20, 'x');
  EXPECT_FALSE(schreibeAtomar(ziel, std::string("a\0b", 3)));
  EXPECT_EQ(lies(ziel), std::string("a\0b", 3));
  EXPECT_FALSE(schreibeAtomar(ziel, gross));
  EXPECT_EQ(lies(ziel), gross);
  EXPECT_FALSE(schreibeAtomar(ziel, ""));
  EXPECT_EQ(lies(ziel), "");
  EXPECT_EQ(eintraege(), 1);
}

TEST_F(Atomar, KeepsThePermissionsOfTheFileItReplaces) {
  const auto ziel = ordner_ / "programm.qasm";
  { std::ofstream(ziel) << "alt"; }
  std::filesystem::permissions(ziel, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  EXPECT_FALSE(schreibeAtomar(ziel, "neu"));
  EXPECT_EQ(std::filesystem::status(ziel).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

TEST_F(Atomar, WritesThroughALinkToItsTarget) {
  std::filesystem::create_directories(ordner_ / "echt");
  { std::ofstream(ordner_ / "echt" / "ziel.txt") << "alt"; }
  std::filesystem::create_symlink("echt/ziel.txt", ordner_ / "verweis.txt");
  EXPECT_FALSE(schreibeAtomar(ordner_ / "verweis.txt", "neu"));
  EXPECT_TRUE(std::filesystem::is_symlink(ordner_ / "verweis.txt"));
  EXPECT_EQ(lies(ordner_ / "echt" / "ziel.txt"), "neu");
  // A dangling link makes its target.
  std::filesystem::create_symlink("echt/neu.txt", ordner_ / "haengt.txt");
  EXPECT_FALSE(schreibeAtomar(ordner_ / "haengt.txt", "frisch"));
  EXPECT_EQ(lies(ordner_ / "echt" / "neu.txt"), "frisch");
}

// Each link is followed from the folder it really lies in, as the system follows it: "x/.." of a linked
// folder x is the folder above x's target, not x's neighbour. The settings folder is a link
// (c/phasenhof -> real/phasenhof), the file in it a relative link out of it; a folder c/dot beside the link
// must neither take the text nor make a save fail when it is missing.
TEST_F(Atomar, FollowsEachLinkFromTheFolderItReallyLiesIn) {
  namespace fs = std::filesystem;
  for (const bool nebenan : {true, false}) {
    SCOPED_TRACE(nebenan ? "c/dot exists" : "no c/dot");
    fs::remove_all(ordner_);
    const fs::path real = ordner_ / "real", c = ordner_ / "c";
    fs::create_directories(real / "phasenhof");
    fs::create_directories(real / "dot");
    fs::create_directories(real / "tief" / "innen");
    fs::create_directories(c);
    if (nebenan) fs::create_directories(c / "dot");
    fs::create_symlink("../real/phasenhof", c / "phasenhof");
    for (const char* n : {"v.ini", "w.ini", "v3.ini"}) std::ofstream(real / "dot" / n) << "alt";
    // Relative, out of the linked folder.
    fs::create_symlink("../dot/v.ini", real / "phasenhof" / "vorgaben.ini");
    // Three steps, the second in a folder reached through a folder link, the last back up from there.
    fs::create_symlink("../dot/ab/stufe2", real / "phasenhof" / "kette");
    fs::create_symlink("../tief/innen", real / "dot" / "ab");
    fs::create_symlink("../../dot/stufe3", real / "tief" / "innen" / "stufe2");
    fs::create_symlink("v3.ini", real / "dot" / "stufe3");
    // Absolute, through the linked folder, on to a relative link.
    fs::create_symlink(c / "phasenhof" / "weiter.ini", real / "phasenhof" / "absolut.ini");
    fs::create_symlink("../dot/w.ini", real / "phasenhof" / "weiter.ini");
    // Dangling: the file is made where the link points.
    fs::create_symlink("../dot/neu.ini", real / "phasenhof" / "haengt.ini");
    // A loop only for the system: read by names alone it would end in c/dot.
    fs::create_symlink("../dot/kreis", real / "phasenhof" / "kreis");
    fs::create_symlink("../phasenhof/kreis", real / "dot" / "kreis");

    const struct {
      const char* gewaehlt;
      fs::path datei;  // takes the text; empty: refused with `grund`
      std::string grund;
    } faelle[] = {
        {"vorgaben.ini", real / "dot" / "v.ini", ""},
        {"kette", real / "dot" / "v3.ini", ""},
        {"absolut.ini", real / "dot" / "w.ini", ""},
        {"haengt.ini", real / "dot" / "neu.ini", ""},
        {"kreis", "", "zu viele Verweise hintereinander"},
    };
    for (const auto& f : faelle) {
      SCOPED_TRACE(f.gewaehlt);
      const fs::path gewaehlt = c / "phasenhof" / f.gewaehlt;
      if (f.datei.empty()) {
        EXPECT_EQ(pruefeAtomar(gewaehlt), f.grund);
        EXPECT_EQ(schreibeAtomar(gewaehlt, "neu"), f.grund);
        continue;
      }
      EXPECT_EQ(pruefeAtomar(gewaehlt), std::nullopt);
      EXPECT_EQ(schreibeAtomar(gewaehlt, std::string("neu ") + f.gewaehlt), std::nullopt);
      EXPECT_EQ(lies(f.datei), std::string("neu ") + f.gewaehlt);
    }
    // Every link stays, nothing else was made: no file beside a link, no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(real / "phasenhof"), {}), 6);
    EXPECT_EQ(std::distance(fs::directory_iterator(real / "dot"), {}), 7);
    EXPECT_EQ(std::distance(fs::directory_iterator(real / "tief" / "innen"), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(c), {}), nebenan ? 2 : 1);
    if (nebenan) {
      EXPECT_TRUE(fs::is_empty(c / "dot"));
    }
    EXPECT_TRUE(fs::is_symlink(real / "phasenhof" / "haengt.ini"));
  }
}

// Each refusal names its cause in German, the check before a long job answers the same, and neither leaves
// a file behind or touches the old one. Root writes anywhere, so the read-only folder is tried by a child
// process that runs as "nobody".
TEST_F(Atomar, FailuresAnswerTheCauseInGermanAndKeepTheOldFile) {
  const auto ziel = ordner_ / "lauf.json";
  { std::ofstream(ziel) << "alt"; }
  std::filesystem::create_directories(ordner_ / "verzeichnis");
  { std::ofstream(ordner_ / "verzeichnis" / "drin") << "x"; }
  ASSERT_EQ(mkfifo((ordner_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", ordner_ / "geraet");
  const struct {
    std::filesystem::path ziel;
    std::string grund;
  } faelle[] = {
      {ordner_ / "fehlt" / "x.json", "Ordner nicht vorhanden"},
      {ordner_ / "lauf.json" / "x.json", "ein Teil des Pfads ist kein Ordner"},
      {ordner_ / std::string(256, 'n'), "Name zu lang"},
      {ordner_ / "verzeichnis", "an dieser Stelle liegt ein Ordner"},
      {ordner_ / "fifo", "an dieser Stelle liegt keine gewöhnliche Datei"},
      {ordner_ / "geraet", "an dieser Stelle liegt keine gewöhnliche Datei"},
      {"/proc/x.html", "in diesem Ordner lassen sich keine Dateien anlegen"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(schreibeAtomar(f.ziel, "neu"), f.grund) << f.ziel;
    EXPECT_EQ(pruefeAtomar(f.ziel), f.grund) << f.ziel;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(ordner_ / "fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(ordner_ / "geraet"));
  EXPECT_EQ(eintraege(), 4);
  EXPECT_EQ(lies(ziel), "alt");

  std::filesystem::permissions(ordner_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
  std::filesystem::permissions(ziel, std::filesystem::perms::all);
  std::filesystem::permissions(ordner_, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  EXPECT_EQ(testhilfe::alsAndererNutzer([&] { return schreibeAtomar(ziel, "neu"); }), "keine Berechtigung");
  EXPECT_EQ(testhilfe::alsAndererNutzer([&] { return pruefeAtomar(ordner_ / "neu.html"); }), "keine Berechtigung");
  EXPECT_EQ(lies(ziel), "alt");
  EXPECT_EQ(eintraege(), 4);
}

// A refusal in a folder that links lead to names the link nearest the file and that folder, as the folder
// the path names is not the one at fault: the file a link into another folder (also inside a linked
// folder), the folder it lies in a link (a store's folder kept elsewhere; a file link within that folder
// changes nothing). A file link within its own folder, or a link higher up (the named folder then is the
// one at fault), leaves the cause alone; a folder link or file link into a missing folder says so. The
// read-only folder is tried by "nobody" (root writes anywhere).
TEST_F(Atomar, ARefusalBehindALinkNamesTheLinkAndTheFolderItLeadsTo) {
  namespace fs = std::filesystem;
  const fs::path echt = fs::canonical(ordner_);
  const fs::path ro = ordner_ / "ro", w = ordner_ / "w";
  for (const fs::path& o : {ro, w, ordner_ / "c", ordner_ / "d", ordner_ / "f"}) fs::create_directories(o);
  { std::ofstream(ro / "v.ini") << "alt"; }
  fs::create_symlink("../ro/v.ini", ordner_ / "c" / "vorgaben.ini");
  fs::create_symlink("../ro", ordner_ / "d" / "Verlauf");
  fs::create_symlink("v.ini", ro / "nah.ini");
  fs::create_symlink(ordner_, ordner_ / "oben");
  fs::create_symlink("../w", ordner_ / "d" / "Tempo");
  fs::create_symlink("../ro/w.ini", w / "weiter.ini");
  fs::create_symlink("../weg", ordner_ / "f" / "Verlauf");
  fs::create_symlink(ordner_ / "weg" / "v.ini", ordner_ / "f" / "v.ini");
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const auto verweis = [](const fs::path& l) { return "die Verknüpfung „" + l.string() + "“ "; };
  const struct {
    fs::path ziel;
    std::string grund;
  } faelle[] = {
      {ordner_ / "c" / "vorgaben.ini", verweis(ordner_ / "c" / "vorgaben.ini") + "führt in den Ordner „" +
                                           (echt / "ro").string() + "“: keine Berechtigung"},
      {ordner_ / "d" / "Verlauf" / "1.json",
       verweis(ordner_ / "d" / "Verlauf") + "führt zum Ordner „" + (echt / "ro").string() + "“: keine Berechtigung"},
      {ordner_ / "d" / "Tempo" / "weiter.ini", verweis(ordner_ / "d" / "Tempo" / "weiter.ini") +
                                                   "führt in den Ordner „" + (echt / "ro").string() +
                                                   "“: keine Berechtigung"},
      {ro / "nah.ini", "keine Berechtigung"},
      {ordner_ / "d" / "Verlauf" / "nah.ini",
       verweis(ordner_ / "d" / "Verlauf") + "führt zum Ordner „" + (echt / "ro").string() + "“: keine Berechtigung"},
      {ordner_ / "oben" / "ro" / "neu.json", "keine Berechtigung"},
      {ordner_ / "f" / "Verlauf" / "1.json",
       verweis(ordner_ / "f" / "Verlauf") + "führt zum Ordner „" + (echt / "weg").string() + "“, den es nicht gibt"},
      {ordner_ / "f" / "v.ini",
       verweis(ordner_ / "f" / "v.ini") + "führt in den Ordner „" + (echt / "weg").string() + "“, den es nicht gibt"},
  };
  const std::optional<std::string> falsch = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    std::string abweichend;
    for (const auto& f : faelle) {
      const std::optional<std::string> geprueft = pruefeAtomar(f.ziel);
      const std::optional<std::string> geschrieben = schreibeAtomar(f.ziel, "neu");
      for (const auto& antwort : {geprueft, geschrieben}) {
        if (antwort != f.grund) abweichend += f.ziel.string() + ": " + antwort.value_or("geschrieben") + "\n";
      }
    }
    if (abweichend.empty()) return std::nullopt;
    return abweichend;
  });
  fs::permissions(ro, fs::perms::owner_all);
  EXPECT_FALSE(falsch) << *falsch;
  // Nothing was made or left behind anywhere.
  EXPECT_EQ(lies(ro / "v.ini"), "alt");
  EXPECT_EQ(std::distance(fs::directory_iterator(ro), {}), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(w), {}), 1);
  EXPECT_FALSE(fs::exists(ordner_ / "weg"));
}

// A full disk and a read-only file system, on a small tmpfs of the test's own (where it may mount one).
TEST_F(Atomar, AFullOrReadOnlyFileSystemKeepsTheOldFile) {
  testhilfe::KleinesDateisystem klein(ordner_, "300k");
  if (!klein.bereit()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const auto ziel = ordner_ / "letzter.json";
  { std::ofstream(ziel) << "alt"; }
  EXPECT_EQ(schreibeAtomar(ziel, std::string(1 << 20, 'x')), "Datenträger voll");
  EXPECT_EQ(lies(ziel), "alt");
  EXPECT_EQ(eintraege(), 1);
  ASSERT_TRUE(klein.nurLesbar());
  EXPECT_EQ(schreibeAtomar(ziel, "neu"), "schreibgeschütztes Dateisystem");
  EXPECT_EQ(pruefeAtomar(ziel), "schreibgeschütztes Dateisystem");
  EXPECT_EQ(lies(ziel), "alt");
}

// A name the file system takes is written, however close to its limit: the temporary name is cut to fit
// (at a character's start), and the check before a long job says so too.
TEST_F(Atomar, ANameUpToTheLimitIsWritten) {
  std::string umlaute;
  while (umlaute.size() < 248) umlaute += "ä";
  for (const std::string& name : {std::string(245, 'a') + ".html", std::string(250, 'b') + ".html",
                                  std::string(255, 'c'), umlaute + ".html"}) {
    SCOPED_TRACE(name.size());
    const auto ziel = ordner_ / name;
    EXPECT_FALSE(pruefeAtomar(ziel));
    EXPECT_EQ(eintraege(), 0);
    EXPECT_FALSE(schreibeAtomar(ziel, "alt"));
    EXPECT_FALSE(schreibeAtomar(ziel, "neu"));
    EXPECT_EQ(lies(ziel), "neu");
    EXPECT_EQ(eintraege(), 1);
    std::filesystem::remove(ziel);
  }
}

}  // namespace
}  // namespace plattform
