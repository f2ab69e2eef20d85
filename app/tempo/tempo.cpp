// The benchmark model's fields, its real services and the search for competitors.
#include "tempo/tempo.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "plattform/eigener_ordner.h"
#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "plattform/kindprozess.h"
#include "plattform/python_echt.h"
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
  d.echtesPython = [](const std::string& python) { return plattform::echtesPython(python); };
  // An unset PATH is passed on as an empty string, since building a std::string from a null
  // pointer is undefined. Of the interpreters found only the first counts, and an empty list
  // becomes the empty string that the search reads as "no python3".
  d.python3 = [] {
    const char* suchpfad = std::getenv("PATH");
    const std::vector<std::string> python3 = plattform::aktivePythons("", "", suchpfad ? suchpfad : "");
    return python3.empty() ? std::string() : python3.front();
  };
  // The environment is checked first and its reason wins. Only when it passes is a working folder
  // made as a trial; that temporary object lasts just for the return statement, long enough to
  // hand over its error.
  d.skriptVorab = []() -> std::optional<std::string> {
    if (std::optional<std::string> grund = plattform::kindUmgebungFehler()) return grund;
    return plattform::EigenerOrdner().fehler();
  };
  d.faelle = tempo_skript::faelle();
  return d;
}

// The static holds a pointer, so program exit runs no destructor for the model, and a step that is
// still queued then finds it alive.
Tempo& Tempo::shared() {
  static Tempo* const einziges = new Tempo();
  return *einziges;
}

// The token stores this object's address, which is why the model can be neither copied nor moved.
// The stored report is read right here, on the thread that constructs the model.
Tempo::Tempo(TempoDienste dienste)
    : dienste_(std::move(dienste)),
      lebt_(std::make_shared<Lebt>(Lebt{this})),
      bericht_(tempo_ablage::laden()) {}

Tempo::~Tempo() = default;

void Tempo::zurueck(const std::weak_ptr<Lebt>& lebt, std::function<void(Tempo&)> schritt) {
  plattform::aufHauptschleife([lebt, schritt = std::move(schritt)] {
    // Locking keeps only the small token alive, not the model. The check is enough because steps
    // run on the main loop: the model must be destroyed on that thread too, or it could vanish
    // while a step is using it.
    if (std::shared_ptr<Lebt> l = lebt.lock()) schritt(*l->tempo);
  });
}

// ---- Fields.

void Tempo::setzeUmfang(TempoUmfang umfang) {
  // The signal fires even when the value is the same as before, so a listener that sets the field
  // again unconditionally from its handler would never come to an end.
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
  // Gone before the run's end is shown, so that the window shows no report between the two.
  bericht_.reset();
  if (laeuft_) laufVerwerfen();
  berichtGeaendert_.emit();
}

// ---- Search.

