/*
 * Builds the output JSON by appending to strings. The number writers share one 17-digit formatter
 * and differ in whether a non-finite value throws or becomes null. Bericht gathers the records in
 * one text: beginne opens a record, feld or weiter adds members, ende closes it, and dokument
 * wraps the whole. Nothing checks this order, so a record must be closed before the next beginne
 * or dokument.
 */
#include "zuzazid/steinrechner/ausgabe.h"

#include "numtext/numtext.h"

#include <cmath>
#include <stdexcept>

namespace steinrechner {

namespace {

void roh(std::string& out, double x) { ph::append_g17(out, x); }

double nanosekunden(Bericht::Uhr::duration d) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

}  // namespace

void zahl(std::string& out, double x, const std::string& was) {
  // Thrown before this number is appended, but what a list or record wrote earlier stays in out.
  if (!std::isfinite(x)) throw std::runtime_error("nicht endliches Ergebnis: " + was);
  roh(out, x);
}

void zahl_oder_null(std::string& out, double x) {
  if (std::isfinite(x)) roh(out, x);
  else out += "null";
}

void zahlen(std::string& out, const std::vector<double>& xs, const std::string& was) {
  out += '[';
  for (size_t i = 0; i < xs.size(); ++i) {
    if (i) out += ',';
    zahl(out, xs[i], was);
  }
  out += ']';
}

void zahlen_oder_null(std::string& out, const std::vector<double>& xs) {
  out += '[';
  for (size_t i = 0; i < xs.size(); ++i) {
    if (i) out += ',';
    zahl_oder_null(out, xs[i]);
  }
  out += ']';
}

void komplex(std::string& out, const std::complex<double>* xs, size_t anzahl, const std::string& was) {
  out += '[';
  for (size_t i = 0; i < anzahl; ++i) {
    if (i) out += ',';
    out += '[';
    zahl(out, xs[i].real(), was);
    out += ',';
    zahl(out, xs[i].imag(), was);
    out += ']';
  }
  out += ']';
}

// Writes neither braces nor a leading comma, so inside a record the caller gets the text from
// Bericht::weiter.
void kenn(std::string& out, const zuzazid::Kennzahlen& k) {
  out += "\"kernspin_in_ms0\":";
  zahl_oder_null(out, k.kernspin_in_ms0);
  out += ",\"anteil_mI_plus1_in_ms0\":";
  zahl_oder_null(out, k.anteil_mI_plus1_in_ms0);
  out += ",\"kernspin_gesamt\":";
  zahl(out, k.kernspin_gesamt, "kernspin_gesamt");
  out += ",\"elektron_in_ms0\":";
  zahl_oder_null(out, k.elektron_in_ms0);
  out += ",\"leuchten\":";
  zahl(out, k.leuchten, "leuchten");
}

void Bericht::beginne(const std::string& art) {
  // One clock reading ends the old interval and starts the next, so no time falls between records.
  const auto jetzt = Uhr::now();
  if (!erster_) text_ += ',';
  erster_ = false;
  art_ = art;
  // art goes in unescaped and must hold no quote, backslash or control character.
  text_ += "{\"art\":\"" + art + "\",\"ms\":";
  roh(text_, nanosekunden(jetzt - letzter_) / 1e6);
  letzter_ = jetzt;
}

std::string& Bericht::feld(const std::string& schluessel) {
  text_ += ",\"" + schluessel + "\":";
  return text_;
}

std::string Bericht::dokument(int threads) const {
  std::string d = "{\"implementation\":\"phasenhof-diamant-v1\",\"threads\":" + std::to_string(threads) +
                  ",\"ergebnisse\":[" + text_ + "],\"sekunden\":";
  roh(d, nanosekunden(Uhr::now() - start_) / 1e9);
  d += "}\n";
  return d;
}

}  // namespace steinrechner
