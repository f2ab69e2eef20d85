// The simulated measurement controller of the station: one command line in, one reply line out ("OK …" or
// "FEHLER …"). It keeps the settings a real controller keeps, a simulated clock, and answers measurements
// from the station's precomputed curves with laser drift and noise. Its one owner (the station) serialises
// every call but `eilen`, which may come from any thread. `befehl` never throws; a refused command changes
// nothing and takes no simulated time.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "labor/zuzazidlabor.h"

class GedachterPico {
 public:
  static constexpr const char* fassung = "trockenlauf-1";
  static constexpr std::array<int, 4> dbm = {-4, -1, 2, 5};
  static const std::map<int, int> pulsDBM;  // {1: 23, 2: 26}

  // Loads the five station files from "messplatz/" below `wurzel`. Without `saat` the noise comes from a
  // generator seeded by std::random_device; tests give a seed.
  explicit GedachterPico(double tempo, const std::filesystem::path& wurzel = Zuzazidlabor::wurzel(),
                         std::optional<std::uint64_t> saat = std::nullopt);

  std::string befehl(std::string_view zeile);

  // From any thread: while on, no command waits in real time, and a wait under way ends at once; the
  // simulated clock still takes every duration whole. The station hurries a run it drops.
  void eilen(bool an);

  // Read access for tests and the station.
  double uhr() const { return uhr_; }
  double tempo() const { return tempo_; }
  double u0() const { return u0_; }
  double schwankung() const { return schwankung_; }
  double laser() const;
  double leuchten() const;

 private:
  struct Nein {
    std::string text;
  };

  void warte(double dt);
  double normal();
  double kurve(const std::vector<double>& xs, const std::vector<double>& ys, double x) const;
  std::pair<double, double> miss(long n);
  double puls() const;
  double pulsKernrabi() const;
  double pulsKernlinie() const;
  double pulsBell() const;
  void linieGenau(const nlohmann::json& datei) const;

  std::string ausfuehren(const std::vector<std::string_view>& teile);
  std::string paar(long p, long n);
  std::string pulsBefehl(long n);

  // Fixed timing and electrical constants.
  static constexpr double tFreq = 0.002;
  static constexpr double tSchalt = 0.005;
  static constexpr double tMessung = 0.00002;
  static constexpr double tPaar = 0.0001;
  static constexpr double widerstand = 1e8;
  static constexpr double uZweite = 1.2;
  static constexpr double rauschenEingang = 0.002;

  nlohmann::json rechnung_;  // always an object
  std::optional<nlohmann::json> qubit_, bell_, kern_, kernrabi_;

  double freq_ = 1555.0;
  int stufe_ = 3;
  int mikrowelle_ = 0;
  bool magnet_ = true;
  double tempo_;
  double uhr_ = 0;
  double u0_ = 0;
  double schwankung_ = 0;
  double rest_ = 0;
  std::string versuch_ = "RABI";
  double tauNs_ = 0;
  double rfHz_ = 0;
  double piNs_ = 520;
  double rfHalbNs_ = 100000;
  double versatz_ = 0.6;
  double rfrabi_ = 2.5;

  std::mt19937_64 zufall_;

  // The real-time waits, cut short while `eilig_`.
  std::mutex weckSperre_;
  std::condition_variable wecker_;
  bool eilig_ = false;  // guarded by weckSperre_
};
