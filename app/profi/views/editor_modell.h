// What the program editor computes besides the text itself: the help table of first words, the line to
// mark for an error, the numbers of the line ruler and the files a drop may open. Pure functions over
// UTF-8 text; offsets are byte offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor_modell {

// Texts of this many UTF-16 units or more get no help pass (earlier tooltips stay).
inline constexpr size_t kHilfeGrenze = 2000000;

// The length of a UTF-8 text in UTF-16 units (four-byte sequences count two).
size_t utf16Laenge(std::string_view text);

// One tooltip: the first word of a line and its help sentence.
struct Hilfe {
  int zeile = 0;  // from 0
  int von = 0;    // byte offsets of the word within its line
  int bis = 0;
  std::string_view text;  // the help table's sentence
};

// The first word of one line, after blanks and tabs and an optional condition ("if (…)" or "IF <n> <n>");
// its byte range within the line, or nothing.
std::optional<std::pair<int, int>> erstesWort(std::string_view zeile);

// Every line's first word that has a help sentence, in line order; nothing when the text is too long.
std::optional<std::vector<Hilfe>> hilfen(std::string_view text);

// The help sentence at a byte offset of a line, looked up in a table from `hilfen`.
std::string_view hilfeBei(const std::vector<Hilfe>& tabelle, int zeile, int index);

// The line (from 0) that an error on the 1-based `fehlerZeile` marks: a number beyond the last line marks
// the last one (the empty line after a final line break does not count); none, 0, a negative number or an
// empty text mark nothing.
std::optional<int> markierteZeile(std::string_view text, std::optional<int64_t> fehlerZeile);

// The ruler's text for buffer line `zeile` (from 0) of `zeilen`: its number from 1, except for the empty
// line after a final line break, which has none. An empty text shows 1.
std::string linealText(int zeile, int zeilen, bool zeileLeer);
// Whether the ruler draws the number of `zeile` (from 0) in red.
bool linealRot(int zeile, std::optional<int64_t> fehlerZeile);

// Whether a dropped file list opens a program: the first file's extension, in any case, is qasm, txt or qc.
bool oeffnetDatei(const std::vector<std::string>& dateinamen);

}  // namespace editor_modell
