/*
 * Answers questions about a program text by preparing it, building a job from the result, running
 * that through the library and unpacking the JSON reply. stichprobe returns refusals and failed
 * runs inside its result; rechnen builds on it and either copies the error into the run or
 * condenses the shot field into a histogram. erwartung and zustand prepare the text afresh and
 * throw ProfiFehler instead. The message of a failed run goes through ausKern, which needs the
 * prepared program as well as the settings.
 */
#include "profi/rechnen.h"

#include <chrono>
#include <limits>

#include "gemeinsam/json_feld.h"
#include "gemeinsam/json_ganzzahl.h"
#include "kern/kern.h"
#include "plattform/maschine.h"
#include "profi/auftraege.h"
#include "profi/histogramm.h"
#include "kern/meldungen.h"
#include "profi/pauli.h"
#include "profi/profi_fehler.h"
#include "profi/vorbereiten.h"

namespace ProfiRechner {
namespace {

using nlohmann::json;

int64_t ganz(const json& antwort, const char* schluessel, int64_t sonst) {
  return gemeinsam::ganzzahl(antwort, schluessel).value_or(sonst);
}

// A run's error in German, with advice from this machine and the run's settings.
std::string ausKern(const Kern::Antwort& antwort, const Vorbereitet& v, const Einstellungen& e) {
  // A cancelled run already carries its German text, so the machine is not queried for advice.
  if (antwort.art == Kern::Antwort::Art::abgebrochen) return antwort.deutsch;
  Kern::Lage lage;
  const json f = Kern::faehigkeiten();
  const auto gpu = f.find("gpu");
  // The type check comes before get, which throws on a value that is not a boolean; a missing or
  // oddly typed field counts as no graphics chip.
  lage.grafikchip = gpu != f.end() && gpu->is_boolean() && gpu->get<bool>();
  lage.einfach = e.genau == Kern::Genauigkeit::einfach;
  lage.geraet = e.geraet;
  lage.qubits = v.qubits;
  lage.dynamisch = v.dynamisch;
  lage.freierSpeicher = plattform::freierSpeicher();
  return Kern::uebersetzt(antwort.text, lage);
}

}  // namespace

Stichprobe stichprobe(std::string_view programm, ProgrammFormat format, const Einstellungen& e,
                      const std::function<void(const Vorbereitet&)>& vorDemLauf) {
  const auto beginn = std::chrono::steady_clock::now();
  Stichprobe s;
  // Preparation failures become part of the result. Only ProfiFehler brings a program line, so
  // after other exceptions fehlerZeile stays empty.
  try {
    s.programm = vorbereiten(programm, format, true);
  } catch (const ProfiFehler& f) {
    s.fehler = f.text;
    s.fehlerZeile = f.zeile;
    return s;
  } catch (const std::exception& f) {
    s.fehler = f.what();
    return s;
  }
  const Vorbereitet& v = s.programm;
  // Checked once the prepared program is stored, so the refusal still hands back the count: for 61
  // qubits rechnen can write 61 into the run beside the error.
  if (v.qubits > 60) {
    s.fehler = "Höchstens 60 Qubits.";
    return s;
  }
  if (vorDemLauf) vorDemLauf(v);

  Kern::Antwort ergebnis = Kern::rechnenMitFeld(auftragRechnen(v, e));
  if (!ergebnis.fertig()) {
    s.abgebrochen = ergebnis.art == Kern::Antwort::Art::abgebrochen;
    s.fehler = ausKern(ergebnis, v, e);
    return s;
  }
  // A finished reply without a shot field must also set fehler, because rechnen dereferences feld
  // whenever fehler is empty.
  if (!ergebnis.feld) {
    s.fehler = "Die Antworten ließen sich nicht abholen.";
    return s;
  }
  const double gesamt = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
  const json& a = ergebnis.daten;
  // Gaps in the record do not fail a run that has its shot field: missing texts become "?" or
  // empty, missing operations 0 and missing groups 1.
  s.weg = Rechenweg{gemeinsam::text(a, "method").value_or("?"),
                    gemeinsam::text(a, "device").value_or("?"),
                    gemeinsam::text(a, "precision").value_or("?"),
                    gemeinsam::zahl(a, "norm_error"),
                    gemeinsam::zahl(a, "parse_seconds"),
                    gemeinsam::zahl(a, "simulate_seconds"),
                    gemeinsam::zahl(a, "sample_seconds"),
                    gesamt,
                    ganz(a, "operations", 0),
                    ganz(a, "groups", 1),
                    gemeinsam::text(a, "representation").value_or("")};
  s.feld = std::move(ergebnis.feld);
  return s;
}

std::pair<Lauf, std::optional<std::vector<uint8_t>>> rechnen(Lauf lauf) {
  const auto beginn = std::chrono::steady_clock::now();
  // The earlier outcome goes first, so a rerun that fails cannot show old answers beside its new
  // error.
  lauf.haeufig.clear();
  lauf.verschieden = 0;
  lauf.rest = 0;
  lauf.weg.reset();
  lauf.fehler.reset();
  lauf.fehlerZeile.reset();
  lauf.abgebrochen = false;

  Stichprobe s = stichprobe(lauf.text, lauf.format, lauf.einstellungen);
  // A program that could not be prepared leaves the qubit count and the dynamic mark as they were.
  if (s.programm.qubits > 0) {
    lauf.qubits = s.programm.qubits;
    lauf.dynamisch = s.programm.dynamisch;
  }
  if (s.fehler) {
    lauf.fehler = std::move(s.fehler);
    lauf.fehlerZeile = s.fehlerZeile;
    lauf.abgebrochen = s.abgebrochen;
    return {std::move(lauf), std::nullopt};
  }

  Histogramm h = histogramm(s.programm, *s.feld, schussZahl(lauf.einstellungen.schuesse));
  lauf.haeufig = std::move(h.haeufig);
  lauf.verschieden = h.verschieden;
  lauf.rest = h.rest;
  lauf.weg = std::move(s.weg);
  // Replaces the time stichprobe took when the field arrived; this one also covers the histogram.
  lauf.weg->gesamt = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
  return {std::move(lauf), std::move(s.feld)};
}

Erwartung erwartung(const Lauf& lauf, std::string_view produkt) {
  const Vorbereitet v = vorbereiten(lauf.text, lauf.format);
  if (v.dynamisch) throw ProfiFehler("Erwartungswerte rechnet die App für Programme ohne Messung mittendrin.");
  // The prepared qubit count bounds the product: with two qubits, "Z2" is refused.
  const Pauli p = pauli(produkt, v.qubits);
  const Kern::Antwort ergebnis = Kern::rechnen(auftragErwartung(v, lauf.einstellungen, p.maske, p.drehung));
  if (!ergebnis.fertig()) throw ProfiFehler(ausKern(ergebnis, v, lauf.einstellungen));
  const json& antwort = ergebnis.daten;
  const auto wert = antwort.find("expectation");
  if (wert == antwort.end() || !wert->is_number()) throw ProfiFehler("Der Kern lieferte keinen Erwartungswert.");
  return Erwartung{plattform::Uuid::neu(), p.norm, wert->get<double>()};
}

std::vector<Amplitude> zustand(const Lauf& lauf) {
  const Vorbereitet v = vorbereiten(lauf.text, lauf.format);
  if (v.qubits > 14) throw ProfiFehler(Kern::uebersetzt("Full state output is limited to 14 qubits"));
  if (v.dynamisch) throw ProfiFehler("Den Zustand zeigt die App für Programme ohne Messung mittendrin.");
  const Kern::Antwort ergebnis = Kern::rechnen(auftragZustand(v, lauf.einstellungen));
  if (!ergebnis.fertig()) throw ProfiFehler(ausKern(ergebnis, v, lauf.einstellungen));
  const json& antwort = ergebnis.daten;

  const auto zustand = antwort.find("state");
  // The shape is checked up front because get<double> on a non-number would throw a JSON
  // exception, while callers expect ProfiFehler.
  bool lesbar = zustand != antwort.end() && zustand->is_array();
  if (lesbar) {
    for (const json& element : *zustand) {
      if (!element.is_array()) lesbar = false;
      for (const json& x : element)
        if (!x.is_number()) lesbar = false;
    }
  }
  if (!lesbar) throw ProfiFehler("Der Kern lieferte keinen Zustand.");

  std::vector<Amplitude> amplituden;
  for (size_t i = 0; i < zustand->size(); ++i) {
    const json& element = (*zustand)[i];
    // An element that is not a pair is skipped, yet i moves on, so later amplitudes keep their
    // true index.
    if (element.size() != 2) continue;
    const double re = element[0].get<double>(), im = element[1].get<double>();
    // Drops amplitudes of magnitude 1e-7 or less. The list can therefore have gaps, and an entry
    // is identified by its index, not by its position.
    if (re * re + im * im <= 1e-14) continue;
    std::string basis(static_cast<size_t>(v.qubits), '0');
    for (int64_t k = 0; k < v.qubits; ++k)
      if ((i >> (v.qubits - 1 - k)) & 1) basis[static_cast<size_t>(k)] = '1';
    amplituden.push_back(Amplitude{static_cast<int64_t>(i), std::move(basis), re, im});
  }
  return amplituden;
}

}  // namespace ProfiRechner
