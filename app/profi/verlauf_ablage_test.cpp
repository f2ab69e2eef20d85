#include "profi/verlauf_ablage.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/unlesbar.h"
#include "profi/lauf_json.h"
#include "profi/zahlform.h"

extern char** environ;

namespace {

using namespace std::chrono;

// The run a crash child saves, in one of two versions of about 1 MB (a 14-qubit state).
Lauf grosserLauf(int version) {
  Lauf l;
  l.id = *plattform::Uuid::aus("0BADC0DE-0000-4000-8000-000000000001");
  l.datum = sys_days(year(2026) / 12 / 1) + hours(version);
  l.titel = "Version " + std::to_string(version);
  l.text = "QUBITS 14\n";
  std::vector<Amplitude> z;
  for (int64_t i = 0; i < 16384; ++i) {
    std::string basis(14, '0');
    for (int k = 0; k < 14; ++k)
      if ((i >> (13 - k)) & 1) basis[static_cast<size_t>(k)] = '1';
    z.push_back({i, basis, 1.0 / 128 * version, -0.25 / (i + 1)});
  }
  l.zustand = std::move(z);
  return l;
}

// In the crash child: save the two versions by turns until killed; after the first pair, one byte on the
// descriptor PH_VERLAUF_KIND names tells the parent that saving is under way.
const bool kind = [] {
  const char* melden = std::getenv("PH_VERLAUF_KIND");
  if (melden == nullptr) return false;
  const Lauf a = grosserLauf(1), b = grosserLauf(2);
  VerlaufAblage::sichern(a);
  VerlaufAblage::sichern(b);
  if (write(std::atoi(melden), "x", 1) != 1) std::_Exit(3);
  for (;;) {
    VerlaufAblage::sichern(a);
    VerlaufAblage::sichern(b);
  }
}();

std::string lies(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class VerlaufTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test and process: test programs of other build trees may run the same test at once.
    wurzel_ = std::filesystem::temp_directory_path() /
              ("ph-verlauf-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
    std::filesystem::remove_all(wurzel_);
    setenv("XDG_DATA_HOME", wurzel_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(wurzel_); }

  static Lauf laufAm(int tag, const std::string& titel) {
    Lauf l;
    l.titel = titel;
    l.datum = sys_days(year(2026) / 12 / tag) + hours(9);
    return l;
  }
  std::filesystem::path wurzel_;
};

TEST_F(VerlaufTest, TheFolderLivesInTheDataFolderAndAMissingOneLoadsEmpty) {
  EXPECT_EQ(VerlaufAblage::ordner(), wurzel_ / "phasenhof" / "Verlauf");
  std::filesystem::remove_all(wurzel_);
  EXPECT_TRUE(VerlaufAblage::laden().empty());
  EXPECT_TRUE(std::filesystem::is_directory(wurzel_ / "phasenhof" / "Verlauf"));
}

TEST_F(VerlaufTest, NewestFirstOneFilePerRunAndRemoving) {
  const Lauf montag = laufAm(7, "Montag"), mittwoch = laufAm(9, "Mittwoch");
  Lauf dienstag = laufAm(8, "Dienstag");
  for (const Lauf* l : std::vector<const Lauf*>{&montag, &mittwoch, &dienstag}) ASSERT_TRUE(VerlaufAblage::sichern(*l));
  dienstag.titel = "Dienstag, neu";
  ASSERT_TRUE(VerlaufAblage::sichern(dienstag));
  std::vector<std::string> titel;
  for (const Lauf& l : VerlaufAblage::laden()) titel.push_back(l.titel);
  EXPECT_EQ(titel, (std::vector<std::string>{"Mittwoch", "Dienstag, neu", "Montag"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(VerlaufAblage::ordner()), {}), 3);
  EXPECT_TRUE(std::filesystem::exists(VerlaufAblage::ordner() / (montag.id.text() + ".json")));

  VerlaufAblage::entfernen(montag.id);
  VerlaufAblage::entfernen(montag.id);  // no file: nothing happens
  EXPECT_EQ(VerlaufAblage::laden().size(), 2u);
  VerlaufAblage::allesLoeschen();
  EXPECT_TRUE(VerlaufAblage::laden().empty());
}

// A run the history lists is removed from every file it was read from or would be read from again: the
// file a person renamed (the only one listed), a copy of it under another name, the "<ID>.json" a later save
// wrote beside them, and a link to it (the link goes, what it leads to stays). Files of other runs stay,
// also one whose program names the id, and so does a file that only looks like a run of it.
TEST_F(VerlaufTest, ARunGoesFromEveryFileThatHoldsIt) {
  const std::filesystem::path o = VerlaufAblage::ordner();
  const Lauf bell = laufAm(7, "Bell"), anderer = laufAm(8, "anderer");
  Lauf nennt = laufAm(9, "nennt die Kennung");
  nennt.text = "// aus Lauf " + bell.id.text() + "\nQUBITS 1\n";
  for (const Lauf* l : std::vector<const Lauf*>{&bell, &anderer, &nennt}) ASSERT_TRUE(VerlaufAblage::sichern(*l));
  const std::filesystem::path eigene = o / (bell.id.text() + ".json");
  std::filesystem::rename(eigene, o / "bell (Sicherung).json");
  const std::filesystem::path woanders = wurzel_ / "bell-woanders.json";
  std::filesystem::copy_file(o / "bell (Sicherung).json", woanders);
  std::filesystem::create_symlink(woanders, o / "verknüpft.json");
  std::ofstream(o / "notiz.json") << "{\"id\": \"" << bell.id.text() << "\", \"titel\": \"nur eine Notiz\"}";
  ASSERT_EQ(VerlaufAblage::laden().size(), 3u);
  // Changed after the start: the save writes the run's own file beside the one it was read from.
  ASSERT_TRUE(VerlaufAblage::sichern(bell));
  std::filesystem::copy_file(eigene, o / "Kopie von bell.JSON.json");

  EXPECT_EQ(VerlaufAblage::entfernen(bell.id), std::nullopt);
  std::set<std::string> namen;
  for (const auto& e : std::filesystem::directory_iterator(o)) namen.insert(e.path().filename().string());
  EXPECT_EQ(namen, (std::set<std::string>{anderer.id.text() + ".json", nennt.id.text() + ".json", "notiz.json"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(woanders));
  std::vector<std::string> titel;
  for (const Lauf& l : VerlaufAblage::laden()) titel.push_back(l.titel);
  EXPECT_EQ(titel, (std::vector<std::string>{"nennt die Kennung", "anderer"}));
  EXPECT_EQ(VerlaufAblage::entfernen(bell.id), std::nullopt);  // nothing left: nothing to tell
}

// A history folder in which files cannot be removed (mode 0555, used by the user "nobody" when the test runs
// as root, who removes anywhere): the removal names the file of the run that stays, by its full path and
// with the cause (the run's own file, its newest version, is not tried while another stays), and the run
// loads as before. A run without a file there has nothing to tell.
TEST_F(VerlaufTest, AFileThatCannotBeRemovedIsToldAndTheRunStays) {
  const std::filesystem::path o = VerlaufAblage::ordner();
  const Lauf bell = laufAm(7, "Bell");
  ASSERT_TRUE(VerlaufAblage::sichern(bell));
  std::filesystem::copy_file(o / (bell.id.text() + ".json"), o / "bell (Sicherung).json");
  // The folders on the way are the user's own (0700): the other user may enter them.
  for (const std::filesystem::path& weg : {wurzel_, o.parent_path()}) ASSERT_EQ(chmod(weg.c_str(), 0755), 0);
  ASSERT_EQ(chmod(o.c_str(), 0555), 0);
  const std::optional<std::string> falsch =
      plattform::testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
        const std::optional<std::string> grund = VerlaufAblage::entfernen(bell.id);
        const std::string erwartet = "„" + (o / "bell (Sicherung).json").string() + "“ (keine Berechtigung).";
        if (grund != erwartet) return "entfernt: " + grund.value_or("ohne Grund");
        if (const std::optional<std::string> ohne = VerlaufAblage::entfernen(plattform::Uuid::neu()))
          return "ein Lauf ohne Datei: " + *ohne;
        const std::vector<Lauf> geladen = VerlaufAblage::laden();
        if (geladen.size() != 1 || geladen[0].id != bell.id) return std::to_string(geladen.size()) + " Läufe geladen";
        return std::nullopt;
      });
  chmod(o.c_str(), 0755);
  EXPECT_FALSE(falsch) << *falsch;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(o), {}), 2);
}

// Deleting everything takes the history's own files from its folder and nothing else: the run files of the
// name it writes ("<ID>.json", the id as it spells it), copies of them kept aside, and the leftovers of their
// dead writes. Names that only look alike are a person's and stay, and so does the folder with them.
TEST_F(VerlaufTest, DeletingTakesOnlyTheHistorysOwnFiles) {
  const Lauf lauf = laufAm(7, "Montag");
  ASSERT_TRUE(VerlaufAblage::sichern(lauf));
  const std::string id = lauf.id.text();
  std::string klein = id;
  std::transform(klein.begin(), klein.end(), klein.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::filesystem::path o = VerlaufAblage::ordner();
  for (const std::string& eigen : {id + ".json.unlesbar-2026-12-14", id + ".json.unlesbar-2026-12-14-2",
                                   "." + id + ".json.phasenhof-tmp-abcdefghijkl"})
    std::ofstream(o / eigen) << "{}";
  std::vector<std::string> fremde = {klein + ".json",
                                     id + ".JSON",
                                     id + ".json.bak",
                                     id + ".json.unlesbar-gestern",
                                     id + ".json.unlesbar-2026-12-14-1",
                                     "bell-ergebnis.json",
                                     "bell.json.unlesbar-2026-12-14",
                                     ".bell.json.phasenhof-tmp-abcdefghijkl",
                                     "0BADC0DE.json"};
  for (const std::string& fremd : fremde) std::ofstream(o / fremd) << "{}";

  EXPECT_TRUE(VerlaufAblage::allesLoeschen().empty());
  std::vector<std::string> danach = plattform::eintraege(o);
  std::sort(danach.begin(), danach.end());
  std::sort(fremde.begin(), fremde.end());
  EXPECT_EQ(danach, fremde);
}

// A run's write killed midway leaves its hidden temporary file (the child may write only 4 KiB into a file:
// writing more ends it with SIGXFSZ); the next load removes it. Hidden files of the user's that only look
// alike stay, however old: an earlier version's names of the writer's, the writer's form for a name that is
// no run's or a run's name in small letters, and a link of the writer's form.
TEST_F(VerlaufTest, LeftoversOfDeadWritesGoOnTheNextLoad) {
  ASSERT_TRUE(VerlaufAblage::sichern(laufAm(7, "Montag")));
  const std::filesystem::path o = VerlaufAblage::ordner();
  std::set<std::filesystem::path> vorher{std::filesystem::directory_iterator(o), {}};
  const pid_t schreiber = fork();
  if (schreiber == 0) {
    const rlimit keinAbbild{0, 0}, klein{4096, 4096};
    setrlimit(RLIMIT_CORE, &keinAbbild);
    setrlimit(RLIMIT_FSIZE, &klein);
    signal(SIGXFSZ, SIG_DFL);
    VerlaufAblage::sichern(grosserLauf(1));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(schreiber, &status, 0), schreiber);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  std::vector<std::filesystem::path> tot;
  for (const auto& e : std::filesystem::directory_iterator(o))
    if (!vorher.count(e.path())) tot.push_back(e.path());
  ASSERT_EQ(tot.size(), 1u);

  const std::string ende = ".phasenhof-tmp-k3x9q2m7a1zb";
  const std::vector<std::string> fremde = {
      ".notizen.json.Neu24Dez", ".notiz.json.bak", ".0BADC0DE-0000-4000-8000-000000000001.json.AbCdEf12",
      ".notizen.json" + ende, ".0badc0de-0000-4000-8000-000000000001.json" + ende,
      ".0BADC0DE-0000-4000-8000-000000000001.jsonx" + ende, "0BADC0DE-0000-4000-8000-000000000001.json" + ende};
  for (const std::string& f : fremde) std::ofstream(o / f) << "meins";
  std::filesystem::create_symlink("../notiz.txt", o / ".x.json.Ab12Cd34");
  std::filesystem::create_symlink("../notiz.txt", o / (".0BADC0DE-0000-4000-8000-000000000002.json" + ende));
  { std::ofstream(wurzel_ / "phasenhof" / "notiz.txt") << "meins"; }
  for (const auto& e : std::filesystem::directory_iterator(o))
    std::filesystem::last_write_time(e.path(), std::filesystem::file_time_type::clock::now() - hours(1));
  EXPECT_EQ(VerlaufAblage::laden().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(tot[0])) << tot[0];
  for (const std::string& f : fremde) EXPECT_EQ(lies(o / f), "meins") << f;
  EXPECT_TRUE(std::filesystem::is_symlink(o / ".x.json.Ab12Cd34"));
  EXPECT_TRUE(std::filesystem::is_symlink(o / (".0BADC0DE-0000-4000-8000-000000000002.json" + ende)));
  EXPECT_EQ(lies(wurzel_ / "phasenhof" / "notiz.txt"), "meins");
}

TEST_F(VerlaufTest, AFailedWriteIsReported) {
  std::filesystem::create_directories(wurzel_);
  { std::ofstream(wurzel_ / "phasenhof") << "a file where the folder should be"; }
  EXPECT_FALSE(VerlaufAblage::sichern(laufAm(1, "x")));
  Lauf kaputt = laufAm(1, "nan");
  kaputt.zJeQubit = std::vector<double>{std::nan("")};
  std::filesystem::remove(wurzel_ / "phasenhof");
  EXPECT_FALSE(VerlaufAblage::sichern(kaputt));
  EXPECT_TRUE(VerlaufAblage::laden().empty());
}

TEST_F(VerlaufTest, BadFilesAreSkippedAndLeftAsTheyWere) {
  const std::filesystem::path o = VerlaufAblage::ordner();
  const Lauf gut = laufAm(3, "gut");
  ASSERT_TRUE(VerlaufAblage::sichern(gut));
  Lauf doppelt = gut;
  doppelt.titel = "zweite Datei derselben Kennung";
  nlohmann::json ohneErwartungen = *lauf_json::schreiben(laufAm(4, "ohne"));
  ohneErwartungen.erase("erwartungen");
  const std::map<std::string, std::string> dateien = {
      {"6F9619FF-8B86-4011-B42D-00C04FC964FF.json", "{\"id\": \"6F9619FF-8B86-4011-B42D-00C04FC964FF\", "},
      {"X.JSON", lauf_json::schreiben(laufAm(5, "gross"))->dump()},
      {"notiz.txt", "kein Lauf"},
      {"leer.json", ""},
      {".json", lauf_json::schreiben(laufAm(6, "versteckt"))->dump()},
      {"ohne.json", ohneErwartungen.dump()},
      {"zzz-doppelt.json", lauf_json::schreiben(doppelt)->dump()},
      {"zeile-davor.json", "Lauf vom Montag\n" + lauf_json::schreiben(laufAm(7, "davor"))->dump()},
      {"latin1.json", "{\"titel\": \"\xC4nderung\"}"},
  };
  for (const auto& [name, inhalt] : dateien) std::ofstream(o / name, std::ios::binary) << inhalt;
  std::filesystem::create_directory(o / "ordner.json");
  ASSERT_EQ(mkfifo((o / "fifo.json").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", o / "null.json");

  plattform::unlesbar::abholen();
  const auto t0 = steady_clock::now();
  const std::vector<Lauf> geladen = VerlaufAblage::laden();
  EXPECT_LT(duration<double>(steady_clock::now() - t0).count(), 5.0);
  ASSERT_EQ(geladen.size(), 1u);
  EXPECT_EQ(geladen[0].titel == "gut" || geladen[0].titel == doppelt.titel, true);
  // The regular files that hold no run are told in one message; a second file of a run, a folder, a FIFO,
  // a device and names that are no run files are not.
  const std::vector<std::string> meldungen = plattform::unlesbar::abholen();
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(meldungen[0].rfind("5 Dateien im Verlauf ließen sich nicht lesen: ", 0), 0u) << meldungen[0];
  for (const char* name : {"6F9619FF-8B86-4011-B42D-00C04FC964FF.json", "leer.json", "ohne.json",
                           "zeile-davor.json", "latin1.json"})
    EXPECT_NE(meldungen[0].find("„" + std::string(name) + "“ (kein gültiger Lauf)"), std::string::npos) << name;
  // A new run is saved beside them: runs are written under their own id only, never over a file that
  // could not be read.
  ASSERT_TRUE(VerlaufAblage::sichern(laufAm(8, "neu")));
  EXPECT_EQ(VerlaufAblage::laden().size(), 2u);
  for (const auto& [name, inhalt] : dateien) EXPECT_EQ(lies(o / name), inhalt) << name;
  EXPECT_TRUE(std::filesystem::is_directory(o / "ordner.json"));
  EXPECT_TRUE(std::filesystem::is_fifo(o / "fifo.json"));
  EXPECT_TRUE(std::filesystem::is_symlink(o / "null.json"));
}

TEST_F(VerlaufTest, ADamagedRunFileIsToldOnceAndStaysWhereItIs) {
  plattform::unlesbar::abholen();
  const Lauf montag = laufAm(7, "Montag"), dienstag = laufAm(8, "Dienstag"), mittwoch = laufAm(9, "Mittwoch");
  for (const Lauf* l : {&montag, &dienstag, &mittwoch}) ASSERT_TRUE(VerlaufAblage::sichern(*l));
  ASSERT_EQ(VerlaufAblage::laden().size(), 3u);
  EXPECT_TRUE(plattform::unlesbar::abholen().empty());
  // Cut by 5 bytes, as a full disk or a crash of another program leaves it.
  const auto datei = VerlaufAblage::ordner() / (dienstag.id.text() + ".json");
  const std::string ganz = lies(datei);
  std::filesystem::resize_file(datei, ganz.size() - 5);
  const std::string abgeschnitten = lies(datei);

  EXPECT_EQ(VerlaufAblage::laden().size(), 2u);
  const std::vector<plattform::unlesbar::Meldung> meldungen = plattform::unlesbar::abholenMitTitel();
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(meldungen[0].titel, "Gespeicherte Daten nicht lesbar");
  EXPECT_EQ(meldungen[0].text, "„" + dienstag.id.text() + ".json“ im Verlauf ließ sich nicht lesen (kein gültiger "
                               "Lauf); der Lauf fehlt in der Liste. Phasenhof lässt die Datei unverändert, wo sie ist: "
                               "in „" + VerlaufAblage::ordner().string() + "“.");
  // Once: a later load in the same process says nothing again; the file is as it was.
  EXPECT_EQ(VerlaufAblage::laden().size(), 2u);
  EXPECT_TRUE(plattform::unlesbar::abholen().empty());
  EXPECT_EQ(lies(datei), abgeschnitten);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(VerlaufAblage::ordner()), {}), 3);
}

#ifndef PH_SANITIZED  // half a gigabyte in use at once, several times that in a sanitizer's shadow
// The largest program the Pro window opens, every byte of it one that JSON writes as two, with the largest
// results a run can carry: the run is saved and reads back as it was.
TEST_F(VerlaufTest, TheLargestRunOfTheLargestProgramReadsBack) {
  Lauf l = laufAm(4, "Groß");
  l.format = ProgrammFormat::qasm;
  const std::string zweifach = "\"\\\t\r\n";
  l.text.reserve(size_t{64} << 20);
  while (l.text.size() < (size_t{64} << 20)) l.text += zweifach;
  l.text.resize(size_t{64} << 20);
  // 4,096 answers of 4,096 one-bit registers, the answer's number in its first twelve.
  std::string nullen(2 * 4096 - 1, ' ');
  for (size_t stelle = 0; stelle < nullen.size(); stelle += 2) nullen[stelle] = '0';
  for (int i = 0; i < 4096; ++i) {
    std::string schluessel = nullen;
    for (int bit = 0; bit < 12; ++bit)
      if ((i >> bit) & 1) schluessel[static_cast<size_t>(2 * bit)] = '1';
    l.haeufig.push_back({std::move(schluessel), 4096 - i});
  }
  l.verschieden = 4096;
  l.zJeQubit = std::vector<double>(60, -0.123456789012345678);
  l.zustand = grosserLauf(1).zustand;
  for (int i = 0; i < 100; ++i) l.erwartungen.push_back({plattform::Uuid::neu(), "X0 Y1 Z59", -0.987654321012345678});
  ASSERT_EQ(VerlaufAblage::sichernMitGrund(l), std::nullopt);
  EXPECT_GT(std::filesystem::file_size(VerlaufAblage::ordner() / (l.id.text() + ".json")), size_t{160} << 20);
  plattform::unlesbar::abholen();
  const std::vector<Lauf> geladen = VerlaufAblage::laden();
  EXPECT_TRUE(plattform::unlesbar::abholen().empty());
  ASSERT_EQ(geladen.size(), 1u);
  EXPECT_TRUE(geladen[0] == l);
}
#endif

// Writer and reader share one limit: a run file of exactly the largest size reads back; a run one byte larger
// is refused with both sizes, and the version saved before stays as it was, with nothing beside it.
TEST_F(VerlaufTest, ARunFileAsLargeAsTheLimitReadsBackAndOneByteMoreIsRefused) {
  Lauf l = laufAm(5, "Steuerzeichen");
  l.format = ProgrammFormat::qasm;
  // JSON writes such a control character as six bytes: the file is six times the text in memory.
  const size_t rahmen = lauf_json::schreiben(l)->dump().size();
  const size_t rest = VerlaufAblage::kHoechstens - rahmen;
  l.text = std::string(rest / 6, '\x01') + std::string(rest % 6, 'x');
  const std::filesystem::path datei = VerlaufAblage::ordner() / (l.id.text() + ".json");
  ASSERT_EQ(VerlaufAblage::sichernMitGrund(l), std::nullopt);
  ASSERT_EQ(std::filesystem::file_size(datei), VerlaufAblage::kHoechstens);
  plattform::unlesbar::abholen();
  {
    const std::vector<Lauf> geladen = VerlaufAblage::laden();
    EXPECT_TRUE(plattform::unlesbar::abholen().empty());
    ASSERT_EQ(geladen.size(), 1u);
    EXPECT_TRUE(geladen[0] == l);
  }

  struct stat vorher {};
  ASSERT_EQ(stat(datei.c_str(), &vorher), 0);
  l.text += 'x';
  const std::string komma = Zahlform::nutzer().komma;
  EXPECT_EQ(VerlaufAblage::sichernMitGrund(l), "„" + datei.string() + "“ (sie wäre 201" + komma + "4 MB groß; der "
                                               "Verlauf fasst höchstens 201" + komma + "3 MB je Lauf).");
  // Not written at all: every write puts a new file in the old one's place.
  struct stat nachher {};
  ASSERT_EQ(stat(datei.c_str(), &nachher), 0);
  EXPECT_EQ(nachher.st_ino, vorher.st_ino);
  EXPECT_EQ(nachher.st_size, vorher.st_size);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(VerlaufAblage::ordner()), {}), 1);
}

