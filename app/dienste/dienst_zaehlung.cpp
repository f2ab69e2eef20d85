#include "dienste/dienst_zaehlung.h"

#include "gemeinsam/antwortzaehler.h"
#include "profi/histogramm.h"

namespace dienst {

nlohmann::json zaehlen(const Vorbereitet& v, const std::vector<uint8_t>& feld, int64_t schuesse) {
  nlohmann::json counts = nlohmann::json::object();
  auto& objekt = counts.get_ref<nlohmann::json::object_t&>();
  // Ascending by text already: each entry goes in at the end.
  for (auto& [text, anzahl] : ProfiRechner::registerNamen(v).benennen(gemeinsam::feldZaehlen(feld, v.qubits, schuesse)))
    objekt.emplace_hint(objekt.end(), std::move(text), anzahl);
  return counts;
}

}  // namespace dienst
