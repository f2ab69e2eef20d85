// The Pro model's fields, start, reading for the diagram, runs and history changes.
#include "profi/profi.h"

#include <algorithm>

#include <glibmm/main.h>

#include "kern/kern.h"
#include "plattform/ansage.h"
#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "plattform/vorgaben.h"
#include "profi/beispiele.h"
#include "profi/fortschritt.h"
#include "profi/profi_entwurf.h"
#include "profi/rechnen.h"
#include "profi/verlauf_ablage.h"
#include "profi/zahlform.h"

struct Profi::Lebt {
  Profi* profi;
};

namespace {

// The progress poll's interval.
constexpr unsigned kUhrMs = 150;
// Shot bytes are kept for this many of the newest runs.
constexpr size_t kFelderBehalten = 5;

// The subject of a sentence about `anzahl` runs: "Der Lauf" when it is the message's only sentence, "Ein
// Lauf" beside another one about runs, "<n> Läufe".
std::string laeufe(size_t anzahl, bool allein) {
  if (anzahl == 1) return allein ? "Der Lauf" : "Ein Lauf";
  return ganzeZahlText(static_cast<long long>(anzahl)) + " Läufe";
}

// The store's answers for several runs ("„…“ (…)." each) in one list: „…“ (…); „…“ (…).
std::string gruendeText(const std::vector<std::string>& gruende) {
  std::string text;
  for (size_t i = 0; i < gruende.size(); ++i) {
    std::string_view grund = gruende[i];
    if (grund.ends_with('.')) grund.remove_suffix(1);
    text += (i == 0 ? "" : "; ") + std::string(grund);
  }
  return text + ".";
}

// The message for runs a step on disk failed for, from the store's answers ("„…“ (…)."): "Der Lauf ließ
// sich nicht <tun>: „…“ (…)." or "<n> Läufe ließen sich nicht <tun>: „…“ (…); „…“ (…).". Beside another
// sentence a single run is "Ein Lauf".
std::string nichtGelungen(std::string_view tun, const std::vector<std::string>& gruende, bool allein = true) {
  return laeufe(gruende.size(), allein) + (gruende.size() == 1 ? " ließ" : " ließen") + " sich nicht " +
         std::string(tun) + ": " + gruendeText(gruende);
}

std::string nichtGeloescht(const std::vector<std::string>& gruende) { return nichtGelungen("löschen", gruende); }

}  // namespace

ProfiDienste ProfiDienste::echt() {
  ProfiDienste d;
  d.rechnen = [](Lauf lauf) { return ProfiRechner::rechnen(std::move(lauf)); };
  d.erwartung = [](const Lauf& lauf, std::string_view produkt) { return ProfiRechner::erwartung(lauf, produkt); };
  d.zustand = [](const Lauf& lauf) { return ProfiRechner::zustand(lauf); };
  d.sichern = [](const Lauf& lauf) { return VerlaufAblage::sichernMitGrund(lauf); };
  d.entfernen = [](const plattform::Uuid& id, std::vector<VerlaufAblage::EntfernteDatei>* weg) {
    return VerlaufAblage::entfernen(id, weg);
  };
  d.zurueckschreiben = [](const VerlaufAblage::EntfernteDatei& datei) { return VerlaufAblage::zurueckschreiben(datei); };
  d.laden = [] { return VerlaufAblage::laden(); };
  d.lesen = [](std::string_view text, ProgrammFormat format) { return ProgrammLeser::lesen(text, format); };
  return d;
}

namespace {

// The shared model once made.
Profi* gemacht = nullptr;

}  // namespace

Profi& Profi::shared() {
  static Profi* const einzige = gemacht = new Profi(plattform::Vorgaben::global());
  return *einzige;
}

void Profi::amEndeSichern() {
  if (gemacht && gemacht->entwurfUhr_.connected()) gemacht->entwurfSichern();
}

Profi::Profi(plattform::Vorgaben& vorgaben, ProfiDienste dienste)
    : vorgaben_(vorgaben), dienste_(std::move(dienste)), lebt_(std::make_shared<Lebt>(Lebt{this})) {
  verlauf_ = dienste_.laden();
  if (std::optional<std::string> text = vorgaben_.text(profi_entwurf::kText)) {
    text_ = std::move(*text);
    format_ = programm_format::aus(vorgaben_.text(profi_entwurf::kFormat).value_or("")).value_or(ProgrammFormat::qasm);
    titel_ = vorgaben_.text(profi_entwurf::kTitel).value_or("");
  } else {
    const Beispiel& erstes = Beispiele::liste().front();
    text_ = erstes.text;
    format_ = erstes.format;
    titel_ = erstes.titel;
  }
  planen(true);
}

