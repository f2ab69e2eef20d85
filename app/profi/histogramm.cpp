#include "profi/histogramm.h"

#include <algorithm>

#include "gemeinsam/antwortzaehler.h"

namespace ProfiRechner {
namespace {

// The most frequent answers first, equal counts by text.
template <typename Zahl>
void ordnen(std::vector<Zahl>& zahlen, Histogramm& h, auto anzahl, auto vor) {
  h.verschieden = static_cast<int64_t>(zahlen.size());
  const size_t behalten = std::min(zahlen.size(), speicherGrenze);
  if (behalten < zahlen.size()) {
    std::nth_element(zahlen.begin(), zahlen.begin() + static_cast<ptrdiff_t>(behalten), zahlen.end(), vor);
    for (size_t i = behalten; i < zahlen.size(); ++i) h.rest += anzahl(zahlen[i]);
  }
  std::sort(zahlen.begin(), zahlen.begin() + static_cast<ptrdiff_t>(behalten), vor);
  zahlen.resize(behalten);
}

}  // namespace

gemeinsam::Registernamen registerNamen(const Vorbereitet& v) {
  return gemeinsam::Registernamen({v.qubits, v.clbits, v.mess, v.cregs, v.dynamisch});
}

std::string schluessel(const Vorbereitet& v, uint64_t wert) { return registerNamen(v).text(wert); }

Histogramm histogramm(const Vorbereitet& v, const std::vector<uint8_t>& feld, int64_t schuesse) {
  const gemeinsam::Registernamen namen = registerNamen(v);
  std::vector<gemeinsam::Antwortzahl> werte = gemeinsam::feldZaehlen(feld, v.qubits, schuesse);
  Histogramm h;
  if (!namen.schluesselPasst()) {
    // More than 64 places of the text vary: the texts themselves are counted.
    std::vector<std::pair<std::string, int64_t>> texte = namen.benennen(werte);
    ordnen(texte, h, [](const auto& t) { return t.second; }, [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    h.haeufig.reserve(texte.size());
    for (auto& [text, anzahl] : texte) h.haeufig.push_back({std::move(text), anzahl});
    return h;
  }
  // The keys' order is the texts' order, so only the kept answers are named.
  // Plain names: the values are their own keys.
  std::vector<gemeinsam::Antwortzahl> zahlen = namen.schlicht() ? std::move(werte) : namen.nachSchluessel(werte);
  ordnen(zahlen, h, [](const gemeinsam::Antwortzahl& z) { return z.anzahl; },
         [](const gemeinsam::Antwortzahl& a, const gemeinsam::Antwortzahl& b) {
           return a.anzahl != b.anzahl ? a.anzahl > b.anzahl : a.wert < b.wert;
         });
  h.haeufig.reserve(zahlen.size());
  for (const gemeinsam::Antwortzahl& z : zahlen) h.haeufig.push_back({namen.textAusSchluessel(z.wert), z.anzahl});
  return h;
}

}  // namespace ProfiRechner
