/*
 * Reads lists out of JSON points, builds result objects and sentences, and does the small numeric
 * work for the evaluations. An evaluation typically turns its points into parallel lists with
 * werte, reduces them with median, tiefster or welle, and puts the numbers into the object begun
 * by anfang. Nothing is kept between calls.
 */
#include "labor/auswertung_hilfen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gemeinsam/json_feld.h"
#include "labor/zuzazid_zahlen.h"
#include "labor/zuzazidlabor.h"

namespace auswertung {

const nlohmann::json* objekt(const nlohmann::json& objekt, std::string_view schluessel) {
  // feld gives a null pointer when it finds nothing, so the pointer is tested before its type.
  const nlohmann::json* e = gemeinsam::feld(objekt, schluessel);
  return e != nullptr && e->is_object() ? e : nullptr;
}

std::vector<double> liste(const nlohmann::json& objekt, std::string_view schluessel) {
  return zuzazid::zahlen(gemeinsam::feld(objekt, schluessel));
}

// Each point yields exactly one entry, even when the key is missing. Lists read for different keys
// therefore stay aligned by index.
std::vector<double> werte(const Punkte& punkte, std::string_view schluessel) {
  std::vector<double> aus;
  aus.reserve(punkte.size());
  for (const auto& p : punkte) aus.push_back(zahl(p, schluessel));
  return aus;
}

nlohmann::json wert(double x) { return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json(nullptr); }

nlohmann::json anfang(std::size_t n, const char* versuch) {
  nlohmann::json e = {{"gefunden", false}, {"punkte", n}};
  if (versuch != nullptr) e["versuch"] = versuch;
  return e;
}

// The merge is shallow: a nested object in dazu replaces the old one as a whole.
void mische(nlohmann::json& ergebnis, const nlohmann::json& dazu) {
  for (const auto& [k, v] : dazu.items()) ergebnis[k] = v;
}

std::string saetze(const std::vector<std::string>& teile) {
  std::string satz;
  for (const auto& t : teile) {
    if (!satz.empty()) satz += ' ';
    satz += t;
  }
  return satz;
}

// The explicit vector selects the other overload; passing the list on as it is would call this
// function again.
std::string saetze(std::initializer_list<std::string> teile) { return saetze(std::vector<std::string>(teile)); }

// Taken by value because sorting reorders the list. For {4, 1, 3, 2} the middle pair is 2 and 3,
// giving 2.5.
double median(std::vector<double> werte) {
  if (werte.empty()) return 0;
  std::sort(werte.begin(), werte.end());
  const std::size_t n = werte.size();
  return n % 2 == 1 ? werte[n / 2] : (werte[n / 2 - 1] + werte[n / 2]) * 0.5;
}

std::vector<double> glaetten(const std::vector<double>& werte) {
  const std::size_t n = werte.size();
  std::vector<double> aus(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t von = i == 0 ? 0 : i - 1;
    // At the ends the window shrinks to two values. An empty list never gets here, so n − 1 cannot
    // wrap around.
    const std::size_t bis = std::min(n - 1, i + 1);
    double summe = 0;
    for (std::size_t j = von; j <= bis; ++j) summe += werte[j];
    aus[i] = summe / static_cast<double>(bis - von + 1);
  }
  return aus;
}

std::size_t tiefster(const std::vector<double>& werte) {
  std::size_t beste = 0;
  for (std::size_t i = 1; i < werte.size(); ++i)
    if (werte[i] < werte[beste]) beste = i;
  return beste;
}

Welle welle(const std::vector<double>& t, const std::vector<double>& y, double f) {
  const std::size_t n = y.size();
  if (n == 0) return {0, 0};
  double mittel = 0;
  for (double v : y) mittel += v;
  mittel /= static_cast<double>(n);
  double c = 0, s = 0;
  for (std::size_t i = 0; i < std::min(t.size(), n); ++i) {
    const double a = 2 * std::numbers::pi * f * t[i] / 1000;
    c += std::cos(a) * (y[i] - mittel);
    s += std::sin(a) * (y[i] - mittel);
  }
  // Over whole, evenly sampled turns c and s each sum to n/2 times the amplitude's share, so 4/n
  // gives twice the amplitude, the full height. The sine sum is negated because cos(a + φ)
  // contains −sin a · sin φ. For 1.5, 1, 0.5, 1 at quarter turns c is 1 and s is 0: height 1,
  // phase 0.
  return {4 * std::sqrt(c * c + s * s) / static_cast<double>(n), std::atan2(-s, c) * 180 / std::numbers::pi};
}

}  // namespace auswertung
