/*
 * Sends requests to antwort and compares status, content type and body with what is expected. Two
 * of the tests list their requests in tables that pruefeFaelle works through; the other two call
 * antwort directly, because they also compare raw bytes or look inside the parsed body. Tests that
 * write files or run a table work on a Zuzazidkopie, which must outlive the requests made against
 * it; the last test only reads and uses the shipped folder itself.
 */
#include "labor/werkbank.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "labor/werkbank_testhilfe.h"

namespace Werkbank {
namespace {

// Besides being an expected value, it tells pruefeFaelle which replies without an expected error
// still have a body to look into.
const std::string kJson = "application/json; charset=utf-8";

// One request and its expected reply, filled by position, so both tables depend on the order of
// the fields. `koerper` tells a request without a body (nullopt) from one with an empty body.
struct Fall {
  std::string methode, weg;
  std::optional<std::string> koerper;
  int status;
  std::string art;
  std::string fehler;  // the reply's "fehler", empty when it has none
};

// The EXPECT checks do not end the loop, so one run reports every failing case of a table.
void pruefeFaelle(const std::vector<Fall>& faelle, const std::filesystem::path& wurzel) {
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.methode + " " + f.weg.substr(0, 80));
    const Lieferung l = antwort(f.methode, f.weg, f.koerper, wurzel);
    EXPECT_EQ(l.status, f.status);
    EXPECT_EQ(l.art, f.art);
    EXPECT_FALSE(l.ablage);
    // This koerper is the helper that parses the reply, not the field of Fall. It parses without
    // exceptions, so an HTML or image body gives a discarded value instead of ending the test.
    const nlohmann::json j = koerper(l);
    if (!f.fehler.empty()) {
      // Compares the whole object, so a further key beside "fehler" fails as well.
      EXPECT_EQ(j, nlohmann::json({{"fehler", f.fehler}}));
    } else if (l.art == kJson) {
      EXPECT_FALSE(j.is_object() && j.contains("fehler")) << l.daten.substr(0, 200);
    }
  }
}

// The body must be a JSON object: "[1]" and "\"text\"" parse, yet get the same refusal as broken
// text. A missing, an empty and an oversized body share the other 400 text. The 404 rows carry
// valid objects, so their result rests on the path.
TEST(WerkbankAntwort, ComputingRoadChecksBodyAndPath) {
  const Zuzazidkopie kopie;
  // A valid object of 99999 bytes passes the size and the parse check; "/api/katalog" is no computation.
  std::string gross = R"({"x":")" + std::string(99999 - 8, 'a') + R"("})";
  // Guards the 8 in the lengths: the opening part has 6 characters and the closing part 2. With a
  // wrong length the boundary cases would prove nothing, so the test ends here.
  ASSERT_EQ(gross.size(), 99999u);
  // One byte more than `gross`, which puts the two on either side of the limit: 99999 passes,
  // 100000 is refused.
  std::string zuGross = R"({"x":")" + std::string(100000 - 8, 'a') + R"("})";
  // Within the size limit but nested deeper than any request needs: refused before it is walked.
  const std::string tief = R"({"x":)" + std::string(40000, '[') + std::string(40000, ']') + "}";
  pruefeFaelle(
      {
          {"POST", "/api/zustand", std::nullopt, 400, kJson, "Anfrage zu groß oder leer"},
          {"POST", "/api/zustand", std::string(), 400, kJson, "Anfrage zu groß oder leer"},
          {"POST", "/api/zustand", zuGross, 400, kJson, "Anfrage zu groß oder leer"},
          {"POST", "/api/katalog", gross, 404, kJson, "nicht gefunden"},
          {"POST", "/api/zustand", "[1]", 400, kJson, "Anfrage nicht lesbar"},
          {"POST", "/api/zustand", "{\"a\":", 400, kJson, "Anfrage nicht lesbar"},
          {"POST", "/api/zustand", "\"text\"", 400, kJson, "Anfrage nicht lesbar"},
          {"POST", "/api/zustand", tief, 400, kJson, "Anfrage nicht lesbar"},
          {"POST", "/api/katalog", "{}", 404, kJson, "nicht gefunden"},
          {"POST", "/api/unbekannt", "{}", 404, kJson, "nicht gefunden"},
      },
      kopie.wurzel());
}