// The data folder as a user may find it (as root, who enters and writes anywhere, the history is used by the
// user "nobody" in a child process; for another user the folders take modes that refuse that user): a
// history that is there but may not be entered is told once with its cause; one that cannot be made holds
// nothing to tell. A save names the run's file by its full path and says the cause of the step that failed.
TEST_F(VerlaufTest, AFolderThatMayNotBeEnteredOrMadeIsToldWithItsCause) {
  const bool root = geteuid() == 0;
  const std::filesystem::path phasenhof = wurzel_ / "phasenhof";
  const Lauf neu = laufAm(4, "neu");
  const std::string datei = (phasenhof / "Verlauf" / (neu.id.text() + ".json")).string();
  const struct {
    std::string fall;
    std::function<void()> anlegen;
    std::string gelesen;  // what loading tells, once
    std::string gesichert;
  } faelle[] = {
      {"root's folder of mode 0700 after a start as root, with a saved run in it",
       [&] {
         ASSERT_TRUE(VerlaufAblage::sichern(laufAm(3, "früher")));
         ASSERT_EQ(chmod(phasenhof.c_str(), root ? 0700 : 0), 0);
       },
       "Der Verlauf in „" + (phasenhof / "Verlauf").string() +
           "“ ließ sich nicht lesen (keine Berechtigung); die Läufe darin fehlen in der Liste.",
       "„" + datei + "“ (keine Berechtigung)."},
      {"a data folder in which the user may not make folders",
       [&] {
         std::filesystem::create_directories(wurzel_);
         if (!root) {  // root's of mode 0755 refuses nobody
           ASSERT_EQ(chmod(wurzel_.c_str(), 0555), 0);
         }
       },
       "", "„" + datei + "“ (keine Berechtigung)."},
      {"a file in the history folder's place",
       [&] {
         std::filesystem::create_directories(phasenhof);
         std::ofstream(phasenhof / "Verlauf") << "kein Ordner";
       },
       "", "„" + datei + "“ (ein Teil des Pfads ist kein Ordner)."},
      {"a link to a folder that is not there",
       [&] {
         std::filesystem::create_directories(wurzel_);
         std::filesystem::create_symlink("fehlt/phasenhof", phasenhof);
       },
       "",
       "„" + datei + "“ (die Verknüpfung „" + phasenhof.string() + "“ führt zum Ordner „" +
           (wurzel_ / "fehlt" / "phasenhof").string() + "“, den es nicht gibt)."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    std::filesystem::remove_all(wurzel_);
    f.anlegen();
    const std::optional<std::string> falsch =
        plattform::testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
          plattform::unlesbar::abholen();
          if (!VerlaufAblage::laden().empty() || !VerlaufAblage::laden().empty()) return "Läufe geladen";
          const std::vector<std::string> meldungen = plattform::unlesbar::abholen();
          const std::vector<std::string> erwartet =
              f.gelesen.empty() ? std::vector<std::string>{} : std::vector<std::string>{f.gelesen};
          if (meldungen != erwartet)
            return std::to_string(meldungen.size()) + " Meldungen" + (meldungen.empty() ? "" : ": " + meldungen[0]);
          const std::optional<std::string> grund = VerlaufAblage::sichernMitGrund(neu);
          if (grund != f.gesichert) return "gesichert: " + grund.value_or("ja");
          return std::nullopt;
        });
    EXPECT_FALSE(falsch) << *falsch;
    chmod(wurzel_.c_str(), 0755);
    chmod(phasenhof.c_str(), 0755);
  }
}

