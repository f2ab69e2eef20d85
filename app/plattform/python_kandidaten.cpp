#include "plattform/python_kandidaten.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <glib.h>

#include "plattform/dateien.h"
#include "plattform/vorgaben.h"

namespace plattform {

namespace {

constexpr const char* kEigene = "tempoPython";

std::string verbunden(const std::string& wurzel, const std::string& pfad) {
  return (std::filesystem::path(wurzel) / std::filesystem::path(pfad).relative_path()).string();
}

// The path with "." and ".." segments resolved against the working folder, links left as they are.
std::string normalform(const std::string& pfad) {
  std::error_code fehler;
  std::filesystem::path p = std::filesystem::absolute(pfad, fehler);
  if (fehler) p = pfad;
  std::string n = p.lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

}  // namespace

bool ausfuehrbareDatei(const std::filesystem::path& pfad) {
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

std::vector<std::string> kandidatenAus(const KandidatenOrte& orte, const std::vector<std::string>& eigene) {
  std::vector<std::string> alle = orte.vorn;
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
    if (pfad.empty() || !ausfuehrbareDatei(pfad)) continue;
    if (gesehen.insert(normalform(pfad)).second) liste.push_back(pfad);
  }
  return liste;
}

std::vector<std::string> pythonKandidaten() {
  return kandidatenAus(KandidatenOrte::fuer(g_get_home_dir()), eigenePythons());
}

std::vector<std::string> eigenePythons() { return Vorgaben::global().textListe(kEigene); }

void setzeEigenePythons(const std::vector<std::string>& liste) { Vorgaben::global().setzeTextListe(kEigene, liste); }

std::optional<std::string> eigenePythonsLoeschen() { return Vorgaben::global().entfernen(kEigene); }

}  // namespace plattform