Profi::~Profi() {
  widerrufUhr_.disconnect();
  lesenUhr_.disconnect();
  uhr_.disconnect();
  entwurfUhr_.disconnect();
}

void Profi::zurueck(const std::weak_ptr<Lebt>& lebt, std::function<void(Profi&)> schritt) {
  plattform::aufHauptschleife([lebt, schritt = std::move(schritt)] {
    if (std::shared_ptr<Lebt> l = lebt.lock()) schritt(*l->profi);
  });
}

// ---- Fields.

void Profi::setzeAuswahl(std::optional<plattform::Uuid> auswahl) {
  auswahl_ = std::move(auswahl);
  auswahlGeaendert_.emit();
  gewaehltGeaendert_.emit();
}

void Profi::setzeText(std::string text) {
  text_ = std::move(text);
  textGeaendert_.emit();
  planen(false);
  entwurfVormerken();
}

void Profi::setzeFormat(ProgrammFormat format) {
  format_ = format;
  formatGeaendert_.emit();
  planen(false);
  entwurfVormerken();
}

void Profi::setzeEinstellungen(Einstellungen einstellungen) {
  einstellungen_ = std::move(einstellungen);
  einstellungenGeaendert_.emit();
}

void Profi::setzeMeldung(std::optional<std::string> meldung) {
  meldung_ = std::move(meldung);
  meldungGeaendert_.emit();
}

void Profi::setzeErgebnisMeldung(std::optional<std::string> meldung) {
  ergebnisMeldung_ = std::move(meldung);
  ergebnisMeldungGeaendert_.emit();
}

void Profi::setzeFehlerZeile(std::optional<int64_t> zeile) {
  fehlerZeile_ = zeile;
  fehlerZeileGeaendert_.emit();
}

void Profi::setzeTitel(std::string titel) {
  titel_ = std::move(titel);
  titelGeaendert_.emit();
  entwurfVormerken();
}

void Profi::setzeDatei(std::optional<std::filesystem::path> datei) {
  datei_ = std::move(datei);
  dateiGeaendert_.emit();
}

void Profi::setzeLaeuft(bool laeuft) {
  laeuft_ = laeuft;
  laeuftGeaendert_.emit();
}

void Profi::setzeVerlauf(std::vector<Lauf> verlauf) {
  verlauf_ = std::move(verlauf);
  verlaufGeaendert_.emit();
  gewaehltGeaendert_.emit();
}

const Lauf* Profi::gewaehlt() const {
  if (!auswahl_) return nullptr;
  auto it = std::find_if(verlauf_.begin(), verlauf_.end(), [&](const Lauf& l) { return l.id == *auswahl_; });
  return it == verlauf_.end() ? nullptr : &*it;
}

// ---- Reading for the diagram.

void Profi::planen(bool sofort) {
  lesenUhr_.disconnect();
  lesenUhr_ = Glib::signal_timeout().connect(
      [this, text = text_, format = format_] {
        lesenStarten(text, format);
        return false;
      },
      sofort ? 0 : static_cast<unsigned>(lesePause_.count()));
}

void Profi::lesenStarten(std::string text, ProgrammFormat format) {
  if (lesenLaeuft_) {
    // One reading at a time: the newest waits, older waiting ones never start.
    lesenWartet_.emplace(std::move(text), format);
    return;
  }
  lesenLaeuft_ = true;
  plattform::imHintergrund([lebt = std::weak_ptr<Lebt>(lebt_), lesen = dienste_.lesen, text = std::move(text),
                            format]() mutable {
    Programmansicht ansicht = lesen(text, format);
    zurueck(lebt, [text = std::move(text), format, ansicht = std::move(ansicht)](Profi& p) mutable {
      p.lesenFertig(text, format, std::move(ansicht));
    });
  });
}

