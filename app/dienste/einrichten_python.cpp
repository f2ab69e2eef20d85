// The Python package: the wheel in the install tree, probing interpreters, and the offline install.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"
#include "plattform/dateien.h"
#include "plattform/eigener_ordner.h"
#include "plattform/kindprozess.h"
#include "plattform/python_echt.h"
#include "plattform/python_kandidaten.h"

namespace fs = std::filesystem;

namespace {

// Prints {"numpy": ..., "verwaltet": ...}: NumPy can be found; pip may not install there
// (plattform::kPythonVerwaltet).
const std::string kProbe =
    std::string("import json,os,sysconfig,importlib.util as u; print(json.dumps({'numpy': u.find_spec('numpy') is "
                "not None, 'verwaltet': ") +
    plattform::kPythonVerwaltet + "}))";

// Python runs work in a folder of the setup's own (Python looks for modules there first with -c and -m), so
// that neither a folder "phasenhof" or "numpy" in the application's working folder nor anything another user
// put into the temporary folder stands in for what is installed; a relative path in the environment (an
// entry of PYTHONPATH, PYTHONPYCACHEPREFIX's byte code) still names what it names from the application's
// working folder, as it does for the user's own python.
plattform::KindLauf pythonLauf(const std::string& python, const std::vector<std::string>& argumente,
                               std::chrono::milliseconds grenze, plattform::Fehlerausgabe fehler,
                               const plattform::EigenerOrdner& ordner) {
  return plattform::kindAusfuehren(python, argumente, grenze, fehler, ordner.pfad().string());
}

// The interpreter that `python` runs as in the application's working folder (plattform/python_echt.h): a
// version manager's shim started from the setup's own folder would choose its version by that folder. A
// program that does not say is run as it is named.
std::string echtesPython(const std::string& python, std::chrono::milliseconds grenze) {
  const std::optional<plattform::EchtesPython> echt = plattform::echtesPython(python, grenze);
  return echt ? echt->pfad : python;
}

// The probe of the interpreter `echt` that the person's `pfad` runs as.
Einrichten::PythonInfo pruefenAls(const std::string& pfad, const std::string& echt, std::chrono::milliseconds grenze,
                                  const plattform::EigenerOrdner& ordner) {
  if (ordner.fehler()) return {pfad, false, false};
  const plattform::KindLauf lauf = pythonLauf(echt, {"-c", kProbe}, grenze, plattform::Fehlerausgabe::verwerfen, ordner);
  if (!lauf.gestartet || lauf.zeitUeberschritten) return {pfad, false, false};
  return Einrichten::probeLesen(pfad, lauf.ausgabe);
}

Einrichten::PythonInfo pruefenIn(const std::string& pfad, std::chrono::milliseconds grenze,
                                 const plattform::EigenerOrdner& ordner) {
  if (ordner.fehler()) return {pfad, false, false};
  return pruefenAls(pfad, echtesPython(pfad, grenze), grenze, ordner);
}

int rang(const Einrichten::PythonInfo& info) {
  if (info.verwaltet) return 2;
  return info.numpy ? 0 : 1;
}

}  // namespace

std::optional<fs::path> Einrichten::rad(const Orte& orte) {
  const fs::path ordner = orte.pythonOrdner();
  for (const std::string& name : plattform::eintraege(ordner)) {
    if (fs::path(name).extension() == ".whl") return ordner / name;
  }
  return std::nullopt;
}

std::optional<Einrichten::Meldung> Einrichten::paketVorab(const Orte& orte) {
  if (auto hinweis = installationsHinweis(orte)) return hinweis;
  if (!rad(orte)) return einrichten_texte::radFehlt();
  if (std::optional<std::string> grund = plattform::kindUmgebungFehler()) return einrichten_texte::ohneArbeitsordner(*grund);
  if (const plattform::EigenerOrdner ordner; ordner.fehler())
    return einrichten_texte::ohneArbeitsordner(*ordner.fehler());
  return std::nullopt;
}

Einrichten::PythonInfo Einrichten::pythonPruefen(const std::string& pfad, std::chrono::milliseconds grenze) {
  return pruefenIn(pfad, grenze, plattform::EigenerOrdner());
}

Einrichten::PythonInfo Einrichten::probeLesen(const std::string& pfad, const std::string& ausgabe) {
  PythonInfo info{pfad, false, false};
  const nlohmann::json antwort = nlohmann::json::parse(ausgabe, nullptr, false);
  if (!antwort.is_object()) return info;
  for (const auto& [schluessel, wert] : antwort.items()) {
    if (!wert.is_boolean()) return info;
  }
  info.numpy = antwort.value("numpy", false);
  info.verwaltet = antwort.value("verwaltet", false);
  return info;
}

std::vector<Einrichten::PythonInfo> Einrichten::sortiert(std::vector<PythonInfo> liste) {
  std::stable_sort(liste.begin(), liste.end(), [](const PythonInfo& a, const PythonInfo& b) { return rang(a) < rang(b); });
  return liste;
}

std::string Einrichten::eintrag(const PythonInfo& info) {
  if (info.verwaltet) return info.pfad + einrichten_texte::zusatzVerwaltet;
  if (!info.numpy) return info.pfad + einrichten_texte::zusatzOhneNumpy;
  return info.pfad;
}

std::optional<std::string> Einrichten::pythonImOrdner(const fs::path& ordner) {
  if (const std::optional<fs::path> python = plattform::pythonImOrdner(ordner)) return python->string();
  return std::nullopt;
}

Einrichten::Meldung Einrichten::installieren(const std::string& python, const fs::path& rad, const Grenzen& grenzen) {
  using plattform::Fehlerausgabe;
  if (std::optional<std::string> grund = plattform::kindUmgebungFehler()) return einrichten_texte::ohneArbeitsordner(*grund);
  const plattform::EigenerOrdner ordner;
  if (ordner.fehler()) return einrichten_texte::ohneArbeitsordner(*ordner.fehler());
  // Every step runs the one interpreter the probe asks, which pip then installs into.
  const std::string echt = echtesPython(python, grenzen.probe);
  const PythonInfo info = pruefenAls(python, echt, grenzen.probe, ordner);
  const plattform::KindLauf pip =
      pythonLauf(echt, {"-m", "pip", "--version"}, grenzen.pip, Fehlerausgabe::mitlesen, ordner);
  if (info.verwaltet) return einrichten_texte::verwaltet(python);
  if (!info.numpy) return einrichten_texte::numpyFehlt(python);
  if (!pip.erfolgreich()) return einrichten_texte::pipFehlt(python, rad.string());
  const plattform::KindLauf installation = pythonLauf(
      echt,
      {"-m", "pip", "install", "--no-index", "--no-deps", "--force-reinstall", "--disable-pip-version-check", rad.string()},
      grenzen.installation, Fehlerausgabe::mitlesen, ordner);
  bool gelungen = installation.erfolgreich();
  if (gelungen) {
    gelungen = pythonLauf(echt, {"-c", "import phasenhof; phasenhof.version()"}, grenzen.importPruefung,
                          Fehlerausgabe::mitlesen, ordner)
                   .erfolgreich();
  }
  if (!gelungen) return einrichten_texte::installationFehlgeschlagen(python, rad.string(), installation.ausgabe);
  return einrichten_texte::paketBereit(python);
}

Einrichten::Meldung Einrichten::installieren(const std::string& python, const fs::path& rad) {
  return installieren(python, rad, Grenzen{});
}
