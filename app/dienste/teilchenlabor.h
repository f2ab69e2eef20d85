// The particle lab ("teilchenlabor") and the entanglement wall ("wand") of the learning experiments: the
// request checks, the program lines of the hopping chain, and the runs through the library with their
// checks. Refusals and failures are VersuchFehler; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kern/kern.h"

struct Teilchenlabor {
  static constexpr double theta = 0.35;
  static constexpr int jede = 2;
  static constexpr int paarPlaetze = 60;
  static constexpr int grossPlaetze = 32;
  static constexpr int grossSchritte = 40;
  static constexpr int wandMax = 12;
  static const std::vector<int>& laborPlaetze();
  static const std::vector<std::string>& starts();
  static const std::vector<int>& schritteErlaubt();
  static const std::vector<int>& wandPlaetze();
  static const std::vector<int>& staerken();

  // The cleaned request, or a VersuchFehler with the preset's one text.
  static nlohmann::json pruefen(const nlohmann::json& anfrage);
  // Whether the particle lab offers this chain length, start and step count.
  static bool erlaubt(int64_t plaetze, const std::string& start, int64_t schritte);

  // The lines of one two-site hopping gate between sites a and b with interaction delta.
  static std::vector<std::string> bond(int a, int b, double delta);
  // The lines of one Trotter step: even bonds, odd bonds, then the disorder phases when some d is not zero.
  static std::vector<std::string> schrittGatter(int plaetze, double delta, const std::vector<double>& d, bool sektor);
  // The occupied sites at the start.
  static std::vector<int> startPlaetze(int plaetze, const std::string& start);
  // The disorder values of a chain, in [-w, w), always the same for one length.
  static std::vector<double> unordnung(int plaetze, double w);
  // A double as program lines write it: the shortest text that reads back the same, as Python's repr.
  static std::string zahl(double x);

  // Runs a cleaned request; the result fields for the job's record, or a VersuchFehler.
  static nlohmann::json ausfuehren(const nlohmann::json& anfrage, Kern::Tor& kern);
  static nlohmann::json wand(const nlohmann::json& anfrage, Kern::Tor& kern);
  static nlohmann::json labor(const nlohmann::json& anfrage, Kern::Tor& kern);
  // The largest deviation of a density row's sum from `teilchen`; a VersuchFehler "Die Teilchenzahl ist
  // nicht erhalten." when it is above 1e-7 or undefined (an infinite or undefined density).
  static double teilchenzahlAbweichung(const std::vector<std::vector<double>>& dichte, int teilchen);

  // The binomial coefficient, computed in doubles and rounded; 0 outside 0 <= k <= n.
  static int64_t binom(int64_t n, int64_t k);
  // The exact densities of the same circuit without interaction: steps 0, 2, ..., schritte.
  static std::vector<std::vector<double>> freieFermionen(int plaetze, const std::vector<int>& besetzt,
                                                         const std::vector<double>& d, int schritte);
};
