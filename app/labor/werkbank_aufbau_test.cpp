/*
 * Tests the checking of a setup and its translation. The pruefe tests run against the delivered
 * catalogue and compare error texts and accepted values. The uebersetze tests replace steinaufbau
 * with a shell script that reports its arguments and the setup file back as JSON, which makes a
 * file visible that is gone once the call returns. The last test changes TMPDIR and XDG_CACHE_HOME
 * for the whole process, so it relies on nothing else using them meanwhile.
 */
#include "labor/werkbank_aufbau.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "labor/werkbank_testhilfe.h"
#include "labor/zuzazid_fehler.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/ordner.h"

namespace Werkbank {
namespace {

namespace fs = std::filesystem;

// An empty result means that the request was accepted. Other exceptions, such as a parse error in
// the test's own JSON, pass through and fail the test.
std::string fehlerVon(const std::string& anfrage) {
  try {
    pruefe(nlohmann::json::parse(anfrage), gelieferteZuzazidwurzel());
  } catch (const ZuzazidFehler& f) {
    return f.text;
  }
  return "";
}

TEST(WerkbankPruefe, RefusalsWithTheirTexts) {
  // One character above the limit of 60, so it fails on length although each character is allowed.
  const std::string teil61(61, 'a');
  const std::pair<std::string, std::string> faelle[] = {
      {R"({})", ""},
      {R"({"plaetze": 5, "setze": []})", ""},
      {R"({"plaetze": {"tisch": {"teil": "bpw34"}}})", "unbekannter Platz: tisch"},
      {R"({"plaetze": {"laser": 5}})", "unbekannter Platz: laser"},
      {R"({"plaetze": {"laser": {}}})", "unbekanntes Bauteil auf laser"},
      {R"({"plaetze": {"laser": {"teil": 7}}})", "unbekanntes Bauteil auf laser"},
      {R"({"plaetze": {"laser": {"teil": "Laser-gruen-100mw"}}})", "unbekanntes Bauteil auf laser"},
      {R"({"plaetze": {"laser": {"teil": "gibt-es-nicht"}}})", "unbekanntes Bauteil auf laser"},
      {R"({"plaetze": {"laser": {"teil": ")" + teil61 + R"("}}})", "unbekanntes Bauteil auf laser"},
      {R"({"plaetze": {"laser": {"teil": "laser-gruen-100mw", "leistung_mW": true}}})", "ungültiger Wert: laser.leistung_mW"},
      {R"({"plaetze": {"laser": {"teil": "laser-gruen-100mw", "leistung_mW": "5"}}})", "ungültiger Wert: laser.leistung_mW"},
      {R"({"plaetze": {"laser": {"teil": "laser-gruen-100mw", "leistung_mW": 1e12}}})", "ungültiger Wert: laser.leistung_mW"},
      {R"({"plaetze": {"laser": {"teil": "laser-gruen-100mw", "leistung_mW": -1e12}}})", "ungültiger Wert: laser.leistung_mW"},
      {R"({"plaetze": {"laser": {"teil": "laser-gruen-100mw", "leistung_mW": 999999999999}}})", ""},
      {R"({"plaetze": {"laser": {"teil": "laser-gruen-100mw", "leistung-mW": 1}}})", "ungültiger Wert: laser.leistung-mW"},
      {R"({"setze": {"magnet": 1}})", "ungültiger Wert: magnet"},
      {R"({"setze": {"magnet.x.y": 1}})", "ungültiger Wert: magnet.x.y"},
      {R"({"setze": {"kamera.x": 1}})", "ungültiger Wert: kamera.x"},
      {R"({"setze": {"magnet.abstand mm": 1}})", "ungültiger Wert: magnet.abstand mm"},
      {R"({"setze": {"magnet.abstand_mm": null}})", "ungültiger Wert: magnet.abstand_mm"},
      {R"({"setze": {"magnet..abstand_mm": 3, ".laser.leistung_mW.": 2}})", ""},
  };
  // The rows come in pairs around a limit where there is one: 1e12 is refused and 999999999999
  // accepted. The id "gibt-es-nicht" has the right form and fails on the catalogue lookup instead.
  // The request is printed on a mismatch because the rows have no names.
  for (const auto& [anfrage, text] : faelle) EXPECT_EQ(fehlerVon(anfrage), text) << anfrage;
}

TEST(WerkbankPruefe, AcceptedPlacesAndSortedForcedValues) {
  const Geprueft g = pruefe(nlohmann::json::parse(R"({
      "plaetze": {"magnet": {"teil": "magnet-ndfeb-10x5", "abstand_mm": 12, "paar": 1}},
      "setze": {"stein.dicke_mm": 0.5, "laser.leistung_mW": 80, "magnet..abstand_mm": 3}})"), gelieferteZuzazidwurzel());
  EXPECT_EQ(g.plaetze, nlohmann::json::parse(R"({"magnet": {"teil": "magnet-ndfeb-10x5", "abstand_mm": 12.0, "paar": 1.0}})"));
  // Checked separately because the JSON library treats 12 and 12.0 as equal, so the comparison
  // above would not notice an integer.
  EXPECT_TRUE(g.plaetze["magnet"]["abstand_mm"].is_number_float());
  // The request names stein, laser and magnet in that order; the result is sorted by name. The
  // doubled dot stays in the name.
  EXPECT_EQ(g.setze, (std::vector<std::pair<std::string, double>>{
                         {"laser.leistung_mW", 80}, {"magnet..abstand_mm", 3}, {"stein.dicke_mm", 0.5}}));
}

// A stand-in steinaufbau that answers with its arguments and the setup file it was given.
class Zeuge {
 public:
  // The script prints its arguments as a JSON array, closing it with an empty string because each
  // argument is followed by a comma. "$2" is the setup file, as the catalogue folder comes first;
  // the script adds its content, path and permissions while it still exists. With ZEUGE_SCHEITERT
  // set it finally writes a line to standard error and exits with 1.
  Zeuge() {
    fs::create_directories(ordner_);
    std::ofstream(ordner_ / "steinaufbau")
        << "#!/bin/sh\nprintf '{\"argumente\": ['; for a; do printf '\"%s\", ' \"$a\"; done\n"
           "printf '\"\"], \"datei\": '; cat \"$2\"\n"
           "printf ', \"pfad\": \"%s\", \"rechte\": \"%s\"}' \"$2\" \"$(stat -c %a \"$2\")\"\n"
           "[ -n \"$ZEUGE_SCHEITERT\" ] && { echo 'steinaufbau: gescheitert' >&2; exit 1; }; exit 0\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(ordner_ / "steinaufbau", fs::perms::owner_all);
  }
  ~Zeuge() {
    // The error code overload is used so that a failed clean-up does not throw out of the
    // destructor.
    std::error_code egal;
    fs::remove_all(ordner_, egal);
  }

