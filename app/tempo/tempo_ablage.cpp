#include "tempo/tempo_ablage.h"

#include "plattform/atomar.h"
#include "plattform/dateien.h"
#include "plattform/ordner.h"
#include "plattform/python_kandidaten.h"
#include "plattform/unlesbar.h"
#include "tempo/tempo_json.h"

namespace tempo_ablage {

namespace {

// A report is a few kilobytes; anything far larger is not ours.
constexpr size_t kHoechstens = 64u << 20;

std::filesystem::path letzter() { return ordner() / "letzter.json"; }

bool gibtEs(const std::filesystem::path& datei) {
  std::error_code fehler;
  return std::filesystem::symlink_status(datei, fehler).type() != std::filesystem::file_type::not_found;
}

std::optional<TempoBericht> lesen(const std::filesystem::path& datei) {
  auto text = plattform::liesDatei(datei, kHoechstens);
  if (!text) return std::nullopt;
  return tempo_json::lesenText(*text);
}

}  // namespace

std::filesystem::path ordner() {
  std::filesystem::path o = plattform::datenOrdner() / "Tempo";
  plattform::ordnerAnlegen(o);
  return o;
}

std::optional<TempoBericht> laden() {
  const std::filesystem::path datei = letzter();
  if (!gibtEs(datei)) return std::nullopt;
  std::optional<TempoBericht> bericht = lesen(datei);
  if (!bericht) plattform::unlesbar::beiseitelegen(datei);
  return bericht;
}

void sichern(const TempoBericht& bericht) {
  std::optional<std::string> text = tempo_json::text(bericht);
  if (!text) return;
  const std::filesystem::path datei = letzter();
  // Checked again here: the file may have changed since it was loaded, or could not be moved aside then.
  if (gibtEs(datei) && !lesen(datei) && !plattform::unlesbar::beiseitelegen(datei)) return;
  plattform::schreibeAtomar(datei, *text);
}

void allesLoeschen() {
  plattform::entferneOrdner(ordner());
  plattform::eigenePythonsLoeschen();
}

}  // namespace tempo_ablage