// A run's file that is a link: one whose target is not there yet holds no run, without a word, and the
// run's next save makes the target through it; one into a folder that is not there (a disk not mounted
// now) is refused naming the link and that folder; a loop is told with its cause. The link always stays.
TEST_F(VerlaufTest, ARunFileThatIsALinkStaysALink) {
  const std::filesystem::path o = VerlaufAblage::ordner();
  const std::filesystem::path woanders = wurzel_ / "woanders";
  std::filesystem::create_directories(woanders);
  const Lauf lauf = laufAm(5, "verknüpft");
  const std::filesystem::path datei = o / (lauf.id.text() + ".json");
  const struct {
    const char* fall;
    std::filesystem::path verweis;
    std::string gelesen;  // what loading tells; nothing when empty
    std::optional<std::string> gesichert;
  } faelle[] = {
      {"Ziel noch nicht da", "../../woanders/lauf.json", "", std::nullopt},
      {"Ordner des Ziels fehlt", woanders / "platte" / "lauf.json", "",
       "„" + datei.string() + "“ (die Verknüpfung „" + datei.string() + "“ führt in den Ordner „" +
           (woanders / "platte").string() + "“, den es nicht gibt)."},
      {"Verknüpfung auf sich selbst", lauf.id.text() + ".json",
       "„" + lauf.id.text() + ".json“ im Verlauf ließ sich nicht lesen (zu viele Verweise hintereinander); der Lauf "
       "fehlt in der Liste. Phasenhof lässt die Datei unverändert, wo sie ist: in „" + o.string() + "“.",
       "„" + datei.string() + "“ (zu viele Verweise hintereinander)."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    std::filesystem::remove(datei);
    std::filesystem::remove(woanders / "lauf.json");
    std::filesystem::create_symlink(f.verweis, datei);
    plattform::unlesbar::abholen();
    EXPECT_TRUE(VerlaufAblage::laden().empty());
    const std::vector<std::string> meldungen = plattform::unlesbar::abholen();
    EXPECT_EQ(meldungen, f.gelesen.empty() ? std::vector<std::string>{} : std::vector<std::string>{f.gelesen});
    EXPECT_EQ(VerlaufAblage::sichernMitGrund(lauf), f.gesichert);
    ASSERT_TRUE(std::filesystem::is_symlink(datei));
    EXPECT_EQ(std::filesystem::read_symlink(datei), f.verweis);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(o), {}), 1);
    if (!f.gesichert) {
      const std::vector<Lauf> geladen = VerlaufAblage::laden();
      ASSERT_EQ(geladen.size(), 1u);
      EXPECT_EQ(geladen[0].titel, "verknüpft");
      EXPECT_TRUE(std::filesystem::is_regular_file(woanders / "lauf.json"));
    } else {
      EXPECT_FALSE(std::filesystem::exists(woanders / "platte"));
    }
  }
}

