/*
 * Plays a measuring device in software: one text command goes in, one reply line beginning with OK
 * or FEHLER comes out, and the readings come from computed curves with drift and noise added.
 * befehl splits the line and ausfuehren checks the arguments, then either changes the stored
 * settings (frequency, level, pulse times, radio wave) or starts a measurement. PAAR and MISS read
 * the resonance curve through miss, while PULS picks a curve by the experiment last chosen with
 * VERSUCH. Settings persist between commands, so a measurement depends on what was sent before it.
 * All durations pass through warte, which advances a simulated clock that the laser drift follows,
 * whether or not real time is slept.
 */
#include "labor/gedachter_pico.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <numbers>
#include <numeric>

#include "gemeinsam/json_feld.h"
#include "labor/messplatz_daten.h"
#include "labor/zuzazid_tabelle.h"
#include "labor/zuzazid_zahlen.h"
#include "labor/zuzazid_zahltext.h"
#include "numtext/numtext.h"

namespace {

using json = nlohmann::json;

// Our text for data the routines cannot interpolate (empty or unequal lists, a position that is no
// number). The shipped files never hold such data.
constexpr const char* kKeineKurve = "Für diese Einstellung fehlt im Trockenlauf die Kurve";

constexpr const char* kNichtLesbar = "FEHLER Befehl nicht lesbar";
constexpr const char* kUnbekannt = "FEHLER unbekannter Befehl";
constexpr const char* kStufePuls = "FEHLER Mit Verstärker nur Stufe 1 oder 2 (Quelle auf -1 oder +2 dBm)";
constexpr const char* kVerstimmung =
    "FEHLER Für diese Verstimmung gibt es im Trockenlauf keine Rechnung (0, 1, 2 oder 3 MHz neben der Linie)";
// Unlike the texts above it has no "FEHLER " in front; both places that use it prepend the word.
constexpr const char* kOhneQubit = "Für Pulse fehlt die Rechnung (rechnung-qubit.json)";

// Thrown by puls and turned into kStufePuls or kVerstimmung in pulsBefehl. Refusals that need
// numbers in their text travel as Nein instead.
enum class PulsFehler { stufe, verstimmung };

// The object is static so that objekt can return a reference to it that stays valid after the
// call.
const json& leer() {
  static const json objekt = json::object();
  return objekt;
}

using gemeinsam::feld;
using ph::fixed;
using zuzazid::strengeZahl;
using zuzazid::zahlen;

// The member as an object, an empty object when it is missing or of another type.
const json& objekt(const json& wert, const char* name) {
  const json* f = feld(wert, name);
  return f != nullptr && f->is_object() ? *f : leer();
}

// Changes ASCII a to z only; the bytes of umlauts pass through unchanged, and no locale is
// involved.
std::string grossbuchstaben(std::string_view s) {
  std::string t(s);
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return t;
}

// Reads a whole number that must fill the entire text: "+5" and "-5" pass; "5x", "+-5", "1.0" and
// an empty text give nothing. The sign is taken off by hand because from_chars accepts no plus
// sign, and the digit check then rejects a second sign.
std::optional<long long> strengGanz(std::string_view text) {
  const char* p = text.data();
  const char* ende = p + text.size();
  bool negativ = false;
  if (p != ende && (*p == '+' || *p == '-')) {
    negativ = *p == '-';
    ++p;
  }
  if (p == ende || *p < '0' || *p > '9') return std::nullopt;
  unsigned long long betrag = 0;
  auto [rest, fehler] = std::from_chars(p, ende, betrag);
  if (fehler != std::errc() || rest != ende) return std::nullopt;
  if (negativ) {
    // The negative side reaches one further than the positive. That one magnitude, 2^63, does not
    // fit into a long long before negation, so it is mapped to the minimum directly.
    if (betrag > 9223372036854775808ull) return std::nullopt;
    return betrag == 9223372036854775808ull ? std::numeric_limits<long long>::min()
                                            : -static_cast<long long>(betrag);
  }
  if (betrag > 9223372036854775807ull) return std::nullopt;
  return static_cast<long long>(betrag);
}

// Rounds to two decimals, halves away from zero, written with a decimal comma and at least one decimal.
std::string ablageText(double o) {
  return ph::with_decimal_comma(zuzazid::auftragsZahl(std::round(o * 100.0) / 100.0));
}

double mittel(const std::vector<double>& w) {
  return w.empty() ? 0.0 : std::accumulate(w.begin(), w.end(), 0.0) / static_cast<double>(w.size());
}

// Sample standard deviation with n - 1 in the divisor, hence the early 0 for fewer than two
// values: {1, 3} has mean 2 and sum of squares 2, giving sqrt(2 / 1) = 1.414. A PAAR with a single
// pair therefore reports s=0.
double streu(const std::vector<double>& w) {
  if (w.size() < 2) return 0.0;
  const double m = mittel(w);
  double summe = 0;
  for (double x : w) summe += (x - m) * (x - m);
  return std::sqrt(summe / static_cast<double>(w.size() - 1));
}

// Limits a voltage to 0 to 3.3. The negated comparison is true for NaN, which std::min alone would
// not reliably remove.
double klemme(double u) {
  if (!(u >= 0)) return 0.0;  // also NaN
  return std::min(u, 3.3);
}

}  // namespace

