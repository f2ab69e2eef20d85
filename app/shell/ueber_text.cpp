/*
 * Joins the About box's headline and body from the caller's values and the constants in marke. The
 * capability answer's shape is checked before a field is read; a mismatch drops both graphics
 * lines and leaves the rest of the text as it is.
 */
#include "shell/ueber_text.h"

#include "plattform/marke.h"

namespace ueber {

namespace {

// An object whose every member is an integer.
bool nurGanzzahlen(const nlohmann::json& wert) {
  if (!wert.is_object()) return false;
  // An empty object passes, as nothing in it is rejected; 30.5 fails because the JSON library
  // holds it as a float.
  for (const auto& [_, v] : wert.items()) {
    if (!v.is_number_integer()) return false;
  }
  return true;
}

// Needs an object that passed nurGanzzahlen, since get throws on a string, for example. A missing
// key reads as "0".
std::string ganzzahl(const nlohmann::json& objekt, const char* schluessel) {
  auto it = objekt.find(schluessel);
  return it == objekt.end() ? "0" : std::to_string(it->get<long long>());
}

}  // namespace

std::string nachricht(bool store, const std::string& fassung) {
  return store ? "Phasenhof " + fassung : "Phasenhof 0.9 Beta";
}

std::string text(const std::string& kernVersion, const nlohmann::json& faehigkeiten, int threads) {
  std::string t = "Quantensimulation auf diesem Rechner, von der " + std::string(marke::hersteller) + ".\n\n";
  t += "Rechenkern: " + kernVersion + "\n";
  if (faehigkeiten.is_object()) {
    auto name = faehigkeiten.find("gpu_name");
    auto dicht = faehigkeiten.find("gpu_dense_qubits");
    // Both iterators are compared with end() before they are dereferenced, so the order of these
    // conditions matters.
    if (name != faehigkeiten.end() && name->is_string() && dicht != faehigkeiten.end() && nurGanzzahlen(*dicht)) {
      t += "Grafik: " + name->get<std::string>() + "\n";
      t += "Dicht auf diesem Rechner: " + ganzzahl(*dicht, "exact_complex") + " Qubits exakt komplex, " +
           ganzzahl(*dicht, "exact_real") + " exakt reell\n";
    }
  }
  t += "Prozessor: " + std::to_string(threads) + " Rechenfäden";
  t += "\n\nPhasenhof rechnet ganz auf diesem Rechner. Die Ergebnisse sind Simulationen; für Entscheidungen, "
       "die von ihnen abhängen, übernimmt die " + std::string(marke::hersteller) + " keine Gewähr.\n\n";
  t += "Fragen und Hinweise: " + std::string(marke::kontakt);
  return t;
}

}  // namespace ueber
