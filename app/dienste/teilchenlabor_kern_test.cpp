// The particle lab's request checks, and its runs over a fake library: the programs it writes, the replies
// it accepts and the ones it refuses, cancels, refusals and the wall's end.
#include "dienste/teilchenlabor.h"

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "dienste/falscher_kern_testhilfe.h"
#include "dienste/versuche.h"

using nlohmann::json;

namespace {

// Runs f and hands back the text of the VersuchFehler it throws, or an empty string when f returns
// normally. Other exceptions are not caught and fail the test, so a stray JSON type error cannot
// pass for a refusal.
std::string abgelehnt(const std::function<void()>& f) {
  try {
    f();
  } catch (const VersuchFehler& fehler) {
    return fehler.text;
  }
  return "";
}

// The refusal texts are written out in full, so a changed word in the checks shows up here as a
// failing test.
const char* const labor = "Ungültige Einstellungen für das Teilchenlabor.";
const char* const wandText = "Ungültige Einstellungen für die Wand.";
const char* const unerwartet = "Unerwartete Antwort des Phasenhof-Kerns.";

// Each row pairs a request with either the cleaned request as dumped or the refusal text. The
// dumps list their keys alphabetically because nlohmann::json keeps objects sorted, whatever order
// the request used.
TEST(TeilchenlaborPruefen, RequestTable) {
  struct Fall {
    const char* anfrage;
    const char* sauber;
  };
  // The refused rows mostly differ from an accepted one in a single point. 16.0 and 1.6e1 equal 16
  // but are floating-point numbers in JSON, so they are refused. Some values are allowed only
  // together: 32 sites pass with neel and 40 steps but not with damm and 80. 18446744073709551615
  // is 2^64 - 1, which would turn into -1 if it were read as a signed 64-bit number.
  const std::vector<Fall> faelle = {
      {R"({"preset":"teilchenlabor","sites":16,"start":"damm","wechselwirkung":0,"unordnung":0,"schritte":40})",
       R"({"preset":"teilchenlabor","schritte":40,"sites":16,"start":"damm","unordnung":0,"wechselwirkung":0})"},
      {R"({"preset":"labor?","sites":30,"start":"damm","wechselwirkung":30,"unordnung":5,"schritte":80})",
       R"({"preset":"teilchenlabor","schritte":80,"sites":30,"start":"damm","unordnung":5,"wechselwirkung":30})"},
      {R"({"preset":"teilchenlabor","sites":60,"start":"paar","wechselwirkung":0,"unordnung":0,"schritte":120})",
       R"({"preset":"teilchenlabor","schritte":120,"sites":60,"start":"paar","unordnung":0,"wechselwirkung":0})"},
      {R"({"preset":"teilchenlabor","sites":32,"start":"neel","wechselwirkung":0,"unordnung":0,"schritte":40})",
       R"({"preset":"teilchenlabor","schritte":40,"sites":32,"start":"neel","unordnung":0,"wechselwirkung":0})"},
      {R"({"preset":"teilchenlabor","sites":16.0,"start":"damm","wechselwirkung":0,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":1.6e1,"start":"damm","wechselwirkung":0,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":"16","start":"damm","wechselwirkung":0,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":16,"start":"damm","wechselwirkung":0,"unordnung":0,"schritte":40,"x":1})", labor},
      {R"({"preset":"teilchenlabor","sites":16,"start":"damm","wechselwirkung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":32,"start":"damm","wechselwirkung":0,"unordnung":0,"schritte":80})", labor},
      {R"({"preset":"teilchenlabor","sites":60,"start":"neel","wechselwirkung":0,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":18,"start":"paar","wechselwirkung":0,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":16,"start":"welle","wechselwirkung":0,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":16,"start":"damm","wechselwirkung":7,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":16,"start":"damm","wechselwirkung":0,"unordnung":-5,"schritte":40})", labor},
      {R"({"preset":"teilchenlabor","sites":16,"start":"damm","wechselwirkung":0,"unordnung":0,"schritte":60})", labor},
      {R"({"preset":"teilchenlabor","sites":18446744073709551615,"start":"paar","wechselwirkung":0,"unordnung":0,"schritte":40})", labor},
      {R"({"preset":"wand","sites":40,"wechselwirkung":10})", R"({"preset":"wand","sites":40,"wechselwirkung":10})"},
      {R"({"preset":"wand","sites":60,"wechselwirkung":0})", R"({"preset":"wand","sites":60,"wechselwirkung":0})"},
      {R"({"preset":"wand","sites":50,"wechselwirkung":0})", wandText},
      {R"({"preset":"wand","sites":40,"wechselwirkung":7})", wandText},
      {R"({"preset":"wand","sites":40.0,"wechselwirkung":0})", wandText},
      {R"({"preset":"wand","sites":40,"wechselwirkung":0,"start":"damm"})", wandText},
      {R"({"preset":"wand","sites":40})", wandText},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.anfrage);
    std::string ergebnis;
    std::string text = abgelehnt([&] { ergebnis = Teilchenlabor::pruefen(json::parse(f.anfrage)).dump(); });
    // An empty text means the request was accepted, so the cleaned dump is compared; otherwise the
    // refusal text is. One column can therefore hold both kinds of expectation.
    EXPECT_EQ(text.empty() ? ergebnis : text, f.sauber);
  }
  // The experiments' check hands both presets over.
  EXPECT_EQ(abgelehnt([] { Versuche::pruefen(json::parse(R"({"preset":"wand","sites":50,"wechselwirkung":0})")); }), wandText);
  EXPECT_EQ(Versuche::pruefen(json::parse(R"({"preset":"wand","sites":40,"wechselwirkung":0})"))["preset"], "wand");
}

