/*
 * Checks the JSON form of a run from both sides: runs built in code are written and read back, and
 * a record from a fixture file is read, then damaged in one place at a time. vollerLauf supplies a
 * run with its optional fields set, pythonFixture a freshly parsed record for each call, so tests
 * may change what they get. The last two tests cover the format words and the value types
 * themselves. The fixture's values are repeated in the expectations, so the file and the tests
 * must change together.
 */
#include "profi/lauf_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace {

using nlohmann::json;

// Uses the throwing form of parse, so a missing or empty fixture file ends the test with an
// exception rather than a false result.
json pythonFixture() {
  std::ifstream f(PH_TESTDATA + "/profi/lauf_python.json");
  std::stringstream s;
  s << f.rdbuf();
  return json::parse(s.str());
}

// The values are chosen to survive only an exact round trip and do not form a plausible run: shots
// and start value lie outside what a job uses, the title has non-ASCII quotes, and 1.0 / 3.0 needs
// its full digits.
Lauf vollerLauf() {
  Lauf lauf;
  lauf.datum = plattform::jetzt();
  lauf.titel = "Grover „drei“";
  lauf.format = ProgrammFormat::eigen;
  lauf.text = "QUBITS 3\nH 0\nM 0 0\n";
  lauf.einstellungen = Einstellungen{5000000, -3, Kern::Genauigkeit::einfach, Kern::Geraet::grafikchip};
  lauf.qubits = 3;
  lauf.haeufig = {{"101", 3}, {"000", 1}};
  lauf.verschieden = 5000;
  lauf.rest = 12;
  lauf.weg = Rechenweg{"dense", "CPU", "exact", 1e-16, 0.001, 0.5, 0.25, 1.75, 42, 2, "dense"};
  lauf.fehler = "Abgebrochen.";
  lauf.fehlerZeile = 7;
  lauf.zJeQubit = std::vector<double>{0.5, -1.0, 1.0 / 3.0};
  lauf.erwartungen = {Erwartung{plattform::Uuid::neu(), "Z0 Z1", -0.125}};
  lauf.zustand = std::vector<Amplitude>{{0, "000", 0.6, 0.0}, {5, "101", 0.0, -0.8}};
  lauf.dynamisch = true;
  lauf.abgebrochen = true;
  return lauf;
}

TEST(LaufJson, WrittenAndReadBackEqualsTheRunExceptTheFractionOfItsDate) {
  // The second run is default-made and covers the absent optionals and empty lists. The loop
  // variable is a copy, so its date can be changed below.
  for (Lauf lauf : {vollerLauf(), Lauf{}}) {
    const std::optional<json> geschrieben = lauf_json::schreiben(lauf);
    ASSERT_TRUE(geschrieben);
    const std::optional<Lauf> gelesen = lauf_json::lesenText(geschrieben->dump());
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->datum, std::chrono::floor<std::chrono::seconds>(lauf.datum));
    // With the date aligned, the comparison of whole runs covers every other field, including ids.
    lauf.datum = gelesen->datum;
    EXPECT_EQ(*gelesen, lauf);
  }
}

TEST(LaufJson, WritesTheAgreedKeysAndLeavesAbsentOptionalsOut) {
  Lauf lauf;
  lauf.titel = "t";
  // Dereferencing without a check is possible because a default run contains no floating-point
  // value that could make the write fail.
  const json o = *lauf_json::schreiben(lauf);
  std::vector<std::string> schluessel;
  for (const auto& [k, v] : o.items()) schluessel.push_back(k);
  // json keeps its keys sorted, so this list is alphabetical and does not follow the order of
  // writing. A new always-written field must be inserted at its sorted place.
  EXPECT_EQ(schluessel, (std::vector<std::string>{"abgebrochen", "datum", "dynamisch", "einstellungen",
                                                  "erwartungen", "format", "haeufig", "id", "qubits", "rest",
                                                  "text", "titel", "verschieden"}));
  EXPECT_EQ(o["id"], lauf.id.text());
  EXPECT_EQ(o["einstellungen"], json::parse(R"({"schuesse":2048,"startwert":1,"genau":"exact","geraet":"auto"})"));
  EXPECT_EQ(o["erwartungen"], json::array());
  EXPECT_EQ(o["haeufig"], json::array());
}