void Profi::lesenFertig(const std::string& text, ProgrammFormat format, Programmansicht ansicht) {
  lesenLaeuft_ = false;
  if (text == text_ && format == format_) {
    programm_ = std::move(ansicht);
    programmGeaendert_.emit();
  }
  if (lesenWartet_) {
    auto [neuerText, neuesFormat] = std::move(*lesenWartet_);
    lesenWartet_.reset();
    lesenStarten(std::move(neuerText), neuesFormat);
  }
}

// ---- Runs.

void Profi::rechnen() {
  if (laeuft_) return;
  setzeMeldung(std::nullopt);
  setzeFehlerZeile(std::nullopt);
  setzeErgebnisMeldung(std::nullopt);
  Lauf lauf;
  lauf.titel = titel_.empty() ? "Ohne Titel" : titel_;
  lauf.format = format_;
  lauf.text = text_;
  lauf.einstellungen = einstellungen_;
  setzeLaeuft(true);
  uhrStarten();
  auftraggeber_ = std::make_shared<Kern::Auftraggeber>();
  plattform::imHintergrund([lebt = std::weak_ptr<Lebt>(lebt_), rechnen = dienste_.rechnen,
                            lauf = std::move(lauf), wer = auftraggeber_, epoche = epoche_]() mutable {
    const Kern::Fuer fuer(*wer);  // the cancel of this window stops this run only
    auto [fertig, feld] = rechnen(std::move(lauf));
    zurueck(lebt, [fertig = std::move(fertig), feld = std::move(feld), epoche](Profi& p) mutable {
      p.rechnenFertig(std::move(fertig), std::move(feld), epoche);
    });
  });
}

void Profi::rechnenFertig(Lauf lauf, std::optional<std::vector<uint8_t>> feld, uint64_t epoche) {
  uhrAnhalten();
  setzeLaeuft(false);
  // Begun before everything stored was deleted: its program, results and message are of what went.
  if (epoche != epoche_) return;
  if (lauf.fehler) {
    // A failed run is not kept; a cancelled one shows as information.
    melden(*lauf.fehler, lauf.abgebrochen);
    setzeFehlerZeile(lauf.fehlerZeile);
    return;
  }
  const plattform::Uuid id = lauf.id;
  const int64_t verschieden = lauf.verschieden;
  std::vector<Lauf> neu;
  neu.reserve(verlauf_.size() + 1);
  neu.push_back(lauf);
  neu.insert(neu.end(), std::make_move_iterator(verlauf_.begin()), std::make_move_iterator(verlauf_.end()));
  setzeVerlauf(std::move(neu));
  setzeAuswahl(id);
  if (feld) {
    felder_[id] = std::move(*feld);
    aufraeumen();
  }
  laufSichern(lauf);
  plattform::ansagen("Fertig gerechnet, " + std::to_string(verschieden) + " verschiedene Antworten");
}

void Profi::laufSichern(const Lauf& lauf) {
  if (std::optional<std::string> grund = dienste_.sichern(lauf)) {
    setzeErgebnisMeldung("Der Lauf ließ sich nicht sichern: " + *grund);
  }
}

void Profi::uhrStarten() {
  Fortschritt::shared().setzeWert(0);
  uhr_.disconnect();
  uhr_ = Glib::signal_timeout().connect(
      [] {
        Fortschritt::shared().setzeWert(Kern::fortschritt());
        return true;
      },
      kUhrMs);
}

void Profi::uhrAnhalten() { uhr_.disconnect(); }

void Profi::aufraeumen() {
  std::set<plattform::Uuid> neueste;
  for (size_t i = 0; i < verlauf_.size() && i < kFelderBehalten; ++i) neueste.insert(verlauf_[i].id);
  std::erase_if(felder_, [&](const auto& eintrag) { return !neueste.count(eintrag.first); });
}

void Profi::abbrechen() {
  if (laeuft_ && auftraggeber_) auftraggeber_->abbrechen();
}

// ---- Editor content and history.

void Profi::setzen(std::string text, ProgrammFormat format, std::string titel,
                   std::optional<std::filesystem::path> datei) {
  setzeText(std::move(text));
  setzeFormat(format);
  setzeTitel(std::move(titel));
  setzeDatei(std::move(datei));
  setzeMeldung(std::nullopt);
  setzeFehlerZeile(std::nullopt);
}

void Profi::laden(const Lauf& lauf) {
  Lauf kopie = lauf;  // the run may live in verlauf, which observers could change
  setzen(kopie.text, kopie.format, kopie.titel, std::nullopt);
  setzeEinstellungen(kopie.einstellungen);
}

