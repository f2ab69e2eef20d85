// The benchmark's values: the scope of a run, a competitor simulator with the table of the five known ones,
// one competitor time, the results of one test circuit and the report of one run; plain values without
// behaviour beyond their lookups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plattform/zeit.h"

// The scope of a run: which test circuits it takes (up to `hoechstens` qubits) and how long it is expected
// to take.
class TempoUmfang {
 public:
  enum Art { kurz, normal, gruendlich };

  constexpr TempoUmfang(Art art = kurz) : art_(art) {}
  // "kurz", "normal", "gruendlich"; nothing for any other text.
  static std::optional<TempoUmfang> aus(std::string_view roh);
  static const std::array<TempoUmfang, 3>& alle();

  Art art() const { return art_; }
  std::string_view id() const;         // the raw value
  std::string_view name() const;       // "Kurz", "Normal", "Gründlich"
  int hoechstens() const;              // 20, 24, 28
  std::string_view dauerKern() const;  // the duration of a run of the library alone
  std::string_view dauerMit() const;   // the duration of a run with the other simulators

  bool operator==(const TempoUmfang&) const = default;

 private:
  Art art_;
};

// One row of the table of known competitors.
struct GegnerArt {
  std::string key;    // also the script's competitor argument and the key of a case's times
  std::string name;
  std::string probe;  // the member of the probe reply that carries the installed version
  std::string genau;  // "exakt" or "einfach"
  std::string paket;  // the package that `pip install` would take
};

// A competitor simulator found in one Python environment of this computer.
struct Gegner {
  std::string key, name, version, python, genau;

  // The five known competitors; their order is the order of every list of found ones.
  static const std::vector<GegnerArt>& arten();

  bool operator==(const Gegner&) const = default;
};

struct GegnerHash {
  size_t operator()(const Gegner& g) const;
};

// One competitor's result on one case.
struct Zeit {
  // The failure of a run that gave no time (it failed, or its answer held no number of seconds that a
  // measurement can give).
  static constexpr const char* kNichtDurch = "lief nicht durch";
  // A competitor's measurement of one case is stopped after this many seconds: a longer time was never
  // measured, and reads as a run that did not go through.
  static constexpr double kGrenze = 330;
  // The shortest time a measurement can give: 10 µs. The report writes times to a hundredth of a
  // millisecond, so anything shorter reads "0,00 ms"; and the script's clock (Python's perf_counter, ticks
  // of 1 ns to 42 ns, each reading itself some 0.1 µs) leaves a shorter interval mostly its own error.
  // A script's "outer" of 1e-9 s timed nothing: it reads as a run that did not go through.
  static constexpr double kKleinste = 1e-5;
  // A time a measurement can have given: between the shortest and the limit.
  static bool moeglich(double sekunden) { return sekunden >= kKleinste && sekunden <= kGrenze; }

  std::optional<double> s;  // seconds; nothing when nothing was measured
  bool ueber = false;       // stopped at the time limit
  std::optional<std::string> fehler;

  bool operator==(const Zeit&) const = default;
};

struct ZeitHash {
  size_t operator()(const Zeit& z) const;
};

// The results of one test circuit.
struct TempoFall {
  std::string fall;
  int64_t qubits = 0;
  std::vector<double> kernExakt;    // the library's times, one per measurement (start and end of the run)
  std::vector<double> kernEinfach;
  std::map<std::string, Zeit> gegner;  // by competitor key

  // The slower of the library's measurements: the largest time, nothing when there is none.
  std::optional<double> exakt() const;
  std::optional<double> einfach() const;

  bool operator==(const TempoFall&) const = default;
};

// The report of one run.
struct TempoBericht {
  plattform::Zeitpunkt datum{};
  TempoUmfang umfang;
  std::map<std::string, std::string> mac;  // the machine record
  std::vector<Gegner> gegner;              // the competitors that took part
  std::vector<TempoFall> faelle;
  std::vector<std::string> hinweise;
  double dauer = 0;
  bool vollstaendig = false;

  bool operator==(const TempoBericht&) const = default;
};
