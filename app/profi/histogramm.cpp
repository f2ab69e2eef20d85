#include "profi/histogramm.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace ProfiRechner {
namespace {

bool bit(uint64_t wert, int64_t j) { return j >= 0 && j < 64 && ((wert >> j) & 1) != 0; }

// The classical bits of a shot, b[i] for i < clbits.
std::vector<char> klassischeBits(const Vorbereitet& v, uint64_t wert) {
  std::vector<char> b(static_cast<size_t>(std::max<int64_t>(v.clbits, 0)), 0);
  for (size_t i = 0; i < b.size(); ++i) {
    if (v.dynamisch) {
      b[i] = bit(wert, static_cast<int64_t>(i));
    } else if (i < v.mess.size()) {
      b[i] = bit(wert, v.mess[i]);
    }
  }
  return b;
}

// The answer text of classical bit values: registers from the last declared to the first.
std::string registerText(const Vorbereitet& v, const std::vector<char>& b) {
  std::string text;
  int64_t e = static_cast<int64_t>(b.size());
  for (auto it = v.cregs.rbegin(); it != v.cregs.rend(); ++it) {
    const int64_t k = it->second;
    if (!text.empty()) text += ' ';
    for (int64_t i = e - 1; i >= e - k; --i) text += (i >= 0 && i < static_cast<int64_t>(b.size()) && b[i]) ? '1' : '0';
    e -= k;
  }
  return text;
}

// Shots are grouped by a 64-bit key whose numeric order is the order of their answer texts: the value's n
// qubit bits, or the shown classical bits (all registers, highest first). Nothing when the shown classical
// bits do not fit 64 bits; then the texts themselves are counted.
struct Schluesselform {
  bool passt = true;
  int64_t unten = 0;  // the lowest classical bit shown
  int64_t breite = 0;
};

Schluesselform form(const Vorbereitet& v) {
  Schluesselform f;
  if (v.clbits <= 0) return f;
  int64_t summe = 0;
  for (const auto& reg : v.cregs) summe += std::max<int64_t>(reg.second, 0);
  f.unten = v.clbits - summe;
  f.breite = summe;
  f.passt = f.unten >= 0 && summe <= 64;
  return f;
}

uint64_t schluesselWert(const Vorbereitet& v, const Schluesselform& f, uint64_t wert) {
  if (v.clbits <= 0) return v.qubits >= 64 ? wert : wert & ((uint64_t{1} << v.qubits) - 1);
  uint64_t k = 0;
  for (int64_t i = 0; i < f.breite; ++i) {
    const int64_t c = f.unten + i;
    bool b = false;
    if (v.dynamisch) {
      b = bit(wert, c);
    } else if (c < static_cast<int64_t>(v.mess.size())) {
      b = bit(wert, v.mess[static_cast<size_t>(c)]);
    }
    if (b) k |= uint64_t{1} << i;
  }
  return k;
}

// The text of a key (see schluesselWert).
std::string textAusSchluessel(const Vorbereitet& v, const Schluesselform& f, uint64_t k) {
  if (v.clbits <= 0) return schluessel(v, k);
  std::vector<char> b(static_cast<size_t>(v.clbits), 0);
  for (int64_t i = 0; i < f.breite; ++i) b[static_cast<size_t>(f.unten + i)] = (k >> i) & 1;
  return registerText(v, b);
}

bool vorne(const Eintrag& a, const Eintrag& b) {
  return a.anzahl != b.anzahl ? a.anzahl > b.anzahl : a.schluessel < b.schluessel;
}

}  // namespace

std::string schluessel(const Vorbereitet& v, uint64_t wert) {
  if (v.clbits <= 0) {
    std::string text(static_cast<size_t>(std::max<int64_t>(v.qubits, 0)), '0');
    for (int64_t k = 0; k < v.qubits; ++k)
      if (bit(wert, v.qubits - 1 - k)) text[static_cast<size_t>(k)] = '1';
    return text;
  }
  return registerText(v, klassischeBits(v, wert));
}

Histogramm histogramm(const Vorbereitet& v, const std::vector<uint8_t>& feld, int64_t schuesse) {
  const size_t n = static_cast<size_t>(std::clamp<int64_t>(v.qubits, 0, 64));
  const size_t zeilen = std::min(static_cast<size_t>(std::max<int64_t>(schuesse, 0)), n ? feld.size() / n : 0);
  const Schluesselform f = form(v);

  // Every shot's key, sorted; runs of equal keys are one answer.
  std::vector<uint64_t> werte(zeilen);
  for (size_t i = 0; i < zeilen; ++i) {
    const uint8_t* zeile = feld.data() + i * n;
    uint64_t w = 0;
    for (size_t j = 0; j < n; ++j) w |= static_cast<uint64_t>(zeile[j] != 0) << j;
    werte[i] = f.passt ? schluesselWert(v, f, w) : w;
  }
  std::sort(werte.begin(), werte.end());

  Histogramm h;
  if (!f.passt) {
    // More than 64 classical bits shown: count the texts themselves.
    std::map<std::string, int64_t> texte;
    for (size_t i = 0; i < werte.size();) {
      size_t j = i;
      while (j < werte.size() && werte[j] == werte[i]) ++j;
      texte[schluessel(v, werte[i])] += static_cast<int64_t>(j - i);
      i = j;
    }
    std::vector<Eintrag> alle;
    for (auto& [t, anzahl] : texte) alle.push_back({t, anzahl});
    std::stable_sort(alle.begin(), alle.end(), vorne);
    h.verschieden = static_cast<int64_t>(alle.size());
    for (size_t i = speicherGrenze; i < alle.size(); ++i) h.rest += alle[i].anzahl;
    alle.resize(std::min(alle.size(), speicherGrenze));
    h.haeufig = std::move(alle);
    return h;
  }

  struct Zahl {
    uint64_t schluessel;
    int64_t anzahl;
  };
  std::vector<Zahl> zahlen;
  for (size_t i = 0; i < werte.size();) {
    size_t j = i;
    while (j < werte.size() && werte[j] == werte[i]) ++j;
    zahlen.push_back({werte[i], static_cast<int64_t>(j - i)});
    i = j;
  }
  std::vector<uint64_t>().swap(werte);
  const auto vor = [](const Zahl& a, const Zahl& b) {
    return a.anzahl != b.anzahl ? a.anzahl > b.anzahl : a.schluessel < b.schluessel;
  };
  h.verschieden = static_cast<int64_t>(zahlen.size());
  const size_t behalten = std::min(zahlen.size(), speicherGrenze);
  if (behalten < zahlen.size()) {
    std::nth_element(zahlen.begin(), zahlen.begin() + static_cast<ptrdiff_t>(behalten), zahlen.end(), vor);
    for (size_t i = behalten; i < zahlen.size(); ++i) h.rest += zahlen[i].anzahl;
  }
  std::sort(zahlen.begin(), zahlen.begin() + static_cast<ptrdiff_t>(behalten), vor);
  h.haeufig.reserve(behalten);
  for (size_t i = 0; i < behalten; ++i)
    h.haeufig.push_back({textAusSchluessel(v, f, zahlen[i].schluessel), zahlen[i].anzahl});
  return h;
}

}  // namespace ProfiRechner