TEST(WerkbankAntwort, ReadingRoad) {
  const Zuzazidkopie kopie;
  // Both files written here exist, so their 404 below comes from the name: ".." is refused even
  // inside a file name, and so is the .txt ending.
  std::filesystem::create_directories(kopie / "werkbank/vendor/three");
  std::ofstream(kopie / "werkbank/vendor/three/a..b.js") << "// da";
  std::ofstream(kopie / "werkbank/vendor/three/x.txt") << "da";
  // Exact spelling counts: a trailing slash, "index.htm" or the small a in "zm_klotz_a.stl" gives
  // 404. The path with a NUL is built with its length, 14 + 7 + 1 + 3 = 25; without it the string
  // would end at the NUL and name drei.js, which is served with 200.
  pruefeFaelle(
      {
          {"GET", "/api/katalog", std::nullopt, 200, kJson, ""},
          {"post", "/api/katalog", "{}", 200, kJson, ""},  // only "POST" computes
          {"HEAD", "/api/bauplan", std::nullopt, 200, kJson, ""},
          {"GET", "/api/zustand", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/api/katalog/", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/", std::nullopt, 200, "text/html; charset=utf-8", ""},
          {"GET", "/index.html", std::nullopt, 200, "text/html; charset=utf-8", ""},
          {"GET", "/werkbank.css", std::nullopt, 200, "text/css; charset=utf-8", ""},
          {"GET", "/oeffentlich.css", std::nullopt, 200, "text/css; charset=utf-8", ""},
          {"GET", "/werkbank.js", std::nullopt, 200, "text/javascript; charset=utf-8", ""},
          {"GET", "/tisch3d.js", std::nullopt, 200, "text/javascript; charset=utf-8", ""},
          {"GET", "/README.md", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/index.htm", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/vendor/three/drei.js", std::nullopt, 200, "text/javascript; charset=utf-8", ""},
          {"GET", "/vendor/three/fehlt.js", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/vendor/three/a..b.js", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/vendor/three/../../README.js", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/vendor/three/x.txt", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", std::string("/vendor/three/drei.js\0.js", 25), std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/einbau/zm_klotz_A.stl", std::nullopt, 200, "model/stl", ""},
          {"GET", "/einbau/zm_klotz_a.stl", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/einbau/.stl", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/einbau/einbau.json", std::nullopt, 404, kJson, "nicht gefunden"},
          {"GET", "/blatt/", std::nullopt, 404, kJson, "Dieses Blatt gibt es nicht."},
          {"GET", "/blatt/gibtsnicht", std::nullopt, 404, kJson, "Dieses Blatt gibt es nicht."},
          {"GET", "/blatt/bild-gestell", std::nullopt, 200, "image/png", ""},
          {"GET", "/blatt/bild-steckplan", std::nullopt, 200, "image/svg+xml", ""},
          {"GET", "/blatt/urteil", std::nullopt, 200, "text/plain; charset=utf-8", ""},
          {"GET", "/blatt/pruefung-log", std::nullopt, 200, "text/plain; charset=utf-8", ""},
      },
      kopie.wurzel());
}

TEST(WerkbankAntwort, CurvesAreSentAsStoredOrMissingWithTheirText) {
  const Zuzazidkopie kopie;
  const struct {
    const char* weg;
    const char* datei;
    const char* fehlt;
  } kurven[] = {
      {"/api/dauerbetrieb", "kurven-dauerbetrieb.json", "Die Kurven für den Dauerbetrieb sind noch nicht gerechnet."},
      {"/api/qubit", "kurven-qubit.json", "Die Kurven für das Qubit sind noch nicht gerechnet."},
      {"/api/kernlinie", "kurven-kernlinie.json", "Die Suche nach der Kernlinie ist noch nicht gerechnet."},
      {"/api/bell", "kurven-bell.json", "Die Kurven für den Bell-Versuch sind noch nicht gerechnet."},
      {"/api/dj", "kurven-dj.json", "Die erste Rechnung ist noch nicht gerechnet."},
  };
  for (const auto& k : kurven) {
    const std::filesystem::path datei = kopie / (std::string("nachbau/") + k.datei);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // antwort reads it.
    std::ofstream(datei, std::ios::trunc) << "nicht einmal JSON";  // sent unchecked
    Lieferung l = antwort("GET", k.weg, std::nullopt, kopie.wurzel());
    EXPECT_EQ(l.status, 200) << k.weg;
    EXPECT_EQ(l.art, kJson);
    EXPECT_EQ(l.daten, "nicht einmal JSON");
    // The same request must now give 404, so an answer kept from the first one would fail.
    std::filesystem::remove(datei);
    l = antwort("GET", k.weg, std::nullopt, kopie.wurzel());
    EXPECT_EQ(l.status, 404) << k.weg;
    EXPECT_EQ(koerper(l), nlohmann::json({{"fehler", k.fehlt}}));
  }
}

TEST(WerkbankAntwort, ShippedCurvesAreNamedSeries) {
  for (const char* weg : {"/api/dauerbetrieb", "/api/qubit", "/api/kernlinie", "/api/bell", "/api/dj"}) {
    const nlohmann::json j = koerper(antwort("GET", weg, std::nullopt, gelieferteZuzazidwurzel()));
    // ASSERT, because the lines below index into the object and walk its list; a failure ends the
    // test and leaves the remaining routes unchecked.
    ASSERT_TRUE(j.is_object()) << weg;
    ASSERT_TRUE(j["reihen"].is_array() && !j["reihen"].empty()) << weg;
    for (const auto& r : j["reihen"]) {
      EXPECT_TRUE(r["name"].is_string());
      EXPECT_EQ(r["x"].size(), r["y"].size()) << weg;
    }
  }
}

}  // namespace
}  // namespace Werkbank
