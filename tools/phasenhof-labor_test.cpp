// The built phasenhof-labor program on command lines, as a person would call it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "befehl_testhilfe.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace {

std::string labor(const std::string& argumente) { return std::string(PH_LABOR) + " " + argumente; }

TEST(PhasenhofLabor, PicoAnswersEachLine) {
  const Ergebnis e = starte("echo 'FREQ 1555.02' | " + labor("pico"));
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.aus, "OK freq=1555.0200 eingerastet=1\n");

  const Ergebnis zeilen = starte("printf 'WER\\r\\n\\nSTUFE 9\\nVERSUCH BELL\\nGEDACHT TEMPO 0\\n' | " + labor("pico --tempo 0.5"));
  EXPECT_EQ(zeilen.status, 0);
  EXPECT_EQ(zeilen.aus,
            "OK name=ze-roro fassung=trockenlauf-1 gedacht=1\nFEHLER leere Zeile\nFEHLER Stufe außerhalb von 0 bis 3\n"
            "OK versuch=BELL\nOK tempo=0.0\n");
}

TEST(PhasenhofLabor, PicoReadsTheShippedCurves) {
  // Level 3 on the qubit line: the light dips by the computed depth, far off the line it does not.
  const Ergebnis e = starte("printf 'FREQ 1554.996\\nPAAR 50 100\\nFREQ 1540\\nPAAR 50 100\\n' | " + labor("pico --tempo 0"));
  ASSERT_EQ(e.status, 0);
  const std::size_t erste = e.aus.find(" v=");
  const std::size_t zweite = e.aus.find(" v=", erste + 1);
  ASSERT_NE(zweite, std::string::npos) << e.aus;
  EXPECT_LT(std::stod(e.aus.substr(erste + 3)), 0.975) << e.aus;
  EXPECT_GT(std::stod(e.aus.substr(zweite + 3)), 0.99) << e.aus;
}

TEST(PhasenhofLabor, StationRequests) {
  const Ergebnis leer = starte(labor("messplatz GET /api/lauf"));
  EXPECT_EQ(leer.status, 0);
  EXPECT_EQ(leer.aus, "200\napplication/json; charset=utf-8\n{\"leer\":true}\n");
  EXPECT_EQ(starte(labor("messplatz GET /nicht/da")).aus.substr(0, 4), "404\n");

  const Ergebnis lauf = starte(labor("messplatz POST /api/messen '{\"punkte\": 11, \"paare\": 1}' --bis-fertig"));
  ASSERT_EQ(lauf.status, 0);
  ASSERT_EQ(lauf.aus.rfind("200\napplication/json; charset=utf-8\n{\"id\":\"", 0), 0u) << lauf.aus;
  const std::string letzte = lauf.aus.substr(lauf.aus.rfind('\n', lauf.aus.size() - 2) + 1);
  const nlohmann::json satz = nlohmann::json::parse(letzte);
  EXPECT_EQ(satz["laeuft"], false);
  EXPECT_EQ(satz["punkte"].size(), 11u);
}

TEST(PhasenhofLabor, WorkbenchRequests) {
  const Ergebnis katalog = starte(labor("werkbank GET /api/katalog"));
  ASSERT_EQ(katalog.status, 0);
  ASSERT_EQ(katalog.aus.rfind("200\napplication/json; charset=utf-8\n\n{", 0), 0u) << katalog.aus.substr(0, 200);
  const nlohmann::json k = nlohmann::json::parse(katalog.aus.substr(katalog.aus.find('{')));
  EXPECT_TRUE(k["start"].is_object());
  EXPECT_FALSE(k["teile"].empty());

  // A download names its file on the third line; the body follows unchanged.
  const Ergebnis stl = starte(labor("werkbank GET /blatt/stl-deckel"));
  ASSERT_EQ(stl.status, 0);
  EXPECT_EQ(stl.aus.rfind("200\nmodel/stl\ndeckel.stl\nsolid ", 0), 0u) << stl.aus.substr(0, 200);

  EXPECT_EQ(starte(labor("werkbank GET /blatt/gibts-nicht")).aus.substr(0, 4), "404\n");
  EXPECT_EQ(starte(labor("werkbank POST /api/zustand '[1]'")).aus,
            "400\napplication/json; charset=utf-8\n\n{\"fehler\":\"Anfrage nicht lesbar\"}\n");

  // A computation through the real programs: the state of the start setup.
  const Ergebnis zustand = starte(labor("werkbank POST /api/zustand \"$(cat " + std::string(PH_START_AUFBAU) + ")\""));
  ASSERT_EQ(zustand.status, 0);
  ASSERT_EQ(zustand.aus.rfind("200\n", 0), 0u) << zustand.aus;
  const nlohmann::json z = nlohmann::json::parse(zustand.aus.substr(zustand.aus.find('{')));
  EXPECT_LE(z["zustand"]["leuchten_relativ"].get<double>(), 1.0);
}