void Profi::entfernen(const std::set<plattform::Uuid>& ids) {
  const std::set<plattform::Uuid> weg = ids;  // the set may belong to a caller that observes us
  std::set<plattform::Uuid> geblieben;
  std::vector<std::string> gruende;
  for (const plattform::Uuid& id : weg) {
    if (std::optional<std::string> grund = dienste_.entfernen(id, nullptr)) {
      geblieben.insert(id);
      gruende.push_back(std::move(*grund));
    } else {
      felder_.erase(id);
    }
  }
  std::vector<Lauf> rest = verlauf_;
  std::erase_if(rest, [&](const Lauf& l) { return weg.count(l.id) > 0 && !geblieben.count(l.id); });
  setzeVerlauf(std::move(rest));
  if (auswahl_ && weg.count(*auswahl_) && !geblieben.count(*auswahl_)) {
    setzeAuswahl(verlauf_.empty() ? std::nullopt : std::optional<plattform::Uuid>(verlauf_.front().id));
  }
  if (!gruende.empty()) melden(nichtGeloescht(gruende), false);
}

void Profi::vormerken(const std::set<plattform::Uuid>& ids) {
  endgueltig();
  const std::set<plattform::Uuid> weg = ids;  // the set may belong to a caller that observes us
  std::vector<Lauf> rest;
  std::vector<std::string> gruende;
  for (const Lauf& l : verlauf_) {
    if (!weg.count(l.id)) {
      rest.push_back(l);
      continue;
    }
    // The files go now, not when the time to undo has passed: however the process ends from here on, the
    // next start does not list the run. Undoing writes them back from memory.
    std::vector<VerlaufAblage::EntfernteDatei> dateien;
    if (std::optional<std::string> grund = dienste_.entfernen(l.id, &dateien)) {
      gruende.push_back(std::move(*grund));
      rest.push_back(l);
    } else {
      vorgemerkt_.push_back(l);
      vorgemerkteDateien_[l.id] = std::move(dateien);
    }
  }
  if (!vorgemerkt_.empty()) {
    for (const Lauf& l : vorgemerkt_) {
      if (auto f = felder_.find(l.id); f != felder_.end()) {
        vorgemerkteFelder_.emplace(l.id, std::move(f->second));
        felder_.erase(f);
      }
    }
    auswahlVorher_ = auswahl_;
    setzeVerlauf(std::move(rest));
    if (auswahl_ && std::any_of(vorgemerkt_.begin(), vorgemerkt_.end(), [&](const Lauf& l) { return l.id == *auswahl_; }))
      setzeAuswahl(verlauf_.empty() ? std::nullopt : std::optional<plattform::Uuid>(verlauf_.front().id));
    widerrufUhr_ = Glib::signal_timeout().connect_seconds(
        [this] {
          endgueltig();
          return false;
        },
        static_cast<unsigned>(widerrufSekunden_));
    vorgemerktGeaendert_.emit();
  }
  // A run a file of which stays would be listed at the next start: it stays listed now, and the message
  // says which file and why.
  if (!gruende.empty()) {
    melden(nichtGeloescht(gruende), false);
  } else if (!vorgemerkt_.empty()) {
    plattform::ansagen(vorgemerkt_.size() == 1 ? "Lauf gelöscht"
                                               : ganzeZahlText(static_cast<long long>(vorgemerkt_.size())) +
                                                     " Läufe gelöscht");
  }
}

void Profi::zurueckstellen(std::vector<Lauf> laeufe) {
  std::vector<Lauf> alle = verlauf_;
  for (Lauf& l : laeufe) alle.push_back(std::move(l));
  // Newest first, as the history is kept; runs of one moment keep their order.
  std::stable_sort(alle.begin(), alle.end(), [](const Lauf& a, const Lauf& b) { return a.datum > b.datum; });
  setzeVerlauf(std::move(alle));
}

