#include "tempo/tempo.h"

#include "plattform/dateien.h"
#include "plattform/ordner.h"
#include "plattform/vorgaben.h"

namespace {

// A report is a few kilobytes; anything far larger is not ours.
constexpr size_t kHoechstens = 64u << 20;

}  // namespace

Tempo& Tempo::shared() {
  static Tempo einziges;
  return einziges;
}

std::filesystem::path Tempo::ordner() {
  std::filesystem::path o = plattform::datenOrdner() / "Tempo";
  plattform::ordnerAnlegen(o);
  return o;
}

std::optional<nlohmann::json> Tempo::laden() {
  auto text = plattform::liesDatei(ordner() / "letzter.json", kHoechstens);
  if (!text) return std::nullopt;
  nlohmann::json bericht = nlohmann::json::parse(*text, nullptr, false);
  if (!bericht.is_object()) return std::nullopt;
  return bericht;
}

void Tempo::allesLoeschen() {
  plattform::entferneOrdner(ordner());
  plattform::Vorgaben::global().entfernen("tempoPython");
}

Tempo::Tempo() : bericht_(laden()) {}

void Tempo::vergessen() {
  bericht_.reset();
  berichtGeaendert_.emit();
}
