#include "gemeinsam/antwortzaehler.h"

#include <algorithm>
#include <cstring>

namespace gemeinsam {
namespace {

uint64_t streuen(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The answer value of one row of `n` bytes (n at most 64).
uint64_t zeilenwert(const uint8_t* zeile, size_t n) {
  uint64_t wert = 0;
  size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    uint64_t x;
    std::memcpy(&x, zeile + j, 8);
    // Bit 0 of every byte becomes "the byte is not zero"; the multiplication gathers the eight bits.
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    x &= 0x0101010101010101ULL;
    wert |= ((x * 0x0102040810204080ULL) >> 56) << j;
  }
  for (; j < n; ++j) wert |= static_cast<uint64_t>(zeile[j] != 0) << j;
  return wert;
}

// Up to this many distinct answers a shot field is counted in the table (a few MiB).
constexpr size_t kWenige = size_t{1} << 16;

}  // namespace

Antwortzaehler::Antwortzaehler() : werte_(1024), anzahlen_(1024, 0) {}

void Antwortzaehler::zaehlen(uint64_t wert, int64_t anzahl) {
  if (anzahl <= 0) return;
  size_t i = streuen(wert) & (werte_.size() - 1);
  while (anzahlen_[i] != 0) {
    if (werte_[i] == wert) {
      anzahlen_[i] += anzahl;
      return;
    }
    i = (i + 1) & (werte_.size() - 1);
  }
  werte_[i] = wert;
  anzahlen_[i] = anzahl;
  if (++belegt_ * 2 > werte_.size()) wachsen();
}

void Antwortzaehler::wachsen() {
  std::vector<uint64_t> werte(werte_.size() * 2);
  std::vector<int64_t> anzahlen(werte_.size() * 2, 0);
  for (size_t i = 0; i < werte_.size(); ++i) {
    if (anzahlen_[i] == 0) continue;
    size_t k = streuen(werte_[i]) & (werte.size() - 1);
    while (anzahlen[k] != 0) k = (k + 1) & (werte.size() - 1);
    werte[k] = werte_[i];
    anzahlen[k] = anzahlen_[i];
  }
  werte_.swap(werte);
  anzahlen_.swap(anzahlen);
}

std::vector<Antwortzahl> Antwortzaehler::werte() const {
  std::vector<Antwortzahl> aus;
  aus.reserve(belegt_);
  for (size_t i = 0; i < werte_.size(); ++i)
    if (anzahlen_[i] != 0) aus.push_back({werte_[i], anzahlen_[i]});
  std::sort(aus.begin(), aus.end(), [](const Antwortzahl& a, const Antwortzahl& b) { return a.wert < b.wert; });
  return aus;
}

std::vector<Antwortzahl> feldZaehlen(const std::vector<uint8_t>& feld, int64_t qubits, int64_t schuesse) {
  if (qubits <= 0 || schuesse <= 0) return {};
  const size_t q = static_cast<size_t>(qubits);
  const size_t n = std::min<size_t>(q, 64);
  const size_t zeilen = std::min(static_cast<size_t>(schuesse), feld.size() / q);
  // While the distinct answers are few, the table stays in the caches and counts fastest.
  Antwortzaehler z;
  size_t i = 0;
  for (; i < zeilen && z.verschieden() < kWenige; ++i) z.zaehlen(zeilenwert(feld.data() + i * q, n));
  if (i == zeilen) return z.werte();
  // Many distinct answers: sorting all values runs through memory in order, where the table would jump.
  std::vector<uint64_t> werte(zeilen);
  for (size_t k = 0; k < zeilen; ++k) werte[k] = zeilenwert(feld.data() + k * q, n);
  std::sort(werte.begin(), werte.end());
  std::vector<Antwortzahl> aus;
  for (size_t k = 0; k < werte.size();) {
    size_t j = k;
    while (j < werte.size() && werte[j] == werte[k]) ++j;
    aus.push_back({werte[k], static_cast<int64_t>(j - k)});
    k = j;
  }
  return aus;
}

}  // namespace gemeinsam