// ww and un are whole tenths, as in a real request: the run divides both by 10, so ww = 10 means
// an interaction of 1.0.
json anfrage(int plaetze, const char* start, int ww, int un, int schritte) {
  return {{"preset", "teilchenlabor"}, {"sites", plaetze}, {"start", start},
          {"wechselwirkung", ww},      {"unordnung", un},  {"schritte", schritte}};
}

// A reply as the library writes it for a run, with the given density rows.
json antwortMit(int plaetze, int teilchen, int64_t feld, const json& dichte) {
  // feld must be the binomial coefficient of plaetze over teilchen for the reply to be accepted,
  // for example 12870 for 8 particles on 16 sites. The 0.25 compute seconds are a recognisable
  // value that the result must carry on unchanged.
  return {{"implementation", "phasenhof-core-v1"}, {"qubits", plaetze},   {"precision", "double"},
          {"device", "CPU"},                        {"method", "sector"},  {"output", "reihe"},
          {"particles", teilchen},                  {"sector_dim", feld},  {"norm_error", 1e-15},
          {"compute_seconds", 0.25},                {"dichte", dichte}};
}

// Density rows from the lab's own free-fermion solution, with un in tenths. The run computes its
// reference from the same inputs, and doubles survive the trip through JSON text unchanged, so
// such a reply deviates by exactly 0.
json exakt(int plaetze, const char* start, int un, int schritte) {
  return Teilchenlabor::freieFermionen(plaetze, Teilchenlabor::startPlaetze(plaetze, start),
                                       Teilchenlabor::unordnung(plaetze, un / 10.0), schritte);
}

