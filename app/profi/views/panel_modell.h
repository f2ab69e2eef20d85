// What the program panel shows, as plain values: its chosen page from the stored setting, the summary in
// its header and which content it shows for a drawable form. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "profi/programm_leser.h"
#include "profi/zahlform.h"

namespace panel_modell {

inline constexpr const char* kSchluessel = "profiPanel";

enum class Seite { bild, worte };

// "worte" chooses the plain words; anything else, nothing included, the diagram.
Seite seite(const std::optional<std::string>& gespeichert);
const char* wert(Seite seite);

// "<qubits> Qubits · <gates> Gatter · <columns> Schritte" with grouped counts (the qubits never grouped);
// nothing for a form without qubits.
std::optional<std::string> zusammenfassung(const Programmansicht& p, const Zahlform& zahlform);

struct Inhalt {
  enum class Art { fehler, worte, bild, leer };
  Art art = Art::leer;
  std::string text;                 // fehler and leer: the sentence shown
  std::vector<std::string> zeilen;  // worte: the lines
};

// The content: the reader's error, else the words or the diagram by page, else the placeholder sentence.
Inhalt inhalt(const Programmansicht& p, Seite seite, long long schuesse, const Zahlform& zahlform);

}  // namespace panel_modell
