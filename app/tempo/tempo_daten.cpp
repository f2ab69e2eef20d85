/*
 * Answers the lookups and hashes of the benchmark's value types. A scope holds just an index into
 * one constant table, which parsing searches by id and the getters read directly. The hashes fold
 * their fields one after another through a shared mixing step, and a case's core times are worked
 * out from its measurement lists on each call.
 */
#include "tempo/tempo_daten.h"

#include <algorithm>
#include <functional>

namespace {

struct UmfangZeile {
  std::string_view id, name;
  int hoechstens;
  std::string_view dauerKern, dauerMit;
};

// Row i belongs to the enumerator of value i: aus() casts the row index to Art and the getters
// index with art_, so rows and enum must change together.
constexpr std::array<UmfangZeile, 3> kUmfaenge = {{
    {"kurz", "Kurz", 20, "unter 1 Minute", "etwa 5 Minuten"},
    {"normal", "Normal", 24, "etwa 2 Minuten", "etwa 30 Minuten"},
    {"gruendlich", "Gründlich", 28, "etwa 10 Minuten", "mehrere Stunden"},
}};

size_t mischen(size_t h, size_t wert) { return h ^ (wert + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// The empty check comes first because max_element would return end(), which must not be
// dereferenced.
std::optional<double> groesster(const std::vector<double>& werte) {
  if (werte.empty()) return std::nullopt;
  return *std::max_element(werte.begin(), werte.end());
}

}  // namespace

std::optional<TempoUmfang> TempoUmfang::aus(std::string_view roh) {
  for (size_t i = 0; i < kUmfaenge.size(); ++i)
    if (kUmfaenge[i].id == roh) return TempoUmfang(static_cast<Art>(i));
  return std::nullopt;
}

const std::array<TempoUmfang, 3>& TempoUmfang::alle() {
  static const std::array<TempoUmfang, 3> a = {kurz, normal, gruendlich};
  return a;
}

std::string_view TempoUmfang::id() const { return kUmfaenge[art_].id; }
std::string_view TempoUmfang::name() const { return kUmfaenge[art_].name; }
int TempoUmfang::hoechstens() const { return kUmfaenge[art_].hoechstens; }
std::string_view TempoUmfang::dauerKern() const { return kUmfaenge[art_].dauerKern; }
std::string_view TempoUmfang::dauerMit() const { return kUmfaenge[art_].dauerMit; }

const std::vector<GegnerArt>& Gegner::arten() {
  static const std::vector<GegnerArt> a = {
      {"aer", "Qiskit Aer", "aer", "exakt", "qiskit-aer"},
      {"qsim", "qsim", "qsim", "einfach", "qsimcirq"},
      {"lightning", "PennyLane Lightning", "lightning", "exakt", "pennylane"},
      {"lightning-einfach", "PennyLane Lightning, einfach", "lightning", "einfach", "pennylane"},
      {"kokkos", "PennyLane Lightning Kokkos", "kokkos", "exakt", "pennylane-lightning-kokkos"},
  };
  return a;
}

size_t GegnerHash::operator()(const Gegner& g) const {
  std::hash<std::string> h;
  size_t w = 0;
  for (const std::string* teil : {&g.key, &g.name, &g.version, &g.python, &g.genau}) w = mischen(w, h(*teil));
  return w;
}

size_t ZeitHash::operator()(const Zeit& z) const {
  // A present time is mixed with 1 first, so 0.0 s stays distinct from no time even where 0.0
  // hashes to 0.
  size_t w = z.s ? mischen(1, std::hash<double>()(*z.s)) : 0;
  w = mischen(w, z.ueber ? 1 : 0);
  return mischen(w, z.fehler ? mischen(1, std::hash<std::string>()(*z.fehler)) : 0);
}

std::optional<double> TempoFall::exakt() const { return groesster(kernExakt); }
std::optional<double> TempoFall::einfach() const { return groesster(kernEinfach); }