TEST(TeilchenlaborLauf, ProgramAndResult) {
  Kern::Tor& kern = falsch::tor();
  falsch::setzen(antwortMit(16, 8, 12870, exakt(16, "damm", 0, 40)).dump());
  json e = Versuche::ausfuehren(anfrage(16, "damm", 0, 0, 40), kern);
  std::istringstream programm(falsch::letztesProgramm());
  std::string kopf, zeile;
  std::getline(programm, kopf);
  // After qubits, shots, seed and output come the three arguments of the row output: 8 particles,
  // 30 lines per block (two steps of 15 bonds) and 20 blocks for 40 steps.
  EXPECT_EQ(kopf, "PHASENHOF_CORE_V1 16 1 5 reihe 8 30 20");
  std::vector<std::string> zeilen;
  while (std::getline(programm, zeile)) zeilen.push_back(zeile);
  // 8 preparation lines plus 20 blocks of 30 lines make 608.
  ASSERT_EQ(zeilen.size(), 608u);
  EXPECT_EQ(zeilen[0], "X 0");
  EXPECT_EQ(zeilen[7], "X 7");
  EXPECT_EQ(zeilen[8], "XXZ 0 1 0.35 0.0");
  // A step on 16 sites has 15 bond lines, so the second step begins again with bond 0-1 exactly 15
  // lines after the first.
  EXPECT_EQ(zeilen[8 + 15], "XXZ 0 1 0.35 0.0");
  // The gate count includes the X lines of the preparation.
  EXPECT_EQ(e["gates"], 608);
  EXPECT_EQ(e["teilchen"], 8);
  EXPECT_EQ(e["feld"], 12870);
  EXPECT_EQ(e["qubits"], 16);
  // One row for the start and one after each of the 20 blocks.
  EXPECT_EQ(e["dichte"].size(), 21u);
  EXPECT_EQ(e["dichte"][0].size(), 16u);
  EXPECT_EQ(e["pruefung"]["art"], "freie-fermionen");
  EXPECT_EQ(e["pruefung"]["abweichung"], 0.0);
  // Sites 0 to 7 are filled at the start, so the right half, sites 8 to 15, holds nothing in row
  // 0. The later values are sums rounded to four decimals.
  EXPECT_EQ(e["rechts"][0], 0.0);
  EXPECT_EQ(e["rechts"][1], 0.3939);
  EXPECT_EQ(e["rechts"][2], 0.9018);
  EXPECT_EQ(e["device"], "CPU");
  EXPECT_EQ(e["precision"], "double");
  EXPECT_EQ(e["timing"]["core_compute"], 0.25);
  EXPECT_EQ(e["theta"], 0.35);
  EXPECT_EQ(e["jede"], 2);
  EXPECT_EQ(e["request"], anfrage(16, "damm", 0, 0, 40));

  // Disorder: 31 lines a step; a reply missing device and precision gets the graphics card's defaults.
  json ohne = antwortMit(16, 8, 12870, exakt(16, "damm", 10, 40));
  ohne.erase("device");
  ohne.erase("precision");
  ohne.erase("compute_seconds");
  falsch::setzen(ohne.dump());
  json u = Versuche::ausfuehren(anfrage(16, "damm", 0, 10, 40), kern);
  // Disorder adds 16 RZ lines to the 15 bonds, so a block of two steps has 62 lines and the
  // program 8 + 20 * 62 = 1248.
  EXPECT_EQ(u["gates"], 1248);
  EXPECT_EQ(u["pruefung"]["art"], "freie-fermionen");
  EXPECT_EQ(u["device"], "GPU");
  EXPECT_EQ(u["precision"], "double-float");
  // Without compute_seconds in the reply, the time measured around the call stands in for it.
  EXPECT_EQ(u["timing"]["core_compute"], u["timing"]["isolated_wall"]);
  EXPECT_EQ(falsch::letztesProgramm().substr(0, 39), "PHASENHOF_CORE_V1 16 1 5 reihe 8 62 20\n");

  // Interaction: only the particle number is checked.
  json ww = antwortMit(16, 8, 12870, exakt(16, "neel", 0, 40));
  // These rows solve the case without interaction, yet the request below asks for 1.0. They pass
  // because each row still sums to 8 and no exact reference is used.
  falsch::setzen(ww.dump());
  json n = Versuche::ausfuehren(anfrage(16, "neel", 10, 0, 40), kern);
  EXPECT_EQ(n["pruefung"]["art"], "teilchenzahl");
  // The neel start fills the even sites; 8, 10, 12 and 14 lie in the right half.
  EXPECT_EQ(n["rechts"][0], 4.0);

  // Two particles that never move from sites 29 and 30. That is no real time evolution, but every
  // row sums to 2, which is all that a run with interaction checks. The sector size is 60 * 59 / 2
  // = 1770.
  json paar = json::array();
  for (int r = 0; r < 21; ++r) {
    json z(std::vector<double>(60, 0.0));
    z[29] = 1.0;
    z[30] = 1.0;
    paar.push_back(z);
  }
  falsch::setzen(antwortMit(60, 2, 1770, paar).dump());
  json p = Versuche::ausfuehren(anfrage(60, "paar", 5, 0, 40), kern);
  EXPECT_EQ(p["teilchen"], 2);
  EXPECT_EQ(p["feld"], 1770);
}