// Maps the level set by STUFE to the number that names a curve under "rabi" in the qubit data.
// Levels 0 and 3 are absent on purpose of the check in puls, which refuses RABI and RAMSEY for
// them.
const std::map<int, int> GedachterPico::pulsDBM = {{1, 23}, {2, 26}};

// Without a given seed, two draws of random_device fill the upper and lower 32 bits; with one, the
// noise sequence is repeatable for the same commands.
GedachterPico::GedachterPico(double tempo, const std::filesystem::path& wurzel, std::optional<std::uint64_t> saat)
    : tempo_(tempo), zufall_(saat ? *saat : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()) {
  MessplatzDaten daten = MessplatzDaten::lade(wurzel);
  rechnung_ = std::move(daten.rechnung);
  qubit_ = std::move(daten.qubit);
  bell_ = std::move(daten.bell);
  kern_ = std::move(daten.kern);
  kernrabi_ = std::move(daten.kernrabi);
  // Light signal in volts without microwave: the current in nA times 1e-9 times the resistance. It
  // reads rechnung_, which must already have been moved into place above.
  u0_ = gemeinsam::zahl(rechnung_, "strom_nA") * 1e-9 * widerstand;
  schwankung_ = gemeinsam::zahl(rechnung_, "laserschwankung");
  rest_ = gemeinsam::zahl(rechnung_, "restschwankung_mit_zweiter_diode");
}

// The simulated clock moves by the full dt even when nothing is slept, so readings follow
// simulated time and not the tempo. tempo_ is real seconds per simulated second: dt = 2 at tempo
// 0.5 sleeps up to 1 s. The predicate ends the sleep early, or skips it, while eilig_ is set.
void GedachterPico::warte(double dt) {
  uhr_ += dt;
  if (!(tempo_ > 0)) return;
  std::unique_lock<std::mutex> halte(weckSperre_);
  wecker_.wait_for(halte, std::chrono::duration<double>(dt * tempo_), [this] { return eilig_; });
}

// Meant to be called while another thread sleeps in warte. The flag is changed under the lock so
// that a waiter cannot miss it between testing the predicate and falling asleep. It stays set
// until eilen(false), so later waits return at once too. The lock covers eilig_ alone; calls of
// befehl must not overlap.
void GedachterPico::eilen(bool an) {
  {
    std::lock_guard<std::mutex> halte(weckSperre_);
    eilig_ = an;
  }
  wecker_.notify_all();
}

// Standard normal value by the Box-Muller method, from two uniform values of 52 bits each. The
// second value the method could yield is not kept, so no state remains between calls apart from
// the generator.
double GedachterPico::normal() {
  constexpr double schritt = 1.0 / 4503599627370496.0;  // 2^-52
  // Zero is drawn again because log(0) is minus infinity. The largest k1 stays below 2^52, so u1
  // lies strictly between 0 and 1 and the root is real.
  std::uint64_t k1 = 0;
  while (k1 == 0) k1 = zufall_() >> 12;
  const double u1 = static_cast<double>(k1) * schritt;
  const double u2 = static_cast<double>(zufall_() >> 12) * schritt;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// Slow drift around 1 from two sine waves with periods of 47 s and 7.3 s, together at most 1.4 %
// up or down. It depends on uhr_ only, so two calls without a warte between them give the same
// value.
double GedachterPico::laser() const {
  const double t = uhr_;
  return 1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * t / 47.0) + 0.004 * std::sin(2.0 * std::numbers::pi * t / 7.3);
}

