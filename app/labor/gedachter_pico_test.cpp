/*
 * Drives the simulated controller from outside: command lines go in, and the replies, the
 * simulated clock and the read accessors are compared with values worked out by hand. A test first
 * writes small station files into a ZuzazidWurzel, or leaves it empty, and only then builds a
 * controller on its path, because the constructor is what loads them. Tables of lines run through
 * pruefe on one controller, so their order matters: each accepted setting holds for the lines
 * below it. Seeds are fixed, and the tempo is 0 except in the two tests about real waiting. Noisy
 * readings are checked by their statistics or against a second controller with the same seed.
 */
#include "labor/gedachter_pico.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labor/zuzazid_testhilfe.h"
#include "numtext/numtext.h"

namespace {

using json = nlohmann::json;

// One step of a dialogue. The texts are borrowed pointers, which suffices because the tables are
// filled with string literals.
struct Fall {
  const char* zeile;
  const char* antwort;
};

// Sends each line in turn and compares the reply (a trailing '*' compares only the text before it).
void pruefe(GedachterPico& pico, const std::vector<Fall>& faelle) {
  // All lines go to the same controller, so inserting or moving one can change the replies
  // expected further down. A mismatch is reported with its command line and the loop goes on, so
  // one wrong setting may show up as several failures.
  for (const Fall& f : faelle) {
    const std::string antwort = pico.befehl(f.zeile);
    std::string erwartet = f.antwort;
    // The star stands for figures that depend on noise or drift: "OK n=1 u0=*" compares just the
    // ten characters "OK n=1 u0=". A reply shorter than that prefix still fails, since substr then
    // returns the shorter text. A star anywhere but at the end is compared literally.
    if (!erwartet.empty() && erwartet.back() == '*') {
      erwartet.pop_back();
      EXPECT_EQ(antwort.substr(0, erwartet.size()), erwartet) << f.zeile;
    } else {
      EXPECT_EQ(antwort, erwartet) << f.zeile;
    }
  }
}

// The controller's settings commands without any data file.
const std::vector<Fall> kProtokoll = {
    {"WER", "OK name=ze-roro fassung=trockenlauf-1 gedacht=1"},
    {"wer bist du", "OK name=ze-roro fassung=trockenlauf-1 gedacht=1"},
    {"", "FEHLER leere Zeile"},
    {"    ", "FEHLER leere Zeile"},
    {"HALLO", "FEHLER unbekannter Befehl"},
    {"freq 2870", "OK freq=2870.0000 eingerastet=1"},
    {"FREQ  2870", "OK freq=2870.0000 eingerastet=1"},
    {"FREQ\t2870", "FEHLER unbekannter Befehl"},
    {"FREQ 2870,5", "FEHLER Befehl nicht lesbar"},
    {"FREQ", "FEHLER Befehl nicht lesbar"},
    {"FREQ 2870x", "FEHLER Befehl nicht lesbar"},
    {"FREQ +1555.02 999", "OK freq=1555.0200 eingerastet=1"},
    {"FREQ 1.5e3", "OK freq=1500.0000 eingerastet=1"},
    {"FREQ 34.9", "FEHLER Frequenz außerhalb von 35 bis 4400 MHz"},
    {"FREQ 4400", "OK freq=4400.0000 eingerastet=1"},
    {"FREQ 4400.0001", "FEHLER Frequenz außerhalb von 35 bis 4400 MHz"},
    {"FREQ nan", "FEHLER Frequenz außerhalb von 35 bis 4400 MHz"},
    {"FREQ +-5", "FEHLER Befehl nicht lesbar"},
    {"FREQ 0x100", "FEHLER Befehl nicht lesbar"},
    {"STUFE -1", "FEHLER Stufe außerhalb von 0 bis 3"},
    {"STUFE 4", "FEHLER Stufe außerhalb von 0 bis 3"},
    {"STUFE 2", "OK stufe=2 dbm=2"},
    {"STUFE +2", "OK stufe=2 dbm=2"},
    {"STUFE 0", "OK stufe=0 dbm=-4"},
    {"STUFE 99999999999999999999", "FEHLER Befehl nicht lesbar"},
    {"STUFE 2.0", "FEHLER Befehl nicht lesbar"},
    {"MW 7", "OK mw=1"},
    {"MW -1", "OK mw=1"},
    {"MW 0", "OK mw=0"},
    {"MW 1.0", "FEHLER Befehl nicht lesbar"},
    {"MISS 0", "FEHLER Anzahl außerhalb von 1 bis 10000"},
    {"MISS 10001", "FEHLER Anzahl außerhalb von 1 bis 10000"},
    {"MISS 1", "OK n=1 u0=*"},
    {"PAAR 1001 1", "FEHLER Zahl der Paare oder Messungen außerhalb des Bereichs"},
    {"PAAR 1 10001", "FEHLER Zahl der Paare oder Messungen außerhalb des Bereichs"},
    {"PAAR 1", "FEHLER Befehl nicht lesbar"},
    {"PAAR 2 10", "OK paare=2 n=10 ein=*"},
    {"VERSUCH", "FEHLER Befehl nicht lesbar"},
    {"VERSUCH puls", "FEHLER Versuch muss RABI, RAMSEY, ECHO, BELL, KERN, KERNLINIE oder KERNRABI sein"},
    {"VERSUCH kernrabi", "FEHLER Für die Eichung fehlt die Rechnung (rechnung-kernrabi.json)"},
    {"VERSUCH kernlinie", "FEHLER Für die Suche fehlt die Rechnung (rechnung-kernlinie.json)"},
    {"VERSUCH Bell", "FEHLER Für Bell fehlt die Rechnung (rechnung-bell.json)"},
    {"VERSUCH KERN", "FEHLER Für Bell fehlt die Rechnung (rechnung-bell.json)"},
    {"VERSUCH echo", "FEHLER Für Pulse fehlt die Rechnung (rechnung-qubit.json)"},
    {"TAU -1", "FEHLER Zeit außerhalb von 0 bis 10.000.000 ns"},
    {"TAU 10000001", "FEHLER Zeit außerhalb von 0 bis 10.000.000 ns"},
    {"TAU 1500.6", "OK tau=1501"},
    {"PI 15", "FEHLER PI außerhalb von 16 bis 100000 ns"},
    {"pi 100001", "FEHLER PI außerhalb von 16 bis 100000 ns"},
    {"PI 520", "OK pi=520"},
    {"RFHALB 999", "FEHLER RFHALB außerhalb von 1000 bis 1000000 ns"},
    {"rfhalb 50000", "OK rfhalb=50000"},
    {"RF 0 45", "OK rf=0"},
    {"RF 0 x", "FEHLER Befehl nicht lesbar"},
    {"RF 999", "FEHLER Radiowelle außerhalb von 1 kHz bis 12,5 MHz"},
    {"RF 12500001", "FEHLER Radiowelle außerhalb von 1 kHz bis 12,5 MHz"},
    {"RF 2500000 -90", "OK rf=2500000.00 phase=270.0"},
    {"RF 2500000 725", "OK rf=2500000.00 phase=5.0"},
    {"RF 1000", "OK rf=1000.00 phase=0.0"},
    {"PULS 0", "FEHLER Zahl der Schusspaare außerhalb von 1 bis 100000"},
    {"PULS 100001", "FEHLER Zahl der Schusspaare außerhalb von 1 bis 100000"},
    {"PULS 10", "FEHLER Für Pulse fehlt die Rechnung (rechnung-qubit.json)"},
    {"GEDACHT", "FEHLER unbekannter Befehl"},
    {"GEDACHT MAGNET", "FEHLER unbekannter Befehl"},
    {"GEDACHT WETTER 1", "FEHLER unbekannter Befehl"},
    {"GEDACHT MAGNET x", "FEHLER Befehl nicht lesbar"},
    {"gedacht magnet 0", "OK magnet=0"},
    {"GEDACHT MAGNET 5", "OK magnet=1"},
    {"GEDACHT RFRABI 3.6", "OK rfrabi=3.60"},
    {"GEDACHT VERSATZ -0.25", "OK versatz=-0.250"},
    {"GEDACHT RFRABI nan", "FEHLER Befehl nicht lesbar"},
    {"GEDACHT VERSATZ inf", "FEHLER Befehl nicht lesbar"},
    {"GEDACHT VERSATZ -inf", "FEHLER Befehl nicht lesbar"},
    {"GEDACHT TEMPO 0.25", "OK tempo=0.25"},
    {"GEDACHT TEMPO 2", "OK tempo=2.0"},
    {"GEDACHT TEMPO -2", "OK tempo=0.0"},
    {"GEDACHT TEMPO nan", "OK tempo=0.0"},
    {"GEDACHT TEMPO inf", "OK tempo=0.0"},
    {"GEDACHT TEMPO 0", "OK tempo=0.0"},
};

// Number texts of the protocol (point) and of the sentences (comma): printf's "%.<n>f" whatever the locale.
const struct {
  double x;
  // Digits after the decimal mark. The rows cover rounding, a carry into the whole part (1554.996
  // gives 1555.00), a number too large for any integer type, and the signs of zero and NaN.
  int n;
  const char* punkt;
  const char* komma;
} kZahltexte[] = {
    {2.5, 3, "2.500", "2,500"},
    {1554.996, 2, "1555.00", "1555,00"},
    {-0.6, 1, "-0.6", "-0,6"},
    {-0.25, 1, "-0.2", "-0,2"},  // the stored binary value rounds down
    {0.8, 0, "1", "1"},
    {5123.45, 2, "5123.45", "5123,45"},
    {1e21, 1, "1000000000000000000000.0", "1000000000000000000000,0"},
    {-0.0, 2, "-0.00", "-0,00"},
    {std::numeric_limits<double>::quiet_NaN(), 2, "nan", "nan"},
    {-std::numeric_limits<double>::quiet_NaN(), 2, "-nan", "-nan"},
    {std::numeric_limits<double>::infinity(), 1, "inf", "inf"},
    {-std::numeric_limits<double>::infinity(), 0, "-inf", "-inf"},
};

TEST(GedachterPico, LineProtocolUnderAnyLocale) {
  ZuzazidWurzel leer;
  // The German locale makes the C library read and write a decimal comma. Parsing or formatting
  // that followed the locale would accept "FREQ 2870,5" or answer "2870,0000", and the same table
  // would fail on the second pass.
  for (const char* ort : {"C", "de_DE.UTF-8"}) {
    // scripts/install-deps generates the German locale; without it this test would prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, ort), nullptr) << ort;
    // A fresh controller for each locale, since the table leaves changed settings behind, such as
    // the magnet, the offset and the tempo.
    GedachterPico pico(0, leer.pfad(), 1);
    pruefe(pico, kProtokoll);
    for (const auto& z : kZahltexte) {
      EXPECT_EQ(ph::fixed(z.x, z.n), z.punkt) << ort << " " << z.x;
      EXPECT_EQ(ph::fixed_comma(z.x, z.n), z.komma) << ort << " " << z.x;
      char printf_text[64];
      std::snprintf(printf_text, sizeof printf_text, "%.*f", z.n, z.x);
      // snprintf follows the locale and would write a comma under de_DE, so it can serve as the
      // reference only in the "C" pass. The literal texts above are checked in both.
      if (std::string(ort) == "C") {
        EXPECT_EQ(ph::fixed(z.x, z.n), printf_text) << z.x;
      }
    }
  }
  // The locale belongs to the whole process. Left on German, the strtod and stod calls of later
  // tests would stop at the point and read "1.98" as 1.
  std::setlocale(LC_ALL, "C");
}

// The durations follow from the timing constants: MISS 100 takes 100 × 0.00002 s = 0.002 s. PAAR 2
// 10 switches and measures twice per pair, so 2 × 2 × (0.005 + 10 × 0.00002) = 0.0208 s. Lines
// with duration 0 are either pure settings and queries or refusals; PULS 3 is refused here because
// the pulse data is absent.
TEST(GedachterPico, ClockAdvancesByEachCommandAndRefusalsTakeNone) {
  ZuzazidWurzel leer;
  GedachterPico pico(0, leer.pfad(), 1);
  const struct {
    const char* zeile;
    double dauer;
  } faelle[] = {
      {"FREQ 1555", 0.002},       {"MW 1", 0.005},          {"MISS 100", 0.002},   {"PAAR 2 10", 0.0208},
      {"STUFE 1", 0},             {"WER", 0},               {"FREQ 5000", 0},      {"MISS 0", 0},
      {"PAAR 0 10", 0},           {"PULS 3", 0},            {"HALLO", 0},          {"TAU 5", 0},
  };
  for (const auto& f : faelle) {
    const double vorher = pico.uhr();
    pico.befehl(f.zeile);
    // The clock is a running floating-point sum, so a difference of two readings carries rounding
    // and gets a tiny tolerance instead of an exact comparison.
    EXPECT_NEAR(pico.uhr() - vorher, f.dauer, 1e-12) << f.zeile;
  }
}

TEST(GedachterPico, TempoSleepsOnlyWhenAboveZero) {
  ZuzazidWurzel leer;
  GedachterPico pico(1, leer.pfad(), 1);
  // Taken before the command so that the whole wait falls inside the measured span. At tempo 1 a
  // simulated second lasts a real one.
  const auto anfang = std::chrono::steady_clock::now();
  EXPECT_EQ(pico.befehl("PAAR 2 100").substr(0, 10), "OK paare=2");  // 2 × (10 ms + 4 ms) simulated
  // Only a lower bound is checked, because a busy machine may stretch the wait by any amount.
  EXPECT_GE(std::chrono::steady_clock::now() - anfang, std::chrono::milliseconds(28));
  EXPECT_EQ(pico.befehl("GEDACHT TEMPO 0"), "OK tempo=0.0");
  EXPECT_EQ(pico.tempo(), 0.0);
}

// Hurried from another thread, a command under way answers at once however long its wait would be, and so
// does every command while hurried; the simulated clock still takes each duration whole.
TEST(GedachterPico, HurryingEndsTheWaitsButNotTheClock) {
  ZuzazidWurzel leer;
  GedachterPico pico(60000, leer.pfad(), 1);  // MISS 100 waits 2 ms × 60000: two minutes
  // The command runs on its own thread, so the call to eilen may land before, during or after the
  // start of its wait. The reply has to come promptly in each case. Should the assertion below
  // fail, the future is destroyed before pico, and its destructor blocks until the command has
  // ended, so the thread does not outlive the controller.
  std::future<std::string> antwort = std::async(std::launch::async, [&] { return pico.befehl("MISS 100"); });
  pico.eilen(true);
  // Sixty seconds is generous for a slow machine yet half of the 120 s the uncut wait would last,
  // so a wait that was not cut short shows as a timeout.
  ASSERT_EQ(antwort.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(antwort.get().substr(0, 9), "OK n=100 ");
  // The clock has no lock of its own. Reading it here is sound because get() has already
  // synchronised with the end of the other thread's command.
  EXPECT_NEAR(pico.uhr(), 0.002, 1e-12);
  EXPECT_EQ(pico.befehl("MW 1"), "OK mw=1");  // five minutes at this tempo
  EXPECT_NEAR(pico.uhr(), 0.007, 1e-12);
  pico.eilen(false);
  // Hurrying is a separate switch: the tempo set at construction survives it, and normal waiting
  // resumes with that value.
  EXPECT_EQ(pico.tempo(), 60000);
}

// Pulse curves small enough to compute by hand. No pulse noise, so "v" is the curve itself.
class PicoPulse : public ::testing::Test {
 protected:
  // Runs before each test body, on a new fixture object, so each test has its own files in place
  // when it constructs its controller.
  void SetUp() override {
    // 20 nA across the 1e8 Ω resistance makes an undimmed level of 2 V. The RAMSEY detuning in the
    // tests is measured from the 1555 MHz entry.
    wurzel.schreibe("rechnung.json", json{{"strom_nA", 20}, {"linien_MHz", {1555.0, 1552.0}}});
    // Contrast is what the pulse removes from the light, so the expected "v" is 1 minus the curve.
    // The rabi samples have no time list: with dt_us 0.1 they lie at 0, 100 and 200 ns.
    wurzel.schreibe("rechnung-qubit.json",
                    json{{"dt_us", 0.1},
                         {"rauschen_je_paar_relativ", 0},
                         {"rabi", {{"23", {{"kontrast", {0, 0.1, 0.2}}}}, {"26", {{"kontrast", {0, 0.3, 0.6}}}}}},
                         {"ramsey",
                          {{"kurven",
                            {{"0", {{"kontrast", {0.1, 0.1}}}},
                             {"1", {{"kontrast", {0.5, 0.5}}}},
                             {"2", {{"kontrast", {0.2, 0.2}}}}}}}},
                         {"echo", {{"freie_zeit_us", {0, 1, 2}}, {"kontrast", {0.4, 0.2, 0.0}}}}});
    // The three nuclear files share these line and pulse values, so each is built from a copy with
    // its own curves added.
    const json linie = {{"elektronlinie_mI0_MHz", 1552.836}, {"kernlinie_MHz", 5.086}, {"mw_pi_us", 0.52}};
    json kr = linie;
    kr["tau_us"] = {0, 100};
    kr["staerken"] = {{"2.5", {{"leuchten", {1, 0.8}}}}, {"5", {{"leuchten", {1, 0.6}}}}};
    wurzel.schreibe("rechnung-kernrabi.json", kr);
    json k = linie;
    k["verstimmung_kHz"] = {-30, 0, 30};
    // The key is the strength in kHz, and rf_pi_us is twice the RFHALB that selects it: 200 µs
    // goes with 100000 ns and 100 µs with 50000 ns. The third entry is no object and must not
    // disturb the choice between the other two.
    k["staerken"] = {{"2.5", {{"rf_pi_us", 200}, {"leuchten", {1, 0.5, 1}}}},
                     {"5", {{"rf_pi_us", 100}, {"leuchten", {1, 0.2, 1}}}},
                     {"0", "kein Objekt"}};
    wurzel.schreibe("rechnung-kernlinie.json", k);
    json b = linie;
    b["rf_halbpuls_us"] = 100;
    b["tau_us"] = {0, 1000};
    // The number after the bar is the distance of the radio wave from the nuclear line in kHz.
    // BELL reads "mit" and KERN reads "ohne", so the two lists differ wherever a test looks. The
    // "halb|1" and "voll|" entries hold zeros, so using one by mistake would show as v=0.000000.
    b["faelle"] = {{"voll|0", {{"mit", {1, 0}}, {"ohne", {1, 1}}}},
                   {"voll|0.5", {{"mit", {0.5, 0.5}}, {"ohne", {0.9, 0.9}}}},
                   {"voll|0.75", {{"mit", {0.75, 0.75}}, {"ohne", {0.7, 0.7}}}},
                   {"halb|1", {{"mit", {0.0, 0.0}}, {"ohne", {0.0, 0.0}}}},
                   {"voll|", {{"mit", {0.0, 0.0}}, {"ohne", {0.0, 0.0}}}}};
    wurzel.schreibe("rechnung-bell.json", b);
  }
  ZuzazidWurzel wurzel;
};

TEST_F(PicoPulse, ElectronSeries) {
  GedachterPico pico(0, wurzel.pfad(), 1);
  // The first refusal comes from the initial level 3, which RABI does not accept but ECHO does. At
  // TAU 150, halfway between the samples at 100 and 200 ns, level 2 gives 1 − 0.45 = 0.55 and
  // level 1 gives 1 − 0.15 = 0.85. In RAMSEY a detuning of 1.04 MHz still counts as 1, while 1.06
  // is refused. TAU stays at 99999 there without effect, because those curves are flat.
  pruefe(pico, {
                   {"PULS 10", "FEHLER Mit Verstärker nur Stufe 1 oder 2 (Quelle auf -1 oder +2 dBm)"},
                   {"VERSUCH echo", "OK versuch=ECHO"},
                   {"TAU 1500", "OK tau=1500"},
                   {"PULS 10", "OK paare=10 v=0.900000 s=0.000000 hell=*"},  // ECHO at level 3: 1 − 0.1
                   {"VERSUCH RABI", "OK versuch=RABI"},
                   {"STUFE 2", "OK stufe=2 dbm=2"},
                   {"TAU 150", "OK tau=150"},
                   {"PULS 4", "OK paare=4 v=0.550000 *"},  // "26": 0.3 + 0.5 × 0.3
                   {"STUFE 1", "OK stufe=1 dbm=-1"},
                   {"PULS 4", "OK paare=4 v=0.850000 *"},  // "23"
                   {"TAU 0", "OK tau=0"},
                   {"PULS 4", "OK paare=4 v=1.000000 *"},
                   {"TAU 99999", "OK tau=99999"},
                   {"PULS 4", "OK paare=4 v=0.800000 *"},  // held at the last value
                   {"STUFE 0", "OK stufe=0 dbm=-4"},
                   {"PULS 4", "FEHLER Mit Verstärker nur Stufe 1 oder 2 (Quelle auf -1 oder +2 dBm)"},
                   {"STUFE 2", "OK stufe=2 dbm=2"},
                   {"VERSUCH ramsey", "OK versuch=RAMSEY"},
                   {"FREQ 1556.04", "OK freq=1556.0400 eingerastet=1"},
                   {"PULS 4", "OK paare=4 v=0.500000 *"},  // the curve for 1 MHz
                   {"FREQ 1556.06", "OK freq=1556.0600 eingerastet=1"},
                   {"PULS 4",
                    "FEHLER Für diese Verstimmung gibt es im Trockenlauf keine Rechnung (0, 1, 2 oder 3 MHz neben "
                    "der Linie)"},
                   {"FREQ 1554.98", "OK freq=1554.9800 eingerastet=1"},
                   {"PULS 4", "OK paare=4 v=0.900000 *"},
               });
  // The bright level is that of the clock after the pulse series.
  const std::string antwort = pico.befehl("PULS 4");
  // laser() is evaluated at the present clock, so no command may come between the series and this
  // line. The comparison takes everything after "hell=", which also fixes it as the last field of
  // the reply.
  EXPECT_EQ(antwort.substr(antwort.find("hell=") + 5), ph::fixed(pico.u0() * pico.laser(), 5));
}

// Walks through the checks one at a time, putting right one setting after each refusal: level,
// microwave frequency, radio wave on, then its distance from the nuclear line. That line lies at
// 5086 kHz from the file plus the initial offset of 0.6 kHz, so 5086.6 kHz. Hence RF 5086000 is
// reported as -0,6 and RF 5087000 as 0,4.
TEST_F(PicoPulse, NuclearAndBellSeries) {
  GedachterPico pico(0, wurzel.pfad(), 1);
  // At TAU 50000 the KERNRABI curves stand halfway, at 0.9 and 0.8. RFRABI 3.6 is 1.1 from 2.5 and
  // 1.4 from 5, so it takes the first; 4 takes the second. BELL accepts RFHALB 95000 in place of
  // 100000. RF 5087320 lies 0.72 kHz above the line and falls to the 0.75 case, whereas 0.9 kHz
  // fits no case and is refused.
  pruefe(pico, {
                   {"VERSUCH KERNRABI", "OK versuch=KERNRABI"},
                   {"STUFE 1", "OK stufe=1 dbm=-1"},
                   {"PULS 1", "FEHLER Die Eichung ist im Trockenlauf nur für Weg 1 voll gerechnet (STUFE 2)"},
                   {"STUFE 2", "OK stufe=2 dbm=2"},
                   {"FREQ 1552.9", "OK freq=1552.9000 eingerastet=1"},
                   {"PULS 1", "FEHLER Die Mikrowelle steht nicht auf der Linie mI = 0 (1552.84 MHz)"},
                   {"FREQ 1552.836", "OK freq=1552.8360 eingerastet=1"},
                   {"PULS 1", "FEHLER Die Radiowelle ist aus (RF)"},
                   {"RF 5086000", "OK rf=5086000.00 phase=0.0"},
                   {"PULS 1",
                    "FEHLER Die Radiowelle steht -0,6 kHz neben der Kernlinie des gedachten Steins. Erst die "
                    "Kernlinie suchen"},
                   {"RF 5087000", "OK rf=5087000.00 phase=0.0"},
                   {"PULS 1",
                    "FEHLER Die Radiowelle steht 0,4 kHz neben der Kernlinie des gedachten Steins. Erst die "
                    "Kernlinie suchen"},
                   {"RF 5086600", "OK rf=5086600.00 phase=0.0"},
                   {"TAU 50000", "OK tau=50000"},
                   {"GEDACHT RFRABI 3.6", "OK rfrabi=3.60"},
                   {"PULS 1", "OK paare=1 v=0.900000 *"},  // the nearer strength 2.5
                   {"GEDACHT RFRABI 4", "OK rfrabi=4.00"},
                   {"PULS 1", "OK paare=1 v=0.800000 *"},
                   {"VERSUCH KERNLINIE", "OK versuch=KERNLINIE"},
                   {"PULS 1", "OK paare=1 v=0.500000 *"},  // RFHALB 100000 fits 2.5 kHz
                   {"RFHALB 50000", "OK rfhalb=50000"},
                   {"PULS 1", "OK paare=1 v=0.200000 *"},
                   {"RF 5101600", "OK rf=5101600.00 phase=0.0"},
                   {"PULS 1", "OK paare=1 v=0.600000 *"},  // 15 kHz off, half way up
                   {"RFHALB 70000", "OK rfhalb=70000"},
                   {"PULS 1", "FEHLER Gerechnet sind RFHALB 100000 (2,5 kHz) und 50000 ns (5 kHz)"},
                   {"PI 600", "OK pi=600"},
                   {"PULS 1", "FEHLER Gerechnet ist PI 520 ns"},
                   {"PI 520", "OK pi=520"},
                   {"VERSUCH BELL", "OK versuch=BELL"},
                   {"PULS 1", "FEHLER Gerechnet sind PI 520 und RFHALB 100000 ns"},
                   {"RFHALB 95000", "OK rfhalb=95000"},
                   {"RF 5087100", "OK rf=5087100.00 phase=0.0"},
                   {"PULS 1", "OK paare=1 v=0.500000 *"},  // the case "voll|0.5"
                   {"VERSUCH KERN", "OK versuch=KERN"},
                   {"PULS 1", "OK paare=1 v=0.900000 *"},
                   {"RF 5087320", "OK rf=5087320.00 phase=0.0"},
                   {"PULS 1", "OK paare=1 v=0.700000 *"},  // "voll|0.75"
                   {"RF 5087500", "OK rf=5087500.00 phase=0.0"},
                   {"PULS 1",
                    "FEHLER Die Radiowelle steht 0,9 kHz über der Kernlinie des gedachten Steins. Gerechnet sind "
                    "0; 0,5; 0,75; 1; 1,5 und 2 kHz. Erst die Kernlinie suchen"},
                   {"STUFE 1", "OK stufe=1 dbm=-1"},
                   {"PULS 1", "FEHLER Bell ist im Trockenlauf nur für Weg 1 voll gerechnet (STUFE 2)"},
               });
}

TEST_F(PicoPulse, DurationsOfTheNuclearSeries) {
  GedachterPico pico(0, wurzel.pfad(), 1);
  // Puts the controller exactly on the microwave and nuclear lines, where none of the three
  // experiments refuses. PI 520 and RFHALB 100000 are the initial values and enter the durations
  // below.
  pruefe(pico, {{"STUFE 2", "OK*"}, {"FREQ 1552.836", "OK*"}, {"RF 5086600", "OK*"}, {"TAU 3000", "OK*"}});
  // Each duration is two shots per pair, three pairs, and the length of one shot in nanoseconds.
  // In KERNRABI the radio pulse itself lasts TAU: 6 × 54520 ns = 327.12 µs. KERNLINIE has a radio
  // pulse of twice RFHALB instead and ignores TAU. KERN takes two RFHALB pulses with TAU added.
  const struct {
    const char* versuch;
    double dauer;
  } faelle[] = {
      {"VERSUCH KERNRABI", 2 * 3 * (3000 + 1000 + 520 + 50000) * 1e-9},
      {"VERSUCH KERNLINIE", 2 * 3 * (2 * 100000 + 1000 + 520 + 50000) * 1e-9},
      {"VERSUCH KERN", 2 * 3 * (2 * 100000 + 3000 + 50000) * 1e-9},
  };
  for (const auto& f : faelle) {
    pico.befehl(f.versuch);
    // Read after VERSUCH, so the difference holds the pulse series alone.
    const double vorher = pico.uhr();
    EXPECT_EQ(pico.befehl("PULS 3").substr(0, 2), "OK") << f.versuch;
    EXPECT_NEAR(pico.uhr() - vorher, f.dauer, 1e-12) << f.versuch;
  }
}

// Files that load but lack a usable curve must end in the same refusal text whichever experiment
// asks, and without an exception leaving befehl.
TEST(GedachterPico, DataTheCurvesCannotUseGiveOneRefusal) {
  ZuzazidWurzel wurzel;
  wurzel.schreibe("rechnung.json", json{{"strom_nA", 20}});  // no "linien_MHz" for RAMSEY
  // The echo part has two times but a single contrast value, and there is neither a "rabi" nor a
  // "ramsey" part.
  wurzel.schreibe("rechnung-qubit.json", json{{"dt_us", 0.1}, {"echo", {{"freie_zeit_us", {0, 1}}, {"kontrast", {0.5}}}}});
  // Both lines are present so that the tuning checks can pass; what is missing is any entry under
  // "staerken".
  json kr = {{"elektronlinie_mI0_MHz", 1552.836}, {"kernlinie_MHz", 5.086}, {"tau_us", {0, 1}}, {"staerken", json::object()}};
  wurzel.schreibe("rechnung-kernrabi.json", kr);
  GedachterPico pico(0, wurzel.pfad(), 1);
  const std::string keine = "FEHLER Für diese Einstellung fehlt im Trockenlauf die Kurve";
  // Level 2 is set first because RABI and KERNRABI refuse other levels with a different text
  // before they look for a curve.
  pruefe(pico, {{"STUFE 2", "OK*"}, {"VERSUCH ECHO", "OK*"}});
  const double vorher = pico.uhr();
  EXPECT_EQ(pico.befehl("PULS 5"), keine);                      // lists of unequal length
  pico.befehl("VERSUCH RABI");
  EXPECT_EQ(pico.befehl("PULS 5"), keine);                      // no "rabi" curve at all
  pico.befehl("VERSUCH RAMSEY");
  EXPECT_EQ(pico.befehl("PULS 5"), keine);                      // no line to measure the detuning from
  pico.befehl("VERSUCH KERNRABI");
  pico.befehl("FREQ 1552.836");
  pico.befehl("RF 5086600");
  const double vorKern = pico.uhr();
  EXPECT_EQ(pico.befehl("PULS 5"), keine);                      // no strengths
  // Exact equality is right here, as a refusal must not add anything to the clock.
  EXPECT_EQ(pico.uhr(), vorKern);
  EXPECT_GT(vorKern, vorher);  // only the FREQ took time
}

// A resonance curve over 1550 … 1560 MHz in steps of 1 MHz for each level.
json resonanz(json kurven) {
  // "mit" and "ohne" are the curve sets with and without the magnet. A sample with index i belongs
  // to f0_MHz + i × df_MHz, so index 5 of "mit" is 1555 MHz.
  return json{{"strom_nA", 20},
              {"laserschwankung", 0.003},
              {"restschwankung_mit_zweiter_diode", 0.0005},
              {"mit", {{"f0_MHz", 1550}, {"df_MHz", 1}, {"kurven", std::move(kurven)}}},
              {"ohne", {{"f0_MHz", 2850}, {"df_MHz", 1}, {"kurven", json::array()}}}};
}

// The microwave is never switched on here: leuchten() reports the level for the chosen frequency
// and power regardless of MW.
TEST(GedachterPico, LightLevelFromTheCurveOfTheLevel) {
  ZuzazidWurzel wurzel;
  const json signal5 = {1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.6, 0.7, 0.8, 0.9, 1};
  json kurven = json::array();
  // Same level as the next curve but with the larger pump value. Its zeros would give 0 instead of
  // 0.5 if the choice went by list order.
  kurven.push_back({{"dBm", 5}, {"pumpe", 2}, {"signal", json(std::vector<double>(11, 0.0))}});
  kurven.push_back({{"dBm", 5.9}, {"pumpe", 1}, {"signal", signal5}});  // cut to 5, smallest pump
  // The power is cut towards zero, so 2.9 serves level 2 with its 2 dBm; rounding would make it 3
  // and leave that level without a curve.
  kurven.push_back({{"dBm", 2.9}, {"pumpe", 1}, {"signal", json(std::vector<double>(11, 0.25))}});
  // Has no "pumpe" entry and must still be found for level 1.
  kurven.push_back({{"dBm", -1}, {"signal", json(std::vector<double>(11, 0.4))}});
  // The list is passed by value, so kurven stays intact and can be extended for the second
  // controller below.
  wurzel.schreibe("rechnung.json", resonanz(kurven));
  GedachterPico pico(0, wurzel.pfad(), 1);
  const struct {
    const char* stufe;
    const char* freq;
    double licht;
  } faelle[] = {
      {"STUFE 3", "FREQ 1550", 1.0},     // exactly on f0: the band starts after it
      {"STUFE 3", "FREQ 1550.5", 0.95},  {"STUFE 3", "FREQ 1555", 0.5},   {"STUFE 3", "FREQ 1559.5", 0.95},
      {"STUFE 3", "FREQ 1560", 1.0},     {"STUFE 3", "FREQ 1540", 1.0},   {"STUFE 2", "FREQ 1555", 0.25},
      {"STUFE 1", "FREQ 1555", 0.4},     {"STUFE 0", "FREQ 1555", 1.0},   // no curve for -4 dBm
  };
  // Frequencies between samples are interpolated: 1550.5 lies midway between 1 and 0.9 and gives
  // 0.95. Outside the band, and for a level without a curve, the light is the full 1.
  for (const auto& f : faelle) {
    pico.befehl(f.stufe);
    pico.befehl(f.freq);
    EXPECT_NEAR(pico.leuchten(), f.licht, 1e-12) << f.stufe << " " << f.freq;
  }
  pico.befehl("GEDACHT MAGNET 0");  // the curves without magnet are empty
  pico.befehl("STUFE 3");
  pico.befehl("FREQ 1555");
  // The same level and frequency gave 0.5 with the magnet on, so 1.0 shows that the other curve
  // set is in use.
  EXPECT_EQ(pico.leuchten(), 1.0);

  // One element that is not an object voids the whole list.
  ZuzazidWurzel fremd;
  kurven.push_back(3);
  fremd.schreibe("rechnung.json", resonanz(kurven));
  // A new controller is needed because the files are read at construction. At its initial level 3
  // the intact list would have given 0.5 at 1555 MHz.
  GedachterPico ohne(0, fremd.pfad(), 1);
  ohne.befehl("FREQ 1555");
  EXPECT_EQ(ohne.leuchten(), 1.0);
}

TEST(GedachterPico, VoltagesStayInTheConverterRange) {
  ZuzazidWurzel wurzel;
  wurzel.schreibe("rechnung.json", json{{"strom_nA", 100}});  // u0 = 10 V
  GedachterPico pico(0, wurzel.pfad(), 1);
  // 10 V lies far above the 3.3 V ceiling, so noise and drift cannot show and the reading is
  // exact. The 22 characters end just after the name of the next field.
  EXPECT_EQ(pico.befehl("MISS 100").substr(0, 22), "OK n=100 u0=3.30000 u1");
  ZuzazidWurzel leer;  // u0 = 0: the signal diode shows only noise, clipped at 0
  GedachterPico dunkel(0, leer.pfad(), 1);
  // A single sample per reading has the largest noise, centred on 0 V. Without the clip about half
  // the readings would be negative, so fifty of them would hardly all pass by chance.
  for (int i = 0; i < 50; ++i) {
    const std::string a = dunkel.befehl("MISS 1");
    const double u = std::stod(a.substr(a.find("u0=") + 3));
    EXPECT_GE(u, 0.0) << a;
  }
}

// Reads one numeric field of a reply. The leading space makes the key match whole: a bare "s="
// could be found inside "aus=". The added 2 skips that space and the equals sign, and strtod stops
// at the next blank.
double wert(const std::string& antwort, const std::string& schluessel) {
  const std::size_t p = antwort.find(" " + schluessel + "=");
  EXPECT_NE(p, std::string::npos) << antwort;
  return std::strtod(antwort.c_str() + p + schluessel.size() + 2, nullptr);
}

TEST(GedachterPico, SignalModelMatchesItsFormulas) {
  ZuzazidWurzel wurzel;
  json signal = json::array();
  // A dip centred on 1555 MHz: 0.7 at index 5, 0.85 one step away and 0.94 two steps away.
  for (int i = 0; i <= 10; ++i) signal.push_back(1.0 - 0.3 / (1.0 + (i - 5) * (i - 5)));
  wurzel.schreibe("rechnung.json", resonanz(json::array({{{"dBm", 5}, {"pumpe", 1}, {"signal", signal}}})));
  GedachterPico pico(0, wurzel.pfad(), 12345);
  // Input noise falls with the square root of the number of samples, so the 0.002 V of one sample
  // becomes 0.0002 V for the 100 used in every reading here.
  const double u0 = pico.u0(), schwankung = pico.schwankung(), sigma = 0.002 / 10.0;
  const int anzahl = 2000;
  ASSERT_DOUBLE_EQ(u0, 2.0);

  // Microwave off: u = u0 · L(t) · (1 + schwankung · g1) + σ · g2, standardised per reading.
  double summe = 0, quadrate = 0;
  for (int i = 0; i < anzahl; ++i) {
    const double u = wert(pico.befehl("MISS 100"), "u0");
    // Must follow its own MISS directly. The laser level drifts with the clock, and another
    // command in between would pair the reading with the wrong level.
    const double l = pico.laser();
    // The two noise sources are independent, so their variances add and hypot gives the combined
    // deviation. If the model holds, z has mean 0 and deviation 1 whatever the drift does.
    const double z = (u - u0 * l) / std::hypot(u0 * l * schwankung, sigma);
    summe += z;
    quadrate += z * z;
  }
  const double mittel = summe / anzahl;
  const double streuung = std::sqrt((quadrate - anzahl * mittel * mittel) / (anzahl - 1));
  // Both limits are three standard errors: about 0.067 for the mean and 0.047 for the deviation at
  // 2000 readings. With the fixed seed this is a repeatable check; a change in the order of random
  // draws can move the result.
  EXPECT_LT(std::fabs(mittel), 3.0 / std::sqrt(anzahl));
  EXPECT_LT(std::fabs(streuung - 1.0), 3.0 / std::sqrt(2.0 * anzahl));

  // Microwave on at the fourth sample of the level-3 curve: the mean of u / (u0 · L) is that sample.
  pico.befehl("STUFE 3");
  // 1553 MHz is exactly sample 3, so no interpolation enters and the expected mean is 0.94.
  pico.befehl("FREQ 1553");
  pico.befehl("MW 1");
  summe = 0;
  for (int i = 0; i < anzahl; ++i) {
    const double u = wert(pico.befehl("MISS 100"), "u0");
    summe += u / (u0 * pico.laser());
  }
  const double erwartet = signal[3].get<double>();
  // Standard error of the mean of u / (u0 · L), with L taken as 1: the relative fluctuation scales
  // with the dimmed light, the input noise does not.
  const double fehler = std::hypot(erwartet * schwankung, sigma / u0) / std::sqrt(anzahl);
  EXPECT_NEAR(summe / anzahl, erwartet, 3 * fehler);
}

TEST(GedachterPico, PairFiguresAreThoseOfTheRecordedPairs) {
  ZuzazidWurzel wurzel;
  json signal = json::array();
  for (int i = 0; i <= 10; ++i) signal.push_back(1.0 - 0.3 / (1.0 + (i - 5) * (i - 5)));
  wurzel.schreibe("rechnung.json", resonanz(json::array({{{"dBm", 5}, {"pumpe", 1}, {"signal", signal}}})));
  // The same seed and the same steps of the clock: MW 1, MISS, MW 0, MISS replays PAAR pair by pair.
  GedachterPico paare(0, wurzel.pfad(), 99), einzeln(0, wurzel.pfad(), 99);
  // Both controllers must receive the same commands from the start, or their clocks and random
  // sequences part. 1554.5 MHz lies between 0.85 and 0.7, so the light drops to about 0.775.
  for (GedachterPico* p : {&paare, &einzeln}) p->befehl("FREQ 1554.5");
  const std::string antwort = paare.befehl("PAAR 6 100");
  std::vector<double> ein, aus, v, vr;
  for (int i = 0; i < 6; ++i) {
    // Keep this order: PAAR measures with the microwave on first and then off, and each switching
    // takes its 5 ms. Any other order would draw the noise and the drift differently.
    einzeln.befehl("MW 1");
    const std::string a = einzeln.befehl("MISS 100");
    einzeln.befehl("MW 0");
    const std::string b = einzeln.befehl("MISS 100");
    const double e0 = wert(a, "u0"), r0 = wert(a, "u1"), e1 = wert(b, "u0"), r1 = wert(b, "u1");
    ein.push_back(e0);
    aus.push_back(e1);
    v.push_back(e0 / e1);
    // Dividing each reading by that of the second diode removes the laser changes common to both
    // before the on and off values are compared.
    vr.push_back((e0 / r0) / (e1 / r1));
  }
  // Exact equality holds only if both clocks added the same durations in the same order.
  EXPECT_EQ(paare.uhr(), einzeln.uhr());
  auto mittel = [](const std::vector<double>& w) {
    double s = 0;
    for (double x : w) s += x;
    return s / static_cast<double>(w.size());
  };
  auto streu = [&](const std::vector<double>& w) {
    const double m = mittel(w);
    double s = 0;
    for (double x : w) s += (x - m) * (x - m);
    // Divides by the number of pairs less one, the deviation of a sample, which is what the reply
    // gives as "s" and "sr".
    return std::sqrt(s / static_cast<double>(w.size() - 1));
  };
  EXPECT_EQ(antwort.substr(0, 20), "OK paare=6 n=100 ein");
  // The replies carry rounded figures, so recomputed means differ in the last digits. The ratios
  // below combine several rounded readings and get twice this tolerance.
  EXPECT_NEAR(wert(antwort, "ein"), mittel(ein), 1e-5);
  EXPECT_NEAR(wert(antwort, "aus"), mittel(aus), 1e-5);
  EXPECT_NEAR(wert(antwort, "v"), mittel(v), 2e-5);
  EXPECT_NEAR(wert(antwort, "s"), streu(v), 2e-5);
  EXPECT_NEAR(wert(antwort, "vr"), mittel(vr), 2e-5);
  EXPECT_NEAR(wert(antwort, "sr"), streu(vr), 2e-5);
  EXPECT_LT(mittel(v), 0.9);  // the light really was dimmed with the microwave on
  // The microwave is off after PAAR: the pair figures of a fresh MW-less MISS are undimmed.
  EXPECT_GT(wert(paare.befehl("MISS 100"), "u0"), 1.9);
}

}  // namespace
