/*
 * Checks the evidence ranks and the loading of a catalogue from real folders. Each loading test
 * fills a TestOrdner, builds a Katalog on its path and looks at the parts or at the error text.
 * One helper writes a minimal valid part, the other turns a failed load into its message.
 */
#include "zuzazid/steinaufbau/katalog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "zuzazid/steinaufbau/ordner_testhilfe.h"

namespace zuzazid {
namespace {

// Both arguments go in unescaped: `kennung` must need no JSON escaping and `werte` must itself be
// JSON. With the default, teil("a") gives {"kennung":"a","art":"x","werte":{}}.
std::string teil(const std::string& kennung, const std::string& werte = "{}") {
  return "{\"kennung\":\"" + kennung + "\",\"art\":\"x\",\"werte\":" + werte + "}";
}

// An empty result means the catalogue loaded.
std::string ladefehler(const std::string& ordner) {
  try {
    Katalog k(ordner);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(Rang, TabelleUndUnbekannteHerkunft) {
  EXPECT_EQ(rang("Datenblatt"), 0);
  EXPECT_EQ(rang("Aufbau"), 0);
  EXPECT_EQ(rang("Eichung"), 1);
  EXPECT_EQ(rang("Näherung"), 2);
  EXPECT_EQ(rang("Annahme"), 3);
  // The name belongs to the rank, not the word: "Annahme" shares rank 3 with "Schätzung" and so
  // gets that name.
  EXPECT_STREQ(rang_name(rang("Annahme")), "Schätzung");
  EXPECT_STREQ(rang_name(1), "geeicht");
  EXPECT_THROW(rang("datenblatt"), std::runtime_error);
}

// The three other files hold no JSON, so opening one of them would make the constructor throw.
// Loading at all thus shows that the extension is case-sensitive and that subfolders are not
// entered.
TEST(Katalog, LaedtNurDateienMitEndungJson) {
  TestOrdner o;
  o.datei("a.json", teil("a", "{\"w\":{\"wert\":1,\"herkunft\":\"Annahme\",\"einheit\":\"mm\"}}"));
  o.datei("b.JSON", "kein json");
  o.datei("c.json.bak", "kein json");
  o.datei("unter/d.json", "kein json");
  const Katalog k(o.pfad());
  EXPECT_EQ(k.groesse(), 1u);
  EXPECT_EQ(k.teil("a").finde("werte")->finde("w")->finde("wert")->zahl, 1.0);
  EXPECT_THROW(k.teil("b"), std::runtime_error);
}

TEST(Katalog, LeererOrdner) {
  TestOrdner o;
  const Katalog k(o.pfad());
  EXPECT_EQ(k.groesse(), 0u);
  try {
    k.teil("laser");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Bauteil nicht im Katalog: laser");
  }
}

// Every case gets its own folder, so exactly one file can cause the error. In the cut-off last
// text the comma is byte 14, and the missing key is reported at 15, the end of the input.
TEST(Katalog, Ladefehler) {
  const struct {
    const char* datei;
    std::string inhalt;
    std::string fehler;  // "@" stands for the file's path
  } faelle[] = {
      {"t.json", "{\"art\":\"x\",\"werte\":{}}", "Bauteil ohne Kennung: @"},
      {"t.json", "{\"kennung\":5,\"art\":\"x\",\"werte\":{}}", "Bauteil ohne Kennung: @"},
      {"t.json", "{\"kennung\":\"t\",\"werte\":{}}", "Bauteil ohne Art oder Werte: t"},
      {"t.json", "{\"kennung\":\"t\",\"art\":1}", "Bauteil ohne Art oder Werte: t"},
      {"t.json", teil("t", "{\"w\":{\"wert\":\"1\",\"herkunft\":\"Messung\"}}"), "Wert ohne Zahl oder Herkunft: t.w"},
      {"t.json", teil("t", "{\"w\":{\"wert\":1}}"), "Wert ohne Zahl oder Herkunft: t.w"},
      {"t.json", teil("t", "{\"w\":3}"), "Wert ohne Zahl oder Herkunft: t.w"},
      {"t.json", teil("t", "{\"w\":{\"wert\":1,\"herkunft\":\"datenblatt\"}}"), "unbekannte Herkunft: datenblatt"},
      {"t.json", teil("t", "{\"w\":{\"wert\":1,\"herkunft\":7}}"), "unbekannte Herkunft: "},
      {"t.json", "{\"kennung\":\"t\",", "JSON: Anführungszeichen erwartet an Stelle 15"},
  };
  for (const auto& f : faelle) {
    TestOrdner o;
    const std::string pfad = o.datei(f.datei, f.inhalt);
    std::string erwartet = f.fehler;
    // The path is known only once the folder exists, so it is filled in here.
    if (auto at = erwartet.find('@'); at != std::string::npos) erwartet.replace(at, 1, pfad);
    EXPECT_EQ(ladefehler(o.pfad()), erwartet) << f.inhalt;
  }
}

// The message names the identifier and no file, so it holds whichever file is listed first.
TEST(Katalog, DoppelteKennung) {
  TestOrdner o;
  o.datei("eins.json", teil("gleich"));
  o.datei("zwei.json", teil("gleich"));
  EXPECT_EQ(ladefehler(o.pfad()), "Kennung doppelt: gleich");
}

// A list has no members, so the check of the values finds nothing to reject.
TEST(Katalog, WerteKeinObjektHeisstKeineWerte) {
  TestOrdner o;
  o.datei("t.json", "{\"kennung\":\"t\",\"art\":1,\"werte\":[1]}");
  EXPECT_EQ(Katalog(o.pfad()).groesse(), 1u);
}

// A folder that cannot be listed is named, with its cause in German.
TEST(Katalog, OrdnerFehltOderIstKeiner) {
  TestOrdner o;
  // This regular file serves as the supposed folder in the second case.
  o.datei("teil.json", teil("laser"));
  const struct {
    std::string ordner, meldung;
  } faelle[] = {
      {"/nicht/da", "Katalogordner nicht lesbar: /nicht/da (Ordner nicht vorhanden)"},
      {o.pfad() + "/teil.json", "Katalogordner nicht lesbar: " + o.pfad() + "/teil.json (ein Teil des Pfads ist kein Ordner)"},
  };
  for (const auto& f : faelle) EXPECT_EQ(ladefehler(f.ordner), f.meldung);
}

}  // namespace
}  // namespace zuzazid