// Interpolates and turns a missing result into a Nein, which pulsBefehl answers as an error line.
// Call it only from code that runs under that handler.
double GedachterPico::kurve(const std::vector<double>& xs, const std::vector<double>& ys, double x) const {
  const std::optional<double> y = zuzazid::zwischen(xs, ys, x);
  if (!y) throw Nein{kKeineKurve};
  return *y;
}

// Relative light at the current frequency and level, with 1.0 standing for no dip. Missing curves,
// a level without a curve and a frequency outside the computed range all end at 1.0 instead of an
// error.
double GedachterPico::leuchten() const {
  const json& seite = objekt(rechnung_, magnet_ ? "mit" : "ohne");
  const json* kurven = feld(seite, "kurven");
  if (kurven == nullptr || !kurven->is_array()) return 1.0;
  for (const json& k : *kurven) {
    if (!k.is_object()) return 1.0;  // one foreign element voids the whole list
  }
  const double gesucht = dbm[static_cast<std::size_t>(stufe_)];
  const json* beste = nullptr;
  double bestePumpe = 0;
  for (const json& k : *kurven) {
    // The fraction is cut off before comparing, so a curve at 2.9 dBm counts for the 2 dBm level.
    // Among the matching curves the one with the lowest "pumpe" wins; on a tie the first stays.
    const double leistung = std::trunc(gemeinsam::zahl(k, "dBm"));
    if (leistung != gesucht) continue;  // a non-finite power never matches
    const double pumpe = gemeinsam::zahl(k, "pumpe");
    if (beste == nullptr || pumpe < bestePumpe) {
      beste = &k;
      bestePumpe = pumpe;
    }
  }
  if (beste == nullptr) return 1.0;
  const std::vector<double> signal = zahlen(feld(*beste, "signal"));
  // Position in the signal list counted in steps: with f0 = 1550, df = 0.1 and a frequency of
  // 1550.25, x is 2.5 and the result lies halfway between signal[2] and signal[3].
  const double x = (freq_ - gemeinsam::zahl(seite, "f0_MHz")) / gemeinsam::zahl(seite, "df_MHz");
  // Keeps i + 1 inside the list, also for an empty or one-element list. Written as a negation so
  // that the NaN or infinity from a zero step is turned away before the cast to an index.
  if (!(x > 0 && x < static_cast<double>(signal.size()) - 1.0)) return 1.0;
  const auto i = static_cast<std::size_t>(x);
  return signal[i] + (x - static_cast<double>(i)) * (signal[i + 1] - signal[i]);
}

// One reading of n averaged samples: first the light, then the second diode. The clock advances
// first, so the drift is that of the end of the reading.
std::pair<double, double> GedachterPico::miss(long n) {
  warte(static_cast<double>(n) * tMessung);
  // All four values are drawn in a fixed order even with the microwave off, so switching it does
  // not shift the random sequence of later readings.
  const double g1 = normal(), g2 = normal(), g3 = normal(), g4 = normal();
  const double a = mikrowelle_ == 1 ? leuchten() : 1.0;
  // This factor enters both diodes, which is why dividing u by r cancels it; rest_ adds the part
  // that does not cancel. The input noise sigma is separate for each and shrinks with the root of
  // n: 100 samples give a tenth.
  const double leistung = laser() * (1.0 + schwankung_ * g1);
  const double sigma = rauschenEingang / std::sqrt(static_cast<double>(n));
  const double u = u0_ * leistung * a + sigma * g2;
  const double r = uZweite * leistung * (1.0 + rest_ * g3) + sigma * g4;
  return {klemme(u), klemme(r)};
}

