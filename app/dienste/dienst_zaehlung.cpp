#include "dienste/dienst_zaehlung.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "profi/histogramm.h"

namespace dienst {
namespace {

// Open addressing over 64-bit values; a count of 0 marks a free slot.
class Zaehler {
 public:
  Zaehler() : werte_(1024), anzahlen_(1024, 0) {}

  void zaehlen(uint64_t wert) {
    size_t i = streuen(wert) & (werte_.size() - 1);
    while (anzahlen_[i] != 0) {
      if (werte_[i] == wert) {
        ++anzahlen_[i];
        return;
      }
      i = (i + 1) & (werte_.size() - 1);
    }
    werte_[i] = wert;
    anzahlen_[i] = 1;
    if (++belegt_ * 2 > werte_.size()) wachsen();
  }

  template <typename F>
  void jeder(F&& f) const {
    for (size_t i = 0; i < werte_.size(); ++i)
      if (anzahlen_[i] != 0) f(werte_[i], anzahlen_[i]);
  }
  size_t belegt() const { return belegt_; }

 private:
  static uint64_t streuen(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }

  void wachsen() {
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

  std::vector<uint64_t> werte_;
  std::vector<int64_t> anzahlen_;
  size_t belegt_ = 0;
};

// The answer value of one row of `n` bytes (n at most 64).
uint64_t wertAus(const uint8_t* zeile, size_t n) {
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

}  // namespace

nlohmann::json zaehlen(const Vorbereitet& v, const std::vector<uint8_t>& feld, int64_t schuesse) {
  nlohmann::json counts = nlohmann::json::object();
  if (v.qubits <= 0 || schuesse <= 0) return counts;
  const size_t q = static_cast<size_t>(v.qubits);
  const size_t n = std::min<size_t>(q, 64);
  const size_t zeilen = std::min(static_cast<size_t>(schuesse), feld.size() / q);

  Zaehler z;
  for (size_t i = 0; i < zeilen; ++i) z.zaehlen(wertAus(feld.data() + i * q, n));

  // Without classical bits the texts follow the values' order, so sorting the values sorts the texts;
  // with them, different values may also share a text. Either way: by text, equal texts summed.
  std::vector<std::pair<uint64_t, int64_t>> werte;
  werte.reserve(z.belegt());
  z.jeder([&](uint64_t wert, int64_t anzahl) { werte.emplace_back(wert, anzahl); });
  std::sort(werte.begin(), werte.end());
  std::vector<std::pair<std::string, int64_t>> texte;
  texte.reserve(werte.size());
  for (const auto& [wert, anzahl] : werte) texte.emplace_back(ProfiRechner::schluessel(v, wert), anzahl);
  std::vector<std::pair<uint64_t, int64_t>>().swap(werte);
  if (!std::is_sorted(texte.begin(), texte.end())) std::sort(texte.begin(), texte.end());
  auto& objekt = counts.get_ref<nlohmann::json::object_t&>();
  for (size_t i = 0; i < texte.size();) {
    size_t k = i;
    int64_t summe = 0;
    while (k < texte.size() && texte[k].first == texte[i].first) summe += texte[k++].second;
    objekt.emplace_hint(objekt.end(), std::move(texte[i].first), summe);
    i = k;
  }
  return counts;
}

}  // namespace dienst
