// What the station's evaluations share: reading points and settings, the form of a result, and three
// numeric helpers (median, moving average, sine fit at one known frequency). Pure functions, no state,
// nothing throws on any JSON input; safe on any thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gemeinsam/json_feld.h"
#include "labor/gedachter_pico.h"
#include "numtext/numtext.h"

namespace auswertung {

// One measured point or a settings dictionary: a JSON object (anything else reads as empty).
using Punkte = std::vector<nlohmann::json>;

// The sentence of every evaluation handed fewer points than it needs.
inline constexpr std::string_view kZuWenigePunkte = "Zu wenige Punkte für eine Auswertung.";

// The number and the Boolean under a key of an object, else a default (gemeinsam/json_feld.h).
using gemeinsam::wahr;
using gemeinsam::zahl;
// The object under `schluessel`, or nullptr when it is missing or not an object.
const nlohmann::json* objekt(const nlohmann::json& objekt, std::string_view schluessel);
// The list of numbers under `schluessel` of a data-file object, read by the controller's own reader
// (non-numbers count as 0; no list: empty).
std::vector<double> liste(const nlohmann::json& objekt, std::string_view schluessel);
// One key of every point, in order; a missing value counts as 0.
std::vector<double> werte(const Punkte& punkte, std::string_view schluessel);

// A double for a result: JSON null when it is not finite (the page and the logbook never see NaN or inf).
nlohmann::json wert(double x);
// The start of a result: {"gefunden": false, "punkte": n}, plus "versuch" when one is named.
nlohmann::json anfang(std::size_t n, const char* versuch = nullptr);
// Every key of `dazu` into `ergebnis`; a key present already takes the new value.
void mische(nlohmann::json& ergebnis, const nlohmann::json& dazu);
// Sentences joined by one blank.
std::string saetze(std::initializer_list<std::string> teile);
std::string saetze(const std::vector<std::string>& teile);
// Numbers in the result sentences: `stellen` decimals and a decimal comma (numtext's, under any locale).
using ph::fixed_comma;

// Median of a non-empty list (an empty list gives 0).
double median(std::vector<double> werte);
// Moving average over each value and its direct neighbours; same length as the input.
std::vector<double> glaetten(const std::vector<double>& werte);
// Index of the first smallest value (0 for an empty list).
std::size_t tiefster(const std::vector<double>& werte);

// Full height (trough to crest) and phase in degrees (−180 … 180) of the oscillation at frequency `f` in
// the values `y` taken at times `t`; f · t / 1000 counts whole turns (kHz with µs, MHz with ns).
struct Welle {
  double hub;
  double phase;
};
Welle welle(const std::vector<double>& t, const std::vector<double>& y, double f);

}  // namespace auswertung