// Light for RABI, RAMSEY and ECHO, as 1 minus the contrast at the time set by TAU. The caller must
// have checked that qubit_ holds data. ECHO brings its own time axis and is not tied to a level;
// the other two need a level listed in pulsDBM.
double GedachterPico::puls() const {
  const json& qubit = *qubit_;
  std::vector<double> xs, ys;
  if (versuch_ == "ECHO") {
    const json& echo = objekt(qubit, "echo");
    xs = zahlen(feld(echo, "freie_zeit_us"));
    ys = zahlen(feld(echo, "kontrast"));
  } else {
    auto p = pulsDBM.find(stufe_);
    if (p == pulsDBM.end()) throw PulsFehler::stufe;
    if (versuch_ == "RABI") {
      ys = zahlen(feld(objekt(objekt(qubit, "rabi"), std::to_string(p->second).c_str()), "kontrast"));
    } else {
      const std::vector<double> linien = zahlen(feld(rechnung_, "linien_MHz"));
      if (linien.empty()) throw Nein{kKeineKurve};
      // Ramsey curves are keyed by their detuning in MHz from the first line. With that line at
      // 1553 and FREQ at 1555.02, delta is 2.02 and the curve "2" is nearest at 0.02; more than
      // 0.05 away is refused.
      const double delta = freq_ - linien.front();
      const json* beste = nullptr;
      double abstand = 0;
      for (const auto& [schluessel, wert] : objekt(objekt(qubit, "ramsey"), "kurven").items()) {
        const double a = std::fabs(strengeZahl(schluessel).value_or(0.0) - delta);
        if (std::isnan(a)) continue;
        if (beste == nullptr || a < abstand) {
          // The pointer leads into the stored data, not into the loop's temporary, so it stays
          // valid after the loop.
          beste = &wert;
          abstand = a;
        }
      }
      if (beste == nullptr || abstand > 0.05) throw PulsFehler::verstimmung;
      ys = zahlen(feld(*beste, "kontrast"));
    }
    // These curves carry no time axis; point j lies at j times dt_us.
    const double dt = gemeinsam::zahl(qubit, "dt_us");
    for (std::size_t j = 0; j < ys.size(); ++j) xs.push_back(static_cast<double>(j) * dt);
  }
  // TAU is kept in nanoseconds, the curves are in microseconds: 1500 ns is looked up at 1.5.
  return 1.0 - kurve(xs, ys, tauNs_ / 1000.0);
}

// Guards the three nuclear experiments, whose curves hold only on this one line. The deviation may
// be at most 0.05 MHz, and the negated test refuses NaN as well.
void GedachterPico::linieGenau(const json& datei) const {
  const double linie = gemeinsam::zahl(datei, "elektronlinie_mI0_MHz");
  if (!(std::fabs(freq_ - linie) <= 0.05)) {
    throw Nein{"Die Mikrowelle steht nicht auf der Linie mI = 0 (" + fixed(linie, 2) + " MHz)"};
  }
}

// Light for KERNRABI over the pulse time from TAU. The checks run from level to microwave line to
// radio wave, so the reply names the first setting that is wrong. The caller must have checked
// kernrabi_.
double GedachterPico::pulsKernrabi() const {
  const json& kernrabi = *kernrabi_;
  if (stufe_ != 2) throw Nein{"Die Eichung ist im Trockenlauf nur für Weg 1 voll gerechnet (STUFE 2)"};
  linieGenau(kernrabi);
  if (rfHz_ == 0) throw Nein{"Die Radiowelle ist aus (RF)"};
  // Offset of the radio wave from the nuclear line in kHz, less the shift set by GEDACHT VERSATZ.
  // For a line at 5.1 MHz and a shift of 0.2, an RF of 5100200 Hz gives 0, so the user has to find
  // the shifted line.
  const double ablage = (rfHz_ / 1000000.0 - gemeinsam::zahl(kernrabi, "kernlinie_MHz")) * 1000.0 - versatz_;
  if (!(std::fabs(ablage) <= 0.3)) {
    throw Nein{"Die Radiowelle steht " + ablageText(ablage) +
               " kHz neben der Kernlinie des gedachten Steins. Erst die Kernlinie suchen"};
  }
  const json* beste = nullptr;
  double abstand = 0;
  for (const auto& [schluessel, wert] : objekt(kernrabi, "staerken").items()) {
    // Takes the curve whose strength is nearest to the value set by GEDACHT RFRABI. There is no
    // limit on the distance, so a value far from all keys still gets the nearest curve.
    const double a = std::fabs(strengeZahl(schluessel).value_or(0.0) - rfrabi_);
    if (std::isnan(a)) continue;
    if (beste == nullptr || a < abstand) {
      beste = &wert;
      abstand = a;
    }
  }
  const std::vector<double> leuchten = zahlen(beste != nullptr ? feld(*beste, "leuchten") : nullptr);
  return kurve(zahlen(feld(kernrabi, "tau_us")), leuchten, tauNs_ / 1000.0);
}