TEST(TeilchenlaborLauf, RepliesThatDoNotDescribeTheRun) {
  Kern::Tor& kern = falsch::tor();
  const json gut = antwortMit(16, 8, 12870, exakt(16, "damm", 0, 40));
  // Sets the next reply and runs the 16-site damm request against it. With the default ww = 0 both
  // the particle number and the exact solution are checked; a nonzero ww leaves only the first.
  auto lauf = [&](const std::string& text, int ww = 0) {
    falsch::setzen(text);
    return abgelehnt([&] { Teilchenlabor::ausfuehren(anfrage(16, "damm", ww, 0, 40), kern); });
  };
  // Changes a copy, so gut stays intact and each case below differs from it by its own change
  // alone.
  auto mit = [&](const std::function<void(json&)>& aendern) {
    json a = gut;
    aendern(a);
    return a.dump();
  };
  // The control case: the unchanged reply passes, so the refusals that follow come from the change
  // made.
  EXPECT_EQ(lauf(gut.dump()), "");
  EXPECT_EQ(lauf(mit([](json& a) { a["sector_dim"] = 12871; })), unerwartet);
  EXPECT_EQ(lauf(mit([](json& a) { a["dichte"].erase(20); })), unerwartet);
  EXPECT_EQ(lauf(mit([](json& a) { a["dichte"][3].erase(15); })), unerwartet);
  // null is not a number, so the row is collected only up to its fourth value and fails the length
  // check.
  EXPECT_EQ(lauf(mit([](json& a) { a["dichte"][3][4] = nullptr; })), unerwartet);
  EXPECT_EQ(lauf(mit([](json& a) { a["method"] = "statevector"; })), unerwartet);
  EXPECT_EQ(lauf(mit([](json& a) { a["particles"] = 7; })), unerwartet);
  // 16.0 has the right value but the wrong JSON type; counts must be integers.
  EXPECT_EQ(lauf(mit([](json& a) { a["qubits"] = 16.0; })), unerwartet);
  EXPECT_EQ(lauf(mit([](json& a) { a["implementation"] = "anders"; })), unerwartet);
  // An empty object does reach the lab's own check and fails there for its lacking fields, unlike
  // the text below.
  EXPECT_EQ(lauf("{}"), unerwartet);
  // A text that is no JSON object is the gateway's refusal.
  EXPECT_EQ(lauf("kein JSON"), "Der Rechenkern lehnte ab: Unerwartete Antwort des Rechenkerns");
  // A double cannot hold 1e400, so a recognisable number is planted first and then swapped in the
  // finished text.
  std::string zuGross = mit([](json& a) { a["dichte"][5][0] = 12345.5; });
  zuGross.replace(zuGross.find("12345.5"), 7, "1e400");
  EXPECT_EQ(lauf(zuGross), "Der Rechenkern lehnte ab: Unerwartete Antwort des Rechenkerns");

  // An infinite or undefined density: the particle number is not conserved. No reply text carries such a
  // number (the gateway refuses 1e400 above), so the lab's check is asked directly.
  for (double schlecht : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    std::vector<std::vector<double>> dichte = gut["dichte"].get<std::vector<std::vector<double>>>();
    // Row 5 is followed by 15 good rows, so the bad value must also survive the comparisons after
    // it. A plain maximum could lose the NaN there.
    dichte[5][0] = schlecht;
    EXPECT_EQ(abgelehnt([&] { Teilchenlabor::teilchenzahlAbweichung(dichte, 8); }),
              "Die Teilchenzahl ist nicht erhalten.");
  }
  EXPECT_EQ(abgelehnt([&] { Teilchenlabor::teilchenzahlAbweichung(gut["dichte"].get<std::vector<std::vector<double>>>(), 8); }),
            "");

  // Row sums 2e-7 off fail, 1e-7 pass (with interaction, so that only the particle number is checked).
  auto halb = [](double letzter) {
    // Sixteen sites at 0.5 sum to 8. Only the last value of the last row varies, so the check has
    // to reach the very end to notice it.
    json zeilen = json::array();
    for (int r = 0; r < 21; ++r) {
      json z(std::vector<double>(16, 0.5));
      if (r == 20) z[15] = letzter;
      zeilen.push_back(z);
    }
    return antwortMit(16, 8, 12870, zeilen).dump();
  };
  EXPECT_EQ(lauf(halb(0.5 + 2e-7), 10), "Die Teilchenzahl ist nicht erhalten.");
  // The limit is inclusive: a deviation of 1e-7 still passes.
  EXPECT_EQ(lauf(halb(0.5 + 1e-7), 10), "");
  // Without interaction the same rows are far from the exact solution.
  EXPECT_EQ(lauf(halb(0.5)), "Die Rechnung weicht von der exakten Lösung ab.");
  // Moving 1e-6 from one site to its neighbour keeps the row sum, so the particle number check
  // sees nothing. Only the comparison with the exact solution, with its limit of 1e-7, catches it.
  EXPECT_EQ(lauf(mit([](json& a) { a["dichte"][10][3] = a["dichte"][10][3].get<double>() + 1e-6;
                                   a["dichte"][10][4] = a["dichte"][10][4].get<double>() - 1e-6; })),
            "Die Rechnung weicht von der exakten Lösung ab.");

  // Library errors.
  EXPECT_EQ(lauf(R"({"error": "Cancelled"})"), "Abgebrochen.");
  EXPECT_EQ(lauf(R"({"error": "Sector does not fit into memory"})"), "Für diese Größe reicht der Speicher dieses Rechners nicht.");
  // An error with no text of its own in the lab is passed on word for word behind the fixed
  // opening.
  EXPECT_EQ(lauf(R"({"error": "State norm drift"})"), "Der Rechenkern lehnte ab: State norm drift");

  // 32 sites: the sector's size, and the memory text.
  falsch::setzen(R"({"error": "Sector does not fit into memory"})");
  EXPECT_EQ(abgelehnt([&] { Teilchenlabor::ausfuehren(anfrage(32, "damm", 0, 0, 40), kern); }),
            "Für diese Größe reicht der Speicher dieses Rechners nicht.");
  // The program is written and handed over before the library refuses it, so its header can still
  // be inspected. The cut ends after the 16 particles.
  EXPECT_EQ(falsch::letztesProgramm().substr(0, 34), "PHASENHOF_CORE_V1 32 1 5 reihe 16 ");
  EXPECT_EQ(Teilchenlabor::binom(32, 16), 601080390);
}

