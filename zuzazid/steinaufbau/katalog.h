// The parts catalogue: every *.json file directly inside one folder, one part per file, loaded once
// and then read-only. Evidence kinds of part values map to ranks 0 (documented) … 3 (guessed).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "zuzazid/steinaufbau/json.h"

namespace zuzazid {

// Rank of an evidence kind ("Datenblatt" … "Annahme"); an unknown word fails.
int rang(std::string_view herkunft);

// "belegt", "geeicht", "Näherung" or "Schätzung".
const char* rang_name(int rang);

class Katalog {
 public:
  explicit Katalog(const std::string& ordner);

  const J& teil(const std::string& kennung) const;
  std::size_t groesse() const { return teile_.size(); }

 private:
  std::map<std::string, J> teile_;
};

}  // namespace zuzazid
