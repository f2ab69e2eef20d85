// The Python interpreters on this computer, for the benchmark and the setup: first the person's own python3
// (the active virtual or conda environment's, then the first python3 on the search path), then fixed places,
// conda bases with their environments, pyenv versions, the system's python3, then the user's own entries
// (settings key "tempoPython"); paths that are no executable file are dropped, and so is a path whose
// normalised form came earlier. Reads only the file system, the environment and the settings; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plattform {

struct KandidatenOrte {
  std::vector<std::string> aktiv;       // the person's own interpreters, before everything else
  std::vector<std::string> vorn;        // fixed places before the conda bases
  std::vector<std::string> condaBasen;  // each: base/bin/python, then base/envs/*/bin/python
  std::string pyenvVersionen;           // each entry V: V/bin/python
  std::vector<std::string> hinten;      // fixed places after pyenv

  // This computer's fixed places for the home folder `heim`; `system` prefixes the places outside the home
  // folder ("/" for the real ones). `aktiv` stays empty.
  static KandidatenOrte fuer(const std::string& heim, const std::string& system = "/");
};

// The places' interpreters in order, then `eigene`, filtered as described above.
std::vector<std::string> kandidatenAus(const KandidatenOrte& orte, const std::vector<std::string>& eigene);

// The interpreter the person's shell runs as `python3`, and the one of each active environment: the virtual
// environment `virtualEnv` (its pythonImOrdner), the conda environment `condaPrefix` (its bin/python, as conda
// names it), then the first executable python3 in the search path `suchpfad` (an empty or relative entry
// from the working folder). Each by its full path; an empty value adds nothing.
std::vector<std::string> aktivePythons(const std::string& virtualEnv, const std::string& condaPrefix,
                                       const std::string& suchpfad);

// This computer's interpreters: `genannt` (interpreters a caller names for this search) first, then those
// of this process's environment (VIRTUAL_ENV, CONDA_PREFIX, PATH), then the places for the user's home
// folder and own entries, in the order above; may be empty.
std::vector<std::string> pythonKandidaten(const std::vector<std::string>& genannt = {});

// The interpreter of an environment folder: its bin/python3, else its bin/python, when one is an executable
// file.
std::optional<std::filesystem::path> pythonImOrdner(const std::filesystem::path& ordner);

// The program an environment folder names as its interpreter, whether it can run or not (a link that leads
// nowhere too): its bin/python3, else its bin/python, when one is there at all.
std::optional<std::filesystem::path> pythonEintragImOrdner(const std::filesystem::path& ordner);

// The folder a chooser's "Ordner nehmen" takes: the selected entry `markiert` when it is a folder that names
// an interpreter (pythonEintragImOrdner), else the folder it shows, `gezeigt` (the list selects its first
// row by itself, the "bin" of an environment say).
std::filesystem::path gewaehlterOrdner(const std::optional<std::filesystem::path>& markiert,
                                       const std::filesystem::path& gezeigt);

// The interpreters the user added, in stored order.
std::vector<std::string> eigenePythons();
void setzeEigenePythons(const std::vector<std::string>& liste);
// Removes the user's list; answers why the settings could not be saved without it, nothing when they were.
std::optional<std::string> eigenePythonsLoeschen();

// The form by which two paths name the same interpreter: "." and ".." segments resolved against the working
// folder, links left as they are, except a link to a name in its own folder (python3 → python3.11), which is
// the same interpreter in the same environment.
std::string pythonNormalform(const std::string& pfad);

// A regular file this process may execute.
bool ausfuehrbareDatei(const std::filesystem::path& pfad);

}  // namespace plattform
