#include "labor/werkbank_aufbau.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "labor/werkbank_katalog.h"
#include "labor/zuzazid_fehler.h"
#include "labor/zuzazid_zahlen.h"
#include "labor/zuzazid_zahltext.h"
#include "plattform/uuid.h"

namespace Werkbank {
namespace {

// A JSON number (not a Boolean) of magnitude below 1e12.
std::optional<double> zahlNachRegel(const nlohmann::json& wert) {
  const auto x = zuzazid::zahl(wert);
  if (!x || !(std::fabs(*x) < 1e12)) return std::nullopt;
  return x;
}

// The setup file's path, removed when the translation ends, however it ends.
class Aufbaudatei {
 public:
  Aufbaudatei()
      : pfad_(std::filesystem::temp_directory_path() / ("werkbank-" + plattform::Uuid::neu().text() + ".json")) {}
  ~Aufbaudatei() {
    std::error_code egal;
    std::filesystem::remove(pfad_, egal);
  }
  Aufbaudatei(const Aufbaudatei&) = delete;
  Aufbaudatei& operator=(const Aufbaudatei&) = delete;
  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

}  // namespace

bool istKennung(const std::string& text) {
  return !text.empty() && text.size() <= 60 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool istWertname(const std::string& text) {
  return !text.empty() && text.size() <= 40 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

Geprueft pruefe(const nlohmann::json& anfrage, const std::filesystem::path& wurzel) {
  const nlohmann::json teile = katalog(wurzel);
  Geprueft g;
  const auto plaetze = anfrage.find("plaetze");
  if (plaetze != anfrage.end() && plaetze->is_object()) {
    for (const auto& [platz, inhalt] : plaetze->items()) {
      if (!istPlatz(platz) || !inhalt.is_object()) throw ZuzazidFehler("unbekannter Platz: " + platz);
      const auto teil = inhalt.find("teil");
      if (teil == inhalt.end() || !teil->is_string() || !istKennung(teil->get<std::string>()) ||
          !teile.contains(teil->get<std::string>())) {
        throw ZuzazidFehler("unbekanntes Bauteil auf " + platz);
      }
      nlohmann::json angenommen = {{"teil", *teil}};
      for (const auto& [name, wert] : inhalt.items()) {
        if (name == "teil") continue;
        const auto x = zahlNachRegel(wert);
        if (!istWertname(name) || !x) throw ZuzazidFehler("ungültiger Wert: " + platz + "." + name);
        angenommen[name] = *x;
      }
      g.plaetze[platz] = std::move(angenommen);
    }
  }
  const auto setze = anfrage.find("setze");
  if (setze != anfrage.end() && setze->is_object()) {
    // The object's members come sorted by name already.
    for (const auto& [name, wert] : setze->items()) {
      std::vector<std::string> stuecke;
      size_t anfang = 0;
      while (anfang <= name.size()) {
        size_t punkt = name.find('.', anfang);
        if (punkt == std::string::npos) punkt = name.size();
        if (punkt > anfang) stuecke.push_back(name.substr(anfang, punkt - anfang));
        anfang = punkt + 1;
      }
      const auto x = zahlNachRegel(wert);
      if (stuecke.size() != 2 || !istPlatz(stuecke[0]) || !istWertname(stuecke[1]) || !x) {
        throw ZuzazidFehler("ungültiger Wert: " + name);
      }
      g.setze.emplace_back(name, *x);
    }
  }
  return g;
}

nlohmann::json uebersetze(const nlohmann::json& plaetze, const std::vector<std::pair<std::string, double>>& setze,
                          const std::string& messung, const Tisch& tisch) {
  Aufbaudatei datei;
  {
    std::ofstream aus(datei.pfad(), std::ios::binary);
    aus << nlohmann::json{{"name", "Werkbank"}, {"plaetze", plaetze}}.dump();
    aus.close();
    if (!aus) {
      throw std::system_error(errno ? errno : EIO, std::generic_category(),
                              "Die Aufbaudatei ist nicht schreibbar: " + datei.pfad().string());
    }
  }
  std::vector<std::string> argumente = {Zuzazidlabor::datei("zuzazid/katalog", tisch.wurzel).string(),
                                        datei.pfad().string(), "--messung", messung, "--threads", tisch.threads};
  for (const auto& [name, wert] : setze) {
    argumente.push_back("--setze");
    argumente.push_back(name + "=" + zuzazid::auftragsZahl(wert));
  }
  return tisch.programme->programm("steinaufbau", argumente);
}

}  // namespace Werkbank
