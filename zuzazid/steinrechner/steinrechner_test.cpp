// End-to-end tests: the built program on job texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "zuzazid/zuzazid_testhilfe.h"

namespace {

using zuzazid::test::Lauf;

// Helpers send job texts unchanged, so each test puts this line in front itself.
const std::string kKopf = "PHASENHOF_ZUZAZID_V1\n";

// The arguments travel as one text, so a value with spaces needs its own quotes, as in
// CommandLine.
Lauf rechne(const std::string& auftrag, const std::string& argumente = "--threads 2", const std::string& umgebung = "") {
  return zuzazid::test::lauf(std::string(PH_STEINRECHNER) + " " + argumente, auftrag, umgebung);
}

std::string testdatei(const std::string& name) {
  return zuzazid::test::datei_lesen(std::string(PH_TESTDATA) + "/zuzazid/" + name);
}

// The document with the values of "ms", "sekunden" and "threads" blanked, for byte comparisons.
std::string ohne_zeiten(const std::string& dokument) {
  std::string aus;
  size_t i = 0;
  while (i < dokument.size()) {
    bool zeit = false;
    // The quotes and the colon belong to the pattern, so a key such as "je_ms" is left alone. Only
    // the value is dropped: "threads":3 becomes "threads":_ and the key still takes part in the
    // comparison.
    for (const char* schluessel : {"\"ms\":", "\"sekunden\":", "\"threads\":"}) {
      const std::string s = schluessel;
      if (dokument.compare(i, s.size(), s) == 0) {
        aus += s + "_";
        i += s.size();
        while (i < dokument.size() && std::string("0123456789.e+-").find(dokument[i]) != std::string::npos) ++i;
        zeit = true;
        break;
      }
    }
    if (!zeit) aus += dokument[i++];
  }
  return aus;
}

// Runs a job that has to succeed and returns its parsed document. Besides status 0 it demands a
// silent error stream and one single line that ends in a newline.
nlohmann::json erfolg(const std::string& auftrag, const std::string& argumente = "--threads 2") {
  const Lauf l = rechne(auftrag, argumente);
  EXPECT_EQ(l.status, 0) << l.fehler;
  EXPECT_EQ(l.fehler, "");
  EXPECT_FALSE(l.aus.empty());
  // Expectations do not stop a test, and back() on an empty string is undefined, so an empty
  // output leaves here.
  if (l.aus.empty()) return {};
  EXPECT_EQ(l.aus.back(), '\n');
  EXPECT_EQ(l.aus.find('\n'), l.aus.size() - 1) << "one line";
  return nlohmann::json::parse(l.aus);
}

TEST(Steinrechner, HeaderOnlyGivesEmptyDocument) {
  const Lauf l = rechne(kKopf, "--threads 3");
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(ohne_zeiten(l.aus), "{\"implementation\":\"phasenhof-diamant-v1\",\"threads\":_,\"ergebnisse\":[],\"sekunden\":_}\n");
  EXPECT_EQ(nlohmann::json::parse(l.aus)["threads"], 3);
  // Comments, blank lines and extra header words.
  EXPECT_EQ(erfolg("# vorweg\n\n \t\r\nPHASENHOF_ZUZAZID_V1 mehr worte # kommentar\n\n")["ergebnisse"].size(), 0u);
}

struct Fehlerfall {
  const char* auftrag;  // after the header line unless it starts with '!'
  const char* meldung;
};

// Each job must end with status 1, an empty standard output and exactly one message. This also
// holds where earlier commands succeed: LINIEN before ZUSTAND has already made its record, but the
// program writes the document only after the whole job has run.
TEST(Steinrechner, FailuresWriteOneLineAndNoDocument) {
  const Fehlerfall faelle[] = {
      {"!", "leerer Auftrag"},
      {"!# nur Kommentar\n\n   \n", "leerer Auftrag"},
      {"!ZUSTAND\n", "Kopfzeile PHASENHOF_ZUZAZID_V1 fehlt"},
      {"!phasenhof_zuzazid_v1\n", "Kopfzeile PHASENHOF_ZUZAZID_V1 fehlt"},
      {"PHASENHOF_ZUZAZID_V1\n", "unbekannter Befehl: PHASENHOF_ZUZAZID_V1"},
      {"start stationaer\n", "unbekannter Befehl: start"},
      {"WERT D_gs # 2880\n", "Zahl fehlt in Zeile: WERT D_gs "},
      {"WERT D_gs zwei\n", "Zahl fehlt in Zeile: WERT D_gs zwei"},
      {"WERT D_gs 1e999\n", "Zahl fehlt in Zeile: WERT D_gs 1e999"},
      {"WERT feld_G nan\n", "Zahl fehlt in Zeile: WERT feld_G nan"},
      {"WERT\n", "Angabe fehlt in Zeile: WERT"},
      {"WERT d_gs 1\n", "unbekannter Wert: d_gs"},
      {"RATEN 1 2 3 4 5\n", "Zahl fehlt in Zeile: RATEN 1 2 3 4 5"},
      {"OPTION anregung Produkt\n", "unbekannte Anregung: Produkt"},
      {"OPTION exact 1\n", "unbekannte Option: exact"},
      {"START\n", "Angabe fehlt in Zeile: START"},
      {"START kalt\n", "START stationaer | thermisch | rein"},
      {"START rein g 1\n", "Zahl fehlt in Zeile: START rein g 1"},
      {"START rein x 1 1\n", "START rein g|e|s ms mI"},
      {"START rein g 3 0\n", "Platz ausserhalb 0 bis 2"},
      {"START rein x 0 -1\n", "Platz ausserhalb 0 bis 2"},
      {"START rein s 1e300 0\n", "Platz ausserhalb 0 bis 2"},
      {"ZUSTAND\n", "kein Zustand: zuerst START"},
      {"LINIEN\nZUSTAND voll\n", "kein Zustand: zuerst START"},
      {"MERKE a\n", "kein Zustand: zuerst START"},
      {"DUNKEL 1\n", "kein Zustand: zuerst START"},
      {"PULS 0 0 0 0 0 0 0\n", "kein Zustand: zuerst START"},
      {"LIES 1 0.1\n", "kein Zustand: zuerst START"},
      {"START thermisch\nHOLE a\n", "nichts gemerkt unter: a"},
      {"MITTEL 1 0.99 0\n", "MITTEL braucht mindestens eine Probe"},
      {"MITTEL 1 1e300 0\n", "MITTEL: hoechstens 1000 Proben"},
      {"KURVE feld_G 0 1 0.5\n", "KURVE braucht mindestens einen Punkt"},
      {"KURVE Feld_G 0 1 1000\n", "unbekannter Wert: Feld_G"},
      {"KURVE feld_G 0 1 1e12\n", "KURVE: hoechstens 10000 Punkte"},
      {"START thermisch\nLIES 1 0\n", "LIES: Schritt muss positiv sein"},
      {"START thermisch\nLIES 1 -0.1\n", "LIES: Schritt muss positiv sein"},
      {"START thermisch\nLIES 1e300 1e-300\n", "LIES: hoechstens 1000000 Schritte"},
      {"START thermisch\nLEUCHTKURVE 0 10\n", "LEUCHTKURVE: Schritt muss positiv sein"},
      {"START thermisch\nLEUCHTKURVE 0.01 1e300\n", "LEUCHTKURVE: hoechstens 1000000 Punkte"},
      {"QUERRELAXATION 100 0\n", "QUERRELAXATION: Schritt muss positiv sein"},
      {"QUERRELAXATION 1e300 1e-300\n", "QUERRELAXATION: zu viele Feldschritte (hoechstens 10000000)"},
      {"START stationaer\nPULS 0.1 2870 1 0 0 0 0\n", "angeregter Zustand oder Singulett noch besetzt: erst DUNKEL abwarten"},
      // Non-finite intermediate results are refused instead of being written.
      {"START thermisch\nDUNKEL 1e300\n", "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang"},
      {"START thermisch\nDUNKEL 1e308\n", "Matrix enthaelt keine endlichen Zahlen"},
      {"START rein g 1 1\nPULS 1e300 2870 5 0 0 0 0\n", "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang"},
      {"WERT T2e_gs 0\nSTART stationaer\n", "Gleichungssystem ist singulaer"},
      // Absurd durations and drives are refused before the matrix exponential squares a thousand times.
      {"MITTEL 1 41 1e300\nSTART thermisch\nPULS 1 2870 10 0 0 0 0\n",
       "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang"},
      {"START thermisch\nPULS 1 2870 1e300 0 0 0 0\n", "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang"},
      {"START thermisch\nPULS 1 1e300 10 0 0 0 0\n", "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang"},
      // A NUL byte in the line is shown, not cut off.
      {"WERT D_gs\xEF\xBF\xBD 1\n", "unbekannter Wert: D_gs\xEF\xBF\xBD"},
      {"RATEN 1e308 1 1 1 1 1\nSTART rein e 1 1\nZUSTAND\n", "nicht endliches Ergebnis: leuchten"},
  };
  for (const auto& f : faelle) {
    // The '!' is cut off and the rest sent as it stands, so "!ZUSTAND" becomes a job without
    // header and a bare "!" an empty input.
    const std::string auftrag = f.auftrag[0] == '!' ? std::string(f.auftrag + 1) : kKopf + f.auftrag;
    const Lauf l = rechne(auftrag);
    EXPECT_EQ(l.status, 1) << f.auftrag;
    EXPECT_EQ(l.aus, "") << f.auftrag;
    EXPECT_EQ(l.fehler, "steinrechner: " + std::string(f.meldung) + "\n") << f.auftrag;
  }
}

// A complete pair gives a count however odd its value, whereas a broken pair structure is a usage
// error. abc has no digits and -4 is below 2, so both give 1; ' +7x' stops at the x and gives 7;
// the long row of nines saturates at 2147483647. In "--threads 2 extra" the last word stands where
// an option name is expected.
TEST(Steinrechner, CommandLine) {
  struct Fall {
    const char* argumente;
    int threads;  // 0: usage error
  } faelle[] = {
      {"--threads 0", 1},  {"--threads abc", 1},  {"--threads -4", 1},
      {"--threads 3 --threads 5", 5}, {"--threads ' +7x'", 7}, {"--threads 99999999999999", 2147483647},
      {"--threads", 0},    {"--thread 2", 0},     {"-t 2", 0}, {"--threads 2 extra", 0},
  };
  for (const auto& f : faelle) {
    const Lauf l = rechne(kKopf, f.argumente);
    if (f.threads == 0) {
      EXPECT_EQ(l.status, 1) << f.argumente;
      EXPECT_EQ(l.fehler, "steinrechner: Aufruf: steinrechner [--threads N] < auftrag\n");
      EXPECT_EQ(l.aus, "");
    } else {
      EXPECT_EQ(nlohmann::json::parse(l.aus)["threads"], f.threads) << f.argumente;
    }
  }
  // Without arguments the hardware count is used, which the standard library may report as 0; the
  // result must still be at least 1.
  EXPECT_GE(nlohmann::json::parse(rechne(kKopf, "").aus)["threads"].get<int>(), 1);
}

TEST(Steinrechner, HelpPrintsTheUsageAndRunsNothing) {
  // The job on standard input would fail; asked for help, the program does not read it.
  for (const char* argumente : {"--help", "-h", "--threads 2 --help"}) {
    // "--threads 2 --help" would be a usage error for the pair parser; it succeeds because main
    // looks for help first.
    const Lauf l = rechne("kein Auftrag\n", argumente);
    EXPECT_EQ(l.status, 0) << argumente;
    EXPECT_EQ(l.aus, "Aufruf: steinrechner [--threads N] < auftrag\n") << argumente;
    EXPECT_EQ(l.fehler, "") << argumente;
  }
}

TEST(Steinrechner, ArgumentsCommentsAndOptions) {
  // Text after # and words beyond the needed ones are ignored. Q is set to -5 and the line is
  // expected at 5, so its sign does not show in the result.
  const auto d = erfolg(kKopf + "WERT D_gs 2880 # Kommentar\nWERT Q -5 ueberzaehlig\nLINIEN\n");
  const auto& l = d["ergebnisse"][0];
  EXPECT_EQ(l["art"], "linien");
  EXPECT_DOUBLE_EQ(l["elektronlinie"][1].get<double>(), 2880);
  EXPECT_DOUBLE_EQ(l["kernlinie"][1].get<double>(), 5);
  // Only the value "1" switches an option on.
  const auto aus = erfolg(kKopf + "WERT feld_G 300\nLINIEN\n")["ergebnisse"][0];
  const auto wahr = erfolg(kKopf + "WERT feld_G 300\nOPTION exakt true\nLINIEN\n")["ergebnisse"][0];
  const auto an = erfolg(kKopf + "WERT feld_G 300\nOPTION exakt 1\nLINIEN\n")["ergebnisse"][0];
  EXPECT_EQ(aus["elektronlinie"], wahr["elektronlinie"]);
  EXPECT_NE(aus["elektronlinie"], an["elektronlinie"]);
  // Indices are truncated: g 2.9 0.5 is ms index 2, mI index 0.
  const auto z = erfolg(kKopf + "START rein g 2.9 0.5\nZUSTAND\n")["ergebnisse"][0];
  // Ground levels are numbered 3 * ms + mI, here 3 * 2 + 0 = 6.
  EXPECT_EQ(z["besetzung"][6], 1.0);
  EXPECT_EQ(z["system"], "labor");
}

TEST(Steinrechner, UndefinedRatiosAreNull) {
  // All population in ms +1: the ms 0 figures have no value.
  const auto z = erfolg(kKopf + "START rein g 0 0\nZUSTAND\n")["ergebnisse"][0];
  EXPECT_TRUE(z["kernspin_in_ms0"].is_null());
  EXPECT_TRUE(z["anteil_mI_plus1_in_ms0"].is_null());
  // This figure is 0 and not null because it is relative to the whole ground population, which is
  // 1; only the figures taken within ms 0 lack a denominator.
  EXPECT_EQ(z["elektron_in_ms0"], 0.0);
  EXPECT_EQ(z["kernspin_gesamt"], 1.0);
  // An excited state has no ground population at all.
  const auto e = erfolg(kKopf + "START rein e 1 1\nZUSTAND\n")["ergebnisse"][0];
  EXPECT_TRUE(e["elektron_in_ms0"].is_null());
  EXPECT_EQ(z["leuchten"], 0.0);
}

TEST(Steinrechner, NumberFormatAndRecordTimes) {
  const Lauf l = rechne(kKopf + "START thermisch\nLEUCHTKURVE 0.1 1\nLEUCHTKURVE 1e-5 2\nRATEN 67.4 0 9.9 91.6 4.83 1.055\n");
  // Seventeen significant digits are enough to read back the same double, hence
  // 0.10000000000000001 for 0.1. The first rate is 0 because a thermal state has population in the
  // ground levels only.
  EXPECT_NE(l.aus.find("\"schritt\":0.10000000000000001,\"rate\":[0]"), std::string::npos) << l.aus;
  EXPECT_NE(l.aus.find("\"schritt\":1.0000000000000001e-05,\"rate\":[0,"), std::string::npos) << l.aus;
  const auto d = nlohmann::json::parse(l.aus);
  for (const auto& r : d["ergebnisse"]) EXPECT_GE(r["ms"].get<double>(), 0);
  EXPECT_GE(d["sekunden"].get<double>(), 0);
}

TEST(Steinrechner, WorkbenchJobIsIdenticalForOneAndEightThreads) {
  const std::string auftrag = testdatei("werkbank.job");
  const Lauf eins = rechne(auftrag, "--threads 1");
  const Lauf acht = rechne(auftrag, "--threads 8");
  ASSERT_EQ(eins.status, 0) << eins.fehler;
  ASSERT_EQ(acht.status, 0) << acht.fehler;
  // Only times and the thread count may differ: the parallel loops write each result to a place
  // fixed by its index, so the numbers must agree to the last digit.
  EXPECT_EQ(ohne_zeiten(eins.aus), ohne_zeiten(acht.aus));
  const auto d = nlohmann::json::parse(eins.aus);
  const auto& e = d["ergebnisse"];
  std::vector<std::string> arten;
  for (const auto& r : e) arten.push_back(r["art"]);
  // Records follow the order of the reporting commands, and the indices used below rely on it.
  EXPECT_EQ(arten, (std::vector<std::string>{"zustand", "lies", "zustand", "lies", "zustand", "lies", "linien",
                                             "verstaerkung", "kurve", "leuchtkurve", "querrelaxation"}));
  EXPECT_EQ(e[2]["system"], "dunkel");
  EXPECT_EQ(e[2]["proben"], 287);
  // A pulse changes the readout; HOLE restores the state before it.
  EXPECT_NE(e[1]["photonen"], e[3]["photonen"]);
  EXPECT_EQ(e[4]["gg"].size(), 81u);
  EXPECT_EQ(e[8]["werte"].size(), 6u);
  EXPECT_EQ(e[9]["rate"].size(), 50u);
}

// The German locale has a decimal comma. If numbers such as 512.5 were read or printed through it,
// the two documents would differ.
TEST(Steinrechner, LocaleDoesNotChangeTheDocument) {
  const std::string auftrag = kKopf + "WERT feld_G 512.5\nWERT winkel_grad 0.5\nSTART stationaer\nZUSTAND\nLINIEN\n";
  const Lauf c = rechne(auftrag, "--threads 2", "LC_ALL=C");
  const Lauf de = rechne(auftrag, "--threads 2", "LC_ALL=de_DE.UTF-8");
  ASSERT_EQ(c.status, 0);
  ASSERT_EQ(de.status, 0) << de.fehler;
  EXPECT_EQ(ohne_zeiten(c.aus), ohne_zeiten(de.aus));
  // A number ending in 0 before a separating comma would match too, so the results of this job
  // must contain none.
  EXPECT_EQ(de.aus.find("0,"), std::string::npos);
}

// Runs a shell command line that brings its own standard input.
Lauf mit_eigener_eingabe(const std::string& befehl) {
  // mkdtemp overwrites the six X in place and therefore needs a writable buffer.
  std::string vorlage = (std::filesystem::temp_directory_path() / "steinrechner_test.XXXXXX").string();
  if (mkdtemp(vorlage.data()) == nullptr) throw std::runtime_error("no temporary folder " + vorlage);
  const std::string dir = vorlage;
  // The braces make both redirections cover the entire command, including a pipeline. A pipeline
  // reports the status of its last command, so the program under test has to stand there.
  const int rc = std::system(("{ " + befehl + "; } > " + dir + "/aus 2> " + dir + "/fehler").c_str());
  Lauf l;
  // system() returns an encoded wait status. A command that did not exit normally becomes -1,
  // which matches no expected code.
  l.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  l.aus = zuzazid::test::datei_lesen(dir + "/aus");
  l.fehler = zuzazid::test::datei_lesen(dir + "/fehler");
  std::error_code egal;
  // With an error code passed in, a file-system error during cleanup does not throw, so the
  // captured result is still returned.
  std::filesystem::remove_all(dir, egal);
  return l;
}

TEST(Steinrechner, BadInputEndsTheJobWithAnError) {
  const struct {
    std::string befehl;
    std::string meldung;
  } faelle[] = {
      // A NUL byte inside a word: the message shows it as U+FFFD instead of ending there.
      {"printf 'PHASENHOF_ZUZAZID_V1\\nWERT D_gs\\0 1\\n' | " + std::string(PH_STEINRECHNER),
       "steinrechner: unbekannter Wert: D_gs\xEF\xBF\xBD\n"},
      // A read error is no end of input, and a line without end is not read forever.
      {std::string(PH_STEINRECHNER) + " < /", "steinrechner: Eingabe nicht lesbar\n"},
      {std::string(PH_STEINRECHNER) + " < /dev/zero", "steinrechner: Zeile zu lang: hoechstens 1048576 Zeichen\n"},
      // Snapshots are bounded: 400 names of 7000 dark samples (about 9 MB each) pass 1 GiB.
      {"(printf 'PHASENHOF_ZUZAZID_V1\\nMITTEL 1 1000 0.1\\nSTART thermisch\\nDUNKEL 10\\n"
       "PULS 0 0 0 0 0 0 0\\n'; for i in $(seq 400); do echo MERKE m$i; done) | " + std::string(PH_STEINRECHNER),
       "steinrechner: MERKE: gemerkte Zustaende belegen mehr als 1024 MiB: m"},
  };
  for (const auto& f : faelle) {
    // The option is appended to the text, so each command has to finish with the program or its
    // input redirection, after which a shell still accepts arguments.
    const Lauf l = mit_eigener_eingabe(f.befehl + " --threads 2");
    EXPECT_EQ(l.status, 1) << f.befehl;
    EXPECT_EQ(l.aus, "") << f.befehl;
    // rfind with position 0 tests for a prefix. The snapshot message goes on with the number of
    // the refused name: 7000 * 81 * 16 bytes plus 2736 for the lab state make 9074736, so 118
    // snapshots fit into 1073741824 bytes and m119 is refused.
    EXPECT_EQ(l.fehler.rfind(f.meldung, 0), 0u) << f.befehl << ": " << l.fehler;
  }
}

// The document repeats the requested count although the work offers far fewer tasks: 20 curve
// points, and 3 samples whose pulse is too little work for a second thread. KURVE and ZUSTAND
// supply the two records.
TEST(Steinrechner, HugeThreadCountStillRuns) {
  const nlohmann::json d = erfolg(kKopf + "KURVE feld_G 0 10 20\nMITTEL 1 3 0\nSTART thermisch\nDUNKEL 1\n"
                                          "PULS 0.1 2870 5 0 0 0 0\nZUSTAND\n",
                                  "--threads 1000000000");
  EXPECT_EQ(d["threads"], 1000000000);
  EXPECT_EQ(d["ergebnisse"].size(), 2u);
}

}  // namespace