// The gateway over the fake library, now answering by the run's number (from 1) and recording each program
// in `programme`, until the next falsch::setzen.
Kern::Tor& folge(std::function<std::string(int)> antwort, std::vector<std::string>& programme) {
  // The counter lives on the heap because std::function copies its callable: all copies must go on
  // counting the same runs. programme is captured by reference and has to outlive the callback.
  auto zaehler = std::make_shared<int>(0);
  falsch::antwortAuf = [antwort, zaehler, &programme](std::string_view programm) {
    programme.emplace_back(programm);
    return antwort(++*zaehler);
  };
  return falsch::tor();
}

// Program lines without the header. It counts newlines, so each line, the header included, must
// end in one.
size_t zeilenzahl(const std::string& programm) { return size_t(std::count(programm.begin(), programm.end(), '\n')) - 1; }

TEST(TeilchenlaborWand, SeriesEndsAtTheWall) {
  const json anfrage = {{"preset", "wand"}, {"sites", 40}, {"wechselwirkung", 0}};
  std::vector<std::string> programme;
  Kern::Tor& bisSieben = folge(
      [](int h) {
        // Steps 1 to 6 succeed with a bond that doubles each time, 2 up to 64; from step 7 on the
        // library reports the circuit as too wide.
        return h >= 7 ? std::string(R"({"error": "A connected group of qubits is wider than the simulator can hold"})")
                      : json{{"method", "mps"}, {"bond", 1 << h}}.dump();
      },
      programme);
  json e = Versuche::ausfuehren(anfrage, bisSieben);
  ASSERT_EQ(programme.size(), 7u);
  for (size_t h = 1; h <= 7; ++h) {
    // Each run sends the whole circuit from the start: 20 X lines, then h steps of 39 bonds with 6
    // lines each. For h = 1 that is 254 lines, for h = 7 it is 1658.
    EXPECT_EQ(zeilenzahl(programme[h - 1]), 20 + 39 * 6 * h);
  }
  EXPECT_EQ(programme[0].substr(0, programme[0].find('\n')), "PHASENHOF_CORE_V1 40 2048 5 samples method=mps");
  EXPECT_EQ(programme[0].substr(programme[0].find('\n') + 1, 8), "X 0\nX 1\n");
  // wand names the first step that no longer fits, while reihe holds only the steps that finished,
  // hence 7 against 6.
  EXPECT_EQ(e["wand"], 7);
  ASSERT_EQ(e["reihe"].size(), 6u);
  EXPECT_EQ(e["reihe"][2]["schritt"], 3);
  // Index 2 is step 3, whose fake bond was 2^3 = 8.
  EXPECT_EQ(e["reihe"][2]["bond"], 8);
  EXPECT_TRUE(e["reihe"][2]["sekunden"].is_number());
  EXPECT_EQ(e["output"], "wand");
  EXPECT_EQ(e["method"], "mps");
  EXPECT_EQ(e["qubits"], 40);
  EXPECT_EQ(e["request"], anfrage);
  EXPECT_TRUE(e["timing"]["isolated_wall"].is_number());

  programme.clear();
  const json mitWw = {{"preset", "wand"}, {"sites", 40}, {"wechselwirkung", 10}};
  json alle = Teilchenlabor::ausfuehren(mitWw, folge([](int) { return std::string(R"({"method":"mps","bond":4})"); }, programme));
  // When all 12 steps succeed, no wall was found and the field stays null.
  EXPECT_EQ(alle["wand"], nullptr);
  EXPECT_EQ(alle["reihe"].size(), 12u);
  ASSERT_EQ(programme.size(), 12u);
  // With interaction each bond has a seventh line, so the last program has 20 + 39 * 7 * 12 = 3296
  // lines.
  EXPECT_EQ(zeilenzahl(programme[11]), 20 + 39 * 7 * 12);

  struct Fall {
    std::string spaet;
    const char* text;
  };
  // Only the too-wide error ends a series with a result. Any of these in the third run throws, and
  // the two steps already finished are dropped with it.
  for (const Fall& f : std::vector<Fall>{{R"({"error": "Cancelled"})", "Abgebrochen."},
                                         {R"({"error": "Work budget exceeded"})", "Der Rechenkern lehnte ab: Work budget exceeded"},
                                         {R"({"method": "statevector", "bond": 4})", unerwartet},
                                         {R"({"method": "mps", "bond": 4.5})", unerwartet},
                                         {R"({"method": "mps"})", unerwartet},
                                         {"{}", unerwartet}}) {
    SCOPED_TRACE(f.spaet);
    programme.clear();
    Kern::Tor& kern = folge([&](int h) { return h == 3 ? f.spaet : std::string(R"({"method":"mps","bond":4})"); }, programme);
    EXPECT_EQ(abgelehnt([&] { Teilchenlabor::ausfuehren(anfrage, kern); }), f.text);
    // Exactly three programs: nothing is sent after the failure.
    EXPECT_EQ(programme.size(), 3u);
  }
  // The callback still refers to the local programme, so it must be removed before this test
  // returns.
  falsch::antwortAuf = nullptr;
}

}  // namespace
