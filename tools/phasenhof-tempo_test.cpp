// phasenhof-tempo as a developer runs it: a whole benchmark on the test case list, the library alone and
// with two stand-in simulators found by the system's Python, writing the stored report and the HTML page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "befehl_testhilfe.h"

namespace {

namespace fs = std::filesystem;

struct PhasenhofTempo : ::testing::Test {
  void SetUp() override {
    char muster[] = "/tmp/phasenhof-tempo-cli.XXXXXX";
    ASSERT_NE(mkdtemp(muster), nullptr);
    ort = muster;
  }
  void TearDown() override { fs::remove_all(ort); }

  // The command line with a home, data and settings folder of its own.
  std::string befehl(const std::string& argumente, const std::string& umgebung = "") const {
    return "HOME=" + ort.string() + " XDG_DATA_HOME=" + (ort / "daten").string() + " XDG_CONFIG_HOME=" +
           (ort / "konfig").string() + " " + umgebung + " " + PH_TEMPO + " --faelle " + PH_TESTDATA +
           "/tempo/faelle.json --html " + (ort / "bericht.html").string() + " " + argumente + " 2>" +
           (ort / "fehler.txt").string();
  }

  std::string lies(const fs::path& p) const {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path ort;
};

TEST_F(PhasenhofTempo, LibraryAloneWritesBothFiles) {
  const Ergebnis e = starte(befehl("--umfang kurz --gegner keine"));
  ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(e.aus.find("Klein 6: Kern exakt "), std::string::npos) << e.aus;
  const std::string json = lies(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json");
  EXPECT_NE(json.find("\"umfang\": \"kurz\""), std::string::npos) << json;
  const std::string html = lies(ort / "bericht.html");
  EXPECT_NE(html.find("<b>Klein 4</b><br><span>Kern exakt "), std::string::npos);
  EXPECT_EQ(html.find("Gegen andere Simulatoren"), std::string::npos);
  EXPECT_NE(lies(ort / "fehler.txt").find("[12/12] Phasenhof-Kern einfach, Ende: Klein 6"), std::string::npos);
}

TEST_F(PhasenhofTempo, StandInSimulatorsOfTheSystemPython) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const Ergebnis e = starte(befehl("--gegner aer,lightning-einfach",
                                   std::string("PYTHONPATH=") + PH_TESTDATA + "/tempo/gegner"));
  ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(e.aus.find("Qiskit Aer: schneller in "), std::string::npos) << e.aus;
  EXPECT_NE(e.aus.find("PennyLane Lightning, einfach: schneller in "), std::string::npos) << e.aus;
  const std::string html = lies(ort / "bericht.html");
  EXPECT_NE(html.find("<span class=\"klein\">Qiskit Aer 0.99.1+ersatz · doppelte Genauigkeit</span>"), std::string::npos);
  EXPECT_EQ(html.find("lief nicht durch"), std::string::npos) << html;
  EXPECT_EQ(html.find("qsim"), html.find("bei qsim die bessere") + 4);  // found, not chosen
}

TEST_F(PhasenhofTempo, ReportPlaceIsCheckedBeforeAnythingRuns) {
  std::ofstream(ort / "datei.txt") << "kein Ordner";
  const struct {
    std::string ziel, meldung;
  } faelle[] = {
      {"/nonexistent/dir/x.html", "Den Ordner /nonexistent/dir gibt es nicht."},
      {(ort / "fehlt" / "x.html").string(), "Den Ordner " + (ort / "fehlt").string() + " gibt es nicht."},
      {(ort / "datei.txt" / "x.html").string(), (ort / "datei.txt").string() + " ist kein Ordner."},
      {ort.string(), "An dieser Stelle liegt ein Ordner."},
  };
  for (const auto& f : faelle) {
    // The later --html wins; no search for simulators and no measuring before the refusal.
    const Ergebnis e = starte(befehl("--umfang kurz --html " + f.ziel));
    EXPECT_EQ(e.status, 1) << f.ziel;
    EXPECT_EQ(e.aus, "") << f.ziel;
    EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: --html " + f.ziel + ": " + f.meldung + "\n");
  }
  EXPECT_FALSE(fs::exists(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json"));
}

// A stand-in that answers 1e300 seconds: the time was never measured, so it is "lief nicht durch" in the
// summary, the page and the stored report, and no tile counts it, let alone as a win.
TEST_F(PhasenhofTempo, AHugeCompetitorTimeIsNotThroughAndNoWin) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const Ergebnis e = starte(befehl("--gegner aer", std::string("PYTHONPATH=") + PH_TESTDATA +
                                                        "/tempo/gegner PHASENHOF_ERSATZ_GEGNER=aer=riesig"));
  ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(e.aus.find("Klein 4: Kern exakt "), std::string::npos) << e.aus;
  EXPECT_NE(e.aus.find(", Qiskit Aer lief nicht durch\n"), std::string::npos) << e.aus;
  EXPECT_NE(e.aus.find("Qiskit Aer: schneller in 0 von 0 Schaltungen\n"), std::string::npos) << e.aus;
  EXPECT_EQ(e.aus.find(" min "), std::string::npos) << e.aus;
  EXPECT_EQ(e.aus.find(", bis zu "), std::string::npos) << e.aus;
  const std::string html = lies(ort / "bericht.html");
  EXPECT_NE(html.find("Unser Kern ist bis zu –-mal so schnell wie Qiskit Aer.</b><span>Schneller in 0 von 0 "),
            std::string::npos) << html;
  EXPECT_NE(html.find(" · Qiskit Aer lief nicht durch</span>"), std::string::npos) << html;
  EXPECT_EQ(html.find("-9223372036854775808"), std::string::npos);
  const std::string json = lies(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json");
  EXPECT_EQ(json.find("1e+300"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fehler\": \"lief nicht durch\""), std::string::npos) << json;
}

TEST_F(PhasenhofTempo, UnknownScopeOrCompetitor) {
  EXPECT_EQ(starte(befehl("--umfang lang")).status, 1);
  EXPECT_EQ(starte(befehl("--gegner quest")).status, 1);
  EXPECT_EQ(starte(befehl("--umfang")).status, 2);
  EXPECT_FALSE(fs::exists(ort / "bericht.html"));
}

}  // namespace
