// The particle lab's and the wall's runs through the library, with the checks of the lab's reply.
#include <chrono>
#include <cmath>

#include "dienste/teilchenlabor.h"
#include "dienste/versuche.h"
#include "dienste/versuchsart.h"

using nlohmann::json;

namespace {

using Uhr = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run cannot distort the duration.
double sekundenSeit(Uhr::time_point beginn) { return std::chrono::duration<double>(Uhr::now() - beginn).count(); }

// Four decimals, halves away from zero.
double runde4(double x) { return std::round(x * 10000) / 10000; }

const char* const unerwartet = "Unerwartete Antwort des Phasenhof-Kerns.";

// The larger of two deviations; an undefined one wins and stays.
double groesser(double bisher, double neu) {
  // Together with the next line this keeps a NaN from either side: after 0.2 and NaN the result is
  // NaN, and it stays NaN when 0.1 follows. std::max would depend on the argument order, since
  // comparisons with NaN are false.
  if (std::isnan(bisher)) return bisher;
  return std::isnan(neu) || neu > bisher ? neu : bisher;
}

// True only for a JSON integer of exactly this value; a lacking key, a text or 16.0 gives false.
bool ganzGleich(const json& antwort, const char* schluessel, int64_t wert) {
  auto it = antwort.find(schluessel);
  if (it == antwort.end() || !it->is_number_integer()) return false;
  // Unsigned numbers are compared as unsigned, because 2^64 - 1 read as int64_t would become -1.
  // The test for wert >= 0 closes the opposite case, where a negative wert converts to a huge
  // unsigned one.
  return it->is_number_unsigned() ? it->get<uint64_t>() == uint64_t(wert) && wert >= 0 : it->get<int64_t>() == wert;
}

bool textGleich(const json& antwort, const char* schluessel, const char* wert) {
  auto it = antwort.find(schluessel);
  return it != antwort.end() && it->is_string() && *it == wert;
}

}  // namespace

// Expects a request in the form that pruefen returns: neither branch checks the ranges of the
// fields again.
json Teilchenlabor::ausfuehren(const json& anfrage, Kern::Tor& kern) {
  if (versuchsartVon(anfrage) == Versuchsart::wand) return wand(anfrage, kern);
  return labor(anfrage, kern);
}

// Lengthens the circuit by one step per run until the library finds it too wide or wandMax is
// reached. Every other failure throws and discards the series.
json Teilchenlabor::wand(const json& anfrage, Kern::Tor& kern) {
  const int plaetze = anfrage["sites"].get<int>();
  const double delta = anfrage["wechselwirkung"].get<int>() / 10.0;
  const auto beginn = Uhr::now();
  // The matrix-product-state method, 2048 shots, seed 5; one more step of the circuit each run.
  Kern::Auftrag auftrag;
  auftrag.qubits = plaetze;
  auftrag.schuesse = 2048;
  auftrag.startwert = 5;
  auftrag.ausgabe = Kern::Ausgabe::proben;
  auftrag.mps = true;
  // The step is the same each time, so it is built once. The final false selects the form with 6
  // or 7 gate lines per bond, and the zero disorder adds no phase lines.
  const std::vector<std::string> schritt = schrittGatter(plaetze, delta, std::vector<double>(size_t(plaetze), 0.0), false);
  json reihe = json::array();
  // Stays null when all steps up to wandMax succeed, which tells the reader of the result that no
  // wall was met.
  json erreicht = nullptr;
  std::vector<std::string>& zeilen = auftrag.zeilen;
  for (int i = 0; i < plaetze / 2; ++i) zeilen.push_back("X " + std::to_string(i));
  for (int h = 1; h <= wandMax; ++h) {
    // The lines accumulate in the order itself, so run h holds the preparation and h steps and is
    // computed from the start again.
    zeilen.insert(zeilen.end(), schritt.begin(), schritt.end());
    const auto laufBeginn = Uhr::now();
    const Kern::Antwort a = kern.rechnen(auftrag);
    const double sekunden = sekundenSeit(laufBeginn);
    if (a.art == Kern::Antwort::Art::abgebrochen) throw VersuchFehler{a.deutsch};
    // Being too wide is the expected end of the series, so it must be sorted out before the
    // general failure below, which would throw.
    if (!a.fertig() && a.grund == Kern::Grund::zuBreit) {
      erreicht = h;
      break;
    }
    if (!a.fertig()) throw VersuchFehler{"Der Rechenkern lehnte ab: " + a.text};
    const json& antwort = a.daten;
    // The order matters: bond is looked up by key only once it is known to exist, since reading a
    // lacking key of a const object is undefined. A bond of 4.5 is refused.
    if (antwort.empty() || !textGleich(antwort, "method", "mps") || !antwort.contains("bond") ||
        !antwort["bond"].is_number_integer()) {
      throw VersuchFehler{unerwartet};
    }
    reihe.push_back({{"schritt", h}, {"bond", antwort["bond"]}, {"sekunden", runde4(sekunden)}});
  }
  // isolated_wall covers the whole series, including the run that hit the wall, so it can exceed
  // the sum of the seconds in reihe.
  return {{"request", anfrage},         {"qubits", plaetze},   {"implementation", Versuche::implementierung},
          {"output", "wand"},           {"device", "CPU"},     {"method", "mps"},
          {"precision", "double"},      {"reihe", reihe},      {"timing", {{"isolated_wall", sekundenSeit(beginn)}}},
          {"wand", erreicht}};
}

