/*
 * Holds requests to fixed lists of integers, writes a hopping chain as gate lines, and computes
 * reference densities for the chain without interaction. schrittGatter() builds the lines of a
 * step from bond() and zahl(), while freieFermionen() applies the same gates to a small matrix.
 * Both take the disorder as the list d and share theta and the order even bonds, odd bonds,
 * phases. A change to the gate, the angle or the order on one side has to be made on the other
 * too, or the densities no longer agree.
 */
#include "dienste/teilchenlabor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "dienste/python_zufall.h"
#include "gemeinsam/json_ganzzahl.h"
#include "dienste/versuche.h"
#include "dienste/versuchsart.h"

using nlohmann::json;

namespace {

template <class T>
bool enthalten(const std::vector<T>& liste, const T& wert) {
  return std::find(liste.begin(), liste.end(), wert) != liste.end();
}

// A JSON number written as an integer (16, not 16.0 or 1.6e1); anything else counts as missing.
std::optional<int64_t> ganz(const json& anfrage, const char* schluessel) {
  return gemeinsam::ganzzahl(anfrage, schluessel);
}

// Object keys are unique, so equal sizes plus every key being expected means the two sets match.
// pruefen() relies on this when it reads anfrage["start"] from a const object, where a missing key
// is undefined behaviour.
bool schluesselGenau(const json& anfrage, const std::set<std::string>& erwartet) {
  if (!anfrage.is_object() || anfrage.size() != erwartet.size()) return false;
  for (const auto& [k, v] : anfrage.items()) {
    if (!erwartet.count(k)) return false;
  }
  return true;
}

// The range is tested before the cast to int, since a large 64-bit value could otherwise wrap onto
// a listed one: 2^32 + 5 would become 5. erlaubt() and pruefen() bound their numbers first for the
// same reason.
bool staerke(const std::optional<int64_t>& wert) {
  return wert && *wert >= 0 && *wert <= 30 && enthalten(Teilchenlabor::staerken(), int(*wert));
}

}  // namespace

const std::vector<int>& Teilchenlabor::laborPlaetze() {
  static const std::vector<int> werte = {16, 20, 24, 28, 30, 32};
  return werte;
}
const std::vector<std::string>& Teilchenlabor::starts() {
  static const std::vector<std::string> werte = {"damm", "neel", "paar"};
  return werte;
}
const std::vector<int>& Teilchenlabor::schritteErlaubt() {
  static const std::vector<int> werte = {40, 80, 120};
  return werte;
}
const std::vector<int>& Teilchenlabor::wandPlaetze() {
  static const std::vector<int> werte = {40, 60};
  return werte;
}
const std::vector<int>& Teilchenlabor::staerken() {
  static const std::vector<int> werte = {0, 5, 10, 15, 20, 25, 30};
  return werte;
}

// The pair start takes the lab lengths and also 60 sites, with any listed step count. The other
// starts are limited at the longest chain: 32 sites pass with 40 steps but not with 80, while 28
// sites pass with both.
bool Teilchenlabor::erlaubt(int64_t plaetze, const std::string& start, int64_t schritte) {
  if (!enthalten(starts(), start)) return false;
  if (schritte < 0 || schritte > 1000 || !enthalten(schritteErlaubt(), int(schritte))) return false;
  const bool labor = plaetze >= 0 && plaetze <= 1000 && enthalten(laborPlaetze(), int(plaetze));
  if (start == "paar") return labor || plaetze == paarPlaetze;
  return labor && (plaetze < grossPlaetze || schritte == grossSchritte);
}

json Teilchenlabor::pruefen(const json& anfrage) {
  if (versuchsartVon(anfrage) == Versuchsart::wand) {
    const VersuchFehler fehler{"Ungültige Einstellungen für die Wand."};
    if (!schluesselGenau(anfrage, {"preset", "sites", "wechselwirkung"})) throw fehler;
    auto plaetze = ganz(anfrage, "sites");
    auto ww = ganz(anfrage, "wechselwirkung");
    if (!plaetze || *plaetze < 0 || *plaetze > 1000 || !enthalten(wandPlaetze(), int(*plaetze))) throw fehler;
    if (!staerke(ww)) throw fehler;
    // The answer is built anew from the checked numbers, and its preset comes from the detected
    // kind, not from the request's text.
    return {{"preset", presetName(Versuchsart::wand)}, {"sites", *plaetze}, {"wechselwirkung", *ww}};
  }
  const VersuchFehler fehler{"Ungültige Einstellungen für das Teilchenlabor."};
  if (!schluesselGenau(anfrage, {"preset", "sites", "start", "wechselwirkung", "unordnung", "schritte"})) throw fehler;
  auto plaetze = ganz(anfrage, "sites");
  auto schritte = ganz(anfrage, "schritte");
  const json& start = anfrage["start"];
  // is_string() has to come before get<std::string>(), which would throw a JSON type error for a
  // number instead of the VersuchFehler.
  if (!plaetze || !schritte || !start.is_string() || !erlaubt(*plaetze, start.get<std::string>(), *schritte)) {
    throw fehler;
  }
  auto ww = ganz(anfrage, "wechselwirkung");
  auto un = ganz(anfrage, "unordnung");
  if (!staerke(ww) || !staerke(un)) throw fehler;
  return {{"preset", presetName(Versuchsart::teilchenlabor)}, {"sites", *plaetze},      {"start", start},
          {"wechselwirkung", *ww},     {"unordnung", *un},       {"schritte", *schritte}};
}