// Light for KERNLINIE. Here the offset of the radio wave is the position on the curve itself, so
// it is interpolated instead of being matched to a computed case.
double GedachterPico::pulsKernlinie() const {
  const json& kern = *kern_;
  if (stufe_ != 2) throw Nein{"Die Suche ist im Trockenlauf nur für Weg 1 voll gerechnet (STUFE 2)"};
  linieGenau(kern);
  const double mwPi = gemeinsam::zahl(kern, "mw_pi_us");
  if (!(std::fabs(piNs_ - 1000.0 * mwPi) <= 20)) throw Nein{"Gerechnet ist PI " + fixed(1000.0 * mwPi, 0) + " ns"};
  const json* gewaehlt = nullptr;
  for (const auto& [schluessel, wert] : objekt(kern, "staerken").items()) {  // keys in text order
    if (!wert.is_object()) continue;
    const double rfPi = gemeinsam::zahl(wert, "rf_pi_us");
    // RFHALB must lie within 10 % of half the computed pi pulse; 500 turns whole microseconds into
    // half in nanoseconds. For rf_pi_us = 200 the target is 100000 ns and 90000 to 110000, ends
    // excluded, is accepted. The first match in key order is taken.
    if (std::fabs(rfHalbNs_ - 500.0 * rfPi) < 50.0 * rfPi) {
      gewaehlt = &wert;
      break;
    }
  }
  if (gewaehlt == nullptr) throw Nein{"Gerechnet sind RFHALB 100000 (2,5 kHz) und 50000 ns (5 kHz)"};
  if (rfHz_ == 0) throw Nein{"Die Radiowelle ist aus (RF)"};
  const double x = (rfHz_ / 1000000.0 - gemeinsam::zahl(kern, "kernlinie_MHz")) * 1000.0 - versatz_;
  return kurve(zahlen(feld(kern, "verstimmung_kHz")), zahlen(feld(*gewaehlt, "leuchten")), x);
}

// Light for BELL and KERN, which share settings and cases and differ only in the curve read at the
// end: "mit" for BELL, "ohne" for KERN. Pulse lengths must match the computed ones within 20 ns
// for PI and 10 % for RFHALB.
double GedachterPico::pulsBell() const {
  const json& bell = *bell_;
  if (stufe_ != 2) throw Nein{"Bell ist im Trockenlauf nur für Weg 1 voll gerechnet (STUFE 2)"};
  linieGenau(bell);
  const double mwPi = gemeinsam::zahl(bell, "mw_pi_us");
  const double rfHalb = gemeinsam::zahl(bell, "rf_halbpuls_us");
  if (!(std::fabs(piNs_ - 1000.0 * mwPi) <= 20) || !(std::fabs(rfHalbNs_ - 1000.0 * rfHalb) <= 100.0 * rfHalb)) {
    throw Nein{"Gerechnet sind PI " + fixed(1000.0 * mwPi, 0) + " und RFHALB " + fixed(1000.0 * rfHalb, 0) + " ns"};
  }
  if (rfHz_ == 0) throw Nein{"Die Radiowelle ist aus (RF)"};
  const double ablage = (rfHz_ / 1000000.0 - gemeinsam::zahl(bell, "kernlinie_MHz")) * 1000.0 - versatz_;
  const json* beste = nullptr;
  double abstand = 0;
  bool irgendeiner = false;
  for (const auto& [schluessel, wert] : objekt(bell, "faelle").items()) {
    // Only keys such as "voll|0.5" take part; other cases, and entries that are not objects, are
    // passed over.
    if (schluessel.rfind("voll|", 0) != 0 || !wert.is_object()) continue;
    // The second piece of the key split at "|" (empty pieces dropped) is the case's offset in kHz.
    std::vector<std::string_view> stuecke;
    std::string_view rest = schluessel;
    while (!rest.empty()) {
      const std::size_t strich = rest.find('|');
      std::string_view stueck = rest.substr(0, strich);
      if (!stueck.empty()) stuecke.push_back(stueck);
      if (strich == std::string_view::npos) break;
      rest.remove_prefix(strich + 1);
    }
    if (stuecke.size() < 2) continue;
    const std::optional<double> versatz = strengeZahl(stuecke[1]);
    if (!versatz) continue;
    // Separates two refusals: no usable case in the data at all, and cases that are present but
    // too far from the set radio wave.
    irgendeiner = true;
    const double a = std::fabs(*versatz - ablage);
    if (std::isnan(a)) continue;
    if (beste == nullptr || a < abstand) {
      beste = &wert;
      abstand = a;
    }
  }
  if (!irgendeiner) throw Nein{"Für Bell fehlt die Rechnung (rechnung-bell.json)"};
  // The offset snaps to a computed case at most 0.05 kHz away: 0.52 uses the case 0.5, while 0.6
  // is 0.1 off and refused.
  if (beste == nullptr || abstand > 0.05) {
    throw Nein{"Die Radiowelle steht " + ablageText(ablage) +
               " kHz über der Kernlinie des gedachten Steins. Gerechnet sind 0; 0,5; 0,75; 1; 1,5 und 2 kHz. "
               "Erst die Kernlinie suchen"};
  }
  return kurve(zahlen(feld(bell, "tau_us")), zahlen(feld(*beste, versuch_ == "BELL" ? "mit" : "ohne")),
                  tauNs_ / 1000.0);
}

