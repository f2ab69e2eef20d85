/*
 * Finds help words, error lines and ruler numbers from plain text and keeps no state between
 * calls. hilfen takes the text line by line, lets erstesWort find the word and stores a row for
 * each word with a sentence; hilfeBei then searches that table by line. markierteZeile and
 * linealRot both take the 1-based error line, but only the first moves a number past the end to
 * the last line.
 */
#include "profi/views/editor_modell.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "gemeinsam/zeilen.h"
#include "profi/programm_hilfe.h"

namespace editor_modell {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
// \s of the help pattern within one line.
bool raum(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
// Plain ASCII ranges do not depend on the locale, and bytes of multi-byte characters match none of
// them.
bool ziffer(char c) { return c >= '0' && c <= '9'; }
bool buchstabe(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The end of "if" \s* "(" [^)]* ")" \s* at i, or nothing.
std::optional<size_t> qasmBedingung(std::string_view z, size_t i) {
  if (z.substr(i, 2) != "if") return std::nullopt;
  i += 2;
  while (i < z.size() && raum(z[i])) ++i;
  if (i >= z.size() || z[i] != '(') return std::nullopt;
  // The first closing parenthesis ends the condition, without nesting: "if (a(b)) c" stops before
  // the second one, so no word follows and erstesWort falls back to "if".
  size_t zu = z.find(')', i + 1);
  if (zu == std::string_view::npos) return std::nullopt;
  i = zu + 1;
  while (i < z.size() && raum(z[i])) ++i;
  return i;
}

// The end of "IF" \s+ \d+ \s+ \d+ \s+ at i, or nothing.
std::optional<size_t> eigeneBedingung(std::string_view z, size_t i) {
  if (z.substr(i, 2) != "IF") return std::nullopt;
  i += 2;
  // Each round needs at least one space, and the first two also a number; the third ends after its
  // spaces. "IF 3 1 X 0" returns 7, the place of X, while "IF 3 X 0" fails in the second round.
  for (int teil = 0; teil < 3; ++teil) {
    size_t a = i;
    while (i < z.size() && raum(z[i])) ++i;
    if (i == a) return std::nullopt;
    if (teil == 2) break;
    a = i;
    while (i < z.size() && ziffer(z[i])) ++i;
    if (i == a) return std::nullopt;
  }
  return i;
}

// The range is half open: "x_1y2 z" gives 0 to 5. Digits and underscores may continue a word but
// not begin it.
std::optional<std::pair<int, int>> wortAb(std::string_view z, size_t i) {
  if (i >= z.size() || !buchstabe(z[i])) return std::nullopt;
  size_t e = i + 1;
  while (e < z.size() && (buchstabe(z[e]) || ziffer(z[e]) || z[e] == '_')) ++e;
  return std::pair<int, int>(static_cast<int>(i), static_cast<int>(e));
}

}  // namespace

size_t utf16Laenge(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;    // a sequence begins
    if ((c & 0xF8) == 0xF0) ++n;    // four bytes: a surrogate pair
  }
  return n;
}

std::optional<std::pair<int, int>> erstesWort(std::string_view zeile) {
  size_t i = 0;
  while (i < zeile.size() && blank(zeile[i])) ++i;
  // The condition is optional: when the word after it is missing, the pattern takes the word at its start.
  auto nach = qasmBedingung(zeile, i);
  if (!nach) nach = eigeneBedingung(zeile, i);
  if (nach)
    if (auto w = wortAb(zeile, *nach)) return w;
  return wortAb(zeile, i);
}

std::optional<std::vector<Hilfe>> hilfen(std::string_view text) {
  // No value means too long, whereas an empty table means that no line has help; the caller can
  // tell them apart.
  if (utf16Laenge(text) >= kHilfeGrenze) return std::nullopt;
  std::vector<Hilfe> tabelle;
  std::string klein;
  gemeinsam::Zeilen zeilen(text);
  while (const std::optional<std::string_view> z = zeilen.naechste()) {
    const std::string_view zeile = *z;
    const int nummer = static_cast<int>(zeilen.nummer()) - 1;  // the editor counts from 0
    if (auto w = erstesWort(zeile)) {
      klein.assign(zeile.substr(w->first, w->second - w->first));
      // The lookup uses lower case, so "CX" and "cx" get the same sentence; the offsets still
      // refer to the original line.
      for (char& c : klein) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string_view satz = ProgrammLeser::hilfe(klein);
      if (!satz.empty()) tabelle.push_back({nummer, w->first, w->second, satz});
    }
  }
  return tabelle;
}

std::string_view hilfeBei(const std::vector<Hilfe>& tabelle, int zeile, int index) {
  // The binary search relies on rows in ascending line order with at most one per line, as hilfen
  // builds them.
  auto it = std::lower_bound(tabelle.begin(), tabelle.end(), zeile,
                             [](const Hilfe& h, int z) { return h.zeile < z; });
  if (it != tabelle.end() && it->zeile == zeile && index >= it->von && index < it->bis) return it->text;
  return {};
}

std::optional<int> markierteZeile(std::string_view text, std::optional<int64_t> fehlerZeile) {
  if (!fehlerZeile || *fehlerZeile <= 0 || text.empty()) return std::nullopt;
  // Lines with their breaks; the empty rest after a final break is no line.
  int64_t zeilen = std::count(text.begin(), text.end(), '\n') + (text.back() == '\n' ? 0 : 1);
  return static_cast<int>(std::min(*fehlerZeile, zeilen) - 1);
}

std::string linealText(int zeile, int zeilen, bool zeileLeer) {
  if (zeile > 0 && zeile == zeilen - 1 && zeileLeer) return {};
  return std::to_string(zeile + 1);
}

bool linealRot(int zeile, std::optional<int64_t> fehlerZeile) {
  return fehlerZeile && *fehlerZeile == static_cast<int64_t>(zeile) + 1;
}

bool oeffnetDatei(const std::vector<std::string>& dateinamen) {
  if (dateinamen.empty()) return false;
  // The extension includes its dot, so a file called just "qasm" has none and is refused.
  std::string endung = std::filesystem::path(dateinamen.front()).extension().string();
  for (char& c : endung) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return endung == ".qasm" || endung == ".txt" || endung == ".qc";
}

}  // namespace editor_modell