// A temporary folder that is not there, with no session or cache folder to give way to, is the application's
// failure, not the request's: named with its cause and the way out.
TEST(PhasenhofLabor, AMissingTemporaryFolderIsNamedAndTheRequestNotBlamed) {
  const Ergebnis e = starte("TMPDIR=/nonexistent/phasenhof-tmp XDG_CACHE_HOME=/dev/null/cache " +
                            labor("werkbank POST /api/zustand \"$(cat " + std::string(PH_START_AUFBAU) + ")\""));
  ASSERT_EQ(e.status, 0);
  const std::string kopf = "500\napplication/json; charset=utf-8\n\n";
  ASSERT_EQ(e.aus.rfind(kopf, 0), 0u) << e.aus;
  const nlohmann::json antwort = nlohmann::json::parse(e.aus.substr(kopf.size()), nullptr, false);
  const std::string text = antwort.value("fehler", "");
  const std::string anfang = "Die Aufbaudatei „/nonexistent/phasenhof-tmp/werkbank-";
  const std::string ende =
      ".json“ ließ sich nicht anlegen (Ordner nicht vorhanden). " + std::string(plattform::kAndererTemporaerOrdner);
  ASSERT_EQ(text.size(), anfang.size() + 36 + ende.size()) << text;
  EXPECT_EQ(text.substr(0, anfang.size()), anfang);
  EXPECT_EQ(text.substr(anfang.size() + 36), ende);
}

// A temporary folder that only the user can change is used: one whose group holds nobody but the user (as
// `mkdir ~/tmp` makes it with the umask 002), and one open to all inside a folder nobody else may pass.
TEST(PhasenhofLabor, ATemporaryFolderOnlyTheUserCanChangeIsUsed) {
  namespace fs = std::filesystem;
  const plattform::testhilfe::TemporaererOrdner ort("ph-labor-tmp");
  ASSERT_EQ(::chmod(ort.pfad().c_str(), 0755), 0);
  fs::create_directories(ort.pfad() / "zu" / "offen");
  ASSERT_EQ(::chmod((ort.pfad() / "zu" / "offen").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((ort.pfad() / "zu").c_str(), 0700), 0);
  std::vector<fs::path> ordner = {ort.pfad() / "zu" / "offen"};
  // Only where other users reach the folder does its group matter.
  const std::optional<gid_t> nurMeine = plattform::testhilfe::gruppeNurMeine();
  if (nurMeine && plattform::testhilfe::fuerAndereErreichbar(ort.pfad())) {
    fs::create_directory(ort.pfad() / "gruppe");
    ASSERT_EQ(::chown((ort.pfad() / "gruppe").c_str(), static_cast<uid_t>(-1), *nurMeine), 0);
    ASSERT_EQ(::chmod((ort.pfad() / "gruppe").c_str(), 0775), 0);
    ordner.push_back(ort.pfad() / "gruppe");
  } else {
    std::cout << "[ SKIPPED  ] the private group's folder: this user's group is not theirs alone, or other users "
                 "cannot reach "
              << ort.pfad() << "\n";
  }
  for (const fs::path& tmp : ordner) {
    SCOPED_TRACE(tmp);
    const Ergebnis e = starte("TMPDIR='" + tmp.string() + "' " +
                              labor("werkbank POST /api/zustand \"$(cat " + std::string(PH_START_AUFBAU) + ")\""));
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.aus.rfind("200\n", 0), 0u) << e.aus;
    EXPECT_TRUE(fs::is_empty(tmp));  // the setup file went
  }
}

TEST(PhasenhofLabor, WrongCallsShowTheUsage) {
  for (const char* falsch : {"", "flug", "pico --tempo", "pico --tempo x", "pico --schnell", "messplatz GET",
                             "messplatz GET /a b c", "werkbank GET", "werkbank GET /a b c"}) {
    EXPECT_EQ(starte(labor(falsch) + " </dev/null 2>/dev/null").status, 2) << falsch;
  }
}

TEST(PhasenhofLabor, HelpPrintsTheUsageOnStandardOutput) {
  for (const char* hilfe : {"--help", "-h"}) {
    const Ergebnis e = starte(labor(hilfe) + " </dev/null 2>&1");
    EXPECT_EQ(e.status, 0) << hilfe;
    EXPECT_EQ(e.aus,
              "Aufruf: phasenhof-labor pico [--tempo X]\n"
              "        phasenhof-labor messplatz METHODE WEG [KOERPER] [--bis-fertig]\n"
              "        phasenhof-labor werkbank METHODE WEG [KOERPER]\n")
        << hilfe;
  }
  // Standard output alone carries it.
  EXPECT_EQ(starte(labor("--help") + " 2>/dev/null").aus.rfind("Aufruf: phasenhof-labor pico", 0), 0u);
}

}  // namespace