 private:
  // Must be declared before `programme`, which is initialised from it; members are initialised in
  // the order of declaration. The random numbers keep test runs in parallel apart.
  fs::path ordner_ = fs::temp_directory_path() / ("werkbank-zeuge-" + std::to_string(std::random_device()()) +
                                                  std::to_string(std::random_device()()));

 public:
  Programme programme{ordner_};
};

TEST(WerkbankUebersetze, ArgumentsSetupFileAndItsRemoval) {
  const EigenesTmp tmp;
  Zeuge zeuge;
  const Tisch tisch{gelieferteZuzazidwurzel(), &zeuge.programme};
  const nlohmann::json plaetze = {{"laser", {{"teil", "laser-gruen-100mw"}, {"leistung_mW", 80.5}}}};
  const nlohmann::json d = uebersetze(plaetze, {{"magnet.abstand_mm", 12}, {"stein.dicke_mm", 0.25}}, "auslese", tisch);
  // The last, empty argument comes from the script's way of closing its array and is not passed by
  // uebersetze. The whole number 12 arrives as "12.0".
  EXPECT_EQ(d["argumente"], nlohmann::json({(gelieferteZuzazidwurzel() / "zuzazid/katalog").string(), d["pfad"], "--messung",
                                            "auslese", "--threads", tisch.threads, "--setze", "magnet.abstand_mm=12.0",
                                            "--setze", "stein.dicke_mm=0.25", ""}));
  EXPECT_EQ(d["datei"], nlohmann::json({{"name", "Werkbank"}, {"plaetze", plaetze}}));
  const std::string pfad = d["pfad"];
  const std::string name = fs::path(pfad).filename().string();
  EXPECT_EQ(fs::path(pfad).parent_path(), fs::temp_directory_path());
  // 9 characters of prefix, 36 of the UUID and 5 of ".json" make 50.
  ASSERT_EQ(name.size(), std::string("werkbank-").size() + 36 + 5);
  EXPECT_EQ(name.rfind("werkbank-", 0), 0u);
  // The search starts behind the 9 characters of the prefix, which has lower-case letters of its
  // own. The ending ".json" contains none from a to f, so it does not disturb the check.
  EXPECT_EQ(name.find_first_of("abcdef", 9), std::string::npos);  // upper-case hexadecimal
  EXPECT_EQ(d["rechte"], "600");  // the user's alone
  // The script has read the file, as the checks above show, so it existed during the call and was
  // removed at its end.
  EXPECT_FALSE(fs::exists(pfad));

  // The started script inherits this variable. Its line on standard error is expected as the text
  // of the exception.
  setenv("ZEUGE_SCHEITERT", "1", 1);
  try {
    uebersetze(plaetze, {}, "keine", tisch);
    ADD_FAILURE() << "kein Fehler";
  } catch (const ZuzazidFehler& f) {
    EXPECT_EQ(f.text, "steinaufbau: gescheitert");
  }
  unsetenv("ZEUGE_SCHEITERT");
  // Covers both calls: the setup file has to go after a failed run as well.
  EXPECT_EQ(tmp.dateien(), std::vector<std::string>{});
}

// A temporary folder where the setup file cannot be made, or where another user could replace it or put a
// file above it (a sticky one too), gives way to the user's cache folder; where that cannot be used either, it
// is the application's failure, not the request's (500): named with the file's path, the cause and the way
// out; nothing runs.
TEST(WerkbankUebersetze, ASetupFileThatCannotBeMadeIsNamedWithItsCause) {
  const EigenesTmp tmp;
  Zeuge zeuge;
  const Tisch tisch{gelieferteZuzazidwurzel(), &zeuge.programme};
  // Resolved, because the expected messages below are compared with paths letter by letter.
  const fs::path ordner = fs::canonical(std::getenv("TMPDIR"));
  if (!plattform::testhilfe::fuerAndereErreichbar(ordner)) GTEST_SKIP() << "other users cannot reach " << ordner;
  // The target "weg" is left out on purpose, which makes the link a dangling one.
  fs::create_directory_symlink(ordner / "weg", ordner / "verweis");
  // Shared without the sticky bit: another user could replace the file before steinaufbau reads it.
  for (const auto& [name, modus] : {std::pair{"offen", 0777}, std::pair{"gruppe", 02775}, std::pair{"geteilt", 0777},
                                    std::pair{"klebend", 01777}}) {
    fs::create_directory(ordner / name);
    // Set by chmod because the umask would take write permissions away from a newly created
    // folder.
    ASSERT_EQ(::chmod((ordner / name).c_str(), static_cast<mode_t>(modus)), 0);
  }
  // A group with another user in it; the user's own private group would be theirs alone.
  const std::optional<gid_t> mitAnderen = plattform::testhilfe::gruppeMitAnderen();
  if (mitAnderen) {
    // An owner of -1 leaves the owner unchanged and changes the group alone.
    ASSERT_EQ(::chown((ordner / "gruppe").c_str(), static_cast<uid_t>(-1), *mitAnderen), 0);
  }
  fs::create_directory(ordner / "geteilt" / "meins");
  // This folder is closed to others, but whoever may write to its parent could rename it and put
  // another in its place. The expected cause therefore names the parent.
  ASSERT_EQ(::chmod((ordner / "geteilt" / "meins").c_str(), 0700), 0);
  const std::string o = ordner.string();
  const struct {
    std::string tmpdir, grund;
  } faelle[] = {
      {o + "/fehlt", "Ordner nicht vorhanden"},
      {o + "/verweis", "die Verknüpfung „" + o + "/verweis“ führt zum Ordner „" + o + "/weg“, den es nicht gibt"},
      {o + "/offen", "andere Benutzer dürfen in den Ordner schreiben"},
      {o + "/gruppe", "andere Benutzer dürfen in den Ordner schreiben"},
      {o + "/geteilt/meins", "andere Benutzer dürfen in den Ordner „" + o + "/geteilt“ schreiben"},
      {o + "/klebend", "andere Benutzer dürfen in den Ordner schreiben"},
  };
  const char* altCache = std::getenv("XDG_CACHE_HOME");
  // Copied into a string, since a later setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> vorherCache = altCache ? std::optional<std::string>(altCache) : std::nullopt;
  unsetenv("XDG_RUNTIME_DIR");
  // A regular file used further down as XDG_CACHE_HOME, where no folder can be created below it.
  std::ofstream(ordner / "datei") << "x";
  for (const auto& f : faelle) {
    // Without a group shared with another user, the folder "gruppe" would not be open to anyone
    // else, and the expected refusal would not come.
    if (!mitAnderen && f.tmpdir == o + "/gruppe") continue;
    SCOPED_TRACE(f.tmpdir);
    setenv("TMPDIR", f.tmpdir.c_str(), 1);
    setenv("XDG_CACHE_HOME", (ordner / "cache").c_str(), 1);
    // First half of each case: TMPDIR is refused, the cache folder takes over and the call
    // succeeds.
    const nlohmann::json d = uebersetze({{"laser", {{"teil", "laser-gruen-100mw"}}}}, {}, "keine", tisch);
    EXPECT_EQ(fs::path(d["pfad"].get<std::string>()).parent_path(), ordner / "cache" / "phasenhof" / "tmp");
    // The cache folder is a file: no folder of the user's own at all.
    setenv("XDG_CACHE_HOME", (ordner / "datei").c_str(), 1);
    try {
      uebersetze({{"laser", {{"teil", "laser-gruen-100mw"}}}}, {}, "keine", tisch);
      ADD_FAILURE() << "kein Fehler: " << f.tmpdir;
    } catch (const ZuzazidFehler& e) {
      EXPECT_EQ(e.status, 500);
      // The message names the folder from TMPDIR that was turned down, not the cache folder tried
      // after it.
      const std::string anfang = "Die Aufbaudatei „" + f.tmpdir + "/werkbank-";
      const std::string ende =
          ".json“ ließ sich nicht anlegen (" + f.grund + "). " + plattform::kAndererTemporaerOrdner;
      // The UUID differs on each call, so the text is compared in two parts around its 36
      // characters. The length is asserted first because substr throws when its start lies beyond
      // the end.
      ASSERT_EQ(e.text.size(), anfang.size() + 36 + ende.size()) << e.text;
      EXPECT_EQ(e.text.substr(0, anfang.size()), anfang);
      EXPECT_EQ(e.text.substr(anfang.size() + 36), ende);
    }
  }
  setenv("TMPDIR", o.c_str(), 1);
  if (vorherCache) setenv("XDG_CACHE_HOME", vorherCache->c_str(), 1); else unsetenv("XDG_CACHE_HOME");
  // Removed before the last checks, which expect no files left in the temporary folder.
  fs::remove(ordner / "datei");
  EXPECT_TRUE(fs::is_empty(ordner / "cache" / "phasenhof" / "tmp"));
  fs::remove_all(ordner / "cache");
  // The dangling link was not followed to create its missing target.
  EXPECT_FALSE(fs::exists(ordner / "weg"));
  EXPECT_EQ(tmp.dateien(), std::vector<std::string>{});
  // "geteilt" itself is not in the list because it holds "meins".
  for (const char* name : {"offen", "gruppe", "geteilt/meins", "klebend"}) EXPECT_TRUE(fs::is_empty(ordner / name)) << name;
}

}  // namespace
}  // namespace Werkbank
