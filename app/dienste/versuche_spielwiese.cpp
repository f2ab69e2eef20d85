/*
 * Turns a compact circuit notation into program lines, and reduces a question about a circuit to a
 * cleaned JSON object. A notation is split at '.' into steps and each step at ',' into blocks; a
 * block is parsed, matched against the gate table and written as one line, so "H0.CX0-1" becomes
 * "H 0" and "CX 0 1". Both entry points refuse by throwing VersuchFehler, so a caller gets a
 * complete result or none. Blocks are judged in order, and the first bad one decides the refusal
 * text.
 */
#include <algorithm>
#include <charconv>
#include <set>

#include "dienste/versuche.h"
#include "numtext/numtext.h"

using nlohmann::json;

namespace {

// The [[noreturn]] matters: callers dereference optionals right after a refusal, and frage ends on
// one without returning a value.
[[noreturn]] void ablehnen(const std::string& text) { throw VersuchFehler{text}; }

struct Stelle {
  const char* name;
  int qubits;
  // True demands an angle after '@', false forbids one.
  bool drehung;
};
constexpr Stelle kStellen[] = {
    {"X", 1, false},  {"H", 1, false},  {"Z", 1, false},  {"S", 1, false},    {"T", 1, false},    {"RX", 1, true},
    {"RY", 1, true},  {"RZ", 1, true},  {"CX", 2, false}, {"CZ", 2, false}, {"SWAP", 2, false}, {"CCX", 3, false},
};

// The pointer leads into the constant table, so it stays valid; an unknown name gives nullptr.
const Stelle* stelle(const std::string& name) {
  for (const Stelle& s : kStellen) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

// Empty parts are kept: "H0." gives "H0" and "", and the empty part is later refused as a block.
std::vector<std::string> teilen(const std::string& text, char trenner) {
  std::vector<std::string> teile;
  size_t anfang = 0;
  for (;;) {
    size_t ende = text.find(trenner, anfang);
    teile.push_back(text.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang));
    if (ende == std::string::npos) return teile;
    anfang = ende + 1;
  }
}

struct Baustein {
  std::string name;
  std::vector<int> qubits;
  std::optional<int> grad;
};

// A decimal number without leading zeros and with at most `stellen` digits, from `i`; advances `i`.
std::optional<int> nummer(const std::string& text, size_t& i, int stellen) {
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  // A leading 0 is the whole number, so "00" leaves a 0 unread and lesen refuses the block.
  if (text[i] == '0') {
    ++i;
    return 0;
  }
  int wert = 0, n = 0;
  // The digit limit also keeps wert far from overflow; further digits stay unread for the caller
  // to trip over.
  while (i < text.size() && n < stellen && text[i] >= '0' && text[i] <= '9') {
    wert = wert * 10 + (text[i] - '0');
    ++i;
    ++n;
  }
  return wert;
}

// The block pattern ^([A-Z]{1,4})((?:0|[1-9][0-9]?)(?:-(?:0|[1-9][0-9]?)){0,2})(?:@(0|[1-9][0-9]{0,2}))?$
// with ICU's `$`, which also matches before one line terminator that ends the text.
std::optional<Baustein> lesen(const std::string& block) {
  std::string text = block;
  // CR LF is tested first, since dropping only the LF would leave a CR that spoils the block.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    text.resize(text.size() - 2);
  } else if (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\v' || text.back() == '\f')) {
    text.pop_back();
  }
  Baustein b;
  size_t i = 0;
  while (i < text.size() && i < 4 && text[i] >= 'A' && text[i] <= 'Z') ++i;
  if (i == 0) return std::nullopt;
  b.name = text.substr(0, i);
  // With five letters, as in "HADAM0", the fifth stands here instead of a digit and the block
  // fails.
  auto erste = nummer(text, i, 2);
  if (!erste) return std::nullopt;
  b.qubits.push_back(*erste);
  while (b.qubits.size() < 3 && i < text.size() && text[i] == '-') {
    ++i;
    auto weitere = nummer(text, i, 2);
    if (!weitere) return std::nullopt;
    b.qubits.push_back(*weitere);
  }
  if (i < text.size() && text[i] == '@') {
    ++i;
    // Up to 999 passes here; the limit of 360 is checked in spielwiese, which has its own text for
    // it.
    b.grad = nummer(text, i, 3);
    if (!b.grad) return std::nullopt;
  }
  // Anything left over, such as a fourth qubit or a space, refuses the block.
  if (i != text.size()) return std::nullopt;
  return b;
}

}  // namespace

