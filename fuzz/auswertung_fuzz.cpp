// The station's evaluations on point lists, settings and data files built from the fuzzer's bytes: values
// of every JSON type, extreme and typical numbers, grids rising or not. An evaluation never crashes, keeps
// the common keys, and every number in its result is finite (non-finite values are written as null).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "labor/auswertung_bell.h"
#include "labor/auswertung_kernlinie.h"
#include "labor/auswertung_kernrabi.h"
#include "labor/auswertung_puls.h"
#include "labor/auswertung_resonanz.h"

namespace {

using nlohmann::json;

// One JSON value: mostly numbers, sometimes another type.
json wert(FuzzedDataProvider& d, double typisch) {
  switch (d.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: return nullptr;
    case 1: return d.ConsumeBool();
    case 2: return d.ConsumeRandomLengthString(8);
    case 3: return d.ConsumeIntegralInRange<int>(-5, 5);
    case 4: return d.ConsumeFloatingPoint<double>();
    case 5: return json::array({1, 2});
    default: return typisch * (1 + d.ConsumeFloatingPointInRange<double>(-0.2, 0.2));
  }
}

// Sets `schluessel` in `ziel` to a value, or leaves it out.
void setze(FuzzedDataProvider& d, json& ziel, const char* schluessel, double typisch) {
  if (d.ConsumeIntegralInRange<int>(0, 5) != 0) ziel[schluessel] = wert(d, typisch);
}

// A list of numbers: an even grid from `anfang` in steps of `schritt`, or values around `typisch`.
json liste(FuzzedDataProvider& d, std::size_t n, double anfang, double schritt, double typisch) {
  json l = json::array();
  const bool gitter = d.ConsumeBool();
  for (std::size_t i = 0; i < n; ++i)
    l.push_back(gitter ? json(anfang + schritt * static_cast<double>(i)) : wert(d, typisch));
  return l;
}

// Points whose "t" or "f" rise evenly (or not), with "v", "v_ohne", "s" near the station's values.
auswertung::Punkte punkte(FuzzedDataProvider& d, const char* achse, double spanne) {
  const std::size_t n = d.ConsumeIntegralInRange<std::size_t>(0, 80);
  const bool gleichmaessig = d.ConsumeBool();
  const double anfang = d.ConsumeFloatingPointInRange<double>(-spanne, spanne);
  auswertung::Punkte p;
  for (std::size_t i = 0; i < n; ++i) {
    json punkt = json::object();
    if (gleichmaessig)
      punkt[achse] = anfang + spanne * static_cast<double>(i) / static_cast<double>(n);
    else
      setze(d, punkt, achse, spanne);
    setze(d, punkt, "v", 0.9);
    setze(d, punkt, "v_ohne", 0.9);
    setze(d, punkt, "s", 0.002);
    p.push_back(d.ConsumeIntegralInRange<int>(0, 30) == 0 ? wert(d, 1) : punkt);
  }
  return p;
}

json einstellungen(FuzzedDataProvider& d) {
  json e = json::object();
  setze(d, e, "stufe", 2);
  setze(d, e, "verstimmung_MHz", 2);
  setze(d, e, "verstimmung_kHz", 0.5);
  setze(d, e, "staerke_kHz", 2.5);
  if (d.ConsumeBool()) e["fein"] = d.ConsumeBool();
  if (d.ConsumeBool()) e["magnet"] = d.ConsumeBool();
  static const char* const namen[] = {"rabi", "ramsey", "echo", "", "x"};
  e["versuch"] = namen[d.ConsumeIntegralInRange<int>(0, 4)];
  return e;
}

json rechnung(FuzzedDataProvider& d) {
  json kurven = json::array();
  for (int i = d.ConsumeIntegralInRange<int>(0, 4); i > 0; --i) {
    json k = json::object();
    setze(d, k, "dBm", 2);
    setze(d, k, "einbruch", 0.03);
    setze(d, k, "frequenz_MHz", 1555);
    setze(d, k, "breite_MHz", 0.7);
    kurven.push_back(d.ConsumeIntegralInRange<int>(0, 10) == 0 ? wert(d, 1) : k);
  }
  return {{d.ConsumeBool() ? "mit" : "ohne", {{"kurven", kurven}}}};
}

json qubit(FuzzedDataProvider& d) {
  json eintrag = json::object();
  setze(d, eintrag, "halbe_drehung_us", 0.52);
  eintrag["kontrast"] = liste(d, d.ConsumeIntegralInRange<std::size_t>(0, 8), 0, 0.1, 0.2);
  return {{"rabi", {{d.ConsumeBool() ? "26" : "23", eintrag}}}};
}

json bell(FuzzedDataProvider& d) {
  json fall = json::object();
  setze(d, fall, "phasenabstand_grad", 170);
  setze(d, fall, "hub_mit", 0.05);
  setze(d, fall, "hub_ohne", 0.05);
  static const char* const faelle[] = {"voll|0.5", "voll|1", "voll|2", "voll|0.75"};
  return {{"faelle", {{faelle[d.ConsumeIntegralInRange<int>(0, 3)], fall}}}};
}

json kern(FuzzedDataProvider& d) {
  const std::size_t n = d.ConsumeIntegralInRange<std::size_t>(0, 300);
  const double schritt = d.ConsumeFloatingPointInRange<double>(-1, 40);
  json k = json::object();
  setze(d, k, "kernlinie_MHz", 5);
  k["verstimmung_kHz"] = liste(d, n, -schritt * static_cast<double>(n) / 2, schritt, 10);
  json staerken = json::object();
  for (int i = d.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) {
    json s = json::object();
    s["leuchten"] = liste(d, d.ConsumeIntegralInRange<std::size_t>(0, n + 2), 1, -0.0001, 0.95);
    setze(d, s, "tiefe", 0.08);
    setze(d, s, "breite_kHz", 4);
    staerken[d.ConsumeRandomLengthString(5)] = d.ConsumeIntegralInRange<int>(0, 10) == 0 ? wert(d, 1) : s;
  }
  k["staerken"] = staerken;
  return k;
}

// Every number in the result is finite; the common keys are there.
void pruefe(const json& j) {
  if (j.is_number_float() && !std::isfinite(j.get<double>())) __builtin_trap();
  if (j.is_structured())
    for (const auto& e : j) pruefe(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  FuzzedDataProvider d(daten, groesse);
  const int welche = d.ConsumeIntegralInRange<int>(0, 4);
  json ergebnis;
  switch (welche) {
    case 0: {
      const auto p = punkte(d, "f", 6);
      const json e = einstellungen(d);
      ergebnis = auswertung::werteAus(p, e, rechnung(d));
      break;
    }
    case 1: {
      const auto p = punkte(d, "t", 4);
      const json e = einstellungen(d);
      ergebnis = auswertung::wertePuls(p, e, d.ConsumeBool() ? std::optional<json>(qubit(d)) : std::nullopt);
      break;
    }
    case 2: {
      const auto p = punkte(d, "t", 3000);
      const json e = einstellungen(d);
      ergebnis = auswertung::werteBell(p, e, d.ConsumeBool() ? std::optional<json>(bell(d)) : std::nullopt);
      break;
    }
    case 3: {
      const auto p = punkte(d, "t", 1000);
      ergebnis = auswertung::werteKernrabi(p, einstellungen(d));
      break;
    }
    default: {
      const auto p = punkte(d, "f", 20);
      const json e = einstellungen(d);
      ergebnis = auswertung::werteKernlinie(p, e, kern(d));
      break;
    }
  }
  if (!ergebnis.is_object() || !ergebnis["gefunden"].is_boolean() || !ergebnis["satz"].is_string() ||
      !ergebnis["punkte"].is_number_unsigned())
    __builtin_trap();
  pruefe(ergebnis);
  return 0;
}
