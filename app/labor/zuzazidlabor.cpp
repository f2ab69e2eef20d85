#include "labor/zuzazidlabor.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "plattform/dateien.h"
#include "plattform/ressourcen.h"

namespace Zuzazidlabor {

const std::filesystem::path& wurzel() {
  static const std::filesystem::path ordner = plattform::ressource("diamantlabor");
  return ordner;
}

const std::filesystem::path& helfer() {
  static const std::filesystem::path ordner =
      (plattform::programmOrdner() / ".." / "libexec" / "phasenhof").lexically_normal();
  return ordner;
}

std::filesystem::path datei(std::string_view name, const std::filesystem::path& ordner) {
  return ordner / std::filesystem::path(name);
}

std::optional<std::string> lies(std::string_view name, const std::filesystem::path& ordner) {
  return plattform::liesDatei(datei(name, ordner), std::numeric_limits<size_t>::max());
}

std::optional<nlohmann::json> json(std::string_view name, const std::filesystem::path& ordner) {
  const std::optional<std::string> text = lies(name, ordner);
  if (!text) return std::nullopt;
  nlohmann::json wert = nlohmann::json::parse(*text, nullptr, false);
  if (!wert.is_object() && !wert.is_array()) return std::nullopt;  // also the parser's "discarded"
  return wert;
}

std::optional<double> zahl(const nlohmann::json* wert) {
  if (wert == nullptr || !wert->is_number()) return std::nullopt;  // is_number() is false for Booleans
  return wert->get<double>();
}

std::optional<double> zahl(const nlohmann::json& wert) { return zahl(&wert); }

std::string r(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char puffer[64];
  std::to_chars_result ende;
  if (x == std::trunc(x) && std::fabs(x) < 1e16) {
    ende = std::to_chars(puffer, puffer + sizeof puffer, x, std::chars_format::fixed, 1);
  } else {
    ende = std::to_chars(puffer, puffer + sizeof puffer, x);
  }
  return std::string(puffer, ende.ptr);
}

}  // namespace Zuzazidlabor
