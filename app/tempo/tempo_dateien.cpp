// The report's files: written into a fixed temporary folder, copied where the user chooses, attached to an
// e-mail to the maker.
#include "plattform/atomar.h"
#include "plattform/dateien.h"
#include "plattform/marke.h"
#include "plattform/ordner.h"
#include "plattform/programm_start.h"
#include "tempo/tempo.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_texte.h"

namespace fs = std::filesystem;

std::optional<std::vector<fs::path>> Tempo::berichtDateien() {
  if (!bericht_) return std::nullopt;
  std::error_code fehler;
  fs::path tmp = fs::temp_directory_path(fehler);
  if (fehler) tmp = plattform::temporaerOrdner();
  const fs::path ordner = tmp / "PhasenhofTempo";
  plattform::ordnerAnlegen(ordner);
  const std::string stamm = tempo_texte::dateiStamm(*bericht_);
  const fs::path html = ordner / (stamm + ".html");
  const fs::path json = ordner / (stamm + ".json");
  const std::optional<std::string> text = tempo_json::text(*bericht_);
  if (plattform::schreibeAtomar(html, tempo_bericht::html(*bericht_)) || !text ||
      plattform::schreibeAtomar(json, *text)) {
    setzeMeldung("Der Bericht ließ sich nicht schreiben.");
    return std::nullopt;
  }
  return std::vector<fs::path>{html, json};
}

void Tempo::berichtSichern() {
  const std::optional<std::vector<fs::path>> dateien = berichtDateien();
  if (!dateien || !ordnerWaehler_) return;
  ordnerWaehler_([dateien = *dateien, lebt = std::weak_ptr<Lebt>(lebt_)](const fs::path& ordner) {
    std::vector<fs::path> ziele;
    for (const fs::path& d : dateien) {
      const fs::path ziel = ordner / d.filename();
      plattform::kopiereDatei(d, ziel);
      ziele.push_back(ziel);
    }
    std::shared_ptr<Lebt> l = lebt.lock();
    if (l && l->tempo->zeiger_) l->tempo->zeiger_(ziele);
  });
}

void Tempo::anTannwerft() {
  if (!bericht_) return;
  const std::optional<std::vector<fs::path>> dateien = berichtDateien();
  if (!dateien) return;
  const std::optional<std::string> mail = plattform::imSuchpfad("xdg-email");
  if (!mail) {
    setzeMeldung(tempo_texte::keinMailProgramm());
    return;
  }
  const std::vector<std::string> argumente = {*mail,
                                              "--subject",
                                              tempo_texte::mailBetreff(*bericht_),
                                              "--body",
                                              tempo_texte::mailText(*bericht_),
                                              "--attach",
                                              (*dateien)[0].string(),
                                              "--attach",
                                              (*dateien)[1].string(),
                                              std::string(marke::kontakt)};
  // Started on its own (not in a process group that is killed at the end): the mail program it opens
  // outlives it. Its exit status arrives on the main loop.
  const bool gestartet = plattform::programmStarten(argumente, [lebt = std::weak_ptr<Lebt>(lebt_)](bool erfolgreich) {
    std::shared_ptr<Lebt> l = lebt.lock();
    if (l && !erfolgreich) l->tempo->setzeMeldung(tempo_texte::mailNichtGeoeffnet());
  });
  if (!gestartet) setzeMeldung(tempo_texte::mailNichtGeoeffnet());
}
