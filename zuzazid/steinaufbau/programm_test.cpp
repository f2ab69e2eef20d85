/*
 * Checks the program's outer behaviour: exit status, the exact error line, the order of keys in
 * the document and the bytes written. Most tests call steinaufbau_programm in this process with
 * string streams; those about the environment or the real executable go through a shell and read
 * its output back from a temporary folder. Both ways return the same record, so their results can
 * be compared directly. The expected texts are part of the contract: a changed message or a new
 * key needs a change here too.
 */
#include "zuzazid/steinaufbau/programm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "zuzazid/steinaufbau/json.h"
#include "zuzazid/steinaufbau/ordner_testhilfe.h"

namespace zuzazid {
namespace {

const std::string kKatalog = std::string(STEINAUFBAU_DATEN) + "/katalog";
// The shipped start setup with one place more that only counts for the price (a part without a price).
const std::string kStart = PH_TESTDATA + "/zuzazid/steinaufbau/nachbau-mit-halter.json";

struct Lauf {
  int status = -1;
  std::string aus;
  std::string fehler;
};

// Puts the program name in front, as a shell would. The pointers in `argv` point into the strings
// of `args`, so `args` must be complete before the first c_str() and stay unchanged until the call
// returns.
Lauf starte(std::vector<std::string> args) {
  args.insert(args.begin(), "steinaufbau");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream aus, fehler;
  Lauf l;
  l.status = steinaufbau_programm(static_cast<int>(argv.size()), argv.data(), aus, fehler);
  l.aus = aus.str();
  l.fehler = fehler.str();
  return l;
}

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, not
// a failure.
std::string lies_datei(const std::string& pfad) {
  std::ifstream f(pfad, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the built program in a shell with extra environment settings.
Lauf starte_programm(const std::string& umgebung, const std::string& args) {
  // The folder must live until both files are read; its destructor deletes them on return.
  TestOrdner o;
  const std::string aus = o.pfad() + "/aus", fehler = o.pfad() + "/fehler";
  // `umgebung` stands in front of the program's path, so it can hold variable settings or another
  // command that takes the program as its first argument. `args` goes to the shell as it is;
  // callers put paths in quotes themselves.
  const std::string befehl =
      umgebung + " '" + STEINAUFBAU_PROGRAMM + "' " + args + " >'" + aus + "' 2>'" + fehler + "'";
  const int roh = std::system(befehl.c_str());
  Lauf l;
  // A run ended by a signal has no exit status and keeps -1, which no expected status matches.
  l.status = WIFEXITED(roh) ? WEXITSTATUS(roh) : -1;
  l.aus = lies_datei(aus);
  l.fehler = lies_datei(fehler);
  return l;
}

J dokument(const std::string& text) {
  JsonLeser l(text);
  J j = l.wert();
  l.ende();
  return j;
}

// Keeps the order in which the members are stored, so comparing with a vector tests the order of
// keys as well as their names.
std::vector<std::string> schluessel(const J& j) {
  std::vector<std::string> k;
  for (const auto& [name, wert] : j.glieder) k.push_back(name);
  return k;
}

// The cases fail at different stages, from too few arguments to a place missing in the setup.
// `aus` stays empty in each, because the document's opening is written only after the translation.
// 1e999 is beyond the range of a double and is refused like nan.
TEST(Programm, AufruffehlerOhneAusgabe) {
  const std::string aufruf =
      "steinaufbau: Aufruf: steinaufbau KATALOGORDNER AUFBAU.json [--setze platz.wert=zahl ...] "
      "[--messung auslese|bell|alles|keine] [--threads N]\n";
  const struct {
    std::vector<std::string> args;
    std::string fehler;
  } faelle[] = {
      {{}, aufruf},
      {{"katalog"}, aufruf},
      {{kKatalog, kStart, "--threads"}, "steinaufbau: unbekannte Angabe: --threads\n"},
      {{kKatalog, kStart, "--wert", "1"}, "steinaufbau: unbekannte Angabe: --wert\n"},
      {{kKatalog, kStart, "--setze", "laser.leistung_mW"}, "steinaufbau: --setze braucht platz.wert=zahl\n"},
      {{kKatalog, kStart, "--setze", "laser.leistung_mW=viel"}, "steinaufbau: --setze: keine endliche Zahl: viel\n"},
      {{kKatalog, kStart, "--setze", "laser.leistung_mW=nan"}, "steinaufbau: --setze: keine endliche Zahl: nan\n"},
      {{kKatalog, kStart, "--setze", "laser.leistung_mW=1e999"}, "steinaufbau: --setze: keine endliche Zahl: 1e999\n"},
      {{kKatalog, kStart, "--setze", "laser..leistung_mW=1"}, "steinaufbau: --setze braucht platz.wert=zahl\n"},
      {{kKatalog, kStart, "--setze", "kamera.pixel=1"}, "steinaufbau: Platz fehlt im Aufbau: kamera\n"},
      {{kKatalog, "/nicht/da.json"}, "steinaufbau: Datei nicht lesbar: /nicht/da.json\n"},
      {{"/nonexistent", kStart}, "steinaufbau: Katalogordner nicht lesbar: /nonexistent (Ordner nicht vorhanden)\n"},
  };
  for (const auto& f : faelle) {
    const Lauf l = starte(f.args);
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.aus, "");
    EXPECT_EQ(l.fehler, f.fehler);
  }
}

// The third call names paths that do not exist: the request for help is answered before the rest
// of the command line is parsed.
TEST(Programm, HilfeAufStandardausgabe) {
  // The built program as a user calls it: the usage on standard output, status 0, nothing read.
  for (const std::string args : {"--help", "-h", "/nicht/da /nicht/da.json --help"}) {
    const Lauf l = starte_programm("", args);
    EXPECT_EQ(l.status, 0) << args;
    EXPECT_EQ(l.aus,
              "Aufruf: steinaufbau KATALOGORDNER AUFBAU.json [--setze platz.wert=zahl ...] "
              "[--messung auslese|bell|alles|keine] [--threads N]\n")
        << args;
    EXPECT_EQ(l.fehler, "") << args;
  }
}

TEST(Programm, DokumentUndSchluesselreihenfolge) {
  const Lauf l = starte({kKatalog, kStart, "--threads", "2"});
  ASSERT_EQ(l.status, 0) << l.fehler;
  EXPECT_EQ(l.fehler, "");
  // The only line break is the last byte, so the whole document is one line.
  ASSERT_EQ(l.aus.back(), '\n');
  EXPECT_EQ(l.aus.find('\n'), l.aus.size() - 1);
  const J d = dokument(l.aus);
  EXPECT_EQ(schluessel(d), (std::vector<std::string>{"implementation", "aufbau", "bauteile_im_katalog", "rechenwerte",
                                                     "rechenweg", "hinweise", "preis_eur", "teile_ohne_preis",
                                                     "auftrag_kopf", "auslese", "bell"}));
  EXPECT_EQ(d.finde("implementation")->text, "phasenhof-steinaufbau-v1");
  EXPECT_EQ(d.finde("aufbau")->text, "Nachbau günstig");
  EXPECT_EQ(schluessel(*d.finde("rechenwerte")),
            (std::vector<std::string>{"anregungsrate_je_us", "fehlstellen_im_licht", "feld_G", "fehlwinkel_grad",
                                      "t2stern_us", "feldspanne_G", "feldbreite_MHz", "feldwinkel_max_grad",
                                      "mikrowelle_feldstreuung", "mikrowelle_rabi_hoechstens_MHz",
                                      "radiowelle_rabi_hoechstens_MHz", "radiowelle_verstaerkung", "sammelanteil",
                                      "quantenausbeute", "laserrauschen", "stromrauschen_A_je_wurzelHz",
                                      "kernspin_t2_dunkel_us"}));
  const J& weg = *d.finde("rechenweg");
  ASSERT_FALSE(weg.liste.empty());
  EXPECT_EQ(schluessel(weg.liste[0]), (std::vector<std::string>{"name", "wert", "einheit", "belegt", "formel", "aus"}));
  std::vector<std::string> namen;
  for (const J& s : weg.liste) namen.push_back(s.finde("name")->text);
  // The trail lists light, magnet, waves and readout in the order rechne() runs them.
  // feldspanne_im_licht appears because of the setup's magnet; with the ideal magnet fehlwinkel
  // follows feld_am_stein directly.
  EXPECT_EQ(namen, (std::vector<std::string>{"anregungsrate", "fehlstellen_im_licht", "feld_am_stein",
                                             "feldspanne_im_licht", "fehlwinkel", "linienbreite_als_t2stern",
                                             "mikrowelle_rabi_hoechstens", "mikrowelle_feldstreuung",
                                             "radiowelle_rabi_hoechstens", "sammelanteil", "quantenausbeute",
                                             "laserrauschen", "stromrauschen_der_elektronik"}));
  EXPECT_EQ(schluessel(*d.finde("auslese")).size(), 12u);
  EXPECT_EQ(schluessel(*d.finde("bell")),
            (std::vector<std::string>{"kernspin_in_ms0", "elektron_in_ms0", "start_im_zustand", "guete",
                                      "guete_perfekter_start", "mikrowelle_rabi_MHz", "mikrowelle_reicht",
                                      "radiowelle_rabi_MHz", "radiowelle_reicht"}));
  const J& kopf = *d.finde("auftrag_kopf");
  ASSERT_EQ(kopf.liste.size(), 4u);
  EXPECT_EQ(kopf.liste[0].text.rfind("WERT feld_G ", 0), 0u);
  // 0.1 is written with 17 significant digits, enough to read back the same double.
  EXPECT_EQ(kopf.liste[3].text.substr(kopf.liste[3].text.find(" 41 ")), " 41 0.10000000000000001");
  // The shipped catalogue is complete for the shipped setup, every part is used or priced.
  EXPECT_EQ(d.finde("bauteile_im_katalog")->zahl, 15);
  EXPECT_EQ(d.finde("teile_ohne_preis")->zahl, 1);
}

TEST(Programm, MessungWaehltBloecke) {
  const struct {
    const char* wort;
    bool auslese, bell;
  } faelle[] = {{"keine", false, false}, {"irgendwas", false, false}, {"auslese", true, false}, {"bell", false, true}};
  // "alles" comes first in each call, so these cases also show that the last --messung wins. A
  // word the program does not know is accepted and selects no block.
  for (const auto& f : faelle) {
    const Lauf l = starte({kKatalog, kStart, "--messung", "alles", "--messung", f.wort});
    ASSERT_EQ(l.status, 0) << l.fehler;
    const J d = dokument(l.aus);
    EXPECT_EQ(d.finde("auslese") != nullptr, f.auslese) << f.wort;
    EXPECT_EQ(d.finde("bell") != nullptr, f.bell) << f.wort;
  }
}

// Both settings have the same key and the later one counts. " 5x" is read as 5: a leading blank
// and text after the number are accepted, while "viel" without a number is refused.
TEST(Programm, SpaeteresSetzeGewinnt) {
  const Lauf l = starte({kKatalog, kStart, "--messung", "keine", "--setze", "laser.leistung_mW=3", "--setze",
                         "laser.leistung_mW= 5x"});
  ASSERT_EQ(l.status, 0) << l.fehler;
  EXPECT_NE(l.aus.find("\"laser.leistung_mW (von Hand gesetzt) = 5 mW [Aufbau]\""), std::string::npos);
}

TEST(Programm, AufbauOhneNameUndMitSteuerzeichen) {
  TestOrdner o;
  std::string text = lies_datei(kStart);
  // The replacement works on a copy, because `text` is needed unchanged for the second setup
  // below.
  const std::string ohne = o.datei("ohne.json", std::string(text).replace(text.find("\"name\""), 6, "\"nome\""));
  Lauf l = starte({kKatalog, ohne, "--messung", "keine"});
  ASSERT_EQ(l.status, 0) << l.fehler;
  EXPECT_EQ(dokument(l.aus).finde("aufbau")->text, "");

  const std::string roh = o.datei(
      "roh.json", std::string(text).replace(text.find("Nachbau günstig"), 16, "a\\tb\\u0001\\ud83d\\ude00\x01\xff"));
  l = starte({kKatalog, roh, "--messung", "keine"});
  ASSERT_EQ(l.status, 0) << l.fehler;
  EXPECT_NE(l.aus.find("\"aufbau\":\"a\\tb\\u0001\xF0\x9F\x98\x80\\u0001\xEF\xBF\xBD\""), std::string::npos);
}

// The built program with a distance written as a text: refused with its name, nothing written. Before, it
// exited 0 and computed with the catalogue's 20 mm.
TEST(ProgrammDatei, WertAlsTextWirdAbgelehnt) {
  TestOrdner o;
  std::string text = lies_datei(kStart);
  const std::string zahl = "\"abstand_mm\": 15";
  const auto stelle = text.find(zahl);
  ASSERT_NE(stelle, std::string::npos);
  const std::string aufbau = o.datei("text.json", text.replace(stelle, zahl.size(), "\"abstand_mm\": \"15\""));
  const Lauf l = starte_programm("", "'" + kKatalog + "' '" + aufbau + "'");
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.aus, "");
  EXPECT_EQ(l.fehler, "steinaufbau: Wert ist keine Zahl: magnet.abstand_mm (am Tisch eingestellt) = \"15\"\n");
}

// Zero, a word, a negative number and one too large for a 32-bit int are all accepted, and the
// result is the same bytes as with one thread.
TEST(Programm, ThreadzahlAendertNichts) {
  const Lauf eins = starte({kKatalog, kStart, "--threads", "1", "--messung", "bell"});
  ASSERT_EQ(eins.status, 0) << eins.fehler;
  for (const char* t : {"0", "wort", "8", "-3", "99999999999"}) {
    const Lauf l = starte({kKatalog, kStart, "--threads", t, "--messung", "bell"});
    EXPECT_EQ(l.status, 0) << t;
    EXPECT_EQ(l.aus, eins.aus) << t;
  }
}

TEST(Programm, UnendlichesWirdAbgelehntStattGeschrieben) {
  // No light: no readout window exists; the translated part stays, the readout block is refused.
  Lauf l = starte({kKatalog, kStart, "--setze", "laser.leistung_mW=0", "--messung", "auslese"});
  EXPECT_EQ(l.status, 1);
  // The opening was already flushed when auslese() failed, so the output ends without its closing
  // brace; only the status tells a reader that it is incomplete.
  EXPECT_EQ(l.aus.rfind("{\"implementation\":", 0), 0u);
  EXPECT_EQ(l.aus.find("\"auslese\""), std::string::npos);
  EXPECT_EQ(l.fehler, "steinaufbau: Auslese: die Anregungsrate muss größer als 0 sein\n");

  // No photons reach the detector: the shot noise would be infinite.
  l = starte({kKatalog, kStart, "--setze", "filter.durchlass=0", "--messung", "auslese"});
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.fehler.rfind("steinaufbau: Ergebnis ist keine endliche Zahl: schrotrauschen_relativ", 0), 0u);