// Splits at blanks, so repeated, leading and trailing blanks yield no empty pieces, and ausfuehren
// may rely on at least one piece. The pieces are views into zeile and must not be kept after the
// call. Standard exceptions become an error reply instead of reaching the caller.
std::string GedachterPico::befehl(std::string_view zeile) {
  try {
    std::vector<std::string_view> teile;
    std::size_t anfang = 0;
    while (anfang <= zeile.size()) {
      std::size_t blank = zeile.find(' ', anfang);
      if (blank == std::string_view::npos) blank = zeile.size();
      if (blank > anfang) teile.push_back(zeile.substr(anfang, blank - anfang));
      // Stepping past the blank, or past the end when none was found, is what ends the loop.
      anfang = blank + 1;
    }
    if (teile.empty()) return "FEHLER leere Zeile";
    return ausfuehren(teile);
  } catch (const std::exception&) {
    return "FEHLER Der Pico konnte den Befehl nicht ausführen";
  }
}

// Compares the first word without regard to case and handles it in one branch. A setting is stored
// only after it was read and its range checked, so a refused command leaves the old value. Surplus
// arguments are ignored.
std::string GedachterPico::ausfuehren(const std::vector<std::string_view>& teile) {
  const std::string wort = grossbuchstaben(teile[0]);
  const std::size_t anzahl = teile.size() - 1;
  // Both helpers count arguments from 0 after the command word and give nothing for a missing one,
  // so missing and unreadable arguments get the same reply.
  auto zahl = [&](std::size_t i) -> std::optional<double> {
    if (i >= anzahl) return std::nullopt;
    return strengeZahl(teile[i + 1]);
  };
  auto ganz = [&](std::size_t i) -> std::optional<long long> {
    if (i >= anzahl) return std::nullopt;
    return strengGanz(teile[i + 1]);
  };

  if (wort == "WER") return std::string("OK name=ze-roro fassung=") + fassung + " gedacht=1";
  if (wort == "FREQ") {
    const auto x = zahl(0);
    if (!x) return kNichtLesbar;
    // Range checks on decimal values are written as the negation of "inside", which refuses NaN
    // too; "below or above" would let it through.
    if (!(*x >= 35 && *x <= 4400)) return "FEHLER Frequenz außerhalb von 35 bis 4400 MHz";
    freq_ = *x;
    warte(tFreq);
    return "OK freq=" + fixed(*x, 4) + " eingerastet=1";
  }
  if (wort == "STUFE") {
    const auto i = ganz(0);
    if (!i) return kNichtLesbar;
    if (*i < 0 || *i > 3) return "FEHLER Stufe außerhalb von 0 bis 3";
    stufe_ = static_cast<int>(*i);
    return "OK stufe=" + std::to_string(*i) + " dbm=" + std::to_string(dbm[static_cast<std::size_t>(*i)]);
  }
  if (wort == "MW") {
    const auto s = ganz(0);
    if (!s) return kNichtLesbar;
    mikrowelle_ = *s != 0 ? 1 : 0;
    warte(tSchalt);
    return "OK mw=" + std::to_string(mikrowelle_);
  }
  if (wort == "MISS") {
    const auto n = ganz(0);
    if (!n) return kNichtLesbar;
    if (*n < 1 || *n > 10000) return "FEHLER Anzahl außerhalb von 1 bis 10000";
    const auto [u, r] = miss(static_cast<long>(*n));
    return "OK n=" + std::to_string(*n) + " u0=" + fixed(u, 5) + " u1=" + fixed(r, 5);
  }
  if (wort == "PAAR") {
    const auto p = ganz(0);
    const auto n = ganz(1);
    if (!p || !n) return kNichtLesbar;
    if (*p < 1 || *p > 1000 || *n < 1 || *n > 10000) {
      return "FEHLER Zahl der Paare oder Messungen außerhalb des Bereichs";
    }
    return paar(static_cast<long>(*p), static_cast<long>(*n));
  }
  if (wort == "VERSUCH") {
    if (anzahl < 1) return kNichtLesbar;
    const std::string name = grossbuchstaben(teile[1]);
    static const char* const namen[] = {"RABI", "RAMSEY", "ECHO", "BELL", "KERN", "KERNLINIE", "KERNRABI"};
    if (std::find(std::begin(namen), std::end(namen), name) == std::end(namen)) {
      return "FEHLER Versuch muss RABI, RAMSEY, ECHO, BELL, KERN, KERNLINIE oder KERNRABI sein";
    }
    // An experiment is accepted only when its data file was loaded; otherwise the previous choice
    // stays in force.
    if (name == "KERNRABI" && !kernrabi_) return "FEHLER Für die Eichung fehlt die Rechnung (rechnung-kernrabi.json)";
    if (name == "KERNLINIE" && !kern_) return "FEHLER Für die Suche fehlt die Rechnung (rechnung-kernlinie.json)";
    if ((name == "BELL" || name == "KERN") && !bell_) return "FEHLER Für Bell fehlt die Rechnung (rechnung-bell.json)";
    if ((name == "RABI" || name == "RAMSEY" || name == "ECHO") && !qubit_) return std::string("FEHLER ") + kOhneQubit;
    versuch_ = name;
    return "OK versuch=" + name;
  }
  if (wort == "TAU") {
    const auto t = zahl(0);
    if (!t) return kNichtLesbar;
    if (!(*t >= 0 && *t <= 10000000)) return "FEHLER Zeit außerhalb von 0 bis 10.000.000 ns";
    tauNs_ = *t;
    return "OK tau=" + fixed(*t, 0);
  }
  if (wort == "PI" || wort == "RFHALB") {
    const bool pi = wort == "PI";
    const double von = pi ? 16 : 1000, bis = pi ? 100000 : 1000000;
    const auto t = zahl(0);
    if (!t) return kNichtLesbar;
    if (!(*t >= von && *t <= bis)) return "FEHLER " + wort + " außerhalb von " + fixed(von, 0) + " bis " + fixed(bis, 0) + " ns";
    (pi ? piNs_ : rfHalbNs_) = *t;
    return std::string(pi ? "OK pi=" : "OK rfhalb=") + fixed(*t, 0);
  }
  if (wort == "RF") {
    const auto hz = zahl(0);
    if (!hz) return kNichtLesbar;
    double phase = 0;
    if (anzahl >= 2) {
      const auto ph = zahl(1);
      if (!ph) return kNichtLesbar;
      phase = *ph;
    }
    // Zero is allowed outside the range because it switches the radio wave off; the nuclear
    // experiments then refuse to run.
    if (!(*hz == 0 || (*hz >= 1000 && *hz <= 12500000))) return "FEHLER Radiowelle außerhalb von 1 kHz bis 12,5 MHz";
    rfHz_ = *hz;
    if (*hz == 0) return "OK rf=0";
    // fmod keeps the sign of its first argument, so a phase of -90 is lifted by 360 to 270. The
    // phase serves the reply only and is not stored.
    double gezeigt = std::fmod(phase, 360.0);
    if (phase < 0) gezeigt += 360.0;
    return "OK rf=" + fixed(*hz, 2) + " phase=" + fixed(gezeigt, 1);
  }
  if (wort == "PULS") {
    const auto n = ganz(0);
    if (!n) return kNichtLesbar;
    if (*n < 1 || *n > 100000) return "FEHLER Zahl der Schusspaare außerhalb von 1 bis 100000";
    return pulsBefehl(static_cast<long>(*n));
  }
  if (wort == "GEDACHT") {
    if (anzahl < 2) return kUnbekannt;
    const std::string was = grossbuchstaben(teile[1]);
    if (was == "MAGNET") {
      const auto s = ganz(1);
      if (!s) return kNichtLesbar;
      magnet_ = *s != 0;
      return std::string("OK magnet=") + (magnet_ ? "1" : "0");
    }
    if (was == "RFRABI" || was == "VERSATZ" || was == "TEMPO") {
      const auto x = zahl(1);
      if (!x) return kNichtLesbar;
      if (was == "TEMPO") {
        // Not a number, below zero or infinite: no sleeping (an infinite tempo would never wake up).
        tempo_ = std::isfinite(*x) && *x > 0 ? *x : 0.0;
        return "OK tempo=" + zuzazid::auftragsZahl(tempo_);
      }
      // A stored NaN or infinity would leave the nuclear curves without a position.
      if (!std::isfinite(*x)) return kNichtLesbar;
      if (was == "RFRABI") {
        rfrabi_ = *x;
        return "OK rfrabi=" + fixed(*x, 2);
      }
      versatz_ = *x;
      return "OK versatz=" + fixed(*x, 3);
    }
    return kUnbekannt;
  }
  return kUnbekannt;
}