// Takes the shortest digits from to_chars and places the decimal point itself. For 0.35 the text
// is "3.5e-01", so the digits are "35", the exponent is -1 and punkt is 0, which gives "0.35".
std::string Teilchenlabor::zahl(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char puffer[64];
  // The longest such text has 24 characters, so the buffer suffices and the error code can be
  // ignored.
  auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, x, std::chars_format::scientific);
  (void)fehler;
  std::string text(puffer, ende);
  std::string vorzeichen;
  if (text[0] == '-') {
    vorzeichen = "-";
    text.erase(0, 1);
  }
  const size_t e = text.find('e');
  std::string ziffern = text.substr(0, e);
  ziffern.erase(std::remove(ziffern.begin(), ziffern.end(), '.'), ziffern.end());
  int exponent = 0;
  // from_chars accepts a minus sign but no plus sign, so a plus is skipped.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  const int punkt = exponent + 1;  // digits times 10^(punkt - number of digits)
  const int n = int(ziffern.size());
  // Exponents from -4 to 15 are written without "e". So 1e-4 gives "0.0001" but 1e-5 gives
  // "1e-05", and 1e16 gives "1e+16", with the exponent padded to two digits.
  if (punkt <= -4 || punkt > 16) {
    std::string aus = vorzeichen + ziffern.substr(0, 1);
    if (n > 1) aus += "." + ziffern.substr(1);
    aus += exponent < 0 ? "e-" : "e+";
    int betrag = std::abs(exponent);
    if (betrag < 10) aus += "0";
    return aus + std::to_string(betrag);
  }
  if (punkt <= 0) return vorzeichen + "0." + std::string(size_t(-punkt), '0') + ziffern;
  // Whole numbers keep a ".0": 2 has the digits "2" and punkt 1, giving "2.0". With digits left
  // over the point falls between them, as in "125" with punkt 2, giving "12.5".
  if (punkt >= n) return vorzeichen + ziffern + std::string(size_t(punkt - n), '0') + ".0";
  return vorzeichen + ziffern.substr(0, size_t(punkt)) + "." + ziffern.substr(size_t(punkt));
}

// After the first CX, b is 1 exactly when the two sites differ. In that case H, P, CP and H act on
// a as cos(theta) - i sin(theta) X, which mixes 01 with 10 and leaves 00 and 11 alone, so the
// particle number is kept. The last CX restores b.
std::vector<std::string> Teilchenlabor::bond(int a, int b, double delta) {
  const std::string sa = std::to_string(a), sb = std::to_string(b);
  std::vector<std::string> zeilen = {"CX " + sa + " " + sb, "H " + sa, "P " + sb + " " + zahl(-theta),
                                     "CP " + sb + " " + sa + " " + zahl(2 * theta), "H " + sa};
  // Here b still holds the parity, so one RZ gives equal and unequal sites different phases, which
  // is the interaction. At delta 0 the line is left out.
  if (delta != 0) zeilen.push_back("RZ " + sb + " " + zahl(delta * theta));
  zeilen.push_back("CX " + sa + " " + sb);
  return zeilen;
}

std::vector<std::string> Teilchenlabor::schrittGatter(int plaetze, double delta, const std::vector<double>& d,
                                                      bool sektor) {
  std::vector<std::string> zeilen;
  // Bonds of one pass share no site, so their order among themselves is free, but the even pass
  // must come before the odd one. 16 sites give 8 + 7 = 15 bonds.
  for (int anfang : {0, 1}) {
    for (int i = anfang; i < plaetze - 1; i += 2) {
      if (sektor) {
        zeilen.push_back("XXZ " + std::to_string(i) + " " + std::to_string(i + 1) + " " + zahl(theta) + " " + zahl(delta));
      } else {
        for (std::string& z : bond(i, i + 1, delta)) zeilen.push_back(std::move(z));
      }
    }
  }
  // One non-zero value is enough for a line on each site, zeros included, so d then needs at least
  // plaetze entries.
  if (std::any_of(d.begin(), d.end(), [](double x) { return x != 0; })) {
    for (int j = 0; j < plaetze; ++j) zeilen.push_back("RZ " + std::to_string(j) + " " + zahl(d[size_t(j)] * theta));
  }
  return zeilen;
}