void Profi::rueckgaengig() {
  if (vorgemerkt_.empty()) return;
  widerrufUhr_.disconnect();
  std::vector<Lauf> markiert = std::move(vorgemerkt_);
  vorgemerkt_.clear();
  std::unordered_map<plattform::Uuid, std::vector<VerlaufAblage::EntfernteDatei>> dateien =
      std::move(vorgemerkteDateien_);
  vorgemerkteDateien_.clear();
  std::vector<Lauf> zurueck;
  // The store's answers per run: of runs none of whose files came back, and of runs that are back without
  // some of their files (a person's copy beside the run's own file, or the own file beside the copy).
  std::vector<std::string> gruende, teils;
  for (Lauf& l : markiert) {
    // Per run, each file that stayed away, in one sentence part: „…“ (…), „…“ (…).
    std::string fehlt;
    bool da = false;
    const std::vector<VerlaufAblage::EntfernteDatei>& seine = dateien[l.id];
    const auto tragen = [&](std::optional<std::string> grund) {
      if (!grund) {
        da = true;
        return;
      }
      std::string_view g = *grund;
      if (g.ends_with('.')) g.remove_suffix(1);
      fehlt += (fehlt.empty() ? "" : ", ") + std::string(g);
    };
    // Files that could not be read before they went are written as the run is now.
    if (seine.empty()) tragen(dienste_.sichern(l));
    for (const VerlaufAblage::EntfernteDatei& d : seine) tragen(dienste_.zurueckschreiben(d));
    if (!fehlt.empty()) (da ? teils : gruende).push_back(fehlt + ".");
    if (da) {
      zurueck.push_back(std::move(l));
    } else {
      vorgemerkteFelder_.erase(l.id);
    }
  }
  for (auto& [id, feld] : vorgemerkteFelder_) felder_[id] = std::move(feld);
  vorgemerkteFelder_.clear();
  zurueckstellen(std::move(zurueck));
  const std::optional<plattform::Uuid> vorher = auswahlVorher_;
  auswahlVorher_.reset();
  if (vorher && std::any_of(verlauf_.begin(), verlauf_.end(), [&](const Lauf& l) { return l.id == *vorher; }))
    setzeAuswahl(vorher);
  vorgemerktGeaendert_.emit();
  // What is back and what is not: "Der Lauf ist wieder da, nicht aber „…“ (…)." for a run listed again
  // without one of its files, then the runs that stay away.
  std::string text;
  if (!teils.empty()) {
    text = laeufe(teils.size(), gruende.empty()) + (teils.size() == 1 ? " ist" : " sind") +
           " wieder da, nicht aber " + gruendeText(teils);
  }
  if (!gruende.empty()) text += (text.empty() ? "" : " ") + nichtGelungen("wiederherstellen", gruende, teils.empty());
  if (!text.empty()) melden(std::move(text), false);
}

void Profi::endgueltig() {
  widerrufUhr_.disconnect();
  if (vorgemerkt_.empty()) return;
  vorgemerkt_.clear();
  vorgemerkteFelder_.clear();
  vorgemerkteDateien_.clear();
  auswahlVorher_.reset();
  vorgemerktGeaendert_.emit();
}

std::optional<std::string> Profi::allesVergessen() {
  ++epoche_;
  if (laeuft_ && auftraggeber_) auftraggeber_->abbrechen();
  widerrufUhr_.disconnect();
  vorgemerkt_.clear();
  vorgemerkteFelder_.clear();
  vorgemerkteDateien_.clear();
  auswahlVorher_.reset();
  vorgemerktGeaendert_.emit();
  setzeVerlauf({});
  felder_.clear();
  setzeAuswahl(std::nullopt);
  // The editor as on a first start: a window that was never open shows no deleted text when it opens, and
  // a later edit stores only what the person sees then. (Files the person saved stay where they are.)
  const Beispiel& erstes = Beispiele::liste().front();
  setzen(erstes.text, erstes.format, erstes.titel, std::nullopt);
  vergessen_.emit();
  return entwurfVergessen();
}

void Profi::aendern(const plattform::Uuid& id, const std::function<void(Lauf&)>& aenderung) {
  auto it = std::find_if(verlauf_.begin(), verlauf_.end(), [&](const Lauf& l) { return l.id == id; });
  if (it == verlauf_.end()) return;
  aenderung(*it);
  const Lauf geaendert = *it;
  verlaufGeaendert_.emit();
  gewaehltGeaendert_.emit();
  laufSichern(geaendert);
}

void Profi::melden(std::string text, bool neutral) {
  setzeMeldung(text);
  meldungNeutral_ = neutral;
  meldungNeutralGeaendert_.emit();
  plattform::ansagen(std::move(text));
}
