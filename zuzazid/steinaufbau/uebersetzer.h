// Translates a parts catalogue, one setup and the command line's overrides into Rechenwerte.
// Holds references to catalogue and setup (both must outlive it); one translation per object, one
// thread. Every failure is a std::runtime_error with a German text, raised before anything is written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zuzazid/steinaufbau/json.h"
#include "zuzazid/steinaufbau/katalog.h"
#include "zuzazid/steinaufbau/rechenwerte.h"

namespace zuzazid {

class Uebersetzer {
 public:
  Uebersetzer(const Katalog& katalog, const J& aufbau, std::map<std::string, double> setze)
      : katalog_(katalog), aufbau_(aufbau), setze_(std::move(setze)) {}

  Rechenwerte rechne();

  const J& platz(const std::string& name) const;
  const J& teil(const std::string& platz) const;
  bool hat_platz(const std::string& platz) const;
  bool hat(const std::string& platz, const std::string& wert) const;
  Groesse g(const std::string& platz, const std::string& wert) const;
  void schritt(const std::string& name, double wert, const std::string& einheit,
               const std::string& formel, const std::vector<Groesse>& aus, int mindestrang);

 private:
  void pruefe_setze() const;
  const J& teil_von(const J& platz, const std::string& name) const;
  void licht();
  void magnet();
  void magnet_zylinder(const Groesse& fehlwinkel, const Groesse& t2s);
  void wellen();
  void auslese();
  void preise();

  const Katalog& katalog_;
  const J& aufbau_;
  std::map<std::string, double> setze_;
  Rechenwerte r_;
};

// The member `wert` of a place: the value set at the table, or nullptr when the place has none of that name. One
// that is there but is no number fails ("Wert ist keine Zahl: magnet.abstand_mm (am Tisch eingestellt) = \"12\""):
// passing over it would compute with the catalogue's value in place of the one the user meant.
const J* am_tisch(const J& platz, const std::string& platz_name, const std::string& wert);

// Physical ranges of looked-up values. Each returns the value unchanged or fails with a German text that
// names the value: its source, " = ", the number and its unit ("magnet.abstand_mm (am Tisch eingestellt) = -3").
// A divisor or size must be above zero ("Wert muss größer als 0 sein: "); a power, current, density, noise
// or distance from a coil's plane cannot be negative ("Wert darf nicht negativ sein: "); a transmission or
// efficiency is a share ("Wert muss zwischen 0 und 1 liegen: ").
// "laser.leistung_mW (am Tisch eingestellt) = -5 mW": the value as the user finds it in the setup.
std::string benannt(const Groesse& g);
const Groesse& positiv(const Groesse& g);
const Groesse& nicht_negativ(const Groesse& g);
const Groesse& anteil(const Groesse& g);

}  // namespace zuzazid
