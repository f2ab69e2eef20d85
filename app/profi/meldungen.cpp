/*
 * Puts English error messages into German by two constant tables that are used in different ways.
 * Reader errors go through qasmDeutsch, which rewrites the line prefix and then replaces known
 * phrases wherever they occur, so names and numbers between them stay. Run errors go through
 * uebersetzt, which looks up the whole message. zeileAus works on the English text and must get
 * the message before qasmDeutsch has turned "line" into "Zeile".
 */
#include "profi/meldungen.h"

#include <array>
#include <charconv>
#include <utility>

namespace ProfiRechner {
namespace {

using Paar = std::pair<std::string_view, std::string_view>;

// In this order: a longer phrase comes before the shorter one it contains.
constexpr std::array<Paar, 21> qasmTabelle = {{
    {"unknown gate", "unbekanntes Gatter"},
    {"unknown qubit argument", "unbekanntes Qubit-Argument"},
    {"unknown classical register", "unbekanntes klassisches Register"},
    {"unknown quantum register", "unbekanntes Quantenregister"},
    {"too many classical bits", "zu viele klassische Bits"},
    {"registers of different size in one gate", "Register verschiedener Größe in einem Gatter"},
    {"register size must be at least 1", "ein Register braucht mindestens 1 Platz"},
    {"declared twice", "doppelt angelegt"},
    {"nested conditions are not supported", "verschachtelte Bedingungen gehen nicht"},
    {"more than 60 qubits", "mehr als 60 Qubits"},
    {"measure: quantum and classical operands differ in size",
     "measure: Quanten- und klassischer Teil sind verschieden groß"},
    {"invalid angle in gate", "ungültiger Winkel im Gatter"},
    {"index out of range for", "Index außerhalb des Bereichs bei"},
    {"index out of range", "Index außerhalb des Bereichs"},
    {"gate definitions nested too deeply", "Gatter-Definitionen zu tief verschachtelt"},
    {"conditions on registers with more than one bit are not supported; use a single bit",
     "Bedingungen auf Registern mit mehr als einem Bit gehen nicht; nimm ein einzelnes Bit"},
    {"a single-bit condition must compare with 0 or 1", "eine Bedingung auf ein Bit vergleicht mit 0 oder 1"},
    {"expected", "erwartet"},
    {"missing", "fehlt:"},
    {"is not supported", "geht nicht"},
    {"not supported", "geht nicht"},
}};

// Compared as whole messages, so the order of rows does not matter, but each English text must
// match to the letter: "Repeated wire" is found, "Repeated wire 3" is not.
constexpr std::array<Paar, 10> laufTabelle = {{
    {"Work budget exceeded",
     "Die Schaltung ist für den Prozessor zu groß. Stell das Gerät auf „automatisch“ oder „Grafikchip“."},
    {"The state is too large for the graphics memory of this Mac",
     "Der Zustand passt nicht in den Speicher dieses Rechners. Versuch einfache Genauigkeit oder weniger Qubits."},
    {"Programs with measurements or noise are limited to 24 qubits",
     "Programme mit Messung mittendrin oder Rauschen gehen bis 24 Qubits."},
    {"Full state output is limited to 14 qubits", "Den ganzen Zustand zeigt die App bis 14 Qubits."},
    {"Unknown instruction",
     "Unbekanntes Gatter. Erlaubt sind H, X, Y, Z, S, SDG, T, TDG, SX, SXDG, RX, RY, RZ, P, U, CX, CY, CZ, SWAP, "
     "CP, CCX, M, RESET, IF."},
    {"Wire out of range", "Ein Qubit liegt außerhalb von QUBITS n."},
    {"Missing or invalid instruction argument",
     "Ein Gatter hat zu wenige oder ungültige Angaben, zum Beispiel fehlt bei RX der Winkel."},
    {"Extra instruction argument", "Ein Gatter hat zu viele Angaben."},
    {"Repeated wire", "Ein Gatter nennt dasselbe Qubit zweimal."},
    {"Invalid angle", "Ein Winkel ist ungültig."},
}};

// Compares plain characters because std::isdigit is undefined for negative values, which the bytes
// of UTF-8 text can be.
bool ziffer(char c) { return c >= '0' && c <= '9'; }

// Returns the position after the run of digits that starts at von, or von itself when there is
// none; callers use that equality to detect a missing number.
size_t ziffernAb(std::string_view text, size_t von) {
  size_t ende = von;
  while (ende < text.size() && ziffer(text[ende])) ++ende;
  return ende;
}

// alt must not be empty, or find would match at every position and the loop would not end.
void ersetzeAlle(std::string& text, std::string_view alt, std::string_view neu) {
  size_t pos = 0;
  while ((pos = text.find(alt, pos)) != std::string::npos) {
    text.replace(pos, alt.size(), neu);
    // Continues behind the inserted text, so a replacement is not searched again for the same
    // phrase.
    pos += neu.size();
  }
}

}  // namespace

std::string qasmDeutsch(std::string_view fehler) {
  std::string text(fehler);
  constexpr std::string_view vorsatz = "OpenQASM line ";
  if (fehler.substr(0, vorsatz.size()) == vorsatz) {
    const size_t ende = ziffernAb(fehler, vorsatz.size());
    if (ende > vorsatz.size() && fehler.substr(ende, 2) == ": ") {
      text = "Zeile " + std::string(fehler.substr(vorsatz.size(), ende - vorsatz.size())) + ": " +
             std::string(fehler.substr(ende + 2));
    }
  }
  // Each row works on the result of the rows before it. "index out of range for q" becomes "Index
  // außerhalb des Bereichs bei q"; with the shorter row first, "for" would remain.
  for (const auto& [englisch, deutsch] : qasmTabelle) ersetzeAlle(text, englisch, deutsch);
  return text;
}

std::optional<int64_t> zeileAus(std::string_view fehler) {
  constexpr std::string_view wort = "line ";
  for (size_t pos = fehler.find(wort); pos != std::string_view::npos; pos = fehler.find(wort, pos + 1)) {
    const size_t von = pos + wort.size();
    const size_t ende = ziffernAb(fehler, von);
    if (ende == von) continue;
    int64_t zeile = 0;
    const auto [p, ec] = std::from_chars(fehler.data() + von, fehler.data() + ende, zeile);
    if (ec != std::errc() || p != fehler.data() + ende) return std::nullopt;  // too large for a number
    return zeile;
  }
  return std::nullopt;
}

std::string uebersetzt(std::string_view fehler) {
  for (const auto& [englisch, deutsch] : laufTabelle)
    if (fehler == englisch) return std::string(deutsch);
  // A message without a row comes back unchanged in English.
  return std::string(fehler);
}

}  // namespace ProfiRechner
