/*
 * Supplies the example programs by decoding a JSON file as a whole and falling back to one
 * built-in program. Callers therefore get a non-empty list and no error to handle. The
 * process-wide list takes the same path, with the shipped resource as its file.
 */
#include "profi/beispiele.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "plattform/dateien.h"
#include "plattform/ressourcen.h"

namespace Beispiele {
namespace {

// A whole array of examples, or nothing when any element is not one.
std::optional<std::vector<Beispiel>> dekodieren(const std::string& text) {
  // The last argument turns exceptions off; broken text gives a discarded value instead.
  const nlohmann::json wert = nlohmann::json::parse(text, nullptr, false);
  if (wert.is_discarded() || !wert.is_array()) return std::nullopt;
  std::vector<Beispiel> liste;
  for (const nlohmann::json& e : wert) {
    if (!e.is_object()) return std::nullopt;
    const auto titel = e.find("titel"), format = e.find("format"), text = e.find("text");
    // The comparisons with end() must come first, because the type checks dereference the
    // iterators.
    if (titel == e.end() || format == e.end() || text == e.end() || !titel->is_string() || !format->is_string() ||
        !text->is_string())
      return std::nullopt;
    const std::optional<ProgrammFormat> f = programm_format::aus(format->get<std::string>());
    if (!f) return std::nullopt;
    liste.push_back(Beispiel{titel->get<std::string>(), *f, text->get<std::string>()});
  }
  return liste;
}

}  // namespace

Beispiel bellPaar() {
  return Beispiel{"Bell-Paar", ProgrammFormat::qasm,
                  "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\n"
                  "measure q -> c;\n"};
}

std::vector<Beispiel> ausDatei(const std::filesystem::path& datei) {
  const std::optional<std::string> text = plattform::liesDatei(datei, size_t{16} << 20);
  std::optional<std::vector<Beispiel>> liste = text ? dekodieren(*text) : std::nullopt;
  if (!liste || liste->empty()) return {bellPaar()};
  // Moves the vector out of the optional, which would otherwise be copied.
  return std::move(*liste);
}

const std::vector<Beispiel>& liste() {
  // Read once, even with concurrent first calls; later changes to the file go unnoticed.
  static const std::vector<Beispiel> beispiele = ausDatei(plattform::ressource("profi-beispiele.json"));
  return beispiele;
}

}  // namespace Beispiele
