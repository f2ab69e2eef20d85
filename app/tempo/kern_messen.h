// The library's time for one test case: the case's gates as native program text, six runs through the
// gateway (a warm-up and five timed), each timed around the whole call, the median of the five. The
// gateway and the clock are parameters so that tests can stand in their own. Any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kern_messen {

// The gate lines of a case ("H 0", "CP 0 1 0.78539816339744828"), each ending in a line feed; a gate
// entry that does not fit (unknown name, not three parts, a qubit that is no integer, a parameter that is
// no number) is left out. Nothing when the case has no integer "qubits" or no array of arrays "gates".
std::optional<std::string> gatter(const nlohmann::json& fall);

// The whole program of run `lauf` (0 … 5).
std::string programm(int64_t qubits, int lauf, bool einfach, std::string_view gatter);

struct Werkzeug {
  std::function<nlohmann::json(std::string_view)> rechnen;
  std::function<double()> uhr;  // seconds on a steady clock
};

// The median of the five timed runs; nothing when the case cannot be measured or a reply carries "error".
// `beiLauf` gets each finished run's seconds, the warm-up's too.
std::optional<double> messen(const nlohmann::json& fall, bool einfach, const std::function<void(double)>& beiLauf,
                             const Werkzeug& werkzeug);
// messen through the library's gateway (Kern) on a steady clock.
std::optional<double> mitKern(const nlohmann::json& fall, bool einfach,
                              const std::function<void(double)>& beiLauf = {});

}  // namespace kern_messen
