#include "tempo/tempo_ablage.h"

#include "plattform/atomar.h"
#include "plattform/dateien.h"
#include "plattform/ordner.h"
#include "plattform/python_kandidaten.h"
#include "tempo/tempo_json.h"

namespace tempo_ablage {

namespace {

// A report is a few kilobytes; anything far larger is not ours.
constexpr size_t kHoechstens = 64u << 20;

}  // namespace

std::filesystem::path ordner() {
  std::filesystem::path o = plattform::datenOrdner() / "Tempo";
  plattform::ordnerAnlegen(o);
  return o;
}

std::optional<TempoBericht> laden() {
  auto text = plattform::liesDatei(ordner() / "letzter.json", kHoechstens);
  if (!text) return std::nullopt;
  return tempo_json::lesenText(*text);
}

void sichern(const TempoBericht& bericht) {
  std::optional<std::string> text = tempo_json::text(bericht);
  if (!text) return;
  plattform::schreibeAtomar(ordner() / "letzter.json", *text);
}

void allesLoeschen() {
  plattform::entferneOrdner(ordner());
  plattform::eigenePythonsLoeschen();
}

}  // namespace tempo_ablage
