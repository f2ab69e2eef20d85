#include "plattform/dateien.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plattform/fehlergrund.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/steckdose_testhilfe.h"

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

// A fresh folder of the test's own (of this process), by its real path.
fs::path frischerOrdner(const std::string& name) {
  const fs::path o = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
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
  for (const Geblieben& g : geblieben) t += g.pfad.string() + " (" + g.grund + ")\n";
  return t;
}

// The names the stores in these tests write.
bool eigen(std::string_view name) { return name == "1.json" || name == "2.json" || name == "3.json"; }

using testhilfe::steckdose;

// The leftover of a write of "1.json" that died, with bytes in it.
constexpr const char* kRest = ".1.json.phasenhof-tmp-abcdefghijkl";

TEST(Dateien, ReadsRegularFilesWithinTheLimitOnly) {
  const fs::path o = frischerOrdner("ph-dateien-test");
  fs::create_directories(o / "ordner");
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

  std::filesystem::remove_all(o);
}

// A store's folder may be a plain one, or a link to a person's own folder (absolute, relative to the folder
// it lies in, a chain of both, reached through a linked parent): only the store's own files go, its own
// names as files or links (a link as a link, and the leftover of a write through it beside where it leads)
// and the leftovers of its own dead writes. Every other name stays, as does anything below a folder, an own
// name that is a folder (never entered, and named), a write's file still empty or locked by its writer. An own
// name that is a FIFO or a socket goes, never opened. A plain folder left empty goes; a linked one stays, with
// every link on the way.
TEST(Dateien, RemovesOnlyTheStoresOwnFilesWhereverItsFolderIs) {
  const fs::path t = frischerOrdner("ph-dateien-eigenes");
  const fs::path p = t / "person";
  schreibe(p / "eigene.txt", "gesichert");
  schreibe(p / ".eigene.txt.phasenhof-tmp-abcdefghijkl", "halb");
  // What a store that a person shares with her own files holds.
  const auto fuellen = [&](const fs::path& o) {
    schreibe(o / "1.json");
    fs::create_symlink(p / "eigene.txt", o / "2.json");
    schreibe(o / kRest, "halb");
    schreibe(o / ".2.json.phasenhof-tmp-0123456789ab", "");
    for (const char* fremd : {"notizen.txt", "1.json.bak", "alt/1.json", ".notizen.txt.phasenhof-tmp-abcdefghijkl"})
      schreibe(o / fremd, "eigen");
  };
  const std::vector<std::string> bleibt = {".2.json.phasenhof-tmp-0123456789ab",
                                           ".notizen.txt.phasenhof-tmp-abcdefghijkl", "1.json.bak", "alt",
                                           "notizen.txt"};
  fs::create_directories(t / "daten");
  fuellen(t / "daten" / "Eben");
  fuellen(p / "Quanten");
  fs::create_symlink(p / "Quanten", t / "daten" / "Absolut");
  fuellen(p / "relativ");
  fs::create_symlink("../person/relativ", t / "daten" / "Relativ");
  fuellen(p / "kette");
  fs::create_symlink("person/kette", t / "kette");
  fs::create_symlink(t / "kette", t / "daten" / "Kette");
  // Reached through a linked parent one level deeper than the folder it leads to: "../person" read from
  // where the link really lies.
  fs::create_directories(t / "tief");
  fs::create_symlink("../daten", t / "tief" / "heim");
  // Only own files: a plain folder goes, a linked one stays.
  schreibe(t / "daten" / "NurEigenes" / "1.json");
  schreibe(t / "daten" / "NurEigenes" / kRest, "halb");
  schreibe(p / "leer" / "1.json");
  fs::create_symlink(p / "leer", t / "daten" / "VerweisNurEigenes");
  // Own names of kinds no store writes, and a write's file whose writer holds its lock.
  schreibe(t / "daten" / "Arten" / "1.json" / "x.json");
  ASSERT_EQ(mkfifo((t / "daten" / "Arten" / "2.json").c_str(), 0600), 0);
  ASSERT_TRUE(steckdose(t / "daten" / "Arten" / "3.json"));
  schreibe(t / "daten" / "Arten" / kRest, "halb");
  const int schreiber = ::open((t / "daten" / "Arten" / kRest).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(schreiber, 0);
  ASSERT_EQ(::flock(schreiber, LOCK_EX), 0);

  struct Fall {
    const char* store;
    fs::path echt;
    std::vector<std::string> danach;
    std::string genannt;
  };
  const std::vector<Fall> faelle = {
      {"daten/Eben", t / "daten" / "Eben", bleibt, ""},
      {"daten/Absolut", p / "Quanten", bleibt, ""},
      {"tief/heim/Relativ", p / "relativ", bleibt, ""},
      {"tief/heim/Kette", p / "kette", bleibt, ""},
      {"daten/VerweisNurEigenes", p / "leer", {}, ""},
      {"daten/Arten", t / "daten" / "Arten", {kRest, "1.json"},
       (t / "daten" / "Arten" / "1.json").string() + " (an dieser Stelle liegt ein Ordner)\n"},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(text(entferneEigenes(t / f.store, eigen)), f.genannt) << f.store;
    EXPECT_EQ(inhalt(f.echt), f.danach) << f.store;
    if (f.danach == bleibt) {
      EXPECT_EQ(inhalt(f.echt / "alt"), std::vector<std::string>{"1.json"}) << f.store;
    }
  }
  EXPECT_EQ(text(entferneEigenes(t / "daten" / "NurEigenes", eigen)), "");
  ::close(schreiber);
  EXPECT_EQ(inhalt(t / "daten"),
            (std::vector<std::string>{"Absolut", "Arten", "Eben", "Kette", "Relativ", "VerweisNurEigenes"}));
  EXPECT_EQ(inhalt(t / "daten" / "Arten" / "1.json"), std::vector<std::string>{"x.json"});
  EXPECT_EQ(fs::read_symlink(t / "daten" / "Absolut"), p / "Quanten");
  EXPECT_EQ(fs::read_symlink(t / "daten" / "Relativ"), "../person/relativ");
  EXPECT_EQ(fs::read_symlink(t / "daten" / "Kette"), t / "kette");
  EXPECT_EQ(fs::read_symlink(t / "kette"), "person/kette");
  EXPECT_EQ(fs::read_symlink(t / "tief" / "heim"), "../daten");
  EXPECT_EQ(inhalt(p), (std::vector<std::string>{"Quanten", "eigene.txt", "kette", "leer", "relativ"}));
  EXPECT_EQ(liesDatei(p / "eigene.txt", 100), "gesichert");
  wegraeumen(t);
}

// Nothing at the store's place, or something that is no folder: nothing to remove, nothing named. A link at
// or on the way to it whose folder is missing (a disk not mounted now) keeps the store's files out of reach:
// the store is named with the link and where it leads. So is a link that cannot be followed.
TEST(Dateien, NamesAStoreBehindALinkIntoNowhere) {
  const fs::path t = frischerOrdner("ph-dateien-insleere");
  const fs::path d = t / "daten";
  schreibe(d / "datei", "eigen");
  fs::create_symlink(t / "usb" / "verlauf", d / "Usb");
  fs::create_symlink("../usb/tempo", d / "UsbRelativ");
  fs::create_symlink(t / "usb", d / "Platte");
  fs::create_symlink("Schleife", d / "Schleife");
  fs::create_directories(t / "tief");
  fs::create_symlink("../daten", t / "tief" / "heim");
  const auto leer = [&](const fs::path& store, const fs::path& verweis, const fs::path& ziel) {
    return store.string() + " (die Verknüpfung „" + verweis.string() + "“ führt zum Ordner „" + ziel.string() +
           "“, den es nicht gibt)\n";
  };
  const std::vector<std::pair<fs::path, std::string>> faelle = {
      {d / "nie-da", ""},
      {d / "datei", ""},
      {d / "datei" / "Verlauf", ""},
      {d / "Usb", leer(d / "Usb", d / "Usb", t / "usb" / "verlauf")},
      {d / "UsbRelativ", leer(d / "UsbRelativ", d / "UsbRelativ", t / "usb" / "tempo")},
      {d / "Platte" / "Verlauf", leer(d / "Platte" / "Verlauf", d / "Platte", t / "usb")},
      {t / "tief" / "heim" / "Platte" / "Tempo",
       leer(t / "tief" / "heim" / "Platte" / "Tempo", t / "tief" / "heim" / "Platte", t / "usb")},
      {d / "Schleife", (d / "Schleife").string() + " (" + fehlerGrund(ELOOP) + ")\n"},
  };
  for (const auto& [store, erwartet] : faelle) EXPECT_EQ(text(entferneEigenes(store, eigen)), erwartet) << store;
  EXPECT_EQ(liesDatei(d / "datei", 100), "eigen");
  EXPECT_EQ(inhalt(d), (std::vector<std::string>{"Platte", "Schleife", "Usb", "UsbRelativ", "datei"}));
  EXPECT_FALSE(fs::exists(t / "usb"));
  wegraeumen(t);
}

// What stays is named by its real path with its cause: each own file of a folder that may not be changed,
// there or behind a link, never a file of another name; a folder that cannot be read, or not reached. Run as
// another user (root may change any folder).
TEST(Dateien, NamesTheOwnFilesThatStayAndNoOther) {
  const fs::path t = frischerOrdner("ph-dateien-reste");
  const fs::path b = t / "daten";
  for (const char* datei : {"fest/1.json", "fest/notizen.txt", "zu/1.json", "dahinter/Verlauf/1.json"})
    schreibe(b / datei);
  fs::create_symlink(b / "fest" / "notizen.txt", b / "fest" / "2.json");
  schreibe(t / "ziele" / "v" / "1.json");
  schreibe(t / "ziele" / "v" / "bell-ergebnis.json");
  fs::create_symlink("../ziele/v", b / "verweis");
  // Mode 555: nobody may change these, their owner neither.
  const fs::perms lesbar = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  for (const fs::path& zu : {b / "fest", t / "ziele" / "v"}) fs::permissions(zu, lesbar);
  for (const fs::path& zu : {b / "zu", b / "dahinter"}) fs::permissions(zu, fs::perms::none);

  const std::optional<std::string> antwort = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    std::string aus;
    for (const char* store : {"fest", "verweis", "zu", "dahinter/Verlauf"})
      aus += std::string(store) + ":\n" + text(entferneEigenes(b / store, eigen));
    return aus;
  });
  ASSERT_TRUE(antwort);
  const std::string kB = " (keine Berechtigung)\n";
  EXPECT_EQ(*antwort, "fest:\n" + (b / "fest/1.json").string() + kB + (b / "fest/2.json").string() + kB +
                          "verweis:\n" + (t / "ziele/v/1.json").string() + kB + "zu:\n" + (b / "zu").string() + kB +
                          "dahinter/Verlauf:\n" + (b / "dahinter/Verlauf").string() + kB);
  EXPECT_EQ(inhalt(b / "fest"), (std::vector<std::string>{"1.json", "2.json", "notizen.txt"}));
  EXPECT_EQ(inhalt(t / "ziele" / "v"), (std::vector<std::string>{"1.json", "bell-ergebnis.json"}));
  wegraeumen(t);
}