void Tempo::suchen() {
  // The flag is set before its signal and cleared in suchenFertig, so a handler that calls suchen
  // again meanwhile returns here and two searches never overlap.
  if (suchtPython_) return;
  suchtPython_ = true;
  suchtGeaendert_.emit();
  setzeMeldung(std::nullopt);
  // The background work gets copies of the services and a weak token, so it never touches the
  // model's fields from its own thread. The exchange takes the chosen interpreter out of the
  // model, so exactly one search checks it.
  plattform::imHintergrund([lebt = std::weak_ptr<Lebt>(lebt_), kandidaten = dienste_.kandidaten,
                            ausfuehren = dienste_.ausfuehren, vorab = dienste_.skriptVorab,
                            echtes = dienste_.echtesPython, python3 = dienste_.python3,
                            zuPruefen = std::exchange(zuPruefen_, std::nullopt)] {
    Funde funde;
    if (std::optional<std::string> grund = vorab ? vorab() : std::nullopt) {
      funde.ohneSuche = std::move(*grund);
      zurueck(lebt, [funde = std::move(funde)](Tempo& t) mutable { t.suchenFertig(std::move(funde)); });
      return;
    }
    const auto echt = [&](const std::string& python) -> std::optional<plattform::EchtesPython> {
      if (!echtes) return plattform::EchtesPython{python, false};
      return echtes(python);
    };
    std::vector<std::pair<std::string, std::string>> antworten;  // interpreter, output of a successful probe
    std::vector<std::string> gefragt;
    std::map<std::string, std::optional<plattform::EchtesPython>> geantwortet;  // by candidate
    std::set<std::string> gesehen;
    // Two candidates /a/python3 and /b/python3 that both run as /c/python3.12 lead to one probe,
    // of /c/python3.12, listed as "/a/python3 (/c/python3.12)". The second is dropped without a
    // trace in the list, or its competitors would be found twice.
    for (const std::string& python : kandidaten()) {
      // The interpreter the candidate runs as where the person works, run by its own path: a shim would
      // choose another from the script's folder. A candidate that runs as an earlier one's is that one.
      const std::optional<plattform::EchtesPython> e = geantwortet.emplace(python, echt(python)).first->second;
      // A candidate that does not answer is still listed as asked, but there is no interpreter to
      // probe.
      if (!e) {
        gefragt.push_back(python);
        continue;
      }
      if (!gesehen.insert(plattform::pythonNormalform(e->pfad)).second) continue;
      gefragt.push_back(e->pfad == python ? python : python + " (" + e->pfad + ")");
      std::optional<SkriptAntwort> a = ausfuehren(e->pfad, {"probe"}, kProbeGrenze, {});
      // Leaving the loop does not discard the search: the answers gathered so far are still
      // evaluated and posted, which also clears the searching flag.
      if (a && a->beendet) break;  // the program is ending
      if (a && a->status == 0) antworten.emplace_back(e->pfad, std::move(a->text));
    }
    funde.gefunden = skript_zeilen::gefunden(antworten);
    funde.gefragt = std::move(gefragt);
    // Reuses the answer from the loop so that no interpreter is asked twice; one that was not a
    // candidate, or was not reached, is asked now.
    const auto gefragtOder = [&](const std::string& python) {
      const auto it = geantwortet.find(python);
      return it != geantwortet.end() ? it->second : echt(python);
    };
    if (const std::string eigenes = python3 ? python3() : std::string(); !eigenes.empty())
      if (const std::optional<plattform::EchtesPython> e = gefragtOder(eigenes); e && e->verwaltet)
        funde.pipGesperrt = e->pfad;
    // Only a program that does not answer as Python is reported. One that answers but has no
    // competitor installed is not.
    if (zuPruefen && !gefragtOder(*zuPruefen)) funde.stumm = zuPruefen;
    zurueck(lebt, [funde = std::move(funde)](Tempo& t) mutable { t.suchenFertig(std::move(funde)); });
  });
}

// The order matters to listeners. The fields that share a signal are all stored before it fires,
// then the selection follows from the new list. The searching flag falls last, so a new search can
// start only once this result is complete, at the earliest from a handler of that last signal.
void Tempo::suchenFertig(Funde funde) {
  gefunden_ = std::move(funde.gefunden);
  gefragt_ = std::move(funde.gefragt);
  ohneSuche_ = std::move(funde.ohneSuche);
  pipGesperrt_ = std::move(funde.pipGesperrt);
  gefundenGeaendert_.emit();
  std::set<std::string> alle;
  for (const Gegner& g : gefunden_) alle.insert(g.key);
  setzeGewaehlt(std::move(alle));
  if (funde.stumm) setzeMeldung(tempo_texte::keinPython(*funde.stumm));
  suchtPython_ = false;
  suchtGeaendert_.emit();
}

void Tempo::pythonWaehlen() {
  if (!waehler_) return;
  waehler_([lebt = std::weak_ptr<Lebt>(lebt_)](const std::filesystem::path& pfad) {
    // Called directly and not through the main loop, so the chooser has to answer on the main
    // thread. The token covers a dialog that outlives the model.
    if (std::shared_ptr<Lebt> l = lebt.lock()) l->tempo->pythonGewaehlt(pfad);
  });
}

void Tempo::pythonGewaehlt(const std::filesystem::path& gewaehlt) {
  std::filesystem::path python = gewaehlt;
  std::error_code fehler;
  // A path that cannot be examined counts as no folder and goes on as a file; the search then
  // tells whether it answers as Python.
  if (std::filesystem::is_directory(gewaehlt, fehler)) {
    const std::optional<std::filesystem::path> imOrdner = plattform::pythonImOrdner(gewaehlt);
    if (!imOrdner) {
      // A program of that name that cannot run (a link that leads nowhere) is named; else the folder.
      const std::optional<std::filesystem::path> eintrag = plattform::pythonEintragImOrdner(gewaehlt);
      setzeMeldung(eintrag ? tempo_texte::keinPython(eintrag->string()) : tempo_texte::keinPythonImOrdner(gewaehlt.string()));
      return;
    }
    python = *imOrdner;
  }
  std::vector<std::string> eigene = plattform::eigenePythons();
  // Paths are compared as written, so two spellings of one interpreter are both kept; the search
  // merges them when they run as the same one.
  if (std::find(eigene.begin(), eigene.end(), python.string()) == eigene.end()) {
    eigene.push_back(python.string());
    plattform::setzeEigenePythons(eigene);
  }
  // While a search runs, the call below does nothing. The path is then not kept for checking,
  // though it is already stored among the user's interpreters.
  if (!suchtPython_) zuPruefen_ = python.string();
  suchen();
}
