// The report's files in the temporary folder, and the e-mail to the maker through a stand-in xdg-email on
// PATH that logs its arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "plattform/dateien.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/programm_ende.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_dateien.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_testhilfe.h"

namespace {

namespace fs = std::filesystem;

struct TempoDateien : tempo_test::Bank {
  void SetUp() override {
    tempo_test::Bank::SetUp();
    // The temporary folder and a PATH of the test's own programs alone, named once, as the first test
    // begins, before any thread runs.
    static const bool benannt = [this] {
      setenv("TMPDIR", (ort / "tmp").c_str(), 1);
      setenv("PATH", (ort / "bin").c_str(), 1);
      return true;
    }();
    ASSERT_TRUE(benannt);
    fs::create_directories(ort / "tmp");
    fs::create_directories(ort / "bin");
  }

  // A model that shows `b` (stored as the last report).
  std::unique_ptr<Tempo> mit(const TempoBericht& b) {
    std::ofstream(tempo_ablage::ordner() / "letzter.json") << *tempo_json::text(b);
    return std::make_unique<Tempo>(tempo_test::stille());
  }
};

TempoBericht bericht() {
  TempoBericht b;
  b.datum = *plattform::leseIsoSekunden("2026-03-14T10:00:00Z");
  b.umfang = TempoUmfang::kurz;
  b.mac = {{"modell", "Kiste/2"}, {"chip", "Rechenwerk"}, {"speicherGB", "23"}};
  b.vollstaendig = true;
  return b;
}

TEST_F(TempoDateien, BothFilesInTheTemporaryFolderOverwrittenNextTime) {
  Tempo leer(tempo_test::stille());
  EXPECT_FALSE(leer.berichtDateien());
  EXPECT_FALSE(leer.meldung());

  auto t = mit(bericht());
  const auto dateien = t->berichtDateien();
  ASSERT_TRUE(dateien);
  const fs::path ordner = ort / "tmp" / "PhasenhofTempo";
  EXPECT_EQ(*dateien, (std::vector<fs::path>{ordner / "Phasenhof-Tempo-2026-03-14-Kiste-2.html",
                                             ordner / "Phasenhof-Tempo-2026-03-14-Kiste-2.json"}));
  EXPECT_EQ(plattform::liesDatei((*dateien)[0], 1 << 20), tempo_bericht::html(bericht()));
  EXPECT_EQ(tempo_json::lesenText(*plattform::liesDatei((*dateien)[1], 1 << 20)), bericht());
  EXPECT_EQ(t->berichtDateien(), dateien);
  EXPECT_EQ(plattform::eintraege(ordner).size(), 2u);

  // A folder in place of the page: the files cannot be written, and the message says which and why.
  fs::remove((*dateien)[0]);
  fs::create_directories((*dateien)[0]);
  EXPECT_FALSE(t->berichtDateien());
  EXPECT_EQ(t->meldung(), "Der Bericht ließ sich nicht schreiben: „" + (*dateien)[0].string() +
                              "“ (an dieser Stelle liegt ein Ordner). " + plattform::kAndererTemporaerOrdner);
}

// What was written for sharing goes when the program ends, and when the stored data are deleted; nothing
// else in the temporary folder goes with it.
TEST_F(TempoDateien, TheFilesWrittenForSharingGoAtTheEndAndAtTheDeletion) {
  const fs::path ordner = ort / "tmp" / "PhasenhofTempo";
  std::ofstream(ort / "tmp" / "daneben") << "bleibt";
  // In a process of its own, as the end is for good; what exit() and the end at a lost display run.
  const pid_t prozess = ::fork();
  ASSERT_GE(prozess, 0);
  if (prozess == 0) {
    auto t = mit(bericht());
    if (!t->berichtDateien() || plattform::eintraege(ordner).size() != 2) std::_Exit(3);
    plattform::endeAufraeumen();
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(prozess, &status, 0), prozess);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(fs::symlink_status(ordner)));
  auto t = mit(bericht());
  ASSERT_TRUE(t->berichtDateien());
  EXPECT_TRUE(tempo_dateien::entfernen().empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(ordner)));
  EXPECT_EQ(plattform::eintraege(ort / "tmp"), std::vector<std::string>{"daneben"});
  fs::remove(ort / "tmp" / "daneben");
}