// Another disk mounted in a store is never entered: a folder mounted there keeps all it holds, and an own
// name that is a file mounted there cannot go and is named with its cause, as a device mounted on one is. A store folder that is a mount
// point itself loses its own files and is not named for staying. In a mount namespace of the test's own.
TEST(Dateien, NeverEntersAnotherDisk) {
  const fs::path t = frischerOrdner("ph-dateien-platten");
  const fs::path verlauf = t / "daten" / "Verlauf", tempo = t / "daten" / "Tempo";
  schreibe(verlauf / "1.json");
  schreibe(verlauf / "2.json", "lauf");
  schreibe(verlauf / "3.json", "lauf");
  fs::create_directories(verlauf / "bind");
  fs::create_directories(tempo);
  schreibe(t / "anderswo" / "1.json", "fremd");
  schreibe(t / "anderswo" / "x.txt", "fremd");
  schreibe(t / "einzeln.json", "fremd");
  const std::optional<std::string> antwort = testhilfe::imEigenenNamensraum([&]() -> std::optional<std::string> {
    if (::mount((t / "anderswo").c_str(), (verlauf / "bind").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount((t / "einzeln.json").c_str(), (verlauf / "2.json").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount("/dev/null", (verlauf / "3.json").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount("tmpfs", tempo.c_str(), "tmpfs", 0, "size=300k") != 0)
      return "kein mount";
    schreibe(tempo / "1.json");
    schreibe(tempo / "notizen.txt");
    std::string aus = "Verlauf:\n" + text(entferneEigenes(verlauf, eigen)) + "Tempo:\n" +
                      text(entferneEigenes(tempo, eigen)) + "in Tempo:";
    for (const std::string& name : inhalt(tempo)) aus += " " + name;
    return aus;
  });
  if (antwort == "kein Namensraum" || antwort == "kein mount") {
    wegraeumen(t);
    GTEST_SKIP() << "no mount namespace or mount here: " << *antwort;
  }
  EXPECT_EQ(antwort, "Verlauf:\n" + (verlauf / "2.json").string() + " (" + fehlerGrund(EBUSY) + ")\n" +
                         (verlauf / "3.json").string() +
                         " (an dieser Stelle liegt keine gewöhnliche Datei)\nTempo:\nin Tempo: notizen.txt");
  EXPECT_EQ(inhalt(t / "anderswo"), (std::vector<std::string>{"1.json", "x.txt"}));
  EXPECT_EQ(liesDatei(t / "einzeln.json", 100), "fremd");
  EXPECT_EQ(inhalt(verlauf), (std::vector<std::string>{"2.json", "3.json", "bind"}));
  EXPECT_EQ(liesDatei(verlauf / "2.json", 100), "lauf");
  wegraeumen(t);
}

}  // namespace
}  // namespace plattform
