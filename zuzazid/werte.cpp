/*
 * Turns a textual parameter name into a write to one field of an Aufbau: a table of member
 * pointers is searched first, then a chain of comparisons covers the names outside it.
 */
#include "zuzazid/werte.h"

#include <map>
#include <stdexcept>

#include "zuzazid/klein.h"
#include "zuzazid/meldung.h"

namespace zuzazid {

namespace {

// Built once on first use (thread-safe static), read-only afterwards.
const std::map<std::string, double Werte::*>& namen() {
  // A member pointer names a field without an object, so one table serves every Aufbau. Its type
  // admits double members only, not the int32_t or bool ones.
  static const std::map<std::string, double Werte::*> tabelle = {
      {"D_gs", &Werte::D_gs},         {"D_es", &Werte::D_es},
      {"ge", &Werte::ge},             {"gn", &Werte::gn},
      {"Q", &Werte::Q},               {"A_par_gs", &Werte::A_par_gs},
      {"A_perp_gs", &Werte::A_perp_gs}, {"A_par_es", &Werte::A_par_es},
      {"A_perp_es", &Werte::A_perp_es}, {"T1e_gs", &Werte::T1e_gs},
      {"T2e_gs", &Werte::T2e_gs},     {"T1n_gs", &Werte::T1n_gs},
      {"T2n_gs", &Werte::T2n_gs},     {"T1e_es", &Werte::T1e_es},
      {"T2e_es", &Werte::T2e_es},     {"T1n_es", &Werte::T1n_es},
      {"T2n_es", &Werte::T2n_es},
  };
  return tabelle;
}

}  // namespace

void setze(Aufbau& aufbau, const std::string& name, double wert) {
  const auto& tabelle = namen();
  if (auto it = tabelle.find(name); it != tabelle.end()) {
    aufbau.werte.*(it->second) = wert;
  } else if (name == "pumpe") {
    aufbau.werte.pumpe = wert;
  } else if (name == "feld_G") {
    aufbau.werte.feld_G = wert;
  } else if (name == "winkel_grad") {
    // Degrees become radians here, so 90 is stored as kPi / 2; angles are not wrapped, and 450
    // stays 2.5 * kPi.
    aufbau.werte.winkel = wert * kPi / 180;
  } else if (name == "azimut_grad") {
    aufbau.werte.azimut = wert * kPi / 180;
  } else {
    // Matching is exact and case-sensitive; nothing has been written at this point, so aufbau
    // keeps its old values.
    throw std::invalid_argument("unbekannter Wert: " + sichtbar(name));
  }
}

}  // namespace zuzazid
