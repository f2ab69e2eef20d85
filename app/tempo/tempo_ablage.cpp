#include "tempo/tempo_ablage.h"

#include <string_view>

#include "plattform/atomar.h"
#include "plattform/atomar_reste.h"
#include "plattform/dateien.h"
#include "plattform/fehlergrund.h"
#include "plattform/ordner.h"
#include "plattform/python_kandidaten.h"
#include "plattform/unlesbar.h"
#include "plattform/vorgaben.h"
#include "tempo/tempo_json.h"

namespace tempo_ablage {

namespace {

// A report is a few kilobytes; anything far larger is not ours.
constexpr size_t kHoechstens = 64u << 20;

// The last report's name, the only file written in the folder.
constexpr std::string_view kName = "letzter.json";

std::filesystem::path ordnerPfad() { return plattform::datenOrdner() / "Tempo"; }

// The report at `datei`, or nothing with `grund` saying why it could not be read.
std::optional<TempoBericht> lesen(const std::filesystem::path& datei, std::string& grund) {
  const std::optional<std::string> text = plattform::liesDatei(datei, kHoechstens);
  if (!text) {
    grund = plattform::unlesbar::lesegrund(datei, kHoechstens);
    return std::nullopt;
  }
  std::optional<TempoBericht> bericht = tempo_json::lesenText(*text);
  if (!bericht) grund = "kein vollständiger Bericht";
  return bericht;
}

}  // namespace

std::filesystem::path ordner() {
  std::filesystem::path o = ordnerPfad();
  plattform::ordnerAnlegen(o);
  return o;
}

std::optional<TempoBericht> laden() {
  const std::filesystem::path datei = ordner() / "letzter.json";
  // Nothing stored yet, also behind a link whose target is missing.
  if (plattform::unlesbar::nichtsDa(datei)) return std::nullopt;
  std::string grund;
  std::optional<TempoBericht> bericht = lesen(datei, grund);
  if (!bericht) plattform::unlesbar::beiseitelegen(datei, grund);
  return bericht;
}

std::optional<std::string> sichern(const TempoBericht& bericht) {
  const std::filesystem::path datei = ordnerPfad() / "letzter.json";
  const auto nichtGespeichert = [&](const std::string& grund) {
    return "Der Bericht ließ sich nicht speichern: " + datei.string() + " (" + grund + ").";
  };
  std::optional<std::string> text = tempo_json::text(bericht);
  if (!text) return nichtGespeichert("er enthält eine Zahl, die nicht endlich ist");
  // The folder, and behind a link the folder it leads into (which is never made: a disk not mounted now).
  if (std::optional<std::string> grund = plattform::ordnerAnlegenFuer(datei)) return nichtGespeichert(*grund);
  // A place that cannot be looked at is told by its cause, not taken for an unreadable report.
  std::error_code fehler;
  if (std::filesystem::symlink_status(datei, fehler).type() == std::filesystem::file_type::none)
    return nichtGespeichert(plattform::fehlerGrund(fehler));
  // Checked again here: the file may have changed since it was loaded, or could not be moved aside then.
  std::string kaputt;
  if (!plattform::unlesbar::nichtsDa(datei) && !lesen(datei, kaputt)) {
    std::string warum;
    if (!plattform::unlesbar::beiseitelegen(datei, kaputt, &warum)) return nichtGespeichert(warum);
  }
  plattform::entferneAtomarReste(datei);
  if (const std::optional<std::string> grund = plattform::schreibeAtomar(datei, *text)) return nichtGespeichert(*grund);
  return std::nullopt;
}

std::vector<plattform::Geblieben> allesLoeschen() {
  // The copies kept aside first, beside the report and beside where its link leads: the link goes next.
  std::vector<plattform::Geblieben> geblieben = plattform::unlesbar::kopienEntfernen(ordnerPfad() / kName);
  const auto eigen = [](std::string_view name) { return name == kName; };
  for (plattform::Geblieben& g : plattform::entferneEigenes(ordnerPfad(), eigen)) geblieben.push_back(std::move(g));
  if (std::optional<std::string> grund = plattform::eigenePythonsLoeschen())
    geblieben.push_back({plattform::Vorgaben::global().datei(), std::move(*grund)});
  return geblieben;
}

}  // namespace tempo_ablage
