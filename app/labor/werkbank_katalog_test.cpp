/*
 * Checks the catalogue with the shipped parts, with a folder of odd files and with the optional
 * files missing. The first test only reads the shipped root and gives the same folder to
 * zuzazid::Katalog as well, so a part that just one of the two readers accepts is noticed. The
 * other tests change a Zuzazidkopie.
 */
#include "labor/werkbank_katalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "labor/werkbank.h"
#include "labor/werkbank_aufbau.h"
#include "labor/werkbank_testhilfe.h"
#include "zuzazid/steinaufbau/katalog.h"

namespace Werkbank {
namespace {

TEST(WerkbankKatalog, ShippedPartsSatisfyBothReadersAndTheStartSetupUsesThem) {
  const std::filesystem::path ordner = gelieferteZuzazidwurzel() / "zuzazid" / "katalog";
  const zuzazid::Katalog steinaufbau(ordner.string());
  const nlohmann::json teile = katalog(gelieferteZuzazidwurzel());
  size_t dateien = 0;
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    ASSERT_EQ(e.path().extension(), ".json") << e.path();
    ++dateien;
    const std::string kennung = e.path().stem().string();
    EXPECT_TRUE(istKennung(kennung)) << kennung;  // files are named after their identifier
    ASSERT_TRUE(teile.contains(kennung)) << kennung;
    EXPECT_EQ(teile[kennung]["kennung"], kennung);
    EXPECT_NO_THROW(steinaufbau.teil(kennung)) << kennung;
  }
  // Each file's name was found as a key above, so equal counts mean that there is no further key.
  EXPECT_EQ(teile.size(), dateien);

  const nlohmann::json a = katalogAntwort(gelieferteZuzazidwurzel());
  EXPECT_EQ(a["teile"], teile);
  ASSERT_EQ(a["plaetze"].size(), 13u);
  EXPECT_EQ(a["plaetze"].front(), "laser");
  EXPECT_EQ(a["plaetze"].back(), "referenzdiode");
  EXPECT_TRUE(a["einbau"].is_object());
  ASSERT_TRUE(a["start"].is_object());
  const nlohmann::json& start = a["start"]["plaetze"];
  // An empty setup would let the loop below pass without checking anything.
  ASSERT_FALSE(start.empty());
  for (const auto& [platz, inhalt] : start.items()) {
    EXPECT_TRUE(istPlatz(platz)) << platz;
    EXPECT_TRUE(teile.contains(inhalt["teil"].get<std::string>())) << platz;
  }
  // The start setup passes the workbench's own check as it stands.
  EXPECT_NO_THROW(pruefe(nlohmann::json{{"plaetze", start}}, gelieferteZuzazidwurzel()));
}

TEST(WerkbankKatalog, ReadsObjectsWithTextIdentifierAndTheLastFileWins) {
  const Zuzazidkopie kopie;
  const std::filesystem::path ordner = kopie / "zuzazid/katalog";
  std::filesystem::remove_all(ordner);
  // A folder whose name ends in ".json" passes the name filter and has to drop out when it is
  // read.
  std::filesystem::create_directories(ordner / "unterordner.json");
  // The first two share an identifier, so "b" must win. Then come a number as identifier, an array
  // and an unclosed object. "f.JSON" and "g.json.bak" fail the exact ending, and the last shows
  // that capitals in an identifier are accepted.
  const std::pair<const char*, const char*> dateien[] = {
      {"a.json", R"({"kennung": "gleich", "von": "a"})"},
      {"b.json", R"({"kennung": "gleich", "von": "b"})"},
      {"c.json", R"({"kennung": 5})"},
      {"d.json", R"(["kennung", "x"])"},
      {"e.json", R"({"kennung": "kaputt")"},
      {"f.JSON", R"({"kennung": "gross"})"},
      {"g.json.bak", R"({"kennung": "alt"})"},
      {"h.json", R"({"kennung": "Gross-Und_Klein", "art": "egal"})"},
  };
  for (const auto& [name, text] : dateien) std::ofstream(ordner / name) << text;
  const nlohmann::json teile = katalog(kopie.wurzel());
  EXPECT_EQ(teile, nlohmann::json::parse(
                       R"({"gleich": {"kennung": "gleich", "von": "b"},
                           "Gross-Und_Klein": {"kennung": "Gross-Und_Klein", "art": "egal"}})"));

  // Without the folder the result is an empty object, not null.
  std::filesystem::remove_all(ordner);
  EXPECT_EQ(katalog(kopie.wurzel()), nlohmann::json::object());
}

TEST(WerkbankKatalog, OptionalFilesMissingGiveNull) {
  const Zuzazidkopie kopie;
  std::filesystem::remove(kopie / "zuzazid/aufbauten/nachbau-guenstig.json");
  std::filesystem::remove(kopie / "nachbau/einbau/einbau.json");
  const Lieferung l = antwort("GET", "/api/katalog", std::nullopt, kopie.wurzel());
  // The request still succeeds; each missing file costs only its own field.
  EXPECT_EQ(l.status, 200);
  const nlohmann::json a = koerper(l);
  EXPECT_TRUE(a["start"].is_null());
  EXPECT_TRUE(a["einbau"].is_null());
  EXPECT_FALSE(a["teile"].empty());
  EXPECT_EQ(a["plaetze"].size(), 13u);
}

}  // namespace
}  // namespace Werkbank