// Returns the largest distance of a row sum from teilchen and throws above 1e-7. With no rows it
// returns 0, so the caller has to check their number first.
double Teilchenlabor::teilchenzahlAbweichung(const std::vector<std::vector<double>>& dichte, int teilchen) {
  // Particle number in every row; a NaN fails too.
  double a = 0;
  for (const auto& zeile : dichte) {
    double s = 0;
    for (double x : zeile) s += x;
    a = groesser(a, std::abs(s - teilchen));
  }
  // Written as a negated <= because a NaN makes every comparison false; a > 1e-7 would let it
  // pass.
  if (!(a <= 1e-7)) throw VersuchFehler{"Die Teilchenzahl ist nicht erhalten."};
  return a;
}

json Teilchenlabor::labor(const json& anfrage, Kern::Tor& kern) {
  const int plaetze = anfrage["sites"].get<int>();
  const int schritte = anfrage["schritte"].get<int>();
  const int ww = anfrage["wechselwirkung"].get<int>();
  const double delta = ww / 10.0;
  const double w = anfrage["unordnung"].get<int>() / 10.0;
  const std::vector<int> besetzt = startPlaetze(plaetze, anfrage["start"].get<std::string>());
  const int teilchen = int(besetzt.size());
  // The same values go into the circuit and into the exact reference, so the two describe the same
  // chain.
  const std::vector<double> d = unordnung(plaetze, w);
  // One block is two Trotter steps; the library writes one density row per block.
  const std::vector<std::string> schritt = schrittGatter(plaetze, delta, d, true);
  std::vector<std::string> block = schritt;
  block.insert(block.end(), schritt.begin(), schritt.end());
  // schritte has to be even, as an odd count would lose its last step here.
  const int bloecke = schritte / 2;
  std::vector<std::string> zeilen;
  zeilen.reserve(besetzt.size() + block.size() * size_t(bloecke));
  for (int p : besetzt) zeilen.push_back("X " + std::to_string(p));
  for (int k = 0; k < bloecke; ++k) zeilen.insert(zeilen.end(), block.begin(), block.end());
  const int64_t feld = binom(plaetze, teilchen);
  // One occupation row per block: the preparation lines, then the blocks.
  Kern::Auftrag auftrag;
  auftrag.qubits = plaetze;
  auftrag.schuesse = 1;
  auftrag.startwert = 5;
  auftrag.ausgabe = Kern::Ausgabe::reihe;
  // The library divides the program by these numbers, so they must match the lines: 8 + 30 * 20 =
  // 608 for 16 sites, damm and 40 steps without disorder.
  auftrag.argumente = {std::to_string(teilchen), std::to_string(block.size()), std::to_string(bloecke)};
  auftrag.zeilen = std::move(zeilen);

  const auto beginn = Uhr::now();
  const Kern::Antwort lauf = kern.rechnen(auftrag);
  const double t = sekundenSeit(beginn);
  // Cancelling and lack of memory have their own texts, so both are handled before the general
  // refusal.
  if (lauf.art == Kern::Antwort::Art::abgebrochen) throw VersuchFehler{lauf.deutsch};
  if (!lauf.fertig() && lauf.grund == Kern::Grund::speicher) {
    throw VersuchFehler{"Für diese Größe reicht der Speicher dieses Rechners nicht."};
  }
  if (!lauf.fertig()) throw VersuchFehler{"Der Rechenkern lehnte ab: " + lauf.text};
  const json& antwort = lauf.daten;

  // The reply must describe the run it was given.
  const size_t zeilenErwartet = size_t(bloecke) + 1;
  // Evaluation stops at the first mismatch, so dichte is read only from an object that contains
  // it.
  bool passt = antwort.is_object() && textGleich(antwort, "implementation", Versuche::implementierung) &&
               ganzGleich(antwort, "qubits", plaetze) && textGleich(antwort, "output", "reihe") &&
               textGleich(antwort, "method", "sector") && ganzGleich(antwort, "particles", teilchen) &&
               ganzGleich(antwort, "sector_dim", feld) && antwort.contains("dichte") && antwort["dichte"].is_array() &&
               antwort["dichte"].size() == zeilenErwartet;
  std::vector<std::vector<double>> dichte;
  if (passt) {
    for (const json& zeile : antwort["dichte"]) {
      if (!zeile.is_array() || zeile.size() != size_t(plaetze)) {
        passt = false;
        break;
      }
      std::vector<double> werte;
      for (const json& x : zeile) {
        // Leaving early makes werte too short, and the length check after the loop then rejects
        // the reply.
        if (!x.is_number()) break;
        werte.push_back(x.get<double>());
      }
      if (werte.size() != size_t(plaetze)) {
        passt = false;
        break;
      }
      dichte.push_back(std::move(werte));
    }
  }
  if (!passt) throw VersuchFehler{unerwartet};

  const double a = teilchenzahlAbweichung(dichte, teilchen);
  json pruefung = {{"art", "teilchenzahl"}, {"abweichung", a}};

  // Only without interaction do the particles move independently, so only then is there an exact
  // solution to compare with. With interaction the particle number remains the sole check on the
  // densities.
  if (ww == 0) {
    const auto referenz = freieFermionen(plaetze, besetzt, d, schritte);
    double e = 0;
    for (size_t r = 0; r < dichte.size(); ++r) {
      for (size_t i = 0; i < dichte[r].size(); ++i) {
        e = groesser(e, std::abs(dichte[r][i] - referenz[r][i]));
      }
    }
    // The same NaN-proof form as for the particle number. On success the stronger check replaces
    // the weaker one in the result, which keeps the row sum deviation as teilchenzahl.
    if (!(e <= 1e-7)) throw VersuchFehler{"Die Rechnung weicht von der exakten Lösung ab."};
    pruefung = {{"art", "freie-fermionen"}, {"abweichung", e}, {"teilchenzahl", a}};
  }

  // Rounding comes after the checks, since a deviation of 1e-7 would vanish in four decimals.
  json gerundet = json::array();
  json rechts = json::array();
  for (const auto& zeile : dichte) {
    json r = json::array();
    double s = 0;
    for (size_t i = 0; i < zeile.size(); ++i) {
      r.push_back(runde4(zeile[i]));
      // Sums the unrounded values of the right half, so rounding errors of single sites do not add
      // up.
      if (i >= size_t(plaetze / 2)) s += zeile[i];
    }
    gerundet.push_back(std::move(r));
    rechts.push_back(runde4(s));
  }
  // The conditional yields a temporary copy in either case, and binding it to a const reference
  // keeps it alive to the end of the function.
  const json& rechenzeit = antwort.contains("compute_seconds") && antwort["compute_seconds"].is_number()
                               ? antwort["compute_seconds"]
                               : json(t);
  return {{"request", anfrage},
          {"qubits", plaetze},
          {"gates", auftrag.zeilen.size()},
          {"teilchen", teilchen},
          {"feld", feld},
          {"implementation", Versuche::implementierung},
          {"output", "reihe"},
          {"device", antwort.contains("device") ? antwort["device"] : json("GPU")},
          {"precision", antwort.contains("precision") ? antwort["precision"] : json("double-float")},
          {"method", "sector"},
          {"theta", theta},
          {"jede", jede},
          {"dichte", std::move(gerundet)},
          {"rechts", std::move(rechts)},
          {"pruefung", std::move(pruefung)},
          {"norm_error", antwort.contains("norm_error") ? antwort["norm_error"] : json(0)},
          {"timing", {{"core_compute", rechenzeit}, {"isolated_wall", t}}}};
}
