// Test helpers of the evaluations (tests only): made points and the JSON of the numpy check script.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "labor/auswertung_hilfen.h"

namespace auswertung::test {

// Points with key `x` (e.g. "f" or "t") and "v" from two lists of the same length, "s" set where given.
inline Punkte punkte(const char* x, const std::vector<double>& xs, const std::vector<double>& vs,
                     std::optional<double> s = std::nullopt) {
  Punkte p;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    p.push_back({{x, xs[i]}, {"v", vs[i]}});
    if (s) p.back()["s"] = *s;
  }
  return p;
}

// n values evenly from `von` to `bis`.
inline std::vector<double> gitter(double von, double bis, std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = von + (bis - von) * static_cast<double>(i) / static_cast<double>(n - 1);
  return x;
}

// What testdata/labor/auswertung_numpy.py prints for `fall`, or nothing when /usr/bin/python3 has no numpy.
inline std::optional<nlohmann::json> numpy(const std::string& fall) {
  const std::string befehl = "/usr/bin/python3 " + std::string(PH_TESTDATA) + "/labor/auswertung_numpy.py " + fall;
  FILE* p = popen(befehl.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string aus;
  char puffer[4096];
  std::size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) aus.append(puffer, n);
  const int rc = pclose(p);
  if (rc != 0) return std::nullopt;
  return nlohmann::json::parse(aus);
}

}  // namespace auswertung::test
