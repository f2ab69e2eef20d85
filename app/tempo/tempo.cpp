// The benchmark model's fields, its real services and the search for competitors.
#include "tempo/tempo.h"

#include <algorithm>

#include "kern/kern.h"
#include "plattform/eigener_ordner.h"
#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "plattform/kindprozess.h"
#include "plattform/python_kandidaten.h"
#include "tempo/kern_messen.h"
#include "tempo/skript_zeilen.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_maschine.h"
#include "tempo/tempo_skript.h"
#include "tempo/tempo_texte.h"

namespace {

// A probe of one interpreter ends after this many seconds.
constexpr double kProbeGrenze = 60;

}  // namespace

TempoDienste TempoDienste::echt() {
  TempoDienste d;
  d.kernMessen = [](const nlohmann::json& fall, bool einfach, const std::function<void(double)>& beiLauf) {
    return kern_messen::mitKern(fall, einfach, beiLauf);
  };
  d.ausfuehren = [](const std::string& python, const std::vector<std::string>& argumente, double grenze,
                    const Zeile& zeile) { return tempo_skript::ausfuehren(python, argumente, grenze, zeile); };
  d.zustand = [] { return tempo_maschine::zustand(MaschinenQuelle::echt()); };
  d.macAngaben = [] { return tempo_maschine::angaben(MaschinenQuelle::echt()); };
  d.kandidaten = [] { return plattform::pythonKandidaten(); };
  d.kernAbbrechen = [] { Kern::abbrechen(); };
  d.skriptVorab = []() -> std::optional<std::string> {
    if (std::optional<std::string> grund = plattform::kindUmgebungFehler()) return grund;
    return plattform::EigenerOrdner().fehler();
  };
  d.faelle = tempo_skript::faelle();
  return d;
}

Tempo& Tempo::shared() {
  static Tempo* const einziges = new Tempo();
  return *einziges;
}

Tempo::Tempo(TempoDienste dienste)
    : dienste_(std::move(dienste)),
      lebt_(std::make_shared<Lebt>(Lebt{this})),
      abbruch_(std::make_shared<std::atomic<bool>>(false)),
      bericht_(tempo_ablage::laden()) {}

Tempo::~Tempo() = default;

void Tempo::zurueck(const std::weak_ptr<Lebt>& lebt, std::function<void(Tempo&)> schritt) {
  plattform::aufHauptschleife([lebt, schritt = std::move(schritt)] {
    if (std::shared_ptr<Lebt> l = lebt.lock()) schritt(*l->tempo);
  });
}

// ---- Fields.

void Tempo::setzeUmfang(TempoUmfang umfang) {
  umfang_ = umfang;
  umfangGeaendert_.emit();
}

void Tempo::setzeGewaehlt(std::set<std::string> gewaehlt) {
  gewaehlt_ = std::move(gewaehlt);
  gewaehltGeaendert_.emit();
}

void Tempo::setzeMeldung(std::optional<std::string> meldung) {
  meldung_ = std::move(meldung);
  meldungGeaendert_.emit();
}

void Tempo::vergessen() {
  ++epoche_;
  if (laeuft_) abbrechen();
  bericht_.reset();
  berichtGeaendert_.emit();
}

// ---- Search.

void Tempo::suchen() {
  if (suchtPython_) return;
  suchtPython_ = true;
  suchtGeaendert_.emit();
  setzeMeldung(std::nullopt);
  plattform::imHintergrund([lebt = std::weak_ptr<Lebt>(lebt_), kandidaten = dienste_.kandidaten,
                            ausfuehren = dienste_.ausfuehren, vorab = dienste_.skriptVorab] {
    if (std::optional<std::string> grund = vorab ? vorab() : std::nullopt) {
      zurueck(lebt, [grund = std::move(*grund)](Tempo& t) { t.suchenFertig({}, std::nullopt, grund); });
      return;
    }
    std::vector<std::pair<std::string, std::string>> antworten;  // interpreter, output of a successful probe
    std::vector<std::string> gefragt = kandidaten();
    for (const std::string& python : gefragt) {
      std::optional<SkriptAntwort> a = ausfuehren(python, {"probe"}, kProbeGrenze, {});
      if (a && a->beendet) break;  // the program is ending
      if (a && a->status == 0) antworten.emplace_back(python, std::move(a->text));
    }
    std::vector<Gegner> gefunden = skript_zeilen::gefunden(antworten);
    zurueck(lebt, [gefunden = std::move(gefunden), gefragt = std::move(gefragt)](Tempo& t) mutable {
      t.suchenFertig(std::move(gefunden), std::move(gefragt));
    });
  });
}

void Tempo::suchenFertig(std::vector<Gegner> gefunden, std::optional<std::vector<std::string>> gefragt,
                         std::optional<std::string> ohneSuche) {
  gefunden_ = std::move(gefunden);
  gefragt_ = std::move(gefragt);
  ohneSuche_ = std::move(ohneSuche);
  gefundenGeaendert_.emit();
  std::set<std::string> alle;
  for (const Gegner& g : gefunden_) alle.insert(g.key);
  setzeGewaehlt(std::move(alle));
  suchtPython_ = false;
  suchtGeaendert_.emit();
}

void Tempo::pythonWaehlen() {
  if (!waehler_) return;
  waehler_([lebt = std::weak_ptr<Lebt>(lebt_)](const std::filesystem::path& pfad) {
    if (std::shared_ptr<Lebt> l = lebt.lock()) l->tempo->pythonGewaehlt(pfad);
  });
}

void Tempo::pythonGewaehlt(const std::filesystem::path& gewaehlt) {
  std::filesystem::path python = gewaehlt;
  std::error_code fehler;
  if (std::filesystem::is_directory(gewaehlt, fehler)) {
    const std::optional<std::filesystem::path> imOrdner = plattform::pythonImOrdner(gewaehlt);
    if (!imOrdner) {
      setzeMeldung(tempo_texte::kKeinPythonImOrdner);
      return;
    }
    python = *imOrdner;
  }
  std::vector<std::string> eigene = plattform::eigenePythons();
  if (std::find(eigene.begin(), eigene.end(), python.string()) == eigene.end()) {
    eigene.push_back(python.string());
    plattform::setzeEigenePythons(eigene);
  }
  suchen();
}
