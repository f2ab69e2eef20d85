// Every text of the benchmark window and of the report files that is more than a fixed label: the header,
// the run's description line, the scope rows and durations, the rows of competitors not found, the result
// view's header and case lines, the tiles' three lines, the report files' names and the e-mail to the
// maker. Pure functions; "Mac" of the original wording reads "Rechner".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "tempo/kachel.h"
#include "tempo/tempo_daten.h"

namespace tempo_texte {

inline constexpr const char* kFensterTitel = "Phasenhof Tempo-Messung";
inline constexpr const char* kUeberschrift = "Wie schnell ist der Kern auf deinem Rechner?";

// The line under the heading.
std::string kopf(bool store);
// "Normal · bis 24 Qubits · Qiskit Aer, qsim" (or "· nur unser Kern").
std::string laufZeile(TempoUmfang umfang, const std::vector<Gegner>& gegner);
// "Kurz · bis 20 Qubits".
std::string umfangZeile(TempoUmfang umfang);
// The durations of the chosen scope.
std::string dauer(TempoUmfang umfang, bool store);
// "Qiskit Aer: nicht gefunden" and "python3 -m pip install qiskit-aer".
std::string nichtGefunden(const GegnerArt& art);
std::string pipZeile(const GegnerArt& art);
// In place of the competitors' rows when the search could not look for them, with the cause `grund`.
std::string nichtGesucht(const std::string& grund);
// The message of a run that times the library alone because the search could not look (`grund`).
std::string nurKern(const std::string& grund);
// Which interpreters the search asked, for what it did not find: "Gefragt: /usr/bin/python3, …" (or that
// there was no Python to ask).
std::string gefragt(const std::vector<std::string>& pythons);
// An environment folder chosen (or named) without an interpreter in it: "In diesem Ordner liegt kein
// „bin/python“: <folder>".
std::string keinPythonImOrdner(const std::string& ordner);
// A program chosen (or named) as the interpreter that did not answer as Python.
std::string keinPython(const std::string& programm);
// In place of the install line when pip may not install into the person's python3 (`python`, the
// interpreter it runs as): a new environment with the package, and what to do then.
std::string umgebungZeile(const GegnerArt& art);
std::string pipGesperrt(const std::string& python);

// The result view's description line: abbreviated date and short time, scope, chip, memory, and
// " · abgebrochen" for a cancelled run.
std::string ergebnisZeile(const TempoBericht& bericht);
// One case: "Kern exakt … · Kern einfach … · <competitor> <time>" for each competitor with an entry.
std::string fallZeile(const TempoFall& fall, const std::vector<Gegner>& gegner);
// A tile's three lines: competitor and precision, the factor sentence, the counts.
std::array<std::string, 3> kachelZeilen(const Kachel& kachel);

// A case's name as the window shows it: up to kNameZeichen characters, a longer one cut there with "…"
// (a name from a hand-edited report may be of any length).
inline constexpr size_t kNameZeichen = 48;
std::string fallName(const std::string& name);
// The tooltip of a cut name: the name, itself cut at kHilfeZeichen characters; empty for a name shown whole.
inline constexpr size_t kHilfeZeichen = 500;
std::string fallHilfe(const std::string& name);

// "Phasenhof-Tempo-2026-03-14-<model>": the report's date in UTC, the model ("Mac" when missing or empty)
// with every "/" made "-".
std::string dateiStamm(const TempoBericht& bericht);
std::string mailBetreff(const TempoBericht& bericht);
// The mail's text; "(Normal, <model>)", or "(Normal)" when the model is not known.
std::string mailText(const TempoBericht& bericht);
std::string keinMailProgramm();
std::string mailNichtGeoeffnet();
std::string mailHilfe();
// The button that mails the report to the maker.
std::string mailKnopf();

}  // namespace tempo_texte
