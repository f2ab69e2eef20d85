/*
 * Checks the loader against hand-written files, then the shipped data against three references:
 * the Python generator that writes it, the lengths and ranges its lists must have, and the line
 * positions computed by the engine program. The first test works in a temporary root, the
 * generator test compares a temporary root with the shipped one, and the others read the shipped
 * root. The generator and engine tests start external programs through the shell.
 */
#include "labor/messplatz_daten.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labor/gedachter_pico.h"
#include "labor/zuzazid_testhilfe.h"
#include "labor/zuzazid_zahlen.h"

namespace {

using json = nlohmann::json;

const char* const kDateien[] = {"rechnung.json", "rechnung-qubit.json", "rechnung-bell.json",
                                "rechnung-kernlinie.json", "rechnung-kernrabi.json"};

// Read in binary mode, so the comparison with the generator's output is byte for byte, line ends
// included.
std::string inhalt(const std::filesystem::path& pfad) {
  std::ifstream ein(pfad, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

TEST(MessplatzDaten, OneLoaderForObjectsOnly) {
  ZuzazidWurzel wurzel;
  // Each file stands for one case: an array, a good object, broken JSON, a bare number and, for
  // "rechnung-kernrabi.json", no file at all.
  wurzel.schreibeText("rechnung.json", "[1, 2]");
  wurzel.schreibeText("rechnung-qubit.json", R"({"dt_us": 0.1})");
  wurzel.schreibeText("rechnung-bell.json", "{kaputt");
  wurzel.schreibeText("rechnung-kernlinie.json", "7");
  const MessplatzDaten d = MessplatzDaten::lade(wurzel.pfad());
  EXPECT_EQ(d.rechnung, json::object());
  ASSERT_TRUE(d.qubit);
  EXPECT_EQ((*d.qubit)["dt_us"], 0.1);
  EXPECT_FALSE(d.bell);
  EXPECT_FALSE(d.kern);
  EXPECT_FALSE(d.kernrabi);
  // The same array that lade replaced by an empty object is reported as absent when the file is
  // asked for directly.
  EXPECT_FALSE(ladeMessplatzDatei("rechnung.json", wurzel.pfad()));
  EXPECT_TRUE(ladeMessplatzDatei("rechnung-qubit.json", wurzel.pfad()));
}

// The shipped files are exactly what the generator writes.
TEST(MessplatzDaten, ShippedFilesComeFromTheGenerator) {
  // The empty script only tests whether the interpreter starts; without it the test is skipped,
  // not failed.
  if (std::system("/usr/bin/python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no /usr/bin/python3";
  ZuzazidWurzel neu;
  const std::filesystem::path quelle = std::filesystem::path(PH_TESTDATA).parent_path();
  const std::string befehl = "/usr/bin/python3 " + (quelle / "tools" / "labordaten.py").string() + " " +
                             (neu.pfad() / "messplatz").string();
  ASSERT_EQ(std::system(befehl.c_str()), 0) << befehl;
  for (const char* name : kDateien) {
    EXPECT_EQ(inhalt(neu.pfad() / "messplatz" / name), inhalt(gelieferteZuzazidwurzel() / "messplatz" / name)) << name;
  }
}

// A fatal assertion here ends only this helper; the calling test goes on with its next line.
void aufsteigend(const std::vector<double>& achse, const std::string& name) {
  ASSERT_GE(achse.size(), 2u) << name;
  for (std::size_t i = 1; i < achse.size(); ++i) ASSERT_LT(achse[i - 1], achse[i]) << name << " at " << i;
}

std::vector<double> liste(const json& wert) { return zuzazid::zahlen(wert); }

TEST(MessplatzDaten, EveryListIsAsLongAsItsAxis) {
  const MessplatzDaten d = MessplatzDaten::lade(gelieferteZuzazidwurzel());
  ASSERT_TRUE(d.qubit && d.bell && d.kern && d.kernrabi);

  for (const char* seite : {"mit", "ohne"}) {
    const json& s = d.rechnung.at(seite);
    ASSERT_GT(s.at("df_MHz").get<double>(), 0);
    const json& kurven = s.at("kurven");
    ASSERT_EQ(kurven.size(), 8u) << seite;  // four levels, two pump levels each
    for (const json& k : kurven) {
      // The first curve is the yardstick: the other curves of the same side must have as many
      // points as it has.
      EXPECT_EQ(liste(k.at("signal")).size(), liste(kurven[0].at("signal")).size()) << seite;
      EXPECT_TRUE(k.at("einbruch").is_number() && k.at("frequenz_MHz").is_number() && k.contains("breite_MHz"));
    }
  }
  const json& q = *d.qubit;
  for (const char* p : {"23", "26"}) EXPECT_GT(liste(q.at("rabi").at(p).at("kontrast")).size(), 100u) << p;
  EXPECT_EQ(q.at("rabi").at("26").at("halbe_drehung_us"), 0.52);
  for (const char* delta : {"0", "1", "2", "3"}) EXPECT_FALSE(liste(q.at("ramsey").at("kurven").at(delta).at("kontrast")).empty());
  aufsteigend(liste(q.at("echo").at("freie_zeit_us")), "freie_zeit_us");
  EXPECT_EQ(liste(q.at("echo").at("kontrast")).size(), liste(q.at("echo").at("freie_zeit_us")).size());

  const json& k = *d.kern;
  const std::vector<double> verstimmung = liste(k.at("verstimmung_kHz"));
  aufsteigend(verstimmung, "verstimmung_kHz");
  // The axis covers more than a search can ask for: starte allows a span of at most 40 kHz, which
  // is 20 kHz to either side.
  EXPECT_EQ(verstimmung.front(), -30);
  EXPECT_EQ(verstimmung.back(), 30);
  for (std::size_t i = 1; i < verstimmung.size(); ++i) {
    // The first step is the reference for all others; the tolerance only absorbs floating-point
    // rounding.
    EXPECT_NEAR(verstimmung[i] - verstimmung[i - 1], verstimmung[1] - verstimmung[0], 1e-9);
  }
  // A half turn takes half a period: at 2.5 kHz the period is 400 us, so 200 us, and at 5 kHz 100
  // us.
  EXPECT_EQ(k.at("staerken").at("2.5").at("rf_pi_us"), 200.0);
  EXPECT_EQ(k.at("staerken").at("5").at("rf_pi_us"), 100.0);
  for (const auto& [s, eintrag] : k.at("staerken").items()) {
    EXPECT_EQ(liste(eintrag.at("leuchten")).size(), verstimmung.size()) << s;
    EXPECT_TRUE(eintrag.at("tiefe").is_number()) << s;
  }

  const json& kr = *d.kernrabi;
  const std::vector<double> tau = liste(kr.at("tau_us"));
  aufsteigend(tau, "tau_us");
  EXPECT_EQ(tau.front(), 0);
  // This end equals the largest "bis_us" that starte accepts for "kernrabi"; the 5000 of the Bell
  // axis below matches its limit in the same way.
  EXPECT_EQ(tau.back(), 3000);
  for (const auto& [s, eintrag] : kr.at("staerken").items()) EXPECT_EQ(liste(eintrag.at("leuchten")).size(), tau.size()) << s;

  const json& b = *d.bell;
  const std::vector<double> bellTau = liste(b.at("tau_us"));
  aufsteigend(bellTau, "bell tau_us");
  EXPECT_EQ(bellTau.back(), 5000);
  // A quarter period at 2.5 kHz, the same 250 / 2.5 that fahreKernlinie uses when no pulse has
  // been measured.
  EXPECT_EQ(b.at("rf_halbpuls_us"), 100.0);
  // The number after the bar is the detuning in kHz; these are the values that the controller's
  // refusal lists as computed.
  for (const char* fall : {"voll|0", "voll|0.5", "voll|0.75", "voll|1", "voll|1.5", "voll|2"}) {
    const json& f = b.at("faelle").at(fall);
    EXPECT_EQ(liste(f.at("mit")).size(), bellTau.size()) << fall;
    EXPECT_EQ(liste(f.at("ohne")).size(), bellTau.size()) << fall;
    for (const char* wert : {"phasenabstand_grad", "hub_mit", "hub_ohne"}) EXPECT_TRUE(f.at(wert).is_number()) << fall;
  }
  for (const json* datei : {&b, &k, &kr}) {
    EXPECT_EQ(datei->at("mw_pi_us"), 0.52);
    EXPECT_TRUE(datei->at("rauschen_je_paar_relativ").is_number());
  }
}

// The lines of the simulated stone are those of our own engine at 470 G.
TEST(MessplatzDaten, LinesAreTheEnginesAt470Gauss) {
  const std::string programm = std::string(PH_BUILD_ROOT) + "/libexec/phasenhof/steinrechner";
  // The doubled backslashes reach the shell as "\n", and printf there turns them into the line
  // breaks of the engine's input.
  const std::string befehl =
      "printf 'PHASENHOF_ZUZAZID_V1\\nWERT feld_G 470\\nOPTION exakt 1\\nLINIEN\\n' | " + programm + " --threads 2";
  FILE* p = popen(befehl.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string aus;
  char puffer[4096];
  std::size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) aus.append(puffer, n);
  // The shell reports the status of the last command in the pipe, so this checks the engine and
  // not printf.
  ASSERT_EQ(pclose(p), 0) << aus;
  const json linien = json::parse(aus).at("ergebnisse").at(0);

  const MessplatzDaten d = MessplatzDaten::lade(gelieferteZuzazidwurzel());
  const std::vector<double> gespeichert = liste(d.rechnung.at("linien_MHz"));
  ASSERT_EQ(gespeichert.size(), 3u);
  // The tolerance is 0.5 kHz, given in MHz.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(gespeichert[i], linien.at("linien").at(i).get<double>(), 0.0005) << i;
  const double kern = linien.at("kernlinie").at(1).get<double>();  // the nuclear line with the electron in mI = 0
  for (const json* datei : {&*d.bell, &*d.kern, &*d.kernrabi}) {
    EXPECT_NEAR(datei->at("kernlinie_MHz").get<double>(), kern, 0.0005);
    EXPECT_NEAR(datei->at("elektronlinie_mI0_MHz").get<double>(), linien.at("linien").at(1).get<double>(), 0.0005);
  }
}

}  // namespace
