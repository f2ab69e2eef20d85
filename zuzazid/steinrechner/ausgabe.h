// The engine's output document: result records written by hand in a fixed key order, numbers with
// 17 significant digits independent of the locale. One Bericht per run, used from one thread.
#pragma once

#include <chrono>
#include <complex>
#include <string>
#include <vector>

#include "zuzazid/groessen.h"

namespace steinrechner {

// Appends x in the general format with 17 significant digits; fails for NaN and infinities with
// "nicht endliches Ergebnis: " + was, since JSON has no spelling for them.
void zahl(std::string& out, double x, const std::string& was);
// As zahl, but writes null for NaN and infinities (a ratio without a defined value).
void zahl_oder_null(std::string& out, double x);
// "[" numbers separated by "," "]".
void zahlen(std::string& out, const std::vector<double>& xs, const std::string& was);
void zahlen_oder_null(std::string& out, const std::vector<double>& xs);
// [[re,im],...].
void komplex(std::string& out, const std::complex<double>* xs, size_t anzahl, const std::string& was);
// The five members of the state figures; the three ratios become null when undefined.
void kenn(std::string& out, const zuzazid::Kennzahlen& k);

// Collects the result records; "ms" of a record is the time since the previous record was begun.
class Bericht {
 public:
  using Uhr = std::chrono::steady_clock;

  explicit Bericht(Uhr::time_point start) : start_(start), letzter_(start) {}

  // Opens record `art`: {"art":"<art>","ms":<ms> -- members follow as ,"key":value.
  void beginne(const std::string& art);
  // Appends ,"key": and returns the text to write the value into.
  std::string& feld(const std::string& schluessel);
  // Appends "," and returns the text, for writers that bring their own keys (kenn).
  std::string& weiter() {
    text_ += ',';
    return text_;
  }
  void ende() { text_ += '}'; }
  const std::string& art() const { return art_; }

  // The whole document with its line end.
  std::string dokument(int threads) const;

 private:
  Uhr::time_point start_;
  Uhr::time_point letzter_;
  std::string text_;
  std::string art_;
  bool erster_ = true;
};

}  // namespace steinrechner
