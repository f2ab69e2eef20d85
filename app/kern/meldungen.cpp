/*
 * Turns the library's English messages into German sentences for the user and sorts them by cause.
 * A message is compared with the patterns of one constant table; the texts standing at the
 * placeholders are captured and set into the German sentence of the same row. Translation and
 * cause use the same search, so both come from the first matching row. On top of that, one
 * overload adds advice that depends on the machine and the job, and a separate search reads the
 * line number out of the untranslated message. Nothing here changes shared state.
 */
#include "kern/meldungen.h"

#include <array>
#include <cmath>
#include <charconv>
#include <vector>

#include "gemeinsam/zitat.h"
#include "kern/gatter_tabelle.h"

namespace Kern {
namespace {

// Grouped by where the library raises them. Rows of the same head ("gate '{}' …") must differ in their
// fixed text; the first row that matches the whole message wins. The reader's messages that consist of the
// application's fixed reader phrases ("unknown gate" → "unbekanntes Gatter", "more than 60 qubits" → "mehr
// als 60 Qubits", "expected" → "erwartet", "missing" → "fehlt:", …) and a quoted name keep the reader's
// quotes and take those phrases as they are; the others have German texts of their own.
constexpr std::array kTabelle = std::to_array<Meldung>({
    // lib/qasm: the OpenQASM reader (each after "OpenQASM line <n>: ").
    {"no qubits declared", "Es sind keine Qubits angelegt."},
    {"program needs more than 65536 native instructions", "Das Programm braucht mehr als 65536 Anweisungen."},
    {"conditions need the classical bit index to be below the number of qubits",
     "Eine Bedingung braucht ein klassisches Bit, dessen Nummer kleiner als die Zahl der Qubits ist."},
    {"measurements in the middle of a circuit need fewer classical bits than qubits",
     "Messungen mittendrin brauchen weniger klassische Bits als Qubits."},
    {"expression nested too deeply", "Der Ausdruck ist zu tief verschachtelt."},
    {"division by zero", "Division durch null."},
    {"unknown identifier '{}' in expression", "Unbekannter Name „{1}“ im Ausdruck."},
    {"expression expected", "Hier fehlt ein Ausdruck."},
    {"name expected", "Hier fehlt ein Name."},
    {"',' or ')' expected", "Erwartet: „,“ oder „)“."},
    {"',' or ';' expected", "Erwartet: „,“ oder „;“."},
    {"registers of different size in one gate", "Register verschiedener Größe in einem Gatter"},
    {"gate '{}' uses the same qubit twice", "Das Gatter „{1}“ nennt dasselbe Qubit zweimal."},
    {"gate '{}' expects {} parameter(s)", "Das Gatter „{1}“ braucht {2} Parameter."},
    {"gate '{}' expects {} qubit(s)", "Das Gatter „{1}“ braucht {2} Qubit-Argumente."},
    {"unknown gate '{}'", "unbekanntes Gatter '{1}'"},
    {"gate definitions nested too deeply", "Gatter-Definitionen zu tief verschachtelt"},
    {"gate definitions expand too far", "Die Gatter-Definitionen werden eingesetzt zu lang."},
    {"more than 65536 gate definitions", "Das Programm definiert mehr als 65536 Gatter."},
    {"missing ';'", "fehlt: ';'"},
    {"missing '}'", "fehlt: '}'"},
    {"invalid angle in gate '{}'", "ungültiger Winkel im Gatter '{1}'"},
    {"expected '{}'", "erwartet '{1}'"},
    {"non-negative integer expected", "Erwartet: eine ganze Zahl ab 0."},
    {"file must start with OPENQASM 2.0; or OPENQASM 3;",
     "Die Datei muss mit „OPENQASM 2.0;“ oder „OPENQASM 3;“ beginnen."},
    {"version expected", "Erwartet: die Versionsnummer."},
    {"statement expected", "Erwartet: eine Anweisung."},
    {"file name expected", "Erwartet: ein Dateiname in Anführungszeichen."},
    {"only qelib1.inc and stdgates.inc can be included", "Einbinden lassen sich nur „qelib1.inc“ und „stdgates.inc“."},
    {"initialised bit declarations are not supported", "Bits mit Anfangswert gehen nicht."},
    {"only 'c = measure q' assignments are supported", "Als Zuweisung geht nur „c = measure q“."},
    {"'{}' is not supported by the Phasenhof OpenQASM reader", "„{1}“ kennt der OpenQASM-Leser von Phasenhof nicht."},
    {"'else' is not supported", "'else' geht nicht"},
    {"unknown classical register '{}'", "unbekanntes klassisches Register '{1}'"},
    {"unknown quantum register '{}'", "unbekanntes Quantenregister '{1}'"},
    {"unknown qubit argument '{}'", "unbekanntes Qubit-Argument '{1}'"},
    {"index out of range for '{}'", "Index außerhalb des Bereichs bei '{1}'"},
    {"index out of range", "Index außerhalb des Bereichs"},
    {"conditions on registers with more than one bit are not supported; use a single bit",
     "Bedingungen auf Registern mit mehr als einem Bit gehen nicht; nimm ein einzelnes Bit"},
    {"a single-bit condition must compare with 0 or 1", "eine Bedingung auf ein Bit vergleicht mit 0 oder 1"},
    {"nested conditions are not supported", "verschachtelte Bedingungen gehen nicht"},
    {"a measurement into the condition bit must be the last operation of its if statement",
     "Eine Messung in das Bit der Bedingung muss der letzte Schritt ihrer if-Anweisung sein."},
    {"register size must be at least 1", "ein Register braucht mindestens 1 Platz"},
    {"register '{}' declared twice", "Register '{1}' doppelt angelegt"},
    {"more than 60 qubits", "mehr als 60 Qubits"},
    {"too many classical bits", "zu viele klassische Bits"},
    {"measure: quantum and classical operands differ in size",
     "measure: Quanten- und klassischer Teil sind verschieden groß"},
    {"gate name expected", "Erwartet: der Name des Gatters."},
    {"parameter name expected", "Erwartet: der Name eines Parameters."},
    {"qubit argument expected", "Erwartet: ein Qubit-Argument."},
    {"unterminated string", "Die Zeichenkette endet nicht."},
    {"unexpected character '{}'", "Unerwartetes Zeichen „{1}“."},
    {"number out of range", "Die Zahl ist zu groß."},

    // lib/core/program.cpp: the native instruction lines and the job header.
    {"Unknown instruction", "Unbekanntes Gatter. Erlaubt sind {erlaubt}."},
    {"Wire out of range", "Ein Qubit liegt außerhalb von QUBITS n."},
    {"Missing or invalid instruction argument",
     "Ein Gatter hat zu wenige oder ungültige Angaben, zum Beispiel fehlt bei RX der Winkel."},
    {"Extra instruction argument", "Ein Gatter hat zu viele Angaben."},
    {"Repeated wire", "Ein Gatter nennt dasselbe Qubit zweimal."},
    {"Invalid angle", "Ein Winkel ist ungültig."},
    {"Noise probability must be 0..1", "Eine Rauschwahrscheinlichkeit liegt zwischen 0 und 1."},
    {"Invalid condition", "IF braucht ein klassisches Bit unter der Zahl der Qubits, den Wert 0 oder 1 und ein Gatter."},
    {"Invalid marked state", "MARK braucht die Nummer des gesuchten Zustands."},
    {"Marked state out of range", "Der gesuchte Zustand von MARK ist größer, als die Qubits fassen."},
    {"Too many instructions", "Das Programm hat zu viele Anweisungen."},
    {"Instruction too long", "Eine Anweisung ist zu lang."},
    {"Missing bounded header", "Dem Auftrag an den Rechenkern fehlt die Kopfzeile."},
    {"Invalid header", "Die Kopfzeile des Auftrags ist ungültig."},
    {"Extra header argument", "Die Kopfzeile des Auftrags hat zu viele Angaben."},
    {"Invalid seed", "Der Startwert ist ungültig."},
    {"Invalid top count", "Die Zahl der häufigsten Antworten ist ungültig."},
    {"Invalid Z mask", "Die Auswahl der Qubits für ⟨Z⟩ ist ungültig."},
    {"Z mask out of range", "Die Auswahl der Qubits für ⟨Z⟩ nennt ein Qubit außerhalb des Programms."},
    {"Invalid netz question", "Die Frage an das Tensornetz ist ungültig."},
    {"Invalid netz arguments", "Die Angaben für das Tensornetz sind ungültig."},
    {"Invalid series arguments", "Die Angaben für die Reihe sind ungültig."},
    {"Invalid grover arguments", "Die Angaben für die Grover-Suche sind ungültig."},
    {"Unsupported size or output", "Diese Größe oder Ausgabe rechnet der Kern nicht."},
    {"Full state output is limited to 14 qubits", "Den ganzen Zustand zeigt die App bis 14 Qubits."},
    {"Dynamic/noisy programs return samples, not a fictitious pure state or expectation",
     "Programme mit Messung mittendrin oder Rauschen liefern nur Stichproben, keinen Zustand und keine "
     "Erwartungswerte."},

    // lib/api: choosing and running a method.
    {"Cancelled", "Abgebrochen.", Grund::abgebrochen},
    {"Work budget exceeded", "Die Schaltung ist für den Prozessor zu groß."},
    {"Programs with measurements or noise are limited to 24 qubits",
     "Programme mit Messung mittendrin oder Rauschen gehen bis 24 Qubits."},
    {"The state is too large for the memory of this computer", "Der Zustand passt nicht in den Speicher dieses Rechners.",
     Grund::speicher},
    {"A connected group of qubits is wider than the simulator can hold",
     "Eine verbundene Gruppe von Qubits ist breiter, als der Rechenkern fassen kann.", Grund::zuBreit},
    {"Grover on the processor is limited to 28 qubits", "Die Grover-Suche geht auf dem Prozessor bis 28 Qubits."},
    {"Series needs a pure circuit", "Die Reihe geht nur mit Programmen ohne Messung mittendrin und ohne Rauschen."},
    {"Series needs the graphics card", "Die Reihe braucht den Grafikchip."},
    {"Invalid series layout", "Die Reihe ist ungültig aufgebaut."},
    {"Not enough memory for the state", "Für den Zustand reicht der Speicher dieses Rechners nicht.", Grund::speicher},
    {"ph_start fehlt", "Der Rechenkern ist nicht gestartet."},
    {"Internal error", "Interner Fehler im Rechenkern."},

    // lib/gpu: the graphics device.
    {"State too large for the graphics memory", "Der Zustand passt nicht in den Speicher des Grafikchips."},
    {"GPU memory is busy", "Der Speicher des Grafikchips ist belegt. Versuch es gleich noch einmal."},
    {"GPU: OpenCL not available", "Der Grafikchip ist nicht erreichbar (kein OpenCL)."},
    {"GPU: {}", "Der Grafikchip meldet einen Fehler ({1})."},
    {"Invalid GPU block setting", "Die Blockeinstellung für den Grafikchip ist ungültig."},
    {"Invalid PH_GPU_REG", "Die Einstellung PH_GPU_REG ist ungültig."},

    // lib/sector and lib/structured: the sector and network methods.
    {"Sector does not fit into memory", "Der Teilraum passt nicht in den Speicher.", Grund::speicher},
    {"Invalid netz bits", "Die Bits für das Tensornetz sind ungültig."},
    {"Invalid netz open qubits", "Die offenen Qubits für das Tensornetz sind ungültig."},
    {"Netz: '-' genau an den offenen Qubits", "Tensornetz: „-“ steht genau an den offenen Qubits."},
    {"Netz: nur unitäre Gatter ohne Messung, Reset oder Rauschen",
     "Tensornetz: nur unitäre Gatter ohne Messung, Reset oder Rauschen."},

    // The library's checks of its own arithmetic and bookkeeping: a fault of the library, not of the program.
    {"State norm drift", "Interner Fehler im Rechenkern: Die Norm des Zustands ist abgewichen."},
    {"Probability total drift", "Interner Fehler im Rechenkern: Die Wahrscheinlichkeiten ergeben nicht 1."},
    {"Sampled an impossible answer", "Interner Fehler im Rechenkern: Eine unmögliche Antwort wurde gezogen."},
    {"Invalid measurement state", "Interner Fehler im Rechenkern: Der Zustand vor einer Messung ist ungültig."},
    {"Impossible measurement branch", "Interner Fehler im Rechenkern: Ein Messausgang ist unmöglich."},
    {"Invalid damping state", "Interner Fehler im Rechenkern: Der Zustand vor DAMP ist ungültig."},
    {"Impossible damping branch", "Interner Fehler im Rechenkern: Ein Ausgang von DAMP ist unmöglich."},
    {"Grover state check failed", "Interner Fehler im Rechenkern: Die Prüfung der Grover-Suche schlug fehl."},
    {"Unsupported gate", "Interner Fehler im Rechenkern: Ein Gatter lässt sich nicht übersetzen."},
    {"Product state: unexpected gate", "Interner Fehler im Rechenkern: Unerwartetes Gatter im Produktzustand."},
    {"Not a Clifford gate", "Interner Fehler im Rechenkern: Kein Clifford-Gatter."},
    {"Stabilizer bookkeeping failed", "Interner Fehler im Rechenkern: Die Stabilisator-Buchführung ging schief."},
    {"Inconsistent stabilizer equations", "Interner Fehler im Rechenkern: Die Stabilisator-Gleichungen widersprechen sich."},
    {"Sector start state mismatch", "Interner Fehler im Rechenkern: Der Anfangszustand passt nicht zum Teilraum."},
    {"Sector table mismatch", "Interner Fehler im Rechenkern: Die Teilraum-Tabelle passt nicht."},
    {"Unsupported GPU operation", "Interner Fehler im Rechenkern: Eine Operation geht auf dem Grafikchip nicht."},
    {"Complex gate in a real state", "Interner Fehler im Rechenkern: Komplexes Gatter im reellen Zustand."},
    {"Invalid GPU tile", "Interner Fehler im Rechenkern: Ungültige Kachel auf dem Grafikchip."},
    {"Gate wider than the GPU tile", "Interner Fehler im Rechenkern: Ein Gatter ist breiter als die Kachel."},
    {"GPU planner made no progress", "Interner Fehler im Rechenkern: Die Planung für den Grafikchip kam nicht voran."},
    {"GPU state smaller than a page", "Interner Fehler im Rechenkern: Der Zustand ist kleiner als eine Seite."},
    {"Pair fusion: {}", "Interner Fehler im Rechenkern: Paarbündelung ({1})."},
    {"Clifford: {}", "Interner Fehler im Rechenkern: Clifford-Verfahren ({1})."},
    {"Frame: {}", "Interner Fehler im Rechenkern: Rahmen-Verfahren ({1})."},
    {"Pauli sum: {}", "Interner Fehler im Rechenkern: Pauli-Summe ({1})."},
    {"Netz: {}", "Interner Fehler im Rechenkern: Tensornetz ({1})."},
    {"split: {}", "Interner Fehler im Rechenkern: Aufteilung ({1})."},
    {"permute: {}", "Interner Fehler im Rechenkern: Tensornetz ({1})."},
    {"merge_diagonals: {}", "Interner Fehler im Rechenkern: Diagonalen ({1})."},
    {"not a kernel op", "Interner Fehler im Rechenkern: keine Kernoperation."},
    {"not a block op", "Interner Fehler im Rechenkern: keine Blockoperation."},
    {"block {}", "Interner Fehler im Rechenkern: Block ({1})."},
    {"diagonal operation outside the merged table", "Interner Fehler im Rechenkern: Diagonale außerhalb der Tabelle."},
    {"bit position outside the state", "Interner Fehler im Rechenkern: Bitstelle außerhalb des Zustands."},
    {"vector", "Für diese Rechnung reicht der Speicher dieses Rechners nicht.", Grund::speicher},
    {"std::bad_alloc", "Für diese Rechnung reicht der Speicher dieses Rechners nicht.", Grund::speicher},

    // app/kern: the gateway's own answers, already German.
    {"Rechenkern nicht verfügbar", "Rechenkern nicht verfügbar"},
    {"Unerwartete Antwort des Rechenkerns", "Unerwartete Antwort des Rechenkerns"},
    {"Unerwartete Antwort des OpenQASM-Lesers", "Unerwartete Antwort des OpenQASM-Lesers"},
});

// The library blanks every byte outside printable ASCII in its messages; a pattern compares the same way.
bool gleich(char muster, char text) {
  // A pattern byte from 0x80 up belongs to a multi-byte UTF-8 character and accepts a blank or
  // itself. The "ä" in "unitäre" is two bytes, so it matches two blanks. The cast is needed
  // because char may be signed, and such a byte would then compare as negative.
  return static_cast<unsigned char>(muster) >= 0x80 ? text == ' ' || muster == text : muster == text;
}

// The length check comes first because the loop indexes the text by the pattern's length. An empty
// pattern matches any text, which passt relies on when a pattern begins with a placeholder.
bool beginntMit(std::string_view text, std::string_view muster) {
  if (text.size() < muster.size()) return false;
  for (size_t i = 0; i < muster.size(); ++i)
    if (!gleich(muster[i], text[i])) return false;
  return true;
}

// Does the work of string_view::find, but with the comparison of gleich, so that blanked bytes are
// found too. The bound in the loop also ends the search at once when the pattern is longer than
// what is left of the text.
size_t finde(std::string_view text, std::string_view muster, size_t ab) {
  for (size_t i = ab; i + muster.size() <= text.size(); ++i)
    if (beginntMit(text.substr(i), muster)) return i;
  return std::string_view::npos;
}

// Matches the whole text against a pattern; the texts that stand for "{}" come back in order.
std::optional<std::vector<std::string_view>> passt(std::string_view text, std::string_view muster) {
  // The pattern is cut at each "{}" into its fixed pieces, so n placeholders give n + 1 pieces,
  // some possibly empty. "gate '{}' expects {} qubit(s)" becomes "gate '", "' expects " and "
  // qubit(s)"; for "gate 'cx' expects 2 qubit(s)" the values are then "cx" and "2".
  std::vector<std::string_view> stuecke;
  size_t von = 0;
  while (true) {
    const size_t platz = muster.find("{}", von);
    stuecke.push_back(muster.substr(von, platz == std::string_view::npos ? std::string_view::npos : platz - von));
    // The piece behind the last placeholder is stored before the loop ends, so there is at least
    // one piece and front() below is valid even for a pattern without placeholders.
    if (platz == std::string_view::npos) break;
    von = platz + 2;
  }
  // The values are views into the message, not copies; they must be used while the message's text
  // still exists.
  std::vector<std::string_view> werte;
  if (!beginntMit(text, stuecke.front())) return std::nullopt;
  // From here on, pos is the first byte of the text that no fixed piece or value has taken yet.
  size_t pos = stuecke.front().size();
  for (size_t i = 1; i < stuecke.size(); ++i) {
    const std::string_view s = stuecke[i];
    size_t gefunden;
    // Tying the last piece to the end lets a value contain that piece itself: with "unknown gate
    // '{}'", the message "unknown gate 'a'b'" gives "a'b". When a pattern ends in a placeholder,
    // as "GPU: {}" does, the last piece is empty and the value takes the whole rest.
    if (i + 1 == stuecke.size()) {
      // The last fixed piece ends the text.
      if (text.size() < pos + s.size() || !beginntMit(text.substr(text.size() - s.size()), s)) return std::nullopt;
      // The size check above keeps the end piece from overlapping what is already matched. For
      // "expected '{}'" and the text "expected '", pos is 10 and the text has 10 bytes, so the
      // single quote cannot serve as both opening and closing one; the value's length below would
      // otherwise wrap around.
      gefunden = text.size() - s.size();
    } else {
      // A piece in the middle is taken at its first place after pos, so its value is the shortest
      // possible. There is no second attempt at a later place if a following piece then fails.
      gefunden = finde(text, s, pos);
      if (gefunden == std::string_view::npos) return std::nullopt;
    }
    werte.push_back(text.substr(pos, gefunden - pos));
    pos = gefunden + s.size();
  }
  // Without placeholders the loop above does not run, and only the beginning has been compared.
  // Without this line, the row "vector" would take any message that begins with that word.
  if (stuecke.size() == 1 && pos != text.size()) return std::nullopt;
  return werte;
}

// Fills a German template: "{erlaubt}" becomes the list of permitted instructions, and "{1}" to
// "{9}" become the captured texts in the order of the English pattern. A template may leave values
// out or use them in another order. Braces around anything else are copied as they stand.
std::string einsetzen(std::string_view vorlage, const std::vector<std::string_view>& werte) {
  std::string aus;
  for (size_t i = 0; i < vorlage.size(); ++i) {
    if (vorlage[i] == '{') {
      const size_t zu = vorlage.find('}', i);
      const std::string_view feld = vorlage.substr(i + 1, zu - i - 1);
      if (feld == "erlaubt") {
        aus += Kern::erlaubteGatter();
        // Moves to the closing brace; the loop's own step then passes it, so the placeholder is
        // not copied.
        i = zu;
        continue;
      }
      if (feld.size() == 1 && feld[0] >= '1' && feld[0] <= '9') {
        // Placeholders count from 1, the vector from 0: "{1}" reads werte[0]. A number with no
        // captured text behind it puts nothing into the sentence.
        const size_t k = static_cast<size_t>(feld[0] - '1');
        // The texts in a message are the program's names and characters, of any length.
        if (k < werte.size()) aus += gemeinsam::zitat(werte[k]);
        i = zu;
        continue;
      }
    }
    aus += vorlage[i];
  }
  return aus;
}

// The order of the rows decides here: "GPU: OpenCL not available" also fits "GPU: {}" and gets its
// own sentence only because its row stands earlier. The same holds for the two full "Netz: …"
// messages and "Netz: {}". A new specific row belongs above the general one.
std::optional<std::string> ausTabelle(std::string_view meldung) {
  for (const Meldung& m : kTabelle)
    if (auto werte = passt(meldung, m.englisch)) return einsetzen(m.deutsch, *werte);
  return std::nullopt;
}

}  // namespace

// Takes the untranslated message, because the rows are searched by their English patterns.
// "std::bad_alloc" gives Grund::speicher, and "Cancelled", which the gateway itself also answers,
// gives Grund::abgebrochen. A message without a row gives Grund::sonst.
Grund grund(std::string_view meldung) {
  for (const Meldung& m : kTabelle)
    if (passt(meldung, m.englisch)) return m.grund;
  return Grund::sonst;
}

namespace {

// Tests for ASCII digits by range, so it does not depend on the locale and accepts negative char
// values, for which std::isdigit has no defined result.
bool ziffer(char c) { return c >= '0' && c <= '9'; }

// Returns the position behind the run of digits that begins at `von`. If there is no digit it
// returns `von` itself, which is how both callers notice a missing number.
size_t ziffernAb(std::string_view text, size_t von) {
  size_t ende = von;
  while (ende < text.size() && ziffer(text[ende])) ++ende;
  return ende;
}

}  // namespace

// The span points at the constant table, so it stays valid for the whole run of the process.
std::span<const Meldung> meldungen() { return kTabelle; }

std::string deutsch(std::string_view meldung) {
  constexpr std::string_view vorsatz = "OpenQASM line ";
  if (meldung.starts_with(vorsatz)) {
    const size_t ende = ziffernAb(meldung, vorsatz.size());
    // Needs at least one digit followed by a colon and a blank. If the message ends right after
    // the digits, substr gives an empty view and the comparison simply fails.
    if (ende > vorsatz.size() && meldung.substr(ende, 2) == ": ") {
      if (std::optional<std::string> d = ausTabelle(meldung.substr(ende + 2)))
        return "Zeile " + std::string(meldung.substr(vorsatz.size(), ende - vorsatz.size())) + ": " + *d;
    }
  } else if (std::optional<std::string> d = ausTabelle(meldung)) {
    return *d;
  }
  // Reached when no row fits, or when the line prefix is malformed. The message is passed on in
  // its original language, prefix included, so that the cause is not lost.
  return "Der Rechenkern meldet: " + gemeinsam::zitat(meldung);
}

// The reader's errors need no path of their own, since deutsch recognises their line prefix
// itself.
std::string qasmDeutsch(std::string_view fehler) { return deutsch(fehler); }

std::string uebersetzt(std::string_view fehler) { return deutsch(fehler); }

namespace {

// Bytes as gigabytes with one decimal and a German decimal comma.
std::string gigabyte(double bytes) {
  // Counts in tenths of a decimal gigabyte (10^9 bytes) and rounds once, so that the digit after
  // the comma cannot become 10. 17179869184 bytes give 171.8, rounded to 172, and are written as
  // "17,2 GB".
  const long zehntel = std::lround(bytes / 1e8);
  return std::to_string(zehntel / 10) + "," + std::to_string(zehntel % 10) + " GB";
}

}  // namespace

// Adds advice that fits the job's situation to the plain translation. The cases below compare the
// complete English message, so their texts must stay equal to the library's wording and to the
// rows in kTabelle; a message that differs in one character gets its translation without advice.
std::string uebersetzt(std::string_view fehler, const Lage& lage) {
  std::string text = deutsch(fehler);
  // True without a graphics chip, whatever device is set, and also when there is one but the job
  // is set to the processor.
  const bool aufProzessor = !lage.grafikchip || lage.geraet == Geraet::prozessor;
  if (fehler == "Work budget exceeded") {
    // With a chip present but not chosen, changing the device is suggested instead of a smaller
    // circuit.
    if (lage.grafikchip && lage.geraet == Geraet::prozessor) return text + " Stell das Gerät auf „automatisch“ oder „Grafikchip“.";
    // Fewer shots are suggested for dynamic programs only; the others are told to reduce gates or
    // qubits.
    return text + (lage.dynamisch ? " Versuch weniger Schüsse oder weniger Gatter." : " Versuch weniger Gatter oder weniger Qubits.");
  }
  // Compares the texts rather than the cause: other rows, such as "std::bad_alloc", also carry
  // Grund::speicher but say nothing about the size of a full state, so the calculation below would
  // not fit them.
  if (fehler == "The state is too large for the memory of this computer" || fehler == "Not enough memory for the state") {
    // Single precision halves the state on the graphics chip only; the processor always computes exactly.
    const bool einfachHilft = !aufProzessor && !lage.einfach;
    // Outside 1 to 63 qubits no size is worked out, and the general sentence from the table stays,
    // followed by the advice.
    if (lage.qubits > 0 && lage.qubits < 64) {
      // A state of n qubits has 2^n complex amplitudes of 16 bytes each, or 8 in single precision.
      // For 30 qubits that is 17,2 GB or 8,6 GB. The calculation is done in double because 16 *
      // 2^63 does not fit into a 64-bit integer.
      const double braucht = std::ldexp(!aufProzessor && lage.einfach ? 8.0 : 16.0, static_cast<int>(lage.qubits));
      // Replaces the table's sentence instead of extending it, and leaves its end open: the next
      // statement closes it with the amount of free memory, or with a general remark when that
      // amount is not above 0.
      text = "Der Zustand von " + std::to_string(lage.qubits) + " Qubits braucht " + gigabyte(braucht);
      text += lage.freierSpeicher > 0 ? ", dieser Rechner hat " + gigabyte(static_cast<double>(lage.freierSpeicher)) + " frei."
                                      : "; so viel Speicher hat dieser Rechner nicht frei.";
    }
    // Single precision is offered only when the job runs on the graphics chip and does not use it
    // yet; otherwise just the qubit count is left to reduce.
    return text + (einfachHilft ? " Versuch einfache Genauigkeit oder weniger Qubits." : " Versuch weniger Qubits.");
  }
  return text;
}

std::optional<int64_t> zeileAus(std::string_view fehler) {
  constexpr std::string_view wort = "line ";
  for (size_t pos = fehler.find(wort); pos != std::string_view::npos; pos = fehler.find(wort, pos + 1)) {
    const size_t von = pos + wort.size();
    const size_t ende = ziffernAb(fehler, von);
    // The word is not followed by a number here, so the search goes on to its next occurrence.
    if (ende == von) continue;
    int64_t zeile = 0;
    // from_chars reports a number beyond int64_t as an error instead of wrapping it; the function
    // then gives up and does not look for a later number.
    const auto [p, ec] = std::from_chars(fehler.data() + von, fehler.data() + ende, zeile);
    if (ec != std::errc() || p != fehler.data() + ende) return std::nullopt;  // too large for a number
    return zeile;
  }
  return std::nullopt;
}

}  // namespace Kern