// A temporary folder that is not there gives way to the user's cache folder; where that cannot be used
// either, the temporary folder is named with its cause and the way out, and not made.
TEST_F(TempoDateien, AMissingTemporaryFolderIsNamedNotMade) {
  auto t = mit(bericht());
  setenv("TMPDIR", (ort / "fehlt" / "tmp").c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_CACHE_HOME", (ort / "cache").c_str(), 1);
  const auto dateien = t->berichtDateien();
  ASSERT_TRUE(dateien);
  EXPECT_EQ((*dateien)[0].parent_path(), ort / "cache" / "phasenhof" / "tmp" / "PhasenhofTempo");
  EXPECT_TRUE(tempo_dateien::entfernen().empty());
  std::ofstream(ort / "datei") << "x";
  setenv("XDG_CACHE_HOME", (ort / "datei").c_str(), 1);
  const std::string meldung = "Der Bericht ließ sich nicht schreiben: „" + (ort / "fehlt" / "tmp").string() +
                              "“ (Ordner nicht vorhanden). " + plattform::kAndererTemporaerOrdner;
  EXPECT_FALSE(t->berichtDateien());
  EXPECT_EQ(t->meldung(), meldung);
  EXPECT_FALSE(fs::exists(ort / "fehlt"));
  // The mail is not opened either.
  t->anTannwerft();
  EXPECT_EQ(t->meldung(), meldung);
  setenv("TMPDIR", (ort / "tmp").c_str(), 1);
  unsetenv("XDG_CACHE_HOME");
  fs::remove(ort / "datei");
  fs::remove_all(ort / "cache");
}

// The temporary folder may already hold a "PhasenhofTempo" that is not the user's alone: the files are not
// put there for the mail program, and the message says why, with the way out. The user's own folder is taken,
// and so is one whose group holds only the user. A temporary folder that others may write into is left as it
// was (here with no cache folder to give way to).
TEST_F(TempoDateien, AReportFolderThatIsNotTheUsersAloneIsNotUsed) {
  ASSERT_EQ(::chmod(ort.c_str(), 0755), 0);
  if (!plattform::testhilfe::fuerAndereErreichbar(ort)) GTEST_SKIP() << "other users cannot reach " << ort;
  unsetenv("XDG_RUNTIME_DIR");
  std::ofstream(ort / "datei") << "x";
  setenv("XDG_CACHE_HOME", (ort / "datei").c_str(), 1);
  auto t = mit(bericht());
  const fs::path ordner = ort / "tmp" / "PhasenhofTempo";
  const fs::path anderswo = ort / "anderswo";
  struct Fall {
    const char* was;
    std::function<void()> anlegen;
    std::string grund;  // empty: taken
    bool temporaer = false;  // the cause is the temporary folder's: named with the way out, nothing made
  };
  const bool root = ::geteuid() == 0;
  const fs::path tmp = ort / "tmp";
  const std::optional<gid_t> mitAnderen = plattform::testhilfe::gruppeMitAnderen();
  const std::optional<gid_t> nurMeine = plattform::testhilfe::gruppeNurMeine();
  const auto gruppe = [&](std::optional<gid_t> g) {
    fs::create_directory(ordner);
    ::chmod(ordner.c_str(), 0770);
    if (g) {
      ASSERT_EQ(::chown(ordner.c_str(), static_cast<uid_t>(-1), *g), 0);
    }
  };
  std::vector<Fall> faelle = {
      {"open to everyone", [&] { fs::create_directory(ordner); fs::permissions(ordner, fs::perms::all); },
       "andere Benutzer dürfen in den Ordner schreiben"},
      {"a temporary folder open to everyone, no report folder yet", [&] { ::chmod(tmp.c_str(), 0777); },
       "andere Benutzer dürfen in den Ordner schreiben", true},
      {"a file", [&] { std::ofstream(ordner) << "x"; }, "an dieser Stelle liegt kein Ordner"},
      {"own link to own folder", [&] { fs::create_directory(anderswo); ::chmod(anderswo.c_str(), 0700);
                                       fs::create_directory_symlink(anderswo, ordner); }, ""},
      {"own link to an open folder", [&] { fs::create_directory(anderswo); fs::permissions(anderswo, fs::perms::all);
                                           fs::create_directory_symlink(anderswo, ordner); },
       "andere Benutzer dürfen in den Ordner „" + fs::weakly_canonical(anderswo).string() + "“ schreiben"},
      {"own private folder", [&] { fs::create_directory(ordner); ::chmod(ordner.c_str(), 0700); }, ""},
      // Whoever may rename what lies in the temporary folder could put another folder in its place.
      {"own private folder in a temporary folder open to everyone",
       [&] { fs::create_directory(ordner); ::chmod(ordner.c_str(), 0700); ::chmod(tmp.c_str(), 0777); },
       "andere Benutzer dürfen in den Ordner schreiben", true},
  };
  if (mitAnderen) faelle.push_back({"group with another user may write", [&] { gruppe(mitAnderen); },
                                    "andere Benutzer dürfen in den Ordner schreiben"});
  if (nurMeine) faelle.push_back({"a private group may write", [&] { gruppe(nurMeine); }, ""});
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    fs::remove_all(ordner);
    fs::remove_all(anderswo);
    ::chmod(tmp.c_str(), 0755);
    f.anlegen();
    t->setzeMeldung(std::nullopt);
    const bool vorher = fs::exists(ordner);
    const auto dateien = t->berichtDateien();
    if (f.grund.empty()) {
      EXPECT_TRUE(dateien);
      EXPECT_FALSE(t->meldung());
    } else if (f.temporaer) {
      EXPECT_FALSE(dateien);
      EXPECT_EQ(t->meldung(), "Der Bericht ließ sich nicht schreiben: „" + tmp.string() + "“ (" + f.grund + "). " +
                                  plattform::kAndererTemporaerOrdner);
    } else {
      EXPECT_FALSE(dateien);
      EXPECT_EQ(t->meldung(), "Der Bericht ließ sich nicht schreiben: „" + ordner.string() + "“ (" + f.grund + "). " +
                                  plattform::kAndererTemporaerOrdner);
    }
    if (f.temporaer) {
      EXPECT_EQ(fs::exists(ordner), vorher) << "the report folder is made in a refused folder";
    }
  }
  ::chmod(tmp.c_str(), 0755);
  if (!root) return;  // only root can give a folder or a link to another user
  const struct {
    const char* was;
    bool verweis;
    const char* grund;
  } fremde[] = {{"another user's folder", false, "der Ordner gehört einem anderen Benutzer"},
                {"another user's link to the user's folder", true, "eine Verknüpfung eines anderen Benutzers"}};
  for (const auto& f : fremde) {
    SCOPED_TRACE(f.was);
    fs::remove_all(ordner);
    fs::remove_all(anderswo);
    if (f.verweis) {
      fs::create_directory(anderswo);
      ::chmod(anderswo.c_str(), 0700);
      fs::create_directory_symlink(anderswo, ordner);
      ASSERT_EQ(::lchown(ordner.c_str(), plattform::testhilfe::kNiemand, plattform::testhilfe::kNiemand), 0);
    } else {
      fs::create_directory(ordner);
      ::chmod(ordner.c_str(), 0700);
      ASSERT_EQ(::chown(ordner.c_str(), plattform::testhilfe::kNiemand, plattform::testhilfe::kNiemand), 0);
    }
    t->setzeMeldung(std::nullopt);
    EXPECT_FALSE(t->berichtDateien());
    EXPECT_EQ(t->meldung(), "Der Bericht ließ sich nicht schreiben: „" + ordner.string() + "“ (" + f.grund + "). " +
                                plattform::kAndererTemporaerOrdner);
    EXPECT_TRUE(plattform::eintraege(f.verweis ? anderswo : ordner).empty());
  }
  unsetenv("XDG_CACHE_HOME");
  fs::remove(ort / "datei");
}

