// The alerts of the setup actions, word for word; the inserted values (folders, interpreter and wheel
// paths) are passed in. Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "dienste/einrichten.h"

namespace einrichten_texte {

using Meldung = Einrichten::Meldung;

Meldung nichtInstalliert();                                   // 1
Meldung cliFehlt();                                           // 2
Meldung schonBelegt(const std::string& ordner);               // 3
Meldung linkFehlgeschlagen(const std::string& fehler);        // 4
Meldung cliBereit(const std::string& ordner);                 // 5
Meldung cliNichtImSuchpfad(const std::string& ordner, const std::string& shell);  // 6
Meldung radFehlt();                                           // 7
Meldung keinPythonImOrdner();                                 // 8
Meldung verwaltet(const std::string& python);                 // 9
Meldung numpyFehlt(const std::string& python);                // 10
Meldung pipFehlt(const std::string& python, const std::string& rad);  // 11
Meldung installationFehlgeschlagen(const std::string& python, const std::string& rad,
                                   std::string_view ausgabe);  // 12
Meldung paketBereit(const std::string& python);               // 13
// The Python runs have no working folder of their own (`grund`: plattform/eigener_ordner.h), or cannot be
// given a search path (plattform/kindprozess.h).
Meldung ohneArbeitsordner(const std::string& grund);

// The start file of a login shell named by its path: "~/.zshrc", "~/.bashrc" or "~/.profile".
std::string startDatei(const std::string& shell);
// A path as one word of a shell command: unchanged when it holds only letters, digits and "/._+-", else
// in single quotes.
std::string shellWort(const std::string& pfad);
// The last `anzahl` user-perceived characters of a text (all of it when shorter), NUL bytes as U+FFFD.
std::string letzteZeichen(std::string_view text, size_t anzahl);

// The chooser.
inline constexpr const char* waehlerTitel = "Python-Paket einrichten";
inline constexpr const char* waehlerText =
    "In welche Python-Umgebung soll das Paket „phasenhof“? Die App installiert es aus ihrer eigenen Datei, ohne "
    "Internet. NumPy muss in der Umgebung schon vorhanden sein; Qiskit nur für den Qiskit-Anschluss.";
inline constexpr const char* andereUmgebung = "Andere Umgebung wählen …";
inline constexpr const char* zusatzVerwaltet = "   (von der Paketverwaltung verwaltet, pip gesperrt)";
inline constexpr const char* zusatzOhneNumpy = "   (ohne NumPy)";
inline constexpr const char* knopfEinrichten = "Einrichten";
inline constexpr const char* knopfAbbrechen = "Abbrechen";
inline constexpr const char* auswahlHinweis = "Wähle eine Python-Umgebung (Ordner) oder das Programm „python“ darin.";

}  // namespace einrichten_texte