TEST_F(VerlaufTest, ALoadBesideALoopingSaveSeesWholeVersionsOnly) {
  const Lauf a = grosserLauf(1), b = grosserLauf(2);
  ASSERT_TRUE(VerlaufAblage::sichern(a));
  std::atomic<bool> ende{false};
  std::thread schreiber([&] {
    while (!ende) {
      VerlaufAblage::sichern(b);
      VerlaufAblage::sichern(a);
    }
  });
  for (int i = 0; i < 30; ++i) {
    const std::vector<Lauf> geladen = VerlaufAblage::laden();
    ASSERT_EQ(geladen.size(), 1u);
    EXPECT_TRUE(geladen[0] == a || geladen[0] == b);
  }
  ende = true;
  schreiber.join();
}

TEST_F(VerlaufTest, AKilledWriterLeavesEveryRunFileWhole) {
  const Lauf a = grosserLauf(1), b = grosserLauf(2);
  const std::filesystem::path o = VerlaufAblage::ordner();
  const Lauf anderer = laufAm(2, "anderer Lauf");
  ASSERT_TRUE(VerlaufAblage::sichern(anderer));
  { std::ofstream(o / "notiz.txt") << "bleibt"; }
  const std::string andererInhalt = lies(o / (anderer.id.text() + ".json"));

  // The child's start (a whole test program) takes long on a busy machine: each kill waits for the
  // child's signal that it saves, then falls at a random moment of its saving.
  int rohr[2];
  ASSERT_EQ(pipe(rohr), 0);
  std::string umgebung = "PH_VERLAUF_KIND=" + std::to_string(rohr[1]);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(umgebung.data());
  env.push_back(nullptr);
  char programm[] = "/proc/self/exe";
  char* argv[] = {programm, nullptr};
  std::mt19937 zufall(3);
  int nachAbbruch = 0;
#ifdef PH_SANITIZED
  constexpr int kRunden = 20;  // every round starts a whole sanitized test program
#else
  constexpr int kRunden = 100;
#endif
  for (int runde = 0; runde < kRunden; ++runde) {
    pid_t kind = 0;
    ASSERT_EQ(posix_spawn(&kind, programm, nullptr, nullptr, argv, env.data()), 0);
    pollfd bereit{rohr[0], POLLIN, 0};
    char zeichen = 0;
    const bool gemeldet = poll(&bereit, 1, 60000) == 1 && read(rohr[0], &zeichen, 1) == 1;
    std::this_thread::sleep_for(microseconds(zufall() % 40000));
    kill(kind, SIGKILL);
    int status = 0;
    waitpid(kind, &status, 0);
    ASSERT_TRUE(gemeldet) << "round " << runde;
    ASSERT_TRUE(WIFSIGNALED(status));
    for (const auto& eintrag : std::filesystem::directory_iterator(o)) {
      const std::string name = eintrag.path().filename().string();
      if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
      const std::optional<Lauf> l = lauf_json::lesenText(lies(eintrag.path()));
      ASSERT_TRUE(l) << name << " in round " << runde;
      if (l->id == anderer.id) continue;
      EXPECT_TRUE(*l == a || *l == b) << name << " (" << l->titel << ") in round " << runde;
      ++nachAbbruch;
    }
    ASSERT_EQ(lies(o / (anderer.id.text() + ".json")), andererInhalt);
    ASSERT_EQ(lies(o / "notiz.txt"), "bleibt");
  }
  close(rohr[0]);
  close(rohr[1]);
  EXPECT_GT(nachAbbruch, 0);  // the child did write
}

}  // namespace