TEST_F(TempoDateien, SavingCopiesBothIntoTheChosenFolderAndShowsThem) {
  auto t = mit(bericht());
  const fs::path ziel = ort / "ziel";
  fs::create_directories(ziel);
  std::ofstream(ziel / "Phasenhof-Tempo-2026-03-14-Kiste-2.json") << "alt";
  std::vector<fs::path> gezeigt;
  t->setzeOrdnerWaehler([&](std::function<void(const fs::path&)> gewaehlt) { gewaehlt(ziel); });
  t->setzeZeiger([&](const std::vector<fs::path>& d) { gezeigt = d; });
  t->berichtSichern();
  ASSERT_EQ(gezeigt.size(), 2u);
  EXPECT_EQ(gezeigt[1], ziel / "Phasenhof-Tempo-2026-03-14-Kiste-2.json");
  EXPECT_EQ(tempo_json::lesenText(*plattform::liesDatei(gezeigt[1], 1 << 20)), bericht());
  EXPECT_TRUE(fs::exists(gezeigt[0]));
}

// Where a file cannot be saved, the earlier report of the same names stays byte for byte, nothing is shown
// in the file manager, and the alert names the file by its full path and the cause: a folder the user may
// not write into (as root tried as the user "nobody"), a full disk (a small tmpfs, where the test may mount
// one), and a folder in the place of the JSON document after the page was saved, which the alert names as
// saved. Without a window's alert the model's message says the same.
TEST_F(TempoDateien, ASaveThatFailsKeepsTheEarlierFilesAndSaysWhichAndWhy) {
  auto t = mit(bericht());
  const std::string html = "Phasenhof-Tempo-2026-03-14-Kiste-2.html", json = "Phasenhof-Tempo-2026-03-14-Kiste-2.json";
  const std::string titel = "Der Bericht ließ sich nicht sichern.";
  fs::path ziel;
  std::vector<std::string> alarme;
  bool gezeigt = false;
  t->setzeOrdnerWaehler([&](std::function<void(const fs::path&)> gewaehlt) { gewaehlt(ziel); });
  t->setzeZeiger([&](const std::vector<fs::path>&) { gezeigt = true; });
  t->setzeAlarm([&](const std::string& was, const std::string& text) { alarme.push_back(was + "|" + text); });
  const auto frueher = [&] {
    fs::create_directories(ziel);
    std::ofstream(ziel / html, std::ios::binary) << "<p>der Bericht vom Morgen</p>";
    std::ofstream(ziel / json, std::ios::binary) << "{\"vom\": \"Morgen\"}";
  };
  const auto unveraendert = [&] {
    EXPECT_EQ(plattform::liesDatei(ziel / html, 1 << 20), "<p>der Bericht vom Morgen</p>");
    EXPECT_EQ(plattform::liesDatei(ziel / json, 1 << 20), "{\"vom\": \"Morgen\"}");
  };

  // A folder of mode 0555.
  ASSERT_EQ(chmod(ort.c_str(), 0755), 0);
  ziel = ort / "ziel-ro";
  frueher();
  ASSERT_EQ(chmod(ziel.c_str(), 0555), 0);
  const std::optional<std::string> imKind = plattform::testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    t->berichtSichern();
    return (gezeigt ? "gezeigt " : "") + (alarme.empty() ? std::string("kein Alarm") : alarme[0]);
  });
  EXPECT_EQ(imKind, titel + "|„" + (ziel / html).string() + "“ ließ sich nicht schreiben (keine Berechtigung).");
  unveraendert();
  EXPECT_EQ(plattform::eintraege(ziel).size(), 2u);

  // A folder in the place of the JSON document: the page is saved, and said to be.
  ziel = ort / "ziel";
  frueher();
  fs::remove(ziel / json);
  fs::create_directories(ziel / json / "drin");
  t->berichtSichern();
  const std::string zweite = "„" + (ziel / json).string() + "“ ließ sich nicht schreiben (an dieser Stelle liegt ein "
                             "Ordner). „" + (ziel / html).string() + "“ ist gesichert.";
  EXPECT_EQ(alarme, std::vector<std::string>{titel + "|" + zweite});
  EXPECT_FALSE(gezeigt);
  EXPECT_EQ(plattform::liesDatei(ziel / html, 1 << 20), tempo_bericht::html(*t->bericht()));
  EXPECT_TRUE(fs::is_directory(ziel / json / "drin"));
  EXPECT_EQ(plattform::eintraege(ziel).size(), 2u);
  // The same in the message, without a window.
  t->setzeAlarm(nullptr);
  t->berichtSichern();
  EXPECT_EQ(t->meldung(), titel + "\n" + zweite);
  EXPECT_FALSE(gezeigt);

  // A full disk that holds the day's earlier report.
  ziel = ort / "stick";
  fs::create_directories(ziel);
  plattform::testhilfe::KleinesDateisystem stick(ziel, "300k");
  if (!stick.bereit()) GTEST_SKIP() << "the full disk was left out: no tmpfs can be mounted here";
  frueher();
  {
    std::ofstream fueller(ziel / "fueller", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 200 && fueller; ++i) fueller << block << std::flush;
  }
  struct statvfs platz {};
  ASSERT_EQ(statvfs(ziel.c_str(), &platz), 0);
  ASSERT_EQ(platz.f_bavail, 0u);
  alarme.clear();
  t->setzeAlarm([&](const std::string& was, const std::string& text) { alarme.push_back(was + "|" + text); });
  t->berichtSichern();
  EXPECT_EQ(alarme, std::vector<std::string>{titel + "|„" + (ziel / html).string() +
                                             "“ ließ sich nicht schreiben (Datenträger voll)."});
  EXPECT_FALSE(gezeigt);
  unveraendert();
  EXPECT_EQ(plattform::eintraege(ziel).size(), 3u);
}