std::vector<std::string> Versuche::spielwiese(int64_t qubits, const std::string& notation) {
  if (qubits < 1 || qubits > 60) ablehnen("Eigene Schaltungen haben 1 bis 60 Qubits.");
  // Only ASCII is allowed, so characters are bytes, except that CR LF counts as one.
  size_t zeichen = 0;
  // Counting comes before splitting and stops at character 3601, so a huge text costs little.
  for (size_t i = 0; i < notation.size(); ++i) {
    if (static_cast<unsigned char>(notation[i]) >= 0x80) ablehnen("Ungültige Schaltung.");
    if (notation[i] == '\r' && i + 1 < notation.size() && notation[i + 1] == '\n') ++i;
    if (++zeichen > 3600) ablehnen("Ungültige Schaltung.");
  }
  if (zeichen == 0) ablehnen("Ungültige Schaltung.");

  std::vector<std::string> schritte = teilen(notation, '.');
  // Empty steps count towards the 24 too.
  if (schritte.size() > 24) ablehnen("Höchstens 24 Schritte.");
  std::vector<std::string> zeilen;
  for (const std::string& schritt : schritte) {
    // Only a step that is "_" alone is empty; "_,H0" reaches lesen and is refused.
    if (schritt == "_") continue;
    // Starts afresh for each step: "H0,H0" is refused, "H0.H0" is fine.
    std::set<int> belegt;
    for (const std::string& block : teilen(schritt, ',')) {
      auto b = lesen(block);
      if (!b) ablehnen("Ungültiger Baustein in der Schaltung.");
      const Stelle* s = stelle(b->name);
      if (!s || static_cast<int>(b->qubits.size()) != s->qubits) ablehnen("Ungültiger Baustein in der Schaltung.");
      // The set drops repeats, so "CX1-1" has one entry against two qubits.
      std::set<int> eigene(b->qubits.begin(), b->qubits.end());
      if (eigene.size() != b->qubits.size()) ablehnen("Ungültiger Baustein in der Schaltung.");
      for (int q : b->qubits) {
        if (q >= qubits || belegt.count(q)) ablehnen("Ungültiger Baustein in der Schaltung.");
      }
      if (s->drehung ? (!b->grad || *b->grad > 360) : b->grad.has_value()) {
        ablehnen("Drehungen brauchen einen Winkel von 0 bis 360 Grad, andere Bausteine keinen.");
      }
      belegt.insert(b->qubits.begin(), b->qubits.end());
      std::string zeile = b->name;
      for (int q : b->qubits) zeile.append(" ").append(std::to_string(q));
      // Degrees become radians: 90 gives 1.5707963267948966.
      if (s->drehung) zeile.append(" ").append(ph::g17(static_cast<double>(*b->grad) * 3.141592653589793 / 180.0));
      zeilen.push_back(std::move(zeile));
    }
  }
  if (zeilen.empty() || zeilen.size() > 300) ablehnen("Eine Schaltung braucht 1 bis 300 Bausteine.");
  return zeilen;
}

// The answer is built anew from the checked members, so extra members of the question are dropped;
// n is the qubit count the bits are measured against.
json Versuche::frage(int64_t n, const json& frage) {
  const json* art = frage.contains("art") && frage["art"].is_string() ? &frage["art"] : nullptr;
  if (art && *art == "amplitude") {
    if (frage.contains("bits") && frage["bits"].is_string()) {
      const std::string& bits = frage["bits"].get_ref<const std::string&>();
      bool nurBits = std::all_of(bits.begin(), bits.end(), [](char c) { return c == '0' || c == '1'; });
      if (int64_t(bits.size()) == n && nurBits) return {{"art", "amplitude"}, {"bits", bits}};
    }
    ablehnen("Die Frage nach einer Amplitude braucht ein Ergebnis aus 0 und 1 für jedes Qubit.");
  }
  if (art && *art == "block") {
    const char* text = "Ein Block braucht 1 bis 10 offene Qubits und feste Bits mit '-' an den offenen Qubits.";
    if (!frage.contains("offen") || !frage["offen"].is_array() || !frage.contains("bits") || !frage["bits"].is_string()) {
      ablehnen(text);
    }
    const json& offen = frage["offen"];
    const std::string& bits = frage["bits"].get_ref<const std::string&>();
    // The bits become a field of the program's header line: nothing but 0, 1 and '-' may reach it.
    const bool nurBits = std::all_of(bits.begin(), bits.end(), [](char c) { return c == '0' || c == '1' || c == '-'; });
    if (offen.empty() || offen.size() > 10 || int64_t(bits.size()) != n || !nurBits) ablehnen(text);
    std::set<int64_t> gesehen;
    json sauber = json::array();
    for (const json& q : offen) {
      auto nr = Versuche::ganzzahl(q);
      // A failed insert means the qubit was already listed, so [0, 0] is refused.
      if (!nr || *nr < 0 || *nr >= n || !gesehen.insert(*nr).second) ablehnen(text);
      sauber.push_back(*nr);
    }
    return {{"art", "block"}, {"offen", sauber}, {"bits", frage["bits"]}};
  }
  if (art && *art == "antworten") {
    // A missing anzahl is refused like a wrong one; there is no default.
    auto anzahl = frage.contains("anzahl") ? Versuche::ganzzahl(frage["anzahl"]) : std::nullopt;
    if (!anzahl || *anzahl < 1 || *anzahl > 8) ablehnen("Das Netz liefert 1 bis 8 exakte Antworten.");
    return {{"art", "antworten"}, {"anzahl", *anzahl}};
  }
  ablehnen("Fragen an das Netz: amplitude, block oder antworten.");
}
