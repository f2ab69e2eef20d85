// The report's values and their JSON document: lookups, round trip, what the reader refuses and accepts,
// and reports that cannot be written.
#include "tempo/tempo_daten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tempo/tempo_bericht.h"
#include "tempo/tempo_json.h"

namespace {

using nlohmann::json;

// The JSON tests start from this report and address its parts by position, such as
// faelle[0].gegner["aer"], so reordering cases or competitors here breaks them.
TempoBericht beispiel() {
  TempoBericht b;
  b.datum = *plattform::leseIsoSekunden("2026-03-01T09:15:00Z");
  b.umfang = TempoUmfang::normal;
  // The values include markup characters and an empty string, which the round trip has to bring
  // back unchanged.
  b.mac = {{"modell", "Bastelkiste"}, {"chip", "Prozessor A<&B>"}, {"speicherGB", "23"}, {"gpuKerne", ""},
           {"prozessorKerne", "8"}, {"macOS", "Debian GNU/Linux 12 (bookworm)"}, {"kern", "1.0.0"}};
  b.gegner = {{"aer", "Qiskit Aer", "0.15.1", "/usr/bin/python3", "exakt"},
              {"qsim", "qsim", "0.21", "/opt/conda/bin/python", "einfach"}};
  TempoFall f;
  f.fall = "QFT 16";
  f.qubits = 16;
  f.kernExakt = {0.8, 1.1};
  // The sum is not the double 0.3 but 0.30000000000000004, so a writer that rounds to fewer digits
  // would be noticed.
  f.kernEinfach = {0.1 + 0.2};
  f.gegner["aer"] = Zeit{2.5, false, std::nullopt};
  f.gegner["qsim"] = Zeit{std::nullopt, false, "lief nicht durch"};
  // This case has no core times, so exakt() and einfach() give nothing for it, and its one
  // competitor entry was stopped at the time limit.
  TempoFall leer;
  leer.fall = "QAOA 24";
  leer.qubits = 24;
  leer.gegner["aer"] = Zeit{300.0, true, std::nullopt};
  b.faelle = {f, leer};
  b.hinweise = {"Andere Programme rechneten gerade mit, Last 3.2."};
  b.dauer = 75.25;
  b.vollstaendig = false;
  return b;
}

// The table is written out a second time here, so a changed row, or an enum order that no longer
// fits the rows, fails the comparison.
TEST(TempoDaten, ScopesLookUpTheirTable) {
  struct Zeile {
    const char* id;
    const char* name;
    int hoechstens;
    const char* dauerKern;
    const char* dauerMit;
  };
  const Zeile tabelle[] = {{"kurz", "Kurz", 20, "unter 1 Minute", "etwa 5 Minuten"},
                           {"normal", "Normal", 24, "etwa 2 Minuten", "etwa 30 Minuten"},
                           {"gruendlich", "Gründlich", 28, "etwa 10 Minuten", "mehrere Stunden"}};
  ASSERT_EQ(TempoUmfang::alle().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const TempoUmfang u = TempoUmfang::alle()[i];
    EXPECT_EQ(u.id(), tabelle[i].id);
    EXPECT_EQ(u.name(), tabelle[i].name);
    EXPECT_EQ(u.hoechstens(), tabelle[i].hoechstens);
    EXPECT_EQ(u.dauerKern(), tabelle[i].dauerKern);
    EXPECT_EQ(u.dauerMit(), tabelle[i].dauerMit);
    EXPECT_EQ(TempoUmfang::aus(tabelle[i].id), u);
  }
  // Only the exact id matches: the display name "Kurz" differs in case, and "gründlich" has the
  // umlaut that the id spells as "ue".
  for (const char* fremd : {"", "Kurz", "gründlich", "lang"}) EXPECT_FALSE(TempoUmfang::aus(fremd)) << fremd;
}

TEST(TempoDaten, CompetitorTableAndDerivedCoreTimes) {
  const auto& arten = Gegner::arten();
  ASSERT_EQ(arten.size(), 5u);
  // The fourth row shares its probe member with the plain lightning row and differs in genau, so
  // the position and both fields are pinned.
  EXPECT_EQ(arten[3].key, "lightning-einfach");
  EXPECT_EQ(arten[3].probe, "lightning");
  EXPECT_EQ(arten[3].genau, "einfach");
  EXPECT_EQ(arten[4].paket, "pennylane-lightning-kokkos");

  TempoFall f;
  EXPECT_FALSE(f.exakt());
  f.kernExakt = {0.8, 1.1};
  EXPECT_EQ(f.exakt(), 1.1);
  // Filling kernExakt must not give an einfach() time, as each list is evaluated on its own.
  EXPECT_FALSE(f.einfach());

  Gegner a{"aer", "Qiskit Aer", "1", "/p", "exakt"};
  Gegner b = a;
  // Equal values must hash equally for unordered containers. Unequal hashes for a and the changed
  // b are not demanded, because collisions are allowed.
  EXPECT_EQ(GegnerHash()(a), GegnerHash()(b));
  b.python = "/q";
  EXPECT_NE(a, b);
  EXPECT_EQ(Zeit(), (Zeit{std::nullopt, false, std::nullopt}));
  // A measured 0.0 is a different value from no measurement at all.
  EXPECT_NE(Zeit(), (Zeit{0.0, false, std::nullopt}));
}

TEST(TempoJson, RoundTripKeepsEveryFieldAndWholeSeconds) {
  TempoBericht b = beispiel();
  // The extra 750 ms are cut off in the document, not rounded up: the date read back is still
  // 09:15:00.
  b.datum += std::chrono::milliseconds(750);
  const auto text = tempo_json::text(b);
  ASSERT_TRUE(text);
  const auto zurueck = tempo_json::lesenText(*text);
  ASSERT_TRUE(zurueck);
  EXPECT_EQ(plattform::isoSekunden(zurueck->datum), "2026-03-01T09:15:00Z");
  // The date is the one field that loses precision, so it is aligned before the comparison covers
  // all the others.
  b.datum = zurueck->datum;
  EXPECT_EQ(*zurueck, b);
  // 0.1 + 0.2 comes back bit for bit.
  EXPECT_EQ(zurueck->faelle[0].kernEinfach[0], 0.1 + 0.2);
}

TEST(TempoJson, DocumentFormSortedIndentedOptionalsLeftOut) {
  const auto text = tempo_json::text(beispiel());
  ASSERT_TRUE(text);
  const json d = json::parse(*text);
  EXPECT_EQ(d["datum"], "2026-03-01T09:15:00Z");
  EXPECT_EQ(d["umfang"], "normal");
  EXPECT_EQ(d["faelle"][1]["gegner"]["aer"], (json{{"s", 300.0}, {"ueber", true}}));
  EXPECT_EQ(d["faelle"][0]["gegner"]["qsim"], (json{{"fehler", "lief nicht durch"}, {"ueber", false}}));
  // The slowest core time is derived from kernExakt and therefore not stored beside it.
  EXPECT_FALSE(d["faelle"][0].contains("exakt"));
  // A time that is absent and did not fail is {"ueber": false} alone.
  TempoBericht b = beispiel();
  // An empty Zeit has neither s nor fehler, and both are left out, while ueber is written even
  // when false.
  b.faelle[0].gegner["aer"] = Zeit();
  EXPECT_EQ(tempo_json::schreiben(b)->at("faelle")[0]["gegner"]["aer"].dump(), R"({"ueber":false})");
  // Pretty-printed with two-space indents, members sorted by name.
  EXPECT_LT(text->find("\"datum\""), text->find("\"dauer\""));
  EXPECT_LT(text->find("\"dauer\""), text->find("\"faelle\""));
  EXPECT_NE(text->find("\n  \"umfang\": \"normal\""), std::string::npos);
  // Absent values are omitted, so the word null must not appear anywhere in the text.
  EXPECT_EQ(text->find("null"), std::string::npos);
}

TEST(TempoJson, ReaderRefusesTheWholeDocumentOnOneBadPart) {
  // The unchanged document has to be readable first, otherwise the refusals below would prove
  // nothing about the single change each row makes.
  const json gut = *tempo_json::schreiben(beispiel());
  ASSERT_TRUE(tempo_json::lesen(gut));
  struct Fall {
    const char* was;
    std::function<void(json&)> aendern;
    bool lesbar;
  };
  // Unknown members are ignored, but a missing or wrongly typed known one costs the whole
  // document. Number types are judged by the field: the integer 75 is accepted for dauer, whereas
  // 16.5 is refused for qubits and 1 for a bool.
  const Fall faelle[] = {
      {"unknown scope", [](json& d) { d["umfang"] = "lang"; }, false},
      {"no hints", [](json& d) { d.erase("hinweise"); }, false},
      {"unknown top-level member", [](json& d) { d["neu"] = {1, 2}; }, true},
      {"time without ueber", [](json& d) { d["faelle"][0]["gegner"]["aer"].erase("ueber"); }, false},
      {"time s null", [](json& d) { d["faelle"][0]["gegner"]["aer"]["s"] = nullptr; }, false},
      {"date with fraction", [](json& d) { d["datum"] = "2026-03-01T09:15:00.5Z"; }, false},
      {"date without zone", [](json& d) { d["datum"] = "2026-03-01T09:15:00"; }, false},
      {"qubits as text", [](json& d) { d["faelle"][0]["qubits"] = "16"; }, false},
      {"qubits as fraction", [](json& d) { d["faelle"][0]["qubits"] = 16.5; }, false},
      {"core time as text", [](json& d) { d["faelle"][0]["kernExakt"][0] = "0.8"; }, false},
      {"machine value as number", [](json& d) { d["mac"]["speicherGB"] = 23; }, false},
      {"competitor without python", [](json& d) { d["gegner"][0].erase("python"); }, false},
      {"dauer as integer", [](json& d) { d["dauer"] = 75; }, true},
      {"vollstaendig as number", [](json& d) { d["vollstaendig"] = 1; }, false},
      {"unknown member of a case", [](json& d) { d["faelle"][0]["exakt"] = 1.1; }, true},
      {"not an object", [](json& d) { d = json::array(); }, false},
  };
  for (const Fall& f : faelle) {
    // Each row gets a fresh copy, so changes do not add up.
    json d = gut;
    f.aendern(d);
    EXPECT_EQ(tempo_json::lesen(d).has_value(), f.lesbar) << f.was;
  }
  // These range from text that is not JSON, through valid JSON that is no object, to an object
  // with nearly all members missing.
  for (const char* kaputt : {"", "{", "[]", "null", "{\"umfang\": \"kurz\"}"})
    EXPECT_FALSE(tempo_json::lesenText(kaputt)) << kaputt;
}

// JSON has no notation for NaN or infinity, and nlohmann's dump would write null, which the reader
// refuses for a time. One such number therefore yields no document at all.
TEST(TempoJson, NonFiniteNumberFailsTheWholeEncoding) {
  const double unendlich = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  // The changes reach each place where the report holds a double: the duration, both core lists
  // and a competitor's time.
  std::vector<std::function<void(TempoBericht&)>> aenderungen = {
      [&](TempoBericht& b) { b.dauer = nan; },
      [&](TempoBericht& b) { b.faelle[0].kernExakt.push_back(unendlich); },
      [&](TempoBericht& b) { b.faelle[1].kernEinfach.push_back(-unendlich); },
      [&](TempoBericht& b) { b.faelle[0].gegner["aer"].s = nan; },
  };
  for (const auto& aendern : aenderungen) {
    TempoBericht b = beispiel();
    aendern(b);
    EXPECT_FALSE(tempo_json::schreiben(b));
    EXPECT_FALSE(tempo_json::text(b));
  }
}

// A report stored by an earlier run that took a script's negative "outer" as it came: the time reads as a
// run that did not go through, so no view shows it or counts it as a win.
TEST(TempoJson, ACompetitorTimeThatIsNotPositiveReadsAsNotThrough) {
  struct Fall {
    const char* was;
    json zeit;
    Zeit gelesen;
  };
  // An s outside 1e-5 to 330 is dropped, with both ends still accepted: 330 stays, 330.5 goes. The
  // entry then gets "lief nicht durch", unless it has its own fehler or ueber is true; those are
  // kept as they are.
  const Fall faelle[] = {
      {"negative", {{"s", -2.5}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"zero", {{"s", 0}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"negative with its own failure", {{"s", -1}, {"ueber", false}, {"fehler", "kaputt"}},
       Zeit{std::nullopt, false, "kaputt"}},
      {"negative past the limit", {{"s", -300}, {"ueber", true}}, Zeit{std::nullopt, true, std::nullopt}},
      {"positive", {{"s", 2.5}, {"ueber", false}}, Zeit{2.5, false, std::nullopt}},
      {"huge", {{"s", 1e300}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"beyond the 64-bit integers", {{"s", 9.3e18}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"just beyond the limit", {{"s", 330.5}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"at the limit", {{"s", 330}, {"ueber", false}}, Zeit{330.0, false, std::nullopt}},
      {"shorter than any measurement", {{"s", 1e-9}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"subnormal", {{"s", 1e-320}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"the least double", {{"s", 5e-324}, {"ueber", false}}, Zeit{std::nullopt, false, "lief nicht durch"}},
      {"the shortest measurement", {{"s", 1e-5}, {"ueber", false}}, Zeit{1e-5, false, std::nullopt}},
  };
  for (const Fall& f : faelle) {
    json d = *tempo_json::schreiben(beispiel());
    d["faelle"][0]["gegner"]["aer"] = f.zeit;
    const std::optional<TempoBericht> b = tempo_json::lesen(d);
    // Unlike a wrong type, an impossible time does not cost the document, only the value in that
    // entry.
    ASSERT_TRUE(b) << f.was;
    EXPECT_EQ(b->faelle[0].gegner.at("aer"), f.gelesen) << f.was;
    // Written again, it reads back the same.
    EXPECT_EQ(tempo_json::lesenText(*tempo_json::text(*b)), b) << f.was;
  }

  // The same kind of values are followed into the HTML report, where the entry must appear as a
  // run without a result and not as a number.
  for (const double roh : {-2.5, 1e300, 1e-9, 5e-324}) {
    json d = *tempo_json::schreiben(beispiel());
    d["faelle"][0]["gegner"]["aer"] = {{"s", roh}, {"ueber", false}};
    const TempoBericht b = *tempo_json::lesen(d);
    const std::string html = tempo_bericht::html(b);
    // Taken as it came, -2.5 s would be -2500 ms.
    EXPECT_EQ(html.find("-2500"), std::string::npos) << roh;
    // 1e300 s divided by 60 gives 1.666...e298 minutes, whose leading digits are searched for
    // here.
    EXPECT_EQ(html.find("1666666"), std::string::npos) << roh;
    EXPECT_NE(html.find("Qiskit Aer lief nicht durch"), std::string::npos) << roh;
    EXPECT_NE(html.find("Kein Vergleich mit Qiskit Aer möglich."), std::string::npos) << roh;
    // 1e-9 s and 5e-324 s would both round to this text at two decimals.
    EXPECT_EQ(html.find("Qiskit Aer 0,00 ms"), std::string::npos) << roh;
    // Not counted in the tile: the other case's entry is past the limit and has no core time.
    EXPECT_EQ(tempo_bericht::kacheln(b)[0].von, 0) << roh;
  }
}

TEST(TempoJson, InvalidUtf8FromOutsideIsRepairedNotRefused) {
  TempoBericht b = beispiel();
  // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on it by default, so the
  // writer has to replace it.
  b.gegner[0].version = "1.0\xff";
  const auto text = tempo_json::text(b);
  ASSERT_TRUE(text);
  const auto zurueck = tempo_json::lesenText(*text);
  ASSERT_TRUE(zurueck);
  // The three bytes are U+FFFD, the replacement character; the valid "1.0" before it is kept.
  EXPECT_EQ(zurueck->gegner[0].version, "1.0\xEF\xBF\xBD");
}

}  // namespace