// Measures p pairs, microwave on and then off, and reports means and spreads of the ratios. It
// leaves the microwave off, whatever MW had set before.
std::string GedachterPico::paar(long p, long n) {
  std::vector<double> ein, aus, v, vr;
  for (long i = 0; i < p; ++i) {
    mikrowelle_ = 1;
    warte(tSchalt);
    const auto [e0, r0] = miss(n);
    mikrowelle_ = 0;
    warte(tSchalt);
    const auto [e1, r1] = miss(n);
    ein.push_back(e0);
    aus.push_back(e1);
    // The clamp in miss can yield 0, so each ratio checks its divisors and enters 0.0 into the
    // mean instead of dividing by zero.
    v.push_back(e1 > 0 ? e0 / e1 : 0.0);
    // Dividing by the second diode removes laser changes between the two halves: with 1 % more
    // laser while on, e0 = 0.9898, r0 = 1.01 and e1 = r1 = 1 give v = 0.9898 but vr = 0.98.
    vr.push_back(std::min({r0, e1, r1}) > 0 ? (e0 / r0) / (e1 / r1) : 0.0);
  }
  return "OK paare=" + std::to_string(p) + " n=" + std::to_string(n) + " ein=" + fixed(mittel(ein), 5) +
         " aus=" + fixed(mittel(aus), 5) + " v=" + fixed(mittel(v), 6) + " s=" + fixed(streu(v), 6) + " vr=" + fixed(mittel(vr), 6) +
         " sr=" + fixed(streu(vr), 6);
}

