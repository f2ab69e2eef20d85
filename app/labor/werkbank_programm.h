// The one place that starts the workbench's command-line programs (steinaufbau, steinrechner): at most two
// at a time (a slot is waited for at most `warten`), each given at most `laufen` from its start, arguments
// without a shell, input on standard input, one JSON object on standard output. Failures are ZuzazidFehler
// with the German texts the page shows. Thread-safe; one shared instance serves the application.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Werkbank {

// The worker count for n active cores: below 4 → 2, 4 to 15 → n / 2, 16 and more → 8.
int threads(unsigned kerne);
// The count for this machine as the programs' argument text, computed once.
const std::string& threads();

// The runner's limits.
struct Rechengrenzen {
  std::chrono::milliseconds warten{20000};    // for a free slot
  std::chrono::milliseconds laufen{30000};    // for one child, input, output and exit
  std::chrono::milliseconds nachfrist{1000};  // after SIGTERM, before SIGKILL
};

class Programme {
 public:
  explicit Programme(std::filesystem::path helfer, Rechengrenzen grenzen = Rechengrenzen());
  Programme(const Programme&) = delete;
  Programme& operator=(const Programme&) = delete;

  // The application's: the programs in Zuzazidlabor::helfer(), the limits above.
  static Programme& geteilt();

  // Runs `name` from the helper folder; returns the object it wrote. Throws ZuzazidFehler.
  nlohmann::json programm(const std::string& name, const std::vector<std::string>& argumente,
                          const std::optional<std::string>& eingabe = std::nullopt);

  // Told the name and running time of every child that was started (set before the first call; the
  // benchmark's).
  std::function<void(const std::string& name, std::chrono::duration<double> dauer)> beobachter;

 private:
  std::filesystem::path helfer_;
  Rechengrenzen grenzen_;
  std::counting_semaphore<2> rechnen_{2};
};

// Standard error of a failed program as the page shows it: UTF-8 repaired, white space trimmed at both
// ends, the last 300 code points; "Rechenprogramm meldet einen Fehler" when nothing is left.
std::string fehlertext(const std::string& bytes);

}  // namespace Werkbank
