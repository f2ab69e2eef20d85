// The Python interpreters on this computer, for the benchmark and the setup: fixed places, conda bases with
// their environments, pyenv versions, the system's python3, then the user's own entries (settings key
// "tempoPython"); paths that are no executable file are dropped, and so is a path whose normalised form came
// earlier. Reads only the file system and the settings; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plattform {

struct KandidatenOrte {
  std::vector<std::string> vorn;        // fixed places before the conda bases
  std::vector<std::string> condaBasen;  // each: base/bin/python, then base/envs/*/bin/python
  std::string pyenvVersionen;           // each entry V: V/bin/python
  std::vector<std::string> hinten;      // fixed places after pyenv

  // This computer's places for the home folder `heim`; `system` prefixes the places outside the home
  // folder ("/" for the real ones).
  static KandidatenOrte fuer(const std::string& heim, const std::string& system = "/");
};

// The places' interpreters in order, then `eigene`, filtered as described above.
std::vector<std::string> kandidatenAus(const KandidatenOrte& orte, const std::vector<std::string>& eigene);

// This computer's interpreters for the user's home folder and own entries, in the order above; may be empty.
std::vector<std::string> pythonKandidaten();

// The interpreters the user added, in stored order.
std::vector<std::string> eigenePythons();
void setzeEigenePythons(const std::vector<std::string>& liste);
// Removes the user's list; answers why the settings could not be saved without it, nothing when they were.
std::optional<std::string> eigenePythonsLoeschen();

// A regular file this process may execute.
bool ausfuehrbareDatei(const std::filesystem::path& pfad);

}  // namespace plattform
