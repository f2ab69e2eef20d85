// The report's files: written into a folder of the user's own temporary folder, saved where the user
// chooses, attached to an e-mail to the maker.
#include "tempo/tempo_dateien.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "plattform/atomar.h"
#include "plattform/eigener_ordner.h"
#include "plattform/eigener_temporaerordner.h"
#include "plattform/fehlergrund.h"
#include "plattform/fremd_aenderbar.h"
#include "plattform/ganz_entfernen.h"
#include "plattform/marke.h"
#include "plattform/ordner.h"
#include "plattform/programm_start.h"
#include "tempo/tempo.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_texte.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNichtGeschrieben = "Der Bericht ließ sich nicht schreiben.";
constexpr const char* kNichtGesichert = "Der Bericht ließ sich nicht sichern.";
constexpr const char* kOrdnerName = "PhasenhofTempo";

// The report's two files, name and content, the page first; nothing when the report holds a number that
// JSON cannot.
using Inhalte = std::vector<std::pair<std::string, std::string>>;
std::optional<Inhalte> inhalte(const TempoBericht& bericht) {
  std::optional<std::string> text = tempo_json::text(bericht);
  if (!text) return std::nullopt;
  const std::string stamm = tempo_texte::dateiStamm(bericht);
  return Inhalte{{stamm + ".html", tempo_bericht::html(bericht)}, {stamm + ".json", std::move(*text)}};
}

// The report's files could not be written into the temporary folder: where, and why.
std::string nichtGeschrieben(const fs::path& pfad, const std::string& grund) {
  return "Der Bericht ließ sich nicht schreiben: „" + pfad.string() + "“ (" + grund + ").";
}

// Why `ziel` was not saved, and the page saved before it, if any.
std::string nichtGesichert(const fs::path& ziel, const std::string& grund, const std::vector<fs::path>& gesichert) {
  std::string text = "„" + ziel.string() + "“ ließ sich nicht schreiben (" + grund + ").";
  for (const fs::path& d : gesichert) text += " „" + d.string() + "“ ist gesichert.";
  return text;
}

}  // namespace

void Tempo::alarmieren(const std::string& titel, const std::string& text) {
  if (alarm_) {
    alarm_(titel, text);
  } else {
    setzeMeldung(titel + "\n" + text);
  }
}

std::optional<std::vector<fs::path>> Tempo::berichtDateien() {
  if (!bericht_) return std::nullopt;
  const std::optional<Inhalte> dateien = inhalte(*bericht_);
  if (!dateien) {
    setzeMeldung(kNichtGeschrieben);
    return std::nullopt;
  }
  // A full path: the paths go to programs that do not share this working folder (the mail program, the
  // file manager, whoever takes them from the clipboard). The mail program would attach files that someone
  // else could have replaced: the folder, and the whole way to it, are the user's and root's alone.
  const plattform::EigenerTemporaerOrdner basis = plattform::eigenerTemporaerOrdner();
  if (basis.pfad.empty()) {
    setzeMeldung(nichtGeschrieben(basis.abgelehnt, basis.grund) + " " + basis.ausweg);
    return std::nullopt;
  }
  const fs::path ordner = basis.pfad / kOrdnerName;
  const std::string ausweg = plattform::andererTemporaerOrdner(basis.pfad);
  if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST) {
    setzeMeldung(nichtGeschrieben(ordner, plattform::fehlerGrund(errno)) + " " + ausweg);
    return std::nullopt;
  }
  // What is written here for sharing goes when the program ends.
  plattform::amEndeEntfernen(ordner);
  if (const std::optional<std::string> grund = plattform::fremdAenderbar(ordner, true)) {
    setzeMeldung(nichtGeschrieben(ordner, *grund) + " " + ausweg);
    return std::nullopt;
  }
  std::vector<fs::path> pfade;
  for (const auto& [name, inhalt] : *dateien) {
    pfade.push_back(ordner / name);
    if (const std::optional<std::string> grund = plattform::schreibeAtomar(pfade.back(), inhalt)) {
      setzeMeldung(nichtGeschrieben(pfade.back(), *grund) + " " + ausweg);
      return std::nullopt;
    }
  }
  return pfade;
}

void Tempo::berichtSichern() {
  if (!bericht_ || !ordnerWaehler_) return;
  std::optional<Inhalte> dateien = inhalte(*bericht_);
  if (!dateien) {
    setzeMeldung(kNichtGeschrieben);
    return;
  }
  ordnerWaehler_([dateien = std::move(*dateien), lebt = std::weak_ptr<Lebt>(lebt_)](const fs::path& ordner) {
    std::vector<fs::path> ziele;
    for (const auto& [name, inhalt] : dateien) {
      const fs::path ziel = ordner / name;
      // Beside the target, then renamed over it: an earlier report of the day stays until this one is whole.
      if (const std::optional<std::string> grund = plattform::schreibeAtomar(ziel, inhalt)) {
        if (std::shared_ptr<Lebt> l = lebt.lock()) l->tempo->alarmieren(kNichtGesichert, nichtGesichert(ziel, *grund, ziele));
        return;
      }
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

namespace tempo_dateien {

std::vector<plattform::Geblieben> entfernen() {
  const plattform::EigenerTemporaerOrdner basis = plattform::eigenerTemporaerOrdner();
  if (basis.pfad.empty()) return {};
  const fs::path ordner = basis.pfad / kOrdnerName;
  if (std::optional<std::string> grund = plattform::ganzEntfernen(ordner)) return {{ordner, std::move(*grund)}};
  return {};
}

}  // namespace tempo_dateien
