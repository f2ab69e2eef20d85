// What people read of a report: tiles, the time text and the HTML page.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <limits>

#include "tempo/tempo_bericht.h"
#include "tempo/tempo_bericht_text.h"

namespace {

// The fixed "1.0" is the version that the page prints after the name, as in "A&lt;&amp;B 1.0". The
// last argument decides which core time kernZeit sets against this competitor: "einfach" takes the
// single-precision one, everything else the exact one.
Gegner gegner(std::string key, std::string name, std::string genau) {
  return Gegner{std::move(key), std::move(name), "1.0", "/usr/bin/python3", std::move(genau)};
}

// Each list holds the core's repeated runs, and the slower one counts: {1.0, 2.0} enters a
// comparison as 2.0. An empty list means that the core has no time in that precision. The map's
// keys must match a Gegner's key, or that competitor has no time for the case.
TempoFall fall(std::string name, std::vector<double> exakt, std::vector<double> einfach,
               std::map<std::string, Zeit> zeiten) {
  TempoFall f;
  f.fall = std::move(name);
  f.qubits = 16;
  f.kernExakt = std::move(exakt);
  f.kernEinfach = std::move(einfach);
  f.gegner = std::move(zeiten);
  return f;
}

// A plain measured time, neither past the limit nor failed.
Zeit s(double sekunden) { return Zeit{sekunden, false, std::nullopt}; }
// Stopped at the limit of 300 s, the "5 Minuten" of the texts. zeitDesGegners looks at the flag
// before the number, so this reads "über 5 Minuten" and not "5 min 0 s".
const Zeit kUeber{300.0, true, std::nullopt};
const Zeit kFehler{std::nullopt, false, "lief nicht durch"};

// The cases differ in what is missing, so that wins, counted cases, cases past the limit and the
// best factor each come out with a different reason. A case counts for a competitor when both it
// and the core, in the competitor's precision, have a usable time or the competitor ran past the
// limit.
TEST(TempoBericht, TilesCountCasesAgainstTheCoreOfTheSamePrecision) {
  TempoBericht b;
  b.gegner = {gegner("aer", "Qiskit Aer", "exakt"), gegner("qsim", "qsim", "einfach"),
              gegner("kokkos", "PennyLane Lightning Kokkos", "exakt"), gegner("lightning", "PennyLane Lightning", "exakt")};
  b.faelle = {
      fall("A", {1.0, 2.0}, {0.5}, {{"aer", s(6.0)}, {"qsim", s(1.0)}, {"kokkos", kUeber}, {"lightning", kFehler}}),
      fall("B", {10.0}, {}, {{"aer", s(5.0)}, {"qsim", s(1.0)}, {"kokkos", kUeber}}),
      fall("C", {}, {0.1}, {{"aer", s(1.0)}, {"kokkos", kUeber}}),  // no exact core time: not counted for aer
      fall("D", {0.0}, {}, {{"aer", s(1.0)}}),                       // a core time of 0 counts as none
  };
  const std::vector<Kachel> k = tempo_bericht::kacheln(b);
  // An assertion that stops the test, as the next lines index into the vector.
  ASSERT_EQ(k.size(), 4u);
  // After the competitor come the wins, the counted cases, those past the limit and the largest
  // factor. Only A is a win, as in B the competitor's 5 s beat the core's 10 s.
  EXPECT_EQ(k[0], (Kachel{b.gegner[0], 1, 2, 0, 3.0}));   // 6/2 = 3, 5/10 = 0.5
  EXPECT_EQ(k[1], (Kachel{b.gegner[1], 1, 1, 0, 2.0}));   // against the single time 0.5; B has none
  // Case C has a limit entry too but no exact core time, so two cases count and not three. Running
  // past the limit is a win without a figure, hence no factor.
  EXPECT_EQ(k[2], (Kachel{b.gegner[2], 2, 2, 2, std::nullopt}));  // slower than both core times, both past the limit
  // A failed run counts nowhere, yet the competitor keeps its tile.
  EXPECT_EQ(k[3], (Kachel{b.gegner[3], 0, 0, 0, std::nullopt}));
}

TEST(TempoBericht, TimeTexts) {
  struct Zeile {
    std::optional<double> s;
    const char* text;
  };
  // The unit is chosen before rounding: 0.99999 stays in milliseconds, and 59.996 is below 60 and
  // so reads "60,00 s". From a minute on the seconds are cut, not rounded: 75.9 becomes 75, that
  // is 1 min 15 s. There are no hours: 3725.2 gives 3725, a rest of 5 and 3720 / 60 = 62 minutes.
  const Zeile tabelle[] = {{std::nullopt, "–"},     {0.0123, "12,30 ms"},   {0.99999, "999,99 ms"},
                           {1.5, "1,50 s"},         {59.996, "60,00 s"},    {60, "1 min 0 s"},
                           {75.9, "1 min 15 s"},    {3725.2, "62 min 5 s"}, {0, "0,00 ms"},
                           {std::numeric_limits<double>::infinity(), "–"}, {std::nan(""), "–"}};
  // The two locales write the decimal separator differently, and the texts must have the comma in
  // both. Where the German one is not installed, setlocale changes nothing and the second round
  // repeats the first.
  for (const char* ort : {"C", "de_DE.UTF-8"}) {
    std::setlocale(LC_ALL, ort);
    for (const Zeile& z : tabelle) EXPECT_EQ(tempo_bericht_text::zeitText(z.s), z.text) << (z.s ? *z.s : -1) << " " << ort;
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

// Times and factors no integer type holds: every text keeps its sign and its digits.
TEST(TempoBericht, HugeTimesAndFactorsAreWrittenWithoutOverflow) {
  using namespace tempo_bericht_text;
  struct Zeile {
    double wert;
    const char* anfang;  // the leading digits of the minutes or of the factor
    size_t ziffern;      // how many digits
  };
  // Only leading digits are compared where the division leaves a double that is not a round
  // number: 1e19 / 60 has 18 digits, of which 16 are given. The last entry rounds to 2^63 as a
  // double, one more than a signed 64-bit integer holds.
  const Zeile zeiten[] = {
      {9.3e18, "155000000000000000", 18}, {1e19, "1666666666666666", 18}, {1e300, "1666666666666666", 299},
      {9223372036854775807.0, "1537228672809129", 18},
  };
  for (const Zeile& z : zeiten) {
    const std::string t = zeitText(z.wert);
    // The text begins with the minutes, so this position is also their number of digits.
    const size_t min = t.find(" min ");
    ASSERT_NE(min, std::string::npos) << t;
    EXPECT_EQ(t.substr(0, min).find_first_not_of("0123456789"), std::string::npos) << t;
    EXPECT_EQ(t.rfind(z.anfang, 0), 0u) << t;
    EXPECT_EQ(min, z.ziffern) << t;
    const std::string sekunden = t.substr(min + 5);
    // At least one digit and " s"; the substr and stoi below rely on it.
    ASSERT_GE(sekunden.size(), 3u) << t;
    EXPECT_LT(std::stoi(sekunden), 60) << t;
    EXPECT_EQ(sekunden.substr(sekunden.size() - 2), " s") << t;
  }
  // 9.3e18 is held exactly and is a multiple of 60, so here the whole text can be compared.
  EXPECT_EQ(zeitText(9.3e18), "155000000000000000 min 0 s");

  // 2^63 is just past the signed 64-bit range, 1.5e19 fits only the unsigned one, and the last two
  // fit neither.
  const Zeile faktoren[] = {
      {9223372036854775808.0, "9223372036854775808", 19}, {1.5e19, "15000000000000000000", 20},
      {1e300, "1000000000000000", 301}, {std::numeric_limits<double>::max(), "17976931348623157", 309},
  };
  for (const Zeile& z : faktoren) {
    const std::string t = faktorText(z.wert);
    EXPECT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
    EXPECT_EQ(t.rfind(z.anfang, 0), 0u) << t;
    EXPECT_EQ(t.size(), z.ziffern) << t;
  }
}

// A competitor time no measurement can give, however it got into a report, is neither a win nor a factor.
TEST(TempoBericht, ATimeBeyondTheLimitIsNeverAWin) {
  TempoBericht b;
  b.gegner = {gegner("aer", "Qiskit Aer", "exakt")};
  // The first two times would be wins with huge factors if they counted. Only C does, with 0.5 /
  // 1.0 = 0.5, which is no win.
  b.faelle = {fall("A", {1.0}, {}, {{"aer", s(1e300)}}), fall("B", {1.0}, {}, {{"aer", s(Zeit::kGrenze + 0.5)}}),
              fall("C", {1.0}, {}, {{"aer", s(0.5)}})};
  EXPECT_EQ(tempo_bericht::kacheln(b), (std::vector<Kachel>{Kachel{b.gegner[0], 0, 1, 0, 0.5}}));
}

// A competitor time shorter than any measurement timed nothing: it reads "lief nicht durch" wherever the
// report shows it, counts for nothing, and a tile with nothing counted says so in words, not with "–".
TEST(TempoBericht, ATimeTooShortToMeasureIsNotThroughAndATileWithoutCasesSaysSo) {
  using namespace tempo_bericht_text;
  TempoBericht b;
  b.gegner = {gegner("aer", "Qiskit Aer", "exakt")};
  // From far below the bound to just under it; 5e-324 is the smallest positive double.
  for (const double winzig : {1e-9, 1e-320, 5e-324, Zeit::kKleinste * 0.99}) {
    b.faelle = {fall("A", {1.0}, {}, {{"aer", s(winzig)}}), fall("B", {1.0}, {}, {{"aer", kFehler}})};
    EXPECT_EQ(zeitDesGegners(s(winzig)), "lief nicht durch") << winzig;
    const std::vector<Kachel> k = tempo_bericht::kacheln(b);
    // The tile stays with 0 counted cases, which is what makes kachelSatz and kachelZaehlung
    // choose their sentences without figures.
    EXPECT_EQ(k, (std::vector<Kachel>{Kachel{b.gegner[0], 0, 0, 0, std::nullopt}})) << winzig;
    const std::string h = tempo_bericht::html(b);
    EXPECT_NE(h.find("<b>Kein Vergleich mit Qiskit Aer möglich.</b><span>Für keine Schaltung gibt es von beiden eine "
                     "Zeit.</span>"),
              std::string::npos) << h;
    EXPECT_NE(h.find("<b>A</b><br><span>Kern exakt 1,00 s · Kern einfach – · Qiskit Aer lief nicht durch</span>"),
              std::string::npos) << h;
    // What would appear if such a time were taken as a figure: 1e-9 s would read "0,00 ms", and a
    // tile would carry a factor or "von 0 Schaltungen".
    for (const char* nie : {"Aer 0,00 ms", "-mal", "von 0 "}) EXPECT_EQ(h.find(nie), std::string::npos) << winzig << nie;
  }
  // The shortest time that counts: the report writes it as a figure, and its factor has one too.
  b.faelle = {fall("A", {1.0}, {}, {{"aer", s(Zeit::kKleinste)}})};
  EXPECT_EQ(zeitDesGegners(s(Zeit::kKleinste)), "0,01 ms");
  // The core time of 1.0 makes the factor equal to the time itself, so the comparison can be
  // exact.
  EXPECT_EQ(tempo_bericht::kacheln(b), (std::vector<Kachel>{Kachel{b.gegner[0], 0, 1, 0, Zeit::kKleinste}}));
  EXPECT_NE(tempo_bericht::html(b).find("<b>Unser Kern ist bis zu unter 0,001-mal so schnell wie Qiskit Aer.</b>"
                                        "<span>Schneller in 0 von 1 Schaltungen.</span>"),
            std::string::npos);
}

// No factor reads "0" or "0,0", however small: below 1 it keeps the decimals its first digit needs, up
// to three.
TEST(TempoBericht, NoFactorTextReadsZero) {
  using namespace tempo_bericht_text;
  struct Zeile {
    double bis;
    const char* text;
  };
  // 0.049 gives "0,0" with one decimal, which has no digit but zero, so a second one is taken:
  // "0,05". 0.00049 is still "0,000" with three and falls through to the words.
  const Zeile tabelle[] = {{0.94, "0,9"},   {0.05, "0,1"},       {0.049, "0,05"},        {0.0051, "0,01"},
                           {0.004, "0,004"}, {0.0005, "0,001"},  {0.00049, "unter 0,001"}, {1e-9, "unter 0,001"},
                           {5e-324, "unter 0,001"}, {0.0, "unter 0,001"}};
  for (const Zeile& z : tabelle) EXPECT_EQ(faktorText(z.bis), z.text) << z.bis;
  // Steps of 0.83 pass through every power of ten about twelve times, down to the smallest
  // doubles, and stop before zero.
  for (double bis = 1; bis > 1e-320; bis *= 0.83) {
    const std::string t = faktorText(bis);
    EXPECT_NE(t.find_first_of("123456789"), std::string::npos) << bis << " " << t;
  }
}

TEST(TempoBericht, TileTextPieces) {
  using namespace tempo_bericht_text;
  EXPECT_EQ(kurzname("PennyLane Lightning, einfach"), "Lightning");
  EXPECT_EQ(kurzname("PennyLane Lightning Kokkos"), "Lightning Kokkos");
  EXPECT_EQ(kurzname("Qiskit Aer"), "Qiskit Aer");
  struct Zeile {
    std::optional<double> bis;
    const char* text;
  };
  // Halves go away from zero: 2.5 gives "3", where rounding to even would give "2".
  const Zeile faktoren[] = {{std::nullopt, "–"}, {2.5, "3"}, {3.49, "3"}, {1.0, "1"}, {0.44, "0,4"}, {0.05, "0,1"},
                            {std::numeric_limits<double>::infinity(), "–"}};
  for (const Zeile& z : faktoren) EXPECT_EQ(faktorText(z.bis), z.text);
  // Each character is replaced once, so the "&" of an inserted entity is not escaped again.
  EXPECT_EQ(escaped("A<&B> \"x\""), "A&lt;&amp;B&gt; \"x\"");
}

// The report behind all the page tests; a value changed here changes the strings they expect.
// Names, chip and note carry "<", ">" or "&" to show that each place escapes them.
TempoBericht seite() {
  TempoBericht b;
  b.datum = *plattform::leseIsoSekunden("2026-03-01T09:15:00Z");
  b.umfang = TempoUmfang::gruendlich;
  b.mac = {{"modell", "Kiste"}, {"chip", "Chip <1>"}, {"speicherGB", "23"}, {"prozessorKerne", "8"}, {"kern", "2.0"}};
  b.gegner = {gegner("aer", "A<&B", "exakt"), gegner("lightning-einfach", "PennyLane Lightning, einfach", "einfach")};
  // For "aer" the first case gives 6.0 / 1.2 = 5 and the second is past the limit: two wins of
  // two, "5-mal". For the single-precision competitor 0.2 / 0.5 = 0.4, no win. "QV 24" has core
  // times alone, so it is listed but counts in no tile.
  b.faelle = {fall("QFT <16>", {1.0, 1.2}, {0.5}, {{"aer", s(6.0)}, {"lightning-einfach", s(0.2)}}),
              fall("QAOA 20", {3.0}, {}, {{"aer", kUeber}, {"lightning-einfach", kFehler}}),
              fall("QV 24", {2.0}, {1.0}, {})};
  b.hinweise = {"Last <9>"};
  b.dauer = 75.9;
  b.vollstaendig = false;
  return b;
}

TEST(TempoBericht, PageInOrderEscapedWithoutScriptsOrOutsideResources) {
  const std::string h = tempo_bericht::html(seite());
  // Pieces in page order; what lies between them, such as the date and most of the styles, is not
  // compared.
  const std::vector<std::string> stuecke = {
      "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\">",
      "\n<title>Phasenhof Tempo-Messung</title><style>\n",
      "@media (prefers-color-scheme:dark)",
      "</style></head><body><main>\n<h1>Phasenhof Tempo-Messung</h1><p class=\"klein\">",
      " · Umfang Gründlich · Dauer 1 min 15 s · abgebrochen</p>\n<h2>Rechner</h2><dl><dt>Modell</dt><dd>Kiste</dd>"
      "<dt>Chip</dt><dd>Chip &lt;1&gt;</dd><dt>Speicher</dt><dd>23 GB</dd>\n<dt>Prozessor</dt><dd>8 Kerne</dd>"
      "<dt>Rechenkern</dt><dd>2.0</dd></dl>",
      "<h2>Gegen andere Simulatoren auf diesem Rechner</h2><div class=\"kacheln\">",
      "<div class=\"kachel\"><span class=\"klein\">A&lt;&amp;B 1.0 · doppelte Genauigkeit</span><b>Unser Kern ist bis zu "
      "5-mal so schnell wie A&lt;&amp;B.</b><span>Schneller in 2 von 2 Schaltungen. Bei 1 Schaltungen brauchte er über "
      "5 Minuten.</span></div>",
      "<div class=\"kachel\"><span class=\"klein\">PennyLane Lightning, einfach 1.0 · einfache Genauigkeit</span><b>Unser "
      "Kern ist bis zu 0,4-mal so schnell wie Lightning.</b><span>Schneller in 0 von 1 Schaltungen.</span></div></div>",
      "<h2>Alle Schaltungen</h2><div class=\"fall\"><b>QFT &lt;16&gt;</b><br><span>Kern exakt 1,20 s · Kern einfach "
      "500,00 ms · A&lt;&amp;B 6,00 s · PennyLane Lightning, einfach 200,00 ms</span></div>",
      "<div class=\"fall\"><b>QAOA 20</b><br><span>Kern exakt 3,00 s · Kern einfach – · A&lt;&amp;B über 5 Minuten · "
      "PennyLane Lightning, einfach lief nicht durch</span></div>",
      "<div class=\"fall\"><b>QV 24</b><br><span>Kern exakt 2,00 s · Kern einfach 1,00 s</span></div>",
      "<h2>Wie gemessen wurde</h2><ul><li>Je Schaltung 2.048 Messungen",
      "einfach gegen einfach.</li></ul><h2>Hinweise</h2><ul><li>Last &lt;9&gt;</li></ul><p class=\"klein\">Erstellt mit "
      "der App Phasenhof von der Phasenhof-Gruppe, phasenhof.example. Der Bericht enthält keine Angaben zur "
      "Person.</p></main></body></html>",
  };
  size_t ab = 0;
  for (const std::string& stueck : stuecke) {
    // Searching from the end of the previous piece is what checks the order.
    const size_t wo = h.find(stueck, ab);
    // Must stop the test: going on with npos would make the next start meaningless.
    ASSERT_NE(wo, std::string::npos) << "missing or out of order: " << stueck << "\n\n" << h;
    ab = wo + stueck.size();
  }
  // The last piece has to end the page, with nothing after it.
  EXPECT_EQ(ab, h.size());
  EXPECT_EQ(h.find("A<&B"), std::string::npos);
  for (const char* fremd : {"<script", "http:", "https:", "src=", "url("}) EXPECT_EQ(h.find(fremd), std::string::npos) << fremd;
}

// What the machine record does not know, missing or empty, has no row: no "Modell" without a value, no
// " Kerne" without a count.
TEST(TempoBericht, PageLeavesOutWhatTheMachineRecordDoesNotKnow) {
  TempoBericht b = seite();
  // "gpuKerne" and "kern" are present but empty, which must look the same as missing. The key
  // "macOS" fills the row "Betriebssystem" on other systems too.
  b.mac = {{"modell", ""}, {"chip", "Rechenwerk"}, {"speicherGB", "23"}, {"gpuKerne", ""},
           {"prozessorKerne", "8"}, {"macOS", "Debian GNU/Linux 12 (bookworm)"}, {"kern", ""}};
  const std::string h = tempo_bericht::html(b);
  EXPECT_NE(h.find("<h2>Rechner</h2><dl><dt>Chip</dt><dd>Rechenwerk</dd><dt>Speicher</dt><dd>23 GB</dd>\n"
                   "<dt>Prozessor</dt><dd>8 Kerne</dd><dt>Betriebssystem</dt><dd>Debian GNU/Linux 12 (bookworm)</dd>"
                   "</dl>"),
            std::string::npos)
      << h;
  // "<dd> " would be a unit left without its number.
  for (const char* leer : {"Modell", "Grafikchip", "Rechenkern", "<dd></dd>", "<dd> "})
    EXPECT_EQ(h.find(leer), std::string::npos) << leer;
  b.mac.clear();
  // An empty record keeps the heading and an empty list.
  EXPECT_NE(tempo_bericht::html(b).find("<h2>Rechner</h2><dl>\n</dl>"), std::string::npos);
}

TEST(TempoBericht, PageWithoutCompetitorsHasNoTileSectionAndACompleteRunNoMark) {
  TempoBericht b = seite();
  // The cases keep their times under the removed keys; the page goes by the list of competitors,
  // so the case lines end after the core times.
  b.gegner.clear();
  b.hinweise.clear();
  b.vollstaendig = true;
  const std::string h = tempo_bericht::html(b);
  // The closing quote ties the search to the class attribute, as the styles may name the class as
  // well.
  EXPECT_EQ(h.find("kacheln\""), std::string::npos);
  EXPECT_EQ(h.find("Gegen andere"), std::string::npos);
  EXPECT_EQ(h.find(" · abgebrochen"), std::string::npos);
  EXPECT_EQ(h.find("<h2>Hinweise"), std::string::npos);
  EXPECT_NE(h.find("<span>Kern exakt 1,20 s · Kern einfach 500,00 ms</span>"), std::string::npos);
}

}  // namespace

namespace {

// A report with everything the page can show, written to tempo-bilder/ of the build tree for a look in a
// browser (light and dark).
TEST(TempoBericht, PageForTheBrowser) {
  TempoBericht b = seite();
  b.gegner.push_back(gegner("qsim", "qsim", "einfach"));
  // Gives the added competitor one case: 0.9 / 0.5 = 1.8, shown as "2-mal".
  b.faelle[0].gegner["qsim"] = s(0.9);
  b.hinweise.push_back("Andere Programme rechneten gerade mit, Last 57.2.");
  const std::filesystem::path ordner = std::filesystem::path(PH_BUILD_ROOT) / "tempo-bilder";
  std::filesystem::create_directories(ordner);
  // The unnamed stream is closed at the end of this statement, so the file is written before the
  // next line looks for it.
  std::ofstream(ordner / "bericht.html") << tempo_bericht::html(b);
  EXPECT_TRUE(std::filesystem::exists(ordner / "bericht.html"));
}

}  // namespace
