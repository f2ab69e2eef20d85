#include "tempo/tempo_ablage.h"

#include "plattform/atomar.h"
#include "plattform/atomar_reste.h"
#include "plattform/dateien.h"
#include "plattform/fehlergrund.h"
#include "plattform/ordner.h"
#include "plattform/python_kandidaten.h"
#include "plattform/unlesbar.h"
#include "tempo/tempo_json.h"

namespace tempo_ablage {

namespace {

// A report is a few kilobytes; anything far larger is not ours.
constexpr size_t kHoechstens = 64u << 20;

std::filesystem::path ordnerPfad() { return plattform::datenOrdner() / "Tempo"; }

// Also an entry that cannot be looked at counts: it may be a report, and it is never written over unseen.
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
  std::filesystem::path o = ordnerPfad();
  plattform::ordnerAnlegen(o);
  return o;
}

std::optional<TempoBericht> laden() {
  const std::filesystem::path datei = ordner() / "letzter.json";
  if (!gibtEs(datei)) return std::nullopt;
  std::optional<TempoBericht> bericht = lesen(datei);
  if (!bericht) plattform::unlesbar::beiseitelegen(datei);
  return bericht;
}

std::optional<std::string> sichern(const TempoBericht& bericht) {
  const std::filesystem::path datei = ordnerPfad() / "letzter.json";
  const auto nichtGespeichert = [&](const std::string& grund) {
    return "Der Bericht ließ sich nicht speichern: " + datei.string() + " (" + grund + ").";
  };
  std::optional<std::string> text = tempo_json::text(bericht);
  if (!text) return nichtGespeichert("er enthält eine Zahl, die nicht endlich ist");
  if (std::optional<std::string> grund = plattform::ordnerAnlegen(ordnerPfad())) return nichtGespeichert(*grund);
  // A place that cannot be looked at is told by its cause, not taken for an unreadable report.
  std::error_code fehler;
  if (std::filesystem::symlink_status(datei, fehler).type() == std::filesystem::file_type::none)
    return nichtGespeichert(plattform::fehlerGrund(fehler));
  // Checked again here: the file may have changed since it was loaded, or could not be moved aside then.
  if (gibtEs(datei) && !lesen(datei) && !plattform::unlesbar::beiseitelegen(datei))
    return nichtGespeichert("die unlesbare Datei dort ließ sich nicht beiseitelegen");
  plattform::entferneAtomarReste(datei);
  if (const std::optional<std::string> grund = plattform::schreibeAtomar(datei, *text)) return nichtGespeichert(*grund);
  return std::nullopt;
}

void allesLoeschen() {
  plattform::entferneOrdner(ordner());
  plattform::eigenePythonsLoeschen();
}

}  // namespace tempo_ablage