  // A microwave antenna at right angles to nothing: no drive, no Bell pulse.
  l = starte({kKatalog, kStart, "--setze", "mw_antenne.zur_achse_grad=0", "--messung", "bell"});
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.fehler, "steinaufbau: Bell-Zustand: die Mikrowelle erreicht am Stein keine Rabi-Frequenz über 0\n");

  // Each wave has its own check and message; here the microwave is usable and only the radio wave
  // is missing.
  l = starte({kKatalog, kStart, "--setze", "rf_spule.strom_A=0", "--messung", "bell"});
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.fehler, "steinaufbau: Bell-Zustand: die Radiowelle erreicht am Stein keine Rabi-Frequenz über 0\n");

  // A light spot of size zero is refused before anything is written.
  l = starte({kKatalog, kStart, "--setze", "fokus.fleck_um=0"});
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.aus, "");
  EXPECT_EQ(l.fehler, "steinaufbau: Wert muss größer als 0 sein: fokus.fleck_um (von Hand gesetzt) = 0 µm\n");
}

// German number format uses a decimal comma, which would break the JSON. The in-process run is
// compared as well, so library and executable must agree byte for byte.
TEST(ProgrammDatei, GleicheBytesUnterDeutscherLocaleUndJederThreadzahl) {
  const std::string args = "'" + kKatalog + "' '" + kStart + "'";
  const Lauf c = starte_programm("LC_ALL=C", args + " --threads 1");
  ASSERT_EQ(c.status, 0) << c.fehler;
  EXPECT_EQ(c.aus, starte({kKatalog, kStart, "--threads", "1"}).aus);
  const Lauf de = starte_programm("LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8", args + " --threads 8");
  EXPECT_EQ(de.status, 0);
  EXPECT_EQ(de.aus, c.aus);
  EXPECT_EQ(de.fehler, "");
}

// The script takes the place of the environment settings, so it receives the program's path, the
// catalogue and the setup as its arguments. Its exit status alone decides; its output is shown on
// failure.
TEST(ProgrammDatei, UnabhaengigNachgerechnet) {
  const Lauf l = starte_programm(
      "/usr/bin/python3 '" + PH_TESTDATA + "/zuzazid/steinaufbau/nachrechnen.py'",
      "'" + kKatalog + "' '" + kStart + "'");
  EXPECT_EQ(l.status, 0) << l.aus << l.fehler;
}

}  // namespace
}  // namespace zuzazid
