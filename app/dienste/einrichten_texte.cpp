#include "dienste/einrichten_texte.h"

#include <pango/pango.h>

#include <filesystem>
#include <vector>

namespace einrichten_texte {

namespace {
constexpr const char* kExportZeile = "export PATH=\"$HOME/.local/bin:$PATH\"";
}

Meldung nichtInstalliert() {
  return {"Zuerst fest installieren",
          "Phasenhof läuft gerade direkt aus einem eingehängten Abbild oder von einem Wechseldatenträger. Kopier die "
          "App in einen festen Ordner, zum Beispiel ~/.local/opt/phasenhof, und starte sie von dort. Dann legt sie "
          "den Befehl „phasenhof“ dauerhaft in /usr/local/bin oder ~/.local/bin ab, und das Python-Paket, das ihn "
          "aufruft, findet ihn auch nach einem Neustart.",
          std::nullopt};
}

Meldung cliFehlt() { return {"Kommandozeile fehlt", "In dieser App liegt kein Programm „phasenhof“.", std::nullopt}; }

Meldung schonBelegt(const std::string& ordner) {
  return {"Schon belegt",
          "In " + ordner + " liegt schon eine Datei „phasenhof“, die nicht von dieser App stammt. Die App ändert sie nicht.",
          std::nullopt};
}

Meldung linkFehlgeschlagen(const std::string& fehler) { return {"Einrichten fehlgeschlagen", fehler, std::nullopt}; }

Meldung ohneArbeitsordner(const std::string& grund) { return {"Einrichten fehlgeschlagen", grund, std::nullopt}; }

Meldung cliBereit(const std::string& ordner) {
  return {"Kommandozeile eingerichtet",
          "Im Terminal steht jetzt „phasenhof“ bereit, zum Beispiel:\n\nphasenhof run bell.qasm --shots 2048\n"
          "phasenhof --help\n\nDie Verknüpfung liegt in " + ordner +
              ". Verschiebst du die App, richte sie hier neu ein.",
          "phasenhof --help"};
}

Meldung cliNichtImSuchpfad(const std::string& ordner, const std::string& shell) {
  const std::string datei = startDatei(shell);
  return {"Kommandozeile eingerichtet",
          "Die Verknüpfung liegt in " + ordner +
              ". Damit das Terminal sie findet, nimm den Ordner einmal in den Suchpfad auf:\n\n" + kExportZeile +
              "\n\nDiese Zeile gehört in die Datei " + datei +
              ". Der kopierte Befehl trägt sie nur ein, wenn sie noch fehlt. Danach ein neues Terminal öffnen und "
              "„phasenhof --help“ eingeben.",
          "grep -qs '.local/bin' " + datei + " || echo '" + kExportZeile + "' >> " + datei};
}

Meldung radFehlt() { return {"Paket fehlt", "In dieser App liegt kein Python-Paket.", std::nullopt}; }

Meldung keinPythonImOrdner() { return {"Kein Python", "In diesem Ordner liegt kein „bin/python“.", std::nullopt}; }

Meldung verwaltet(const std::string& python) {
  return {"Diese Umgebung ist gesperrt",
          python + " wird von der Paketverwaltung verwaltet, dort lässt pip keine Pakete zu. Lege dir eine eigene "
                   "Umgebung an und wähle danach „Andere Umgebung wählen …“ mit dem Ordner ~/phasenhof-venv:",
          "python3 -m venv ~/phasenhof-venv && ~/phasenhof-venv/bin/pip install numpy"};
}

Meldung numpyFehlt(const std::string& python) {
  return {"NumPy fehlt",
          "In " + python + " ist NumPy nicht installiert. Installiere es zuerst und richte das Paket dann noch einmal ein.",
          shellWort(python) + " -m pip install numpy"};
}

Meldung pipFehlt(const std::string& python, const std::string& rad) {
  return {"pip fehlt",
          "In dieser Umgebung gibt es kein pip, zum Beispiel weil sie mit uv angelegt ist. Mit uv geht es so:",
          "uv pip install --python \"" + python + "\" \"" + rad + "\""};
}

Meldung installationFehlgeschlagen(const std::string& python, const std::string& rad, std::string_view ausgabe) {
  return {"Einrichten fehlgeschlagen", letzteZeichen(ausgabe, 600), shellWort(python) + " -m pip install \"" + rad + "\""};
}

Meldung paketBereit(const std::string& python) {
  return {"Python-Paket eingerichtet",
          "„phasenhof“ ist in " + python +
              " installiert. Zum Ausprobieren:\n\nimport phasenhof as ph\nph.run(\"bell.qasm\").counts\n\n"
              "Für Qiskit: from phasenhof.qiskit import PhasenhofSimulator",
          "import phasenhof as ph"};
}

std::string startDatei(const std::string& shell) {
  const std::string name = std::filesystem::path(shell).filename().string();
  if (name == "zsh") return "~/.zshrc";
  if (name == "bash") return "~/.bashrc";
  return "~/.profile";
}

std::string shellWort(const std::string& pfad) {
  bool schlicht = !pfad.empty();
  for (const char c : pfad) {
    const bool erlaubt = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                         c == '.' || c == '_' || c == '+' || c == '-';
    if (!erlaubt) schlicht = false;
  }
  if (schlicht) return pfad;
  std::string wort = "'";
  for (const char c : pfad) {
    if (c == '\'') {
      wort += "'\\''";
    } else {
      wort += c;
    }
  }
  return wort + "'";
}

std::string letzteZeichen(std::string_view text, size_t anzahl) {
  // The caller's text is valid UTF-8 (decoded with repair). A NUL byte in a program's output becomes U+FFFD:
  // a label would end at it, and the text layout and g_utf8_strlen disagree about text past it.
  std::string gueltig;
  gueltig.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') gueltig += "\xEF\xBF\xBD";
    else gueltig += c;
  }
  const glong zeichen = g_utf8_strlen(gueltig.c_str(), static_cast<gssize>(gueltig.size()));
  if (static_cast<size_t>(zeichen) <= anzahl) return gueltig;
  // Cluster boundaries as the text layout sees them: a boundary before character i is a cursor position.
  std::vector<PangoLogAttr> attribute(static_cast<size_t>(zeichen) + 1);
  pango_get_log_attrs(gueltig.c_str(), static_cast<int>(gueltig.size()), -1, pango_language_from_string("de"),
                      attribute.data(), static_cast<int>(attribute.size()));
  size_t gezaehlt = 0;
  glong start = zeichen;
  for (glong i = zeichen - 1; i >= 0; --i) {
    if (!attribute[static_cast<size_t>(i)].is_cursor_position) continue;
    if (++gezaehlt > anzahl) break;
    start = i;
  }
  const char* anfang = g_utf8_offset_to_pointer(gueltig.c_str(), start);
  return std::string(anfang, gueltig.c_str() + gueltig.size());
}

}  // namespace einrichten_texte
