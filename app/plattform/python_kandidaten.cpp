/*
 * Collects paths of Python interpreters from the environment, fixed places and the settings, and
 * reduces them to an ordered list without repeats. pythonKandidaten fills the active group of a
 * KandidatenOrte through aktivePythons, and kandidatenAus then joins all groups and filters them
 * in one pass. Order carries the meaning: of two paths with the same normal form the earlier one
 * stays, in its own spelling.
 */
#include "plattform/python_kandidaten.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include <glib.h>

#include "plattform/dateien.h"
#include "plattform/vorgaben.h"

namespace plattform {

namespace {

constexpr const char* kEigene = "tempoPython";

// relative_path drops the leading slash, since operator/ would otherwise discard the root:
// "/tmp/s" and "/usr/bin/python3" give "/tmp/s/usr/bin/python3".
std::string verbunden(const std::string& wurzel, const std::string& pfad) {
  return (std::filesystem::path(wurzel) / std::filesystem::path(pfad).relative_path()).string();
}

}  // namespace

std::string pythonNormalform(const std::string& pfad) {
  std::error_code fehler;
  std::filesystem::path p = std::filesystem::absolute(pfad, fehler);
  if (fehler) p = pfad;
  // Normalising keeps a trailing slash, which would make one path compare as two, so it is cut
  // off; a lone "/" stays.
  std::string n = p.lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  // Follows only links to a bare name in the same folder, so a venv's link to /usr/bin/python3
  // stays distinct from the system's interpreter. The limit of eight steps ends a chain of links
  // that runs in a circle.
  for (int schritt = 0; schritt < 8 && std::filesystem::is_symlink(n, fehler); ++schritt) {
    const std::filesystem::path ziel = std::filesystem::read_symlink(n, fehler);
    if (fehler || ziel.empty() || ziel.has_parent_path() || ziel == "." || ziel == "..") break;
    n = (std::filesystem::path(n).parent_path() / ziel).string();
  }
  return n;
}

namespace {

// The path made full against the working folder, "." and ".." left as written; nothing when the working
// folder is gone.
std::optional<std::string> voll(const std::string& pfad) {
  std::error_code fehler;
  const std::filesystem::path p = std::filesystem::absolute(pfad, fehler);
  if (fehler) return std::nullopt;
  return p.string();
}

}  // namespace

bool ausfuehrbareDatei(const std::filesystem::path& pfad) {
  // stat follows links, so a link counts by its target, and one that leads nowhere fails here.
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(pfad.c_str(), X_OK) == 0;
}

KandidatenOrte KandidatenOrte::fuer(const std::string& heim, const std::string& system) {
  const std::filesystem::path h(heim);
  KandidatenOrte o;
  o.vorn = {verbunden(system, "/usr/local/bin/python3")};
  for (const char* basis : {"miniconda3", "anaconda3", "miniforge3", "mambaforge"}) o.condaBasen.push_back((h / basis).string());
  for (const char* basis : {"/opt/miniconda3", "/opt/anaconda3"}) o.condaBasen.push_back(verbunden(system, basis));
  o.pyenvVersionen = (h / ".pyenv" / "versions").string();
  o.hinten = {verbunden(system, "/usr/bin/python3")};
  return o;
}

std::optional<std::filesystem::path> pythonImOrdner(const std::filesystem::path& ordner) {
  for (const char* name : {"bin/python3", "bin/python"})
    if (ausfuehrbareDatei(ordner / name)) return ordner / name;
  return std::nullopt;
}

std::optional<std::filesystem::path> pythonEintragImOrdner(const std::filesystem::path& ordner) {
  for (const char* name : {"bin/python3", "bin/python"}) {
    struct stat st {};
    // lstat looks at the entry itself, so a dangling link still counts, unlike in pythonImOrdner.
    if (::lstat((ordner / name).c_str(), &st) == 0) return ordner / name;
  }
  return std::nullopt;
}

std::filesystem::path gewaehlterOrdner(const std::optional<std::filesystem::path>& markiert,
                                       const std::filesystem::path& gezeigt) {
  std::error_code fehler;
  if (markiert && std::filesystem::is_directory(*markiert, fehler) && pythonEintragImOrdner(*markiert))
    return *markiert;
  return gezeigt;
}

std::vector<std::string> aktivePythons(const std::string& virtualEnv, const std::string& condaPrefix,
                                       const std::string& suchpfad) {
  std::vector<std::string> liste;
  const auto dazu = [&](const std::string& pfad) {
    if (std::optional<std::string> v = voll(pfad)) liste.push_back(std::move(*v));
  };
  if (!virtualEnv.empty())
    if (const auto python = pythonImOrdner(virtualEnv)) dazu(python->string());
  // Added without a check that it exists; kandidatenAus drops it later if it is no executable
  // file.
  if (!condaPrefix.empty()) dazu(condaPrefix + "/bin/python");
  // As the shell looks for a command: entry by entry, the first executable file wins.
  size_t anfang = 0;
  // The <= lets a trailing colon count as an empty entry: for "a:" the second round starts at 2,
  // equal to the size, and tries "python3" in the working folder. The next start, 3, ends the
  // loop.
  while (!suchpfad.empty() && anfang <= suchpfad.size()) {
    // For the last entry find gives npos, which min cuts down to the length of the string.
    const size_t ende = std::min(suchpfad.find(':', anfang), suchpfad.size());
    const std::string eintrag = suchpfad.substr(anfang, ende - anfang);
    const std::string python = eintrag.empty() ? "python3" : eintrag + "/python3";
    if (ausfuehrbareDatei(python)) {
      dazu(python);
      break;
    }
    anfang = ende + 1;
  }
  return liste;
}

std::vector<std::string> kandidatenAus(const KandidatenOrte& orte, const std::vector<std::string>& eigene) {
  std::vector<std::string> alle = orte.aktiv;
  alle.insert(alle.end(), orte.vorn.begin(), orte.vorn.end());
  for (const std::string& basis : orte.condaBasen) {
    alle.push_back(basis + "/bin/python");
    for (const std::string& e : eintraege(basis + "/envs")) alle.push_back(basis + "/envs/" + e + "/bin/python");
  }
  for (const std::string& v : eintraege(orte.pyenvVersionen))
    alle.push_back(orte.pyenvVersionen + "/" + v + "/bin/python");
  alle.insert(alle.end(), orte.hinten.begin(), orte.hinten.end());
  alle.insert(alle.end(), eigene.begin(), eigene.end());

  std::vector<std::string> liste;
  std::set<std::string> gesehen;
  for (const std::string& pfad : alle) {
    // This test comes before the insert, so a path that cannot run never claims a normal form.
    if (pfad.empty() || !ausfuehrbareDatei(pfad)) continue;
    // The set holds normal forms, but the list gets the path as it was written, so a venv's
    // bin/python3 is not replaced by the name it links to.
    if (gesehen.insert(pythonNormalform(pfad)).second) liste.push_back(pfad);
  }
  return liste;
}

std::vector<std::string> pythonKandidaten(const std::vector<std::string>& genannt) {
  KandidatenOrte orte = KandidatenOrte::fuer(g_get_home_dir());
  // An unset variable becomes an empty string, which aktivePythons skips; building a string from a
  // null pointer would be undefined.
  const auto umgebung = [](const char* name) {
    const char* wert = std::getenv(name);
    return std::string(wert ? wert : "");
  };
  // The person's own python3 before the fixed places: it is the one their shell runs, the first candidate
  // with a competitor is the one that times it, and where the system's Python refuses pip (an externally
  // managed environment) the competitors live in the person's own environment.
  orte.aktiv = genannt;
  for (std::string& python : aktivePythons(umgebung("VIRTUAL_ENV"), umgebung("CONDA_PREFIX"), umgebung("PATH")))
    orte.aktiv.push_back(std::move(python));
  return kandidatenAus(orte, eigenePythons());
}

std::vector<std::string> eigenePythons() { return Vorgaben::global().textListe(kEigene); }

void setzeEigenePythons(const std::vector<std::string>& liste) { Vorgaben::global().setzeTextListe(kEigene, liste); }

std::optional<std::string> eigenePythonsLoeschen() { return Vorgaben::global().entfernen(kEigene); }

}  // namespace plattform
