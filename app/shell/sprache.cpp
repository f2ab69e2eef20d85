/*
 * Reduces the locale variables to one name and decides from it between German and another
 * language. The first variable with a usable value settles the matter: if it names no language,
 * the result is empty and later variables are not asked.
 */
#include "shell/sprache.h"

#include <cstdlib>

namespace {

// "C", "POSIX" and their variants with a codeset or modifier ("C.UTF-8") name no language.
bool keineSprache(const std::string& wert) {
  std::string kern = wert.substr(0, wert.find_first_of(".@"));
  return kern.empty() || kern == "C" || kern == "POSIX";
}

}  // namespace

std::string ersteSprache(const std::function<const char*(const char*)>& umgebung) {
  if (const char* liste = umgebung("LANGUAGE"); liste && *liste) {
    std::string text = liste;
    size_t anfang = 0;
    while (anfang <= text.size()) {
      // Empty entries are skipped: ":en_GB:de" gives "en_GB". A list of colons alone falls through
      // to the variables below.
      size_t ende = text.find(':', anfang);
      if (ende == std::string::npos) ende = text.size();
      std::string eintrag = text.substr(anfang, ende - anfang);
      if (!eintrag.empty()) return keineSprache(eintrag) ? std::string() : eintrag;
      anfang = ende + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* wert = umgebung(name);
    if (wert && *wert) return keineSprache(wert) ? std::string() : std::string(wert);
  }
  return {};
}

std::string ersteSprache() {
  return ersteSprache([](const char* name) { return std::getenv(name); });
}

bool deutschGewuenscht(const std::string& sprache) {
  return sprache.empty() || sprache.rfind("de", 0) == 0;
}

