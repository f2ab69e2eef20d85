// The machine record of a report and the hints on conditions that may distort a measurement (battery
// power, the power-saving profile, a hot processor, other programs' load), read from /sys, /proc and
// /etc through a source that tests replace. Any thread; nothing here fails: what cannot be read is empty.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Stands in for the machine (its files under /sys, /proc and /etc, processor, memory, load) and for the two
// library facts the record shows; echt() takes those from Kern, the one road to the library.
struct MaschinenQuelle {
  std::function<std::optional<std::string>(const std::string& datei)> lesen;  // a small text file
  std::function<std::vector<std::string>(const std::string& ordner)> eintraege;
  std::function<nlohmann::json()> faehigkeiten;  // the library's capability object
  std::function<std::string()> kernVersion;
  std::function<std::string()> prozessorName;
  std::function<long()> aktiveKerne;
  std::function<uint64_t()> speicher;        // physical memory in bytes
  std::function<std::optional<double>()> last;  // the one-minute load average

  static MaschinenQuelle echt();
};

namespace tempo_maschine {

// "modell", "chip", "speicherGB", "gpuKerne", "prozessorKerne", "macOS", "kern". The model is the DMI
// product name, else the processor's name; what is not known is the empty text.
std::map<std::string, std::string> angaben(const MaschinenQuelle& quelle);
std::vector<std::string> zustand(const MaschinenQuelle& quelle);

// The load hint's text: the load with one decimal and a point, in any locale.
std::string lastHinweis(double last);

}  // namespace tempo_maschine
