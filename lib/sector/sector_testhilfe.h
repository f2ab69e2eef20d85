// Helpers of the sector tests: gate records from short text lines, and a run that is cancelled.
#pragma once

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "api/phasenhof.h"
#include "core/program.h"

namespace sektor_cpu::testing {

// "XXZ 0 1 0.3 1" -> name, wires (by the gate's wire count), parameters.
inline ph::Gate gate(const std::string& line) {
  std::istringstream in(line);
  ph::Gate g;
  in >> g.name;
  const int wires = g.name == "XXZ" || g.name == "CZ" || g.name == "CP" ? 2 : 1;
  for (int i = 0; i < wires; ++i) {
    int w;
    in >> w;
    g.wires.push_back(w);
  }
  for (double p; in >> p;) g.params.push_back(p);
  return g;
}

inline std::vector<ph::Gate> gates(const std::vector<std::string>& lines) {
  std::vector<ph::Gate> out;
  for (const auto& l : lines) out.push_back(gate(l));
  return out;
}

// The answer of ph_rechnen(text) while another thread keeps calling ph_abbrechen (a run clears the cancel
// flag when it starts, so one early call could be lost).
inline std::string cancelled_answer(const std::string& text) {
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (!done) {
      ph_abbrechen();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const std::string answer = ph_rechnen(text.data(), text.size());
  done = true;
  canceller.join();
  return answer;
}

}  // namespace sektor_cpu::testing