std::vector<int> Teilchenlabor::startPlaetze(int plaetze, const std::string& start) {
  std::vector<int> besetzt;
  if (start == "damm") {
    for (int i = 0; i < plaetze / 2; ++i) besetzt.push_back(i);
  } else if (start == "neel") {
    for (int i = 0; i < plaetze; i += 2) besetzt.push_back(i);
  } else {
    // Any other start text lands here too; 60 sites give 29 and 30.
    besetzt = {plaetze / 2 - 1, plaetze / 2};
  }
  return besetzt;
}

std::vector<double> Teilchenlabor::unordnung(int plaetze, double w) {
  // The seed depends on the length alone, so w just scales one fixed pattern.
  PythonZufall zufall(uint32_t(plaetze) + 20261108u);
  std::vector<double> d(size_t(std::max(plaetze, 0)));
  for (double& x : d) {
    double r = 2 * zufall.random();
    r = r - 1;
    x = w * r;
  }
  return d;
}

int64_t Teilchenlabor::binom(int64_t n, int64_t k) {
  if (k < 0 || k > n) return 0;
  double b = 1.0;
  // Multiplying and dividing in turn keeps b at a binomial coefficient after each round: for 16
  // over 8 it runs 16, 120, 560 and so on up to 12870. Results beyond 2^53 are no longer exact.
  for (int64_t i = 0; i < std::min(k, n - k); ++i) b = b * double(n - i) / double(i + 1);
  return int64_t(std::round(b));
}

// The exact single-particle evolution of the Trotter circuit without interaction.
std::vector<std::vector<double>> Teilchenlabor::freieFermionen(int plaetze, const std::vector<int>& besetzt,
                                                               const std::vector<double>& d, int schritte) {
  const size_t n = size_t(std::max(plaetze, 0));
  // Row i is the site, column j the particle's starting site.
  std::vector<double> re(n * n, 0.0), im(n * n, 0.0);
  // The identity matrix puts each particle on its own starting site before the first step.
  for (size_t i = 0; i < n; ++i) re[i * n + i] = 1.0;
  auto dichten = [&] {
    std::vector<double> zeile(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
      double s = 0;
      // Without interaction the particles' contributions simply add up: the density is the sum of
      // squared magnitudes over the occupied starting columns. Entries of besetzt must lie below
      // n.
      for (int j : besetzt) s += re[i * n + size_t(j)] * re[i * n + size_t(j)] + im[i * n + size_t(j)] * im[i * n + size_t(j)];
      zeile[i] = s;
    }
    return zeile;
  };
  // These are the cosine and sine of 0.35, so they have to change together with theta.
  const double co = 0.9393727128473789, si = 0.34289780745545134;
  const bool phasen = std::any_of(d.begin(), d.end(), [](double x) { return x != 0; });
  std::vector<double> dc(n), ds(n);
  for (size_t i = 0; i < n && phasen; ++i) {
    // RZ turns an occupied site against an empty one by the full d * theta; the phase common to
    // all is dropped because it cancels in the densities.
    dc[i] = std::cos(d[i] * theta);
    ds[i] = std::sin(d[i] * theta);
  }
  std::vector<std::vector<double>> zeilen = {dichten()};
  for (int k = 1; k <= schritte; ++k) {
    for (size_t anfang : {size_t(0), size_t(1)}) {
      for (size_t i = anfang; i + 1 < n; i += 2) {
        double* ra = &re[i * n];
        double* ia = &im[i * n];
        double* rb = &re[(i + 1) * n];
        double* ib = &im[(i + 1) * n];
        for (size_t j = 0; j < n; ++j) {
          // All four old values are copied first, because both rows are overwritten below. The
          // rotation is the one bond() writes: a becomes co * a - i * si * b, and b likewise.
          const double ar = ra[j], ai = ia[j], br = rb[j], bi = ib[j];
          ra[j] = ar * co + bi * si;
          ia[j] = ai * co - br * si;
          rb[j] = br * co + ai * si;
          ib[j] = bi * co - ar * si;
        }
      }
    }
    if (phasen) {
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
          const double r = re[i * n + j], m = im[i * n + j];
          re[i * n + j] = dc[i] * r - ds[i] * m;
          im[i * n + j] = ds[i] * r + dc[i] * m;
        }
      }
    }
    // Together with the start row, 40 steps give 21 rows.
    if (k % 2 == 0) zeilen.push_back(dichten());
  }
  return zeilen;
}