// Takes the exact value from the curve of the chosen experiment, lets the time of n shot pairs
// pass, then adds noise. A refusal returns before warte and normal, so it costs neither simulated
// time nor a random number.
std::string GedachterPico::pulsBefehl(long n) {
  const json* datei = nullptr;
  double m = 0;
  double dauer = 0;
  const double zwei_n = 2.0 * static_cast<double>(n);
  try {
    if (versuch_ == "RABI" || versuch_ == "RAMSEY" || versuch_ == "ECHO") {
      // Tested here again, since PULS can arrive before any VERSUCH has run its own check.
      if (!qubit_) return std::string("FEHLER ") + kOhneQubit;
      datei = &*qubit_;
      m = puls();
      dauer = static_cast<double>(n) * tPaar;
    } else if (versuch_ == "KERNRABI") {
      if (!kernrabi_) return "FEHLER Für die Eichung fehlt die Rechnung (rechnung-kernrabi.json)";
      datei = &*kernrabi_;
      m = pulsKernrabi();
      dauer = zwei_n * (tauNs_ + 1000 + piNs_ + 50000) * 1e-9;
    } else if (versuch_ == "KERNLINIE") {
      if (!kern_) return "FEHLER Für die Suche fehlt die Rechnung (rechnung-kernlinie.json)";
      datei = &*kern_;
      m = pulsKernlinie();
      // Two shots per pair, each the sum of its pulse and waiting times in nanoseconds. With n =
      // 1000, RFHALB 100000 and PI 1000 this is 2000 · 252000 ns = 0.504 s.
      dauer = zwei_n * (2 * rfHalbNs_ + 1000 + piNs_ + 50000) * 1e-9;
    } else {
      if (!bell_) return "FEHLER Für Bell fehlt die Rechnung (rechnung-bell.json)";
      datei = &*bell_;
      m = pulsBell();
      dauer = zwei_n * (2 * rfHalbNs_ + tauNs_ + 50000) * 1e-9;
    }
  } catch (PulsFehler fehler) {
    return fehler == PulsFehler::stufe ? kStufePuls : kVerstimmung;
  } catch (const Nein& nein) {
    return "FEHLER " + nein.text;
  }
  warte(dauer);
  const double rel = gemeinsam::zahl(*datei, "rauschen_je_paar_relativ");
  const double g = normal();
  // rel is the noise of one pair, so the mean of n pairs scatters by rel over the root of n: 0.05
  // becomes 0.005 for 100 pairs. The reply's s carries rel itself, not the reduced value.
  const double v = m + rel / std::sqrt(static_cast<double>(n)) * g;
  return "OK paare=" + std::to_string(n) + " v=" + fixed(v, 6) + " s=" + fixed(rel, 6) + " hell=" + fixed(u0_ * laser(), 5);
}
