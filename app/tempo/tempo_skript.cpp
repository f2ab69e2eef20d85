/*
 * Finds the bundled script and case list through plattform::ressource and hands the script to
 * skriptLaufen, which gets the time limit and the line callback unchanged.
 */
#include "tempo/tempo_skript.h"

#include "plattform/ressourcen.h"

namespace tempo_skript {

std::filesystem::path skript() { return plattform::ressource("tempo/tempo_gegner.py"); }
std::filesystem::path faelle() { return plattform::ressource("tempo/tempo-faelle.json"); }

std::optional<SkriptAntwort> ausfuehren(const std::string& python, const std::vector<std::string>& argumente,
                                        double grenze, const std::function<void(const std::string&)>& zeile) {
  // The script's path leads the list, since Python takes the first plain argument as the program
  // to run.
  std::vector<std::string> alle = {skript().string()};
  alle.insert(alle.end(), argumente.begin(), argumente.end());
  return skriptLaufen(python, alle, grenze, zeile);
}

}  // namespace tempo_skript