TEST_F(TempoDateien, MailThroughXdgEmailOrAMessage) {
  auto t = mit(bericht());
  // No xdg-email on PATH.
  t->anTannwerft();
  EXPECT_EQ(t->meldung(),
            "Auf diesem Rechner ist kein Mail-Programm eingerichtet. Sichere den Bericht und schick ihn an "
            "kontakt@phasenhof.example.");

  const fs::path log = ort / "mail.log";
  const fs::path programm = ort / "bin" / "xdg-email";
  // The log appears whole (written aside, then renamed), so the test waits for it and not for a time.
  std::ofstream(programm) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > " << log.string()
                          << ".teil && /bin/mv " << log.string() << ".teil " << log.string()
                          << "\nstatus=0; [ -f '" << (ort / "status").string() << "' ] && read status < '"
                          << (ort / "status").string() << "'\nexit $status\n";
  fs::permissions(programm, fs::perms::owner_all);
  t->setzeMeldung(std::nullopt);
  t->anTannwerft();
  ASSERT_TRUE(tempo_test::warteBis([&] { return fs::exists(log); }, 120000));
  tempo_test::pumpen(300);
  EXPECT_FALSE(t->meldung());
  const fs::path ordner = ort / "tmp" / "PhasenhofTempo";
  const std::string erwartet = "--subject\n--\nPhasenhof Tempo-Messung: Rechenwerk, 23 GB\n--\n--body\n--\n"
                               "Hallo Phasenhof-Gruppe,\n\nhier meine Tempo-Messung aus der App Phasenhof (Kurz, "
                               "Kiste/2). Der Bericht hängt an.\n\n--\n--attach\n--\n" +
                               (ordner / "Phasenhof-Tempo-2026-03-14-Kiste-2.html").string() + "\n--\n--attach\n--\n" +
                               (ordner / "Phasenhof-Tempo-2026-03-14-Kiste-2.json").string() +
                               "\n--\nkontakt@phasenhof.example\n--\n";
  EXPECT_EQ(plattform::liesDatei(log, 1 << 20), erwartet);

  // A mail program that fails.
  std::ofstream(ort / "status") << "3\n";
  t->anTannwerft();
  ASSERT_TRUE(tempo_test::warteBis([&] { return t->meldung().has_value(); }, 120000));
  EXPECT_EQ(t->meldung(),
            "Das Mail-Programm ließ sich nicht öffnen. Sichere den Bericht und schick ihn an kontakt@phasenhof.example.");
}

}  // namespace
