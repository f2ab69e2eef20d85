// Where Python interpreters are looked for, and the candidate list built from those places: fixed places,
// conda bases with their environments, pyenv versions, the system's python3, then the user's own entries;
// paths that are no executable file are dropped, and so is a path whose normalised form came earlier.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
