/*
 * Locates the lab's folders and reads files below them. The readers build on one another: json
 * parses what lies returns, and lies opens the path that datei joins.
 */
#include "labor/zuzazidlabor.h"

#include <limits>

#include "plattform/dateien.h"
#include "plattform/ressourcen.h"

namespace Zuzazidlabor {

const std::filesystem::path& wurzel() {
  // Initialised once, even with several threads calling, so the returned reference stays valid and
  // unchanged.
  static const std::filesystem::path ordner = plattform::ressource(datenordner);
  return ordner;
}

const std::filesystem::path& helfer() {
  // The ".." is resolved in the text alone, without the disk: /opt/x/bin becomes
  // /opt/x/libexec/phasenhof.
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
  // The false turns exceptions off; broken text gives a discarded value instead.
  nlohmann::json wert = nlohmann::json::parse(*text, nullptr, false);
  if (!wert.is_object() && !wert.is_array()) return std::nullopt;  // also the parser's "discarded"
  return wert;
}

}  // namespace Zuzazidlabor