TEST(LaufJson, ANonFiniteNumberFailsTheWholeWrite) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Each change puts one NaN or infinity into a different part of the run, so a writer that
  // bypasses Schreiber::zahl there is noticed.
  const std::function<void(Lauf&)> aenderungen[] = {
      [&](Lauf& l) { l.weg->normfehler = nan; },
      [&](Lauf& l) { l.weg->gesamt = -inf; },
      [&](Lauf& l) { (*l.zJeQubit)[1] = nan; },
      [&](Lauf& l) { l.erwartungen[0].wert = inf; },
      [&](Lauf& l) { (*l.zustand)[0].im = nan; },
  };
  for (const auto& aendern : aenderungen) {
    // A fresh run for each change, so an earlier NaN cannot cause a later failure to write.
    Lauf lauf = vollerLauf();
    aendern(lauf);
    EXPECT_FALSE(lauf_json::schreiben(lauf));
  }
}

TEST(LaufJson, ReadsARecordThatPythonWrote) {
  const std::optional<Lauf> lauf = lauf_json::lesen(pythonFixture());
  ASSERT_TRUE(lauf);
  EXPECT_EQ(lauf->id.text(), "7D444840-9DC0-11D1-B245-5FFDCE74FAD2");
  EXPECT_EQ(plattform::isoSekunden(lauf->datum), "2026-12-12T13:29:05Z");
  EXPECT_EQ(lauf->titel, "Bell-Paar über zwei Qubits");
  EXPECT_EQ(lauf->format, ProgrammFormat::qasm);
  EXPECT_EQ(lauf->haeufig, (std::vector<Eintrag>{{"00", 1030}, {"11", 1018}}));
  ASSERT_TRUE(lauf->weg);
  // Exact comparison works because the literal and the parsed decimal round to the same double.
  EXPECT_EQ(lauf->weg->lesen, 1.2e-05);
  EXPECT_EQ(lauf->weg->normfehler, 0.0);
  EXPECT_FALSE(lauf->fehler);  // null
  EXPECT_FALSE(lauf->fehlerZeile);  // missing
  EXPECT_EQ(lauf->erwartungen.at(0).wert, 1.0);  // an integer in a number field
  ASSERT_TRUE(lauf->zustand);
  EXPECT_EQ(lauf->zustand->at(1).index, 3);
  // p() squares and adds the stored parts, so a rounding error is allowed here, unlike for values
  // taken directly from the record.
  EXPECT_NEAR(lauf->zustand->at(1).p(), 0.5, 1e-15);
}

TEST(LaufJson, OptionalKeysMayBeMissingOrNullButEmptyListsStay) {
  json o = pythonFixture();
  o.erase("zustand");
  EXPECT_FALSE(lauf_json::lesen(o)->zustand);
  o["zustand"] = nullptr;
  EXPECT_FALSE(lauf_json::lesen(o)->zustand);
  // An empty list is a value: the optional must be set and hold no entries.
  o["zustand"] = json::array();
  ASSERT_TRUE(lauf_json::lesen(o)->zustand);
  EXPECT_TRUE(lauf_json::lesen(o)->zustand->empty());
  // The keys stay erased from one pass to the next, so after the last pass all four are missing
  // together and the record must still be readable.
  for (const char* k : {"weg", "fehler", "fehlerZeile", "zJeQubit"}) {
    o[k] = nullptr;
    EXPECT_TRUE(lauf_json::lesen(o)) << k;
    o.erase(k);
    EXPECT_TRUE(lauf_json::lesen(o)) << k;
  }
}

