/*
 * Checks the sheet list, the build plan and the sheet and mounted-part routes, partly by direct
 * calls and partly through whole requests with antwort. Tests that only look use the shipped lab
 * root; tests that delete or overwrite files do so in a Zuzazidkopie and pass its root on. The
 * expected counts are written out here, so a new sheet or mounted part needs the table and these
 * numbers changed together.
 */
#include "labor/werkbank_blaetter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "labor/werkbank.h"
#include "labor/werkbank_testhilfe.h"

namespace Werkbank {
namespace {

// Keeps the list's order, so comparing the result with the table checks the sequence as well as
// the set.
std::vector<std::string> ids(const nlohmann::json& liste) {
  std::vector<std::string> aus;
  for (const auto& b : liste) aus.push_back(b["id"]);
  return aus;
}

TEST(WerkbankBauplan, ShippedPlanListsAllSheetsInTableOrder) {
  const Lieferung l = antwort("GET", "/api/bauplan", std::nullopt, gelieferteZuzazidwurzel());
  ASSERT_EQ(l.status, 200);
  const nlohmann::json plan = koerper(l);
  ASSERT_TRUE(plan["stufen"].is_array());
  ASSERT_TRUE(plan["kaufteile"].is_object());
  const nlohmann::json& blaetter = plan["blaetter"];
  ASSERT_EQ(blaetter.size(), 99u);
  std::vector<std::string> tabelle;
  for (const Blatt& b : blaetterListe) tabelle.emplace_back(b.schluessel);
  EXPECT_EQ(ids(blaetter), tabelle);
  EXPECT_EQ(tabelle.front(), "urteil");
  EXPECT_EQ(tabelle.back(), "stl-zm-passprobe");

  // The maps count over the whole list, while gruppenfolge records where one group gives way to
  // the next.
  std::map<std::string, int> gruppen, arten;
  std::vector<std::string> gruppenfolge;
  for (const auto& b : blaetter) {
    // A group is noted only when it differs from the one before. "Bilder" therefore stands twice
    // in the expected sequence, as its sheets form two separate runs, but once in the counts, with
    // all 22.
    if (gruppenfolge.empty() || gruppenfolge.back() != b["gruppe"]) gruppenfolge.push_back(b["gruppe"]);
    ++gruppen[b["gruppe"]];
    ++arten[b["art"]];
    EXPECT_GT(b["bytes"].get<long long>(), 0) << b["id"];
    // Comparing the two truth values checks both directions: a print file without "mass" fails,
    // and so does a picture that has one.
    EXPECT_EQ(b.contains("mass"), b["art"] == "stl") << b["id"];
  }
  EXPECT_EQ(gruppenfolge, (std::vector<std::string>{"Bauen", "Rechnen", "Protokolle", "Bilder",
                                                    "Software und Konstruktion", "Bilder", "Druckdateien"}));
  // The counts add up to the 99 sheets: 20 + 3 + 16 + 22 + 2 + 36. The table of types below has
  // the same sum.
  EXPECT_EQ(gruppen, (std::map<std::string, int>{{"Bauen", 20}, {"Rechnen", 3}, {"Protokolle", 16}, {"Bilder", 22},
                                                 {"Software und Konstruktion", 2}, {"Druckdateien", 36}}));
  EXPECT_EQ(arten, (std::map<std::string, int>{{"stl", 36}, {"md", 23}, {"png", 20}, {"log", 15}, {"svg", 2},
                                               {"gz", 2}, {"json", 1}}));

  // Gives a copy of the entry, or null for an unknown id.
  const auto finde = [&](const std::string& id) {
    for (const auto& b : blaetter) {
      if (b["id"] == id) return b;
    }
    return nlohmann::json();
  };
  const nlohmann::json deckel = finde("stl-deckel");
  EXPECT_EQ(deckel["datei"], "deckel.stl");
  EXPECT_EQ(deckel["name"], "Deckel (2 Stück)");
  EXPECT_EQ(deckel["mass"]["stueck"], 2);
  EXPECT_TRUE(deckel["mass"]["groesse_mm"].is_array());
  EXPECT_TRUE(deckel["mass"]["volumen_cm3"].is_number());
  EXPECT_TRUE(deckel["mass"]["gramm_voll"].is_number());
  EXPECT_EQ(finde("stl-joch")["mass"]["stueck"], 1);
  EXPECT_EQ(finde("paket-messplatz")["art"], "gz");
  EXPECT_EQ(finde("paket-messplatz")["datei"], "messplatz-paket.tar.gz");
  // Compares the whole entry, so an additional key such as "mass" would fail too. The size comes
  // from the disk, which lets the text of the sheet change without touching this test.
  EXPECT_EQ(finde("urteil"), nlohmann::json::parse(R"({"id": "urteil", "gruppe": "Bauen",
      "name": "Klappt der Nachbau? Urteil je Stufe", "datei": "URTEIL.md", "art": "md",
      "bytes": )" + std::to_string(std::filesystem::file_size(gelieferteZuzazidwurzel() / "nachbau/URTEIL.md")) + "}"));
}

// Each change to the copy hits one thing: a sheet's file, the parts list, one measurement record
// removed and one cut short.
TEST(WerkbankBauplan, MissingFilesAndPartsDropOnlyTheirOwnEntries) {
  const Zuzazidkopie kopie;
  std::filesystem::remove(kopie / "nachbau/druck/gier.stl");
  std::filesystem::remove(kopie / "nachbau/kaufteile.json");
  nlohmann::json pruefung = *Zuzazidlabor::json("nachbau/pruefung-bau.json", kopie.wurzel());
  pruefung["teile"].erase("joch");
  // Only the size is given; the entry checked below shows the absent numbers as null and "stueck"
  // still filled in.
  pruefung["teile"]["nick"] = {{"groesse_mm", {1, 2, 3}}};
  // The temporary stream closes at the end of the statement, so the new content is on disk before
  // bauplan reads it.
  std::ofstream(kopie / "nachbau/pruefung-bau.json", std::ios::trunc) << pruefung.dump();
  const nlohmann::json plan = bauplan(kopie.wurzel());
  EXPECT_TRUE(plan["kaufteile"].is_null());
  const nlohmann::json& liste = plan["blaetter"];
  ASSERT_EQ(liste.size(), 98u);
  std::vector<std::string> erwartet;
  for (const Blatt& b : blaetterListe) {
    // Only the sheet whose file was removed is left out, 99 - 1 = 98; the others must keep their
    // table order.
    if (b.schluessel != "stl-gier") erwartet.emplace_back(b.schluessel);
  }
  EXPECT_EQ(ids(liste), erwartet);
  for (const auto& b : liste) {
    if (b["id"] == "stl-joch") {
      EXPECT_FALSE(b.contains("mass"));
    }
    if (b["id"] == "stl-nick") {
      EXPECT_EQ(b["mass"], nlohmann::json::parse(
                               R"({"groesse_mm": [1, 2, 3], "volumen_cm3": null, "gramm_voll": null, "stueck": 1})"));
    }
  }
  // Without a readable test file no entry has "mass"; the list itself stays.
  std::ofstream(kopie / "nachbau/pruefung-bau.json", std::ios::trunc) << R"({"teile": []})";
  // Here "teile" is valid JSON but an array instead of an object, which must cost the measurements
  // and not raise an error.
  for (const auto& b : blaetter(kopie.wurzel())) EXPECT_FALSE(b.contains("mass"));
}

TEST(WerkbankBauplan, StagesMustBeAnObject) {
  const Zuzazidkopie kopie;
  const nlohmann::json fehlt = {{"fehler", "Der Bauplan ist nicht lesbar."}};
  // An array, text that is no JSON and a bare JSON string must all end in the same 404.
  for (const char* inhalt : {"[1, 2]", "kein JSON", "\"text\""}) {
    std::ofstream(kopie / "nachbau/stufen.json", std::ios::trunc) << inhalt;
    const Lieferung l = antwort("GET", "/api/bauplan", std::nullopt, kopie.wurzel());
    EXPECT_EQ(l.status, 404) << inhalt;
    EXPECT_EQ(koerper(l), fehlt);
  }
  // The file's own "blaetter" and "kaufteile" must be replaced by the computed values, while an
  // unknown key such as "eigen" passes through unchanged.
  std::ofstream(kopie / "nachbau/stufen.json", std::ios::trunc) << R"({"blaetter": "alt", "kaufteile": 1, "eigen": 2})";
  const nlohmann::json plan = bauplan(kopie.wurzel());
  EXPECT_EQ(plan["eigen"], 2);
  EXPECT_EQ(plan["blaetter"].size(), 99u);
  EXPECT_TRUE(plan["kaufteile"].is_object());
  std::filesystem::remove(kopie / "nachbau/stufen.json");
  EXPECT_EQ(antwort("GET", "/api/bauplan", std::nullopt, kopie.wurzel()).status, 404);
}

TEST(WerkbankBlatt, TypesAndDownloadNames) {
  const struct {
    const char* schluessel;
    const char* art;
    std::optional<std::string> ablage;
  } faelle[] = {
      {"paket-messplatz", "application/gzip", "messplatz-paket.tar.gz"},
      {"paket-konstruktion", "application/gzip", "konstruktion-paket.tar.gz"},
      {"bau-json", "text/plain; charset=utf-8", std::nullopt},
      {"stl-deckel", "model/stl", "deckel.stl"},
      {"stl-passprobe", "model/stl", "passprobe.stl"},
      {"stl-karte-d", "model/stl", "karte_D.stl"},
      {"werkbank-readme", "text/plain; charset=utf-8", std::nullopt},
      {"dauerbetrieb-log", "text/plain; charset=utf-8", std::nullopt},
  };
  // An empty ablage means that no download name is set. The name is that of the file, not the key:
  // "stl-karte-d" is stored as "karte_D.stl".
  for (const auto& f : faelle) {
    const Lieferung l = blatt(f.schluessel, gelieferteZuzazidwurzel());
    EXPECT_EQ(l.status, 200) << f.schluessel;
    EXPECT_EQ(l.art, f.art) << f.schluessel;
    EXPECT_EQ(l.ablage, f.ablage) << f.schluessel;
    EXPECT_FALSE(l.daten.empty());
  }
  // A type the table does not know gets the general binary type; ".tar" alone is one, unlike the
  // ".tar.gz" packages above.
  EXPECT_EQ(blattArt("nachbau/paket.tar"), "application/octet-stream");
  const Zuzazidkopie kopie;
  std::filesystem::remove(kopie / "nachbau/druck/deckel.stl");
  // The key is still in the table and only its file is gone; that is a 404 as well, not an empty
  // sheet.
  const Lieferung fehlt = blatt("stl-deckel", kopie.wurzel());
  EXPECT_EQ(fehlt.status, 404);
  EXPECT_EQ(koerper(fehlt), nlohmann::json({{"fehler", "Dieses Blatt gibt es nicht."}}));
}

TEST(WerkbankEinbau, OnlyMountedPartsAndExactNames) {
  EXPECT_EQ(einbauTeile.size(), 47u);
  for (std::string_view name : einbauTeile) {
    const auto l = einbau(name, gelieferteZuzazidwurzel());
    ASSERT_TRUE(l) << name;
    EXPECT_EQ(l->status, 200) << name;
    EXPECT_EQ(l->art, "model/stl");
    EXPECT_FALSE(l->ablage);
    // rfind with position 0 tests only the start of the data; "solid " opens an STL file in text
    // form.
    EXPECT_EQ(l->daten.rfind("solid ", 0), 0u) << name;
  }
  EXPECT_FALSE(einbau("zm_klotz_a", gelieferteZuzazidwurzel()));
  // Joined to the folder this would lead to an existing file, but it is not a name in the table,
  // so the result is absent.
  EXPECT_FALSE(einbau("../einbau/joch", gelieferteZuzazidwurzel()));
  const Zuzazidkopie kopie;
  std::filesystem::remove(kopie / "nachbau/einbau/joch.stl");
  // A listed part without a file is answered here with its own 404 text, where an unlisted name
  // would be left to later routes.
  const Lieferung l = antwort("GET", "/einbau/joch.stl", std::nullopt, kopie.wurzel());
  EXPECT_EQ(l.status, 404);
  EXPECT_EQ(koerper(l), nlohmann::json({{"fehler", "Dieses Teil ist noch nicht gebaut."}}));
}

TEST(WerkbankBlatt, ShippedStlAndPngFilesAreWellFormed) {
  // The script's error output is joined to its normal output, so a failure shows its messages in
  // the assertion below.
  const std::string befehl = "/usr/bin/python3 '" + PH_TESTDATA + "/werkbank/blaetter_pruefen.py' '" +
                             gelieferteZuzazidwurzel().string() + "' 2>&1";
  FILE* p = popen(befehl.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string aus;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) aus.append(puffer, n);
  // The pipe has been read to its end by now, so the script cannot hang on a full one. pclose
  // gives 0 only when the script itself ended with 0.
  EXPECT_EQ(pclose(p), 0) << aus;
}

}  // namespace
}  // namespace Werkbank
