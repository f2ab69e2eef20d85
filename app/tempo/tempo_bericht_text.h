// The pieces of the report's texts that the tiles, the HTML page, the result view, the race track and the
// command-line program share. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tempo/kachel.h"
#include "tempo/tempo_daten.h"

namespace tempo_bericht_text {

// The library's time a competitor is set against: the slower single-precision time for an "einfach"
// competitor, else the slower exact one; nothing when there is none or it is not a positive number.
std::optional<double> kernZeit(const TempoFall& fall, const Gegner& gegner);
// A tile's factor: rounded to a whole number; below 1 with one decimal ("0,4"), or with the decimals its
// first digit needs ("0,03", "0,004"); "unter 0,001" below that; "–" when absent. Never "0", "0,0".
std::string faktorText(std::optional<double> bis);
// A tile's bold sentence, "Unser Kern ist bis zu 13-mal so schnell wie Lightning.", and its count line,
// "Schneller in 3 von 4 Schaltungen." with the cases past the limit; without a single counted case both
// say in words that there was nothing to compare.
std::string kachelSatz(const Kachel& kachel);
std::string kachelZaehlung(const Kachel& kachel);
// The name without "PennyLane " and ", einfach": "Lightning".
std::string kurzname(std::string name);
// "einfache Genauigkeit" or "doppelte Genauigkeit".
std::string genauigkeit(const Gegner& gegner);
// "&", "<" and ">" as HTML entities, in this order; quotes stay.
std::string escaped(std::string_view text);
// A time as people read it: "1 min 5 s" from a minute on, "2,50 s" from a second on, else "250,00 ms";
// "–" when absent or not finite.
std::string zeitText(std::optional<double> sekunden);
// "über 5 Minuten", the failure text, or the time text; a time no measurement can give (Zeit::moeglich)
// reads "lief nicht durch", as when the report was read.
std::string zeitDesGegners(const Zeit& zeit);

}  // namespace tempo_bericht_text
