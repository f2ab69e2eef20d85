/*
 * Turns 64-bit answer values into register texts and merges the counts of answers that read the
 * same. The constructor fixes once which answer bit each text position shows; the other methods
 * only read that layout. benennen works on compact integer keys where they fit and on the texts
 * themselves otherwise.
 */
#include "gemeinsam/register_namen.h"

#include <algorithm>

namespace gemeinsam {
namespace {

// An answer value has bits 0 to 63 only; any other index gives -1, so the shifts by a source stay
// in range.
int quelle(int64_t bit) { return bit >= 0 && bit < 64 ? static_cast<int>(bit) : -1; }

}  // namespace

Registernamen::Registernamen(const Register& reg) {
  if (reg.clbits <= 0) {
    for (int64_t q = reg.qubits - 1; q >= 0; --q) stellen_.push_back(quelle(q));
  } else {
    // The source of each classical bit, then the registers read from the last declared one.
    std::vector<int> klassisch(static_cast<size_t>(reg.clbits), kNull);
    // In the dynamic case answer bit i is classical bit i itself; otherwise mess[i] names its
    // source. Bits past the end of mess keep kNull and read as '0'.
    for (size_t i = 0; i < klassisch.size(); ++i) {
      if (reg.dynamisch) {
        klassisch[i] = quelle(static_cast<int64_t>(i));
      } else if (i < reg.mess.size()) {
        klassisch[i] = quelle(reg.mess[i]);
      }
    }
    // `ende` is one past the current register's highest bit. Registers of 2 and 1 bits with clbits
    // 3 give bit 2, a gap, then bits 1 and 0.
    int64_t ende = reg.clbits;
    for (auto it = reg.cregs.rbegin(); it != reg.cregs.rend(); ++it) {
      const int64_t k = it->second;
      if (!stellen_.empty()) stellen_.push_back(kLuecke);
      for (int64_t i = ende - 1; i >= ende - k; --i)
        stellen_.push_back(i >= 0 && i < reg.clbits ? klassisch[static_cast<size_t>(i)] : kNull);
      ende -= k;
    }
  }
  for (int s : stellen_)
    if (s >= 0) bits_.push_back(s);
  // True when the text is simply the qubits from highest to lowest, for example sources 2, 1, 0
  // for 3 qubits.
  schlicht_ = static_cast<int64_t>(stellen_.size()) == reg.qubits;
  for (size_t p = 0; schlicht_ && p < stellen_.size(); ++p)
    schlicht_ = stellen_[p] == static_cast<int>(stellen_.size() - 1 - p);
}

std::string Registernamen::text(uint64_t wert) const {
  std::string aus(stellen_.size(), '0');
  for (size_t i = 0; i < stellen_.size(); ++i) {
    const int s = stellen_[i];
    if (s == kLuecke) {
      aus[i] = ' ';
    } else if (s >= 0 && ((wert >> s) & 1)) {
      aus[i] = '1';
    }
  }
  return aus;
}

uint64_t Registernamen::schluessel(uint64_t wert) const {
  // A shift by 64 would be undefined, so a full-width value is returned without a mask.
  if (schlicht_) return bits_.size() >= 64 ? wert : wert & ((uint64_t{1} << bits_.size()) - 1);
  uint64_t k = 0;
  // The leftmost text position ends up highest: sources 2 and 0 turn 0b101 into 0b11. Keys of up
  // to 64 bits therefore sort like their texts.
  for (int s : bits_) k = (k << 1) | ((wert >> s) & 1);
  return k;
}

std::string Registernamen::textAusSchluessel(uint64_t schluessel) const {
  std::string aus(stellen_.size(), '0');
  size_t rest = bits_.size();
  for (size_t i = 0; i < stellen_.size(); ++i) {
    const int s = stellen_[i];
    if (s == kLuecke) {
      // Only positions with a source use up a key bit, in the order bits_ was filled: sources 2,
      // gap, 0 turn key 0b10 into "1 0".
      aus[i] = ' ';
    } else if (s >= 0 && ((schluessel >> --rest) & 1)) {
      aus[i] = '1';
    }
  }
  return aus;
}

std::vector<Antwortzahl> Registernamen::nachSchluessel(const std::vector<Antwortzahl>& zahlen) const {
  std::vector<Antwortzahl> aus;
  aus.reserve(zahlen.size());
  for (const Antwortzahl& z : zahlen) aus.push_back({schluessel(z.wert), z.anzahl});
  const auto vor = [](const Antwortzahl& a, const Antwortzahl& b) { return a.wert < b.wert; };
  if (!std::is_sorted(aus.begin(), aus.end(), vor)) std::sort(aus.begin(), aus.end(), vor);
  // Answers that differ only in bits the text does not show share a key. They are neighbours after
  // sorting and are merged in place; n never passes i, so no unread entry is overwritten.
  size_t n = 0;
  for (size_t i = 0; i < aus.size(); ++i) {
    if (n > 0 && aus[n - 1].wert == aus[i].wert) {
      aus[n - 1].anzahl += aus[i].anzahl;
    } else {
      aus[n++] = aus[i];
    }
  }
  aus.resize(n);
  return aus;
}

std::vector<std::pair<std::string, int64_t>> Registernamen::benennen(const std::vector<Antwortzahl>& zahlen) const {
  std::vector<std::pair<std::string, int64_t>> texte;
  if (schluesselPasst()) {
    const std::vector<Antwortzahl> schluessel = nachSchluessel(zahlen);
    texte.reserve(schluessel.size());
    for (const Antwortzahl& z : schluessel) texte.emplace_back(textAusSchluessel(z.wert), z.anzahl);
    return texte;
  }
  texte.reserve(zahlen.size());
  for (const Antwortzahl& z : zahlen) texte.emplace_back(text(z.wert), z.anzahl);
  std::sort(texte.begin(), texte.end());
  size_t n = 0;
  for (size_t i = 0; i < texte.size(); ++i) {
    if (n > 0 && texte[n - 1].first == texte[i].first) {
      texte[n - 1].second += texte[i].second;
    } else {
      // Skips moving a string onto itself, which could lose its content.
      if (n != i) texte[n] = std::move(texte[i]);
      ++n;
    }
  }
  texte.resize(n);
  return texte;
}

}  // namespace gemeinsam