// Each case makes a single edit to a readable record. A new required key or type rule in lesen
// needs its own row here; the name is printed when a damaged record is accepted.
TEST(LaufJson, AnyViolationRejectsTheWholeRecord) {
  const struct {
    const char* name;
    std::function<void(json&)> aendern;
  } faelle[] = {
      {"no erwartungen", [](json& o) { o.erase("erwartungen"); }},
      {"no qubits", [](json& o) { o.erase("qubits"); }},
      {"no dynamisch", [](json& o) { o.erase("dynamisch"); }},
      {"null titel", [](json& o) { o["titel"] = nullptr; }},
      {"format QASM", [](json& o) { o["format"] = "QASM"; }},
      {"bad id", [](json& o) { o["id"] = "7d444840-9dc0-11d1-b245"; }},
      {"date with fraction", [](json& o) { o["datum"] = "2026-12-12T13:29:05.250Z"; }},
      {"date as number", [](json& o) { o["datum"] = 1765546145; }},
      {"float for an integer", [](json& o) { o["qubits"] = 2.0; }},
      {"huge integer", [](json& o) { o["rest"] = 18446744073709551615ULL; }},
      {"string for an integer", [](json& o) { o["verschieden"] = "2"; }},
      {"number for a flag", [](json& o) { o["abgebrochen"] = 0; }},
      {"einstellungen without geraet", [](json& o) { o["einstellungen"].erase("geraet"); }},
      {"precision Exact", [](json& o) { o["einstellungen"]["genau"] = "Exact"; }},
      {"device tpu", [](json& o) { o["einstellungen"]["geraet"] = "tpu"; }},
      {"haeufig entry without anzahl", [](json& o) { o["haeufig"][1].erase("anzahl"); }},
      {"haeufig not a list", [](json& o) { o["haeufig"] = json::object(); }},
      {"weg without darstellung", [](json& o) { o["weg"].erase("darstellung"); }},
      {"weg with float operationen", [](json& o) { o["weg"]["operationen"] = 2.5; }},
      {"erwartung with bad id", [](json& o) { o["erwartungen"][0]["id"] = "x"; }},
      {"erwartung wert as text", [](json& o) { o["erwartungen"][0]["wert"] = "1"; }},
      {"zustand entry without im", [](json& o) { o["zustand"][0].erase("im"); }},
      {"zJeQubit with null", [](json& o) { o["zJeQubit"][0] = nullptr; }},
      {"fehler as number", [](json& o) { o["fehler"] = 3; }},
      {"fehlerZeile as float", [](json& o) { o["fehlerZeile"] = 3.5; }},
      {"not an object", [](json& o) { o = json::array({o}); }},
  };
  for (const auto& f : faelle) {
    json o = pythonFixture();
    // Proves that the record is readable before the edit, so the rejection below can only come
    // from that edit.
    ASSERT_TRUE(lauf_json::lesen(o));
    f.aendern(o);
    EXPECT_FALSE(lauf_json::lesen(o)) << f.name;
  }
  // Text that is no JSON, invalid UTF-8 in a string, and a number beyond the range of a double.
  for (const char* text : {"", "{", "{\"titel\": \"\xFF\"}", "null"}) EXPECT_FALSE(lauf_json::lesenText(text));
  std::string gross = pythonFixture().dump();
  // The 9 is the length of "0.0078125". That number is 2^-7, so dump prints it with the same
  // digits and find succeeds; if the fixture loses it, replace throws.
  gross.replace(gross.find("0.0078125"), 9, "1e999");
  EXPECT_FALSE(lauf_json::lesenText(gross));
}

// Also fixes the order of alle, with qasm first, and the display name, which differs from the raw
// value "eigen".
TEST(ProgrammFormatTest, RawValuesAreCaseSensitive) {
  EXPECT_EQ(programm_format::aus("eigen"), ProgrammFormat::eigen);
  EXPECT_EQ(programm_format::aus("qasm"), ProgrammFormat::qasm);
  EXPECT_FALSE(programm_format::aus("Eigen"));
  EXPECT_EQ(programm_format::alle[0], ProgrammFormat::qasm);
  EXPECT_EQ(programm_format::name(ProgrammFormat::eigen), "Phasenhof");
}

TEST(LaufWerte, AmplitudeProbabilityAndDistinctExpectations) {
  // 0.6 * 0.6 + 0.8 * 0.8 = 0.36 + 0.64 = 1, up to rounding.
  EXPECT_NEAR((Amplitude{0, "0", 0.6, 0.8}).p(), 1.0, 1e-15);
  // Product and value agree; only the generated ids make the two entries unequal.
  const Erwartung a{plattform::Uuid::neu(), "Z0", 0.5}, b{plattform::Uuid::neu(), "Z0", 0.5};
  EXPECT_NE(a, b);
}

}  // namespace
