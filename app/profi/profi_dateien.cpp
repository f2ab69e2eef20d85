// The Pro model's files: opening and saving programs, exports of runs, conversion, the working copy.
#include <algorithm>
#include <cctype>
#include <memory>

#include <glibmm/main.h>

#include "plattform/atomar.h"
#include "plattform/dateien.h"
#include "plattform/utf8.h"
#include "plattform/vorgaben.h"
#include "profi/auftraege.h"
#include "profi/ausgabe.h"
#include "profi/profi.h"
#include "profi/profi_entwurf.h"
#include "profi/profi_fehler.h"
#include "profi/umschreiben.h"

namespace {

// The largest program file the editor takes.
constexpr size_t kHoechstensDatei = size_t{64} << 20;

// "Sichern fehlgeschlagen: „<path>“ (<cause>)."
std::string nichtGesichert(const std::filesystem::path& ziel, const std::string& grund) {
  return plattform::gueltigesUtf8("Sichern fehlgeschlagen: „" + ziel.string() + "“ (" + grund + ").");
}

std::string klein(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether the run `id` is still in the list (a deletion takes it out at once).
bool gelistet(const std::vector<Lauf>& verlauf, const plattform::Uuid& id) {
  return std::any_of(verlauf.begin(), verlauf.end(), [&](const Lauf& l) { return l.id == id; });
}

}  // namespace

void Profi::setzeBlatt(Blatt blatt) { blatt_ = std::move(blatt); }

void Profi::zeigeBlatt(const Dateiwahl& wahl, std::function<void(const std::filesystem::path&)> gewaehlt) {
  if (!blatt_) return;
  blatt_(wahl, [lebt = std::weak_ptr<Lebt>(lebt_), gewaehlt = std::move(gewaehlt)](const std::filesystem::path& p) {
    if (lebt.lock()) gewaehlt(p);
  });
}

void Profi::oeffnen() {
  zeigeBlatt({Dateiwahl::Art::oeffnen, ""}, [this](const std::filesystem::path& datei) { oeffnen(datei); });
}

void Profi::oeffnen(const std::filesystem::path& datei) {
  const std::string name = plattform::gueltigesUtf8(datei.filename().string());
  std::optional<std::string> inhalt = plattform::liesDatei(datei, kHoechstensDatei);
  if (!inhalt || plattform::gueltigesUtf8(*inhalt) != *inhalt) {
    melden("„" + name + "“ ließ sich nicht als Text lesen.", false);
    return;
  }
  const bool qasm = klein(datei.extension().string()) == ".qasm" || inhalt->find("OPENQASM") != std::string::npos;
  setzen(std::move(*inhalt), qasm ? ProgrammFormat::qasm : ProgrammFormat::eigen,
         plattform::gueltigesUtf8(datei.stem().string()), datei);
}

void Profi::programmSichern(bool unter) {
  if (!unter && datei_) {
    const std::filesystem::path ziel = *datei_;
    schreiben(text_, ziel);
    return;
  }
  std::string vorschlag = (titel_.empty() ? std::string("programm") : titel_) +
                          (format_ == ProgrammFormat::qasm ? ".qasm" : ".txt");
  zeigeBlatt({Dateiwahl::Art::sichern, std::move(vorschlag)}, [this](const std::filesystem::path& ziel) {
    if (schreiben(text_, ziel)) setzeDatei(ziel);
  });
}

bool Profi::schreiben(std::string_view bytes, const std::filesystem::path& ziel) {
  if (std::optional<std::string> fehler = plattform::schreibeAtomar(ziel, bytes)) {
    melden(nichtGesichert(ziel, *fehler), false);
    return false;
  }
  return true;
}

void Profi::ausgeben(const Lauf& lauf, Ausgabeart art) {
  if (art == Ausgabeart::npy && !felder_.count(lauf.id)) {
    // The bytes are not kept: run the program again with its stored settings and seed, and export only
    // when the redrawn answers are those of the stored run.
    auto gezogen = std::make_shared<std::vector<uint8_t>>();
    nebenher(
        [rechnen = dienste_.rechnen, lauf, gezogen] {
          auto [neu, feld] = rechnen(lauf);
          if (!feld) throw ProfiFehler("Die Antworten ließen sich nicht neu ziehen.");
          if (neu.haeufig != lauf.haeufig || neu.verschieden != lauf.verschieden || neu.rest != lauf.rest) {
            throw ProfiFehler("Die neu gezogenen Antworten passen nicht zum gespeicherten Lauf.");
          }
          *gezogen = std::move(*feld);
        },
        [this, lauf, gezogen] {
          // Deleted while its answers were drawn: nothing of it is kept or offered.
          if (!gelistet(verlauf_, lauf.id)) return;
          felder_[lauf.id] = std::move(*gezogen);
          ausgeben(lauf, Ausgabeart::npy);
        });
    return;
  }
  std::string inhalt;
  switch (art) {
    case Ausgabeart::json: {
      std::optional<std::string> json = ProfiRechner::json(lauf);
      if (!json) {
        setzeErgebnisMeldung("Sichern fehlgeschlagen: Der Lauf enthält eine Zahl, die nicht endlich ist.");
        return;
      }
      inhalt = std::move(*json);
      break;
    }
    case Ausgabeart::csv:
      inhalt = ProfiRechner::csv(lauf);
      break;
    case Ausgabeart::npy:
      // The shape is the shot count the job used, so it matches the bytes.
      inhalt = ProfiRechner::npy(felder_.at(lauf.id), ProfiRechner::schussZahl(lauf.einstellungen.schuesse), lauf.qubits);
      break;
  }
  std::string vorschlag = (lauf.titel.empty() ? std::string("lauf") : lauf.titel) + "-" +
                          (art == Ausgabeart::npy ? "antworten" : "ergebnis") + "." + endung(art);
  zeigeBlatt({Dateiwahl::Art::sichern, std::move(vorschlag)},
             [this, id = lauf.id, inhalt = std::move(inhalt)](const std::filesystem::path& ziel) {
               // Deleted while the panel was open: nothing of it is saved.
               if (!gelistet(verlauf_, id)) return;
               if (std::optional<std::string> fehler = plattform::schreibeAtomar(ziel, inhalt)) {
                 setzeErgebnisMeldung(nichtGesichert(ziel, *fehler));
               }
             });
}

void Profi::umschreiben() {
  std::string neu;
  try {
    neu = format_ == ProgrammFormat::qasm ? ProgrammLeser::nachPhasenhof(text_) : ProgrammLeser::nachOpenQASM(text_);
  } catch (const ProfiFehler& e) {
    melden(e.text, false);
    setzeFehlerZeile(e.zeile);
    return;
  } catch (const std::exception& e) {
    melden(e.what(), false);
    return;
  }
  const ProgrammFormat anderes = format_ == ProgrammFormat::qasm ? ProgrammFormat::eigen : ProgrammFormat::qasm;
  setzen(std::move(neu), anderes, titel_, std::nullopt);
}

void Profi::entwurfSichern() {
  entwurfUhr_.disconnect();
  // What the person deleted is not brought back by a close or the application's end.
  if (entwurfEntfernt_) return;
  vorgaben_.setzeText(profi_entwurf::kText, text_);
  vorgaben_.setzeText(profi_entwurf::kFormat, programm_format::rohwert(format_));
  vorgaben_.setzeText(profi_entwurf::kTitel, titel_);
}

std::optional<std::string> Profi::entwurfVergessen() {
  entwurfUhr_.disconnect();
  entwurfEntfernt_ = true;
  std::optional<std::string> grund;
  for (const char* schluessel : {profi_entwurf::kText, profi_entwurf::kFormat, profi_entwurf::kTitel}) {
    std::optional<std::string> g = vorgaben_.entfernen(schluessel);
    if (g && !grund) grund = std::move(g);
  }
  return grund;
}

void Profi::entwurfVormerken() {
  // Written a moment after the last change too, so a crash loses at most the last two seconds of edits.
  entwurfEntfernt_ = false;
  entwurfUhr_.disconnect();
  entwurfUhr_ = Glib::signal_timeout().connect(
      [this] {
        entwurfSichern();
        return false;
      },
      profi_entwurf::kPauseMs);
}
