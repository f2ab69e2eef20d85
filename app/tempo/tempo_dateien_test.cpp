// The report's files in the temporary folder, and the e-mail to the maker through a stand-in xdg-email on
// PATH that logs its arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "plattform/dateien.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_testhilfe.h"

namespace {

namespace fs = std::filesystem;

struct TempoDateien : tempo_test::Bank {
  void SetUp() override {
    tempo_test::Bank::SetUp();
    setenv("TMPDIR", (ort / "tmp").c_str(), 1);
    fs::create_directories(ort / "tmp");
    fs::create_directories(ort / "bin");
    pfad = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (ort / "bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", pfad.c_str(), 1);
    tempo_test::Bank::TearDown();
  }

  // A model that shows `b` (stored as the last report).
  std::unique_ptr<Tempo> mit(const TempoBericht& b) {
    std::ofstream(tempo_ablage::ordner() / "letzter.json") << *tempo_json::text(b);
    return std::make_unique<Tempo>(tempo_test::stille());
  }

  std::string pfad;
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

  // A folder in place of the page: the files cannot be written.
  fs::remove((*dateien)[0]);
  fs::create_directories((*dateien)[0]);
  EXPECT_FALSE(t->berichtDateien());
  EXPECT_EQ(t->meldung(), "Der Bericht ließ sich nicht schreiben.");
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
                          << "\nexit ${MAIL_STATUS:-0}\n";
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
  setenv("MAIL_STATUS", "3", 1);
  t->anTannwerft();
  ASSERT_TRUE(tempo_test::warteBis([&] { return t->meldung().has_value(); }, 120000));
  unsetenv("MAIL_STATUS");
  EXPECT_EQ(t->meldung(),
            "Das Mail-Programm ließ sich nicht öffnen. Sichere den Bericht und schick ihn an kontakt@phasenhof.example.");
}

}  // namespace
