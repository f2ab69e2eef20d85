// One benchmark run: the library at the start, each ticked competitor through the script, the library
// again at the end; progress and live lane posted to the main loop in order, the report stored at the end.
#include <chrono>
#include <cmath>

#include "kern/kern.h"
#include "plattform/ansage.h"
#include "plattform/dateien.h"
#include "plattform/elastischer_pool.h"
#include "plattform/kind_halt.h"
#include "tempo/skript_zeilen.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_faelle.h"
#include "tempo/tempo_hinweise.h"
#include "tempo/tempo_texte.h"

namespace {

using nlohmann::json;

// A competitor's measurement of one case ends after Zeit::kGrenze seconds, and then counts as this many.
constexpr double kGegnerUeber = 300;

// The qubits of a case entry; 99 when missing or not an integer, so that no scope takes it.
int64_t qubitsVon(const json& fall) {
  auto it = fall.find("qubits");
  return it != fall.end() && it->is_number_integer() ? it->get<int64_t>() : 99;
}

int laeufeFuer(const std::string& key, int64_t qubits) {
  if (key == "qsim") return 12;
  if (key == "lightning" || key == "lightning-einfach" || key == "kokkos") return qubits < 26 ? 6 : 1;
  return 6;
}

}  // namespace

struct Tempo::Stopp {
  std::atomic<bool> abbruch{false};
  Kern::Auftraggeber kern;     // the run's library runs, and theirs only
  plattform::KindHalt skript;  // the run's scripts, and theirs only
};

// What one run works with on its thread; everything the main thread sees goes through `melden`.
struct Tempo::Lauf {
  std::weak_ptr<Lebt> lebt;
  std::shared_ptr<Stopp> stopp;
  TempoDienste dienste;
  TempoUmfang umfang;
  std::vector<json> faelle;
  std::vector<Gegner> gegner;
  std::chrono::steady_clock::time_point start;

  std::vector<TempoFall> ergebnis;
  bool vollstaendig = true;
  bool programmEndet = false;  // a competitor was stopped because the program is ending

  bool abgebrochen() const { return stopp->abbruch.load(); }

  // Runs `schritt` on the main loop later, unless the model is gone or has dropped this run by then.
  void melden(std::function<void(Tempo&)> schritt) const {
    zurueck(lebt, [stopp = stopp, schritt = std::move(schritt)](Tempo& t) {
      if (t.stopp_ == stopp) schritt(t);
    });
  }

  void weiter(std::string text) {
    melden([text = std::move(text)](Tempo& t) mutable {
      // Both values first, so that each signal's observers see the step and its count together.
      t.schritt_ = std::move(text);
      ++t.erledigt_;
      t.schrittGeaendert_.emit();
      t.fortschrittGeaendert_.emit();
    });
  }

  void bahn(const std::string& fall, const std::string& key, int laeufe, bool bereit) {
    const plattform::Zeitpunkt jetzt = plattform::jetzt();
    LaufendeBahn b{fall, key, jetzt, laeufe, bereit, bereit ? std::optional(jetzt) : std::nullopt, 0, std::nullopt};
    melden([b = std::move(b)](Tempo& t) mutable {
      t.laufend_ = std::move(b);
      t.laufendGeaendert_.emit();
    });
  }

  void lauf(double sekunden) {
    const plattform::Zeitpunkt jetzt = plattform::jetzt();
    melden([sekunden, jetzt](Tempo& t) {
      if (!t.laufend_) return;
      ++t.laufend_->fertig;
      t.laufend_->letzter = sekunden;
      t.laufend_->laufStart = jetzt;
      t.laufendGeaendert_.emit();
    });
  }

  void bereit() {
    const plattform::Zeitpunkt jetzt = plattform::jetzt();
    melden([jetzt](Tempo& t) {
      if (!t.laufend_) return;
      t.laufend_->bereit = true;
      t.laufend_->laufStart = jetzt;
      t.laufendGeaendert_.emit();
    });
  }

  // Called on the runner's reading thread; it only posts.
  void zeileLesen(const std::string& zeile) {
    if (zeile == "BEREIT") {
      bereit();
    } else if (std::optional<double> s = skript_zeilen::lauf(zeile)) {
      lauf(*s);
    }
  }

  void zeigen() {
    melden([stand = ergebnis](Tempo& t) mutable {
      t.zwischen_ = std::move(stand);
      t.zwischenGeaendert_.emit();
      t.laufend_.reset();
      t.laufendGeaendert_.emit();
    });
  }

  void kern(const std::string& phase) {
    for (size_t i = 0; i < faelle.size(); ++i) {
      if (abgebrochen()) {
        vollstaendig = false;
        return;
      }
      TempoFall& f = ergebnis[i];
      const auto beiLauf = [this](double s) { lauf(s); };
      weiter("Phasenhof-Kern, " + phase + ": " + f.fall);
      bahn(f.fall, "kern-exakt", 6, true);
      if (std::optional<double> t = dienste.kernMessen(faelle[i], false, beiLauf)) f.kernExakt.push_back(*t);
      zeigen();
      weiter("Phasenhof-Kern einfach, " + phase + ": " + f.fall);
      bahn(f.fall, "kern-einfach", 6, true);
      if (std::optional<double> t = dienste.kernMessen(faelle[i], true, beiLauf)) f.kernEinfach.push_back(*t);
      zeigen();
    }
  }

  void gegnerMessen() {
    const std::string liste = dienste.faelle.string();
    for (const Gegner& g : gegner) {
      for (TempoFall& f : ergebnis) {
        if (abgebrochen()) {
          vollstaendig = false;
          return;
        }
        weiter(g.name + ": " + f.fall);
        bahn(f.fall, g.key, laeufeFuer(g.key, f.qubits), false);
        std::optional<SkriptAntwort> a = dienste.ausfuehren(g.python, {"messen", g.key, liste, f.fall}, Zeit::kGrenze,
                                                            [this](const std::string& z) { zeileLesen(z); });
        if (a && a->beendet) {
          // The program is ending: this case was not measured and no later one will be.
          programmEndet = true;
          vollstaendig = false;
          return;
        }
        if (a && a->angehalten) {
          // The run was dropped: nothing more is measured.
          vollstaendig = false;
          return;
        }
        Zeit z;
        std::optional<double> s = a && a->status == 0 ? skript_zeilen::outer(a->text) : std::nullopt;
        if (s) {
          z.s = s;
        } else if (a && a->status == -9) {
          z.s = kGegnerUeber;
          z.ueber = true;
        } else {
          z.fehler = Zeit::kNichtDurch;
        }
        f.gegner[g.key] = z;
        zeigen();
      }
    }
  }

  void laufen() {
    // The run's library runs and scripts answer to its own stop, not another caller's.
    const Kern::Fuer kernFuer(stopp->kern);
    const plattform::HaltFuer skriptFuer(stopp->skript);
    const std::vector<std::string> anfang = dienste.zustand();
    for (const json& fall : faelle) {
      TempoFall f;
      f.fall = fall.at("case").get<std::string>();
      f.qubits = qubitsVon(fall);
      ergebnis.push_back(std::move(f));
    }
    kern("Anfang");
    gegnerMessen();
    // Ending without a cancel (the application quits): nobody waits for a report, and the process is
    // taking itself down under this thread, so nothing more is touched. A cancel (Ctrl-C of the
    // command-line program) still reports what was measured.
    if (programmEndet && !abgebrochen()) return;
    if (!abgebrochen()) kern("Ende");
    // A cancel that came during the last step has cut that step short all the same.
    if (abgebrochen()) vollstaendig = false;

    TempoBericht b;
    b.hinweise = tempo_hinweise::zusammen(anfang, dienste.zustand());
    if (tempo_hinweise::streuung(ergebnis)) b.hinweise.emplace_back(tempo_hinweise::kStreuung);
    b.datum = std::chrono::floor<std::chrono::seconds>(plattform::jetzt());
    b.umfang = umfang;
    b.mac = dienste.macAngaben();
    b.gegner = gegner;
    b.faelle = ergebnis;
    b.dauer = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    b.vollstaendig = vollstaendig;
    melden([b = std::move(b)](Tempo& t) mutable { t.laufFertig(std::move(b)); });
  }
};

void Tempo::starten() {
  if (laeuft_) return;
  // The competitors read the list the library is timed on: they run in another working folder, so the
  // path is made full here, against this one (links left as they are), and both read it there.
  std::filesystem::path faelle = dienste_.faelle;
  std::error_code fehler;
  if (std::filesystem::path voll = std::filesystem::absolute(faelle, fehler); !fehler) faelle = std::move(voll);
  std::optional<std::string> text = faelleText_ ? faelleText_ : plattform::liesDatei(faelle, tempo_faelle::kHoechstens);
  std::optional<json> liste = text ? tempo_faelle::liste(*text) : std::nullopt;
  if (!liste) {
    setzeMeldung("Die Schaltungen der Messung fehlen in der App.");
    return;
  }
  auto lauf = std::make_shared<Lauf>();
  lauf->lebt = lebt_;
  lauf->stopp = std::make_shared<Stopp>();
  lauf->dienste = dienste_;
  lauf->dienste.faelle = faelle;
  lauf->umfang = umfang_;
  for (json& fall : *liste) {
    // A case without a name cannot be told apart from the others; the bundled list names every case.
    auto name = fall.find("case");
    if (name == fall.end() || !name->is_string()) continue;
    if (qubitsVon(fall) <= umfang_.hoechstens()) lauf->faelle.push_back(std::move(fall));
  }
  for (const Gegner& g : gefunden_)
    if (gewaehlt_.count(g.key)) lauf->gegner.push_back(g);
  if (!lauf->gegner.empty() && dienste_.skriptVorab) {
    if (std::optional<std::string> grund = dienste_.skriptVorab()) {
      setzeMeldung(std::move(*grund));
      return;
    }
  }

  stopp_ = lauf->stopp;
  laeuft_ = true;
  laeuftGeaendert_.emit();
  // A library alone because nothing is known of the competitors is not a library alone because none is
  // installed.
  setzeMeldung(lauf->gegner.empty() && ohneSuche_ ? std::optional(tempo_texte::nurKern(*ohneSuche_)) : std::nullopt);
  nichtGespeichert_.reset();
  erledigt_ = 0;
  gesamt_ = static_cast<int64_t>(lauf->faelle.size() * lauf->gegner.size() + 4 * lauf->faelle.size());
  fortschrittGeaendert_.emit();
  zwischenGegner_ = lauf->gegner;
  zwischen_.clear();
  for (const json& fall : lauf->faelle) {
    TempoFall f;
    f.fall = fall.at("case").get<std::string>();
    f.qubits = qubitsVon(fall);
    zwischen_.push_back(std::move(f));
  }
  zwischenGeaendert_.emit();

  lauf->start = std::chrono::steady_clock::now();
  plattform::imHintergrund([lauf] { lauf->laufen(); });
}

void Tempo::abbrechen() {
  if (!laeuft_ || !stopp_) return;
  stopp_->abbruch.store(true);
  stopp_->kern.abbrechen();
}

void Tempo::ohneLauf() {
  laeuft_ = false;
  laeuftGeaendert_.emit();
  schritt_.clear();
  schrittGeaendert_.emit();
  laufend_.reset();
  laufendGeaendert_.emit();
}

void Tempo::laufVerwerfen() {
  abbrechen();
  stopp_->skript.anhalten();
  // From here on the run's thread changes nothing the model shows; it ends on its own.
  stopp_.reset();
  ohneLauf();
  zwischen_.clear();
  zwischenGegner_.clear();
  zwischenGeaendert_.emit();
  setzeMeldung("Abgebrochen. Die Messung lief, als die gemerkten Angaben gelöscht wurden; ihr Ergebnis ist verworfen.");
}

void Tempo::laufFertig(TempoBericht bericht) {
  ohneLauf();
  const bool vollstaendig = bericht.vollstaendig;
  bericht_ = std::move(bericht);
  berichtGeaendert_.emit();
  nichtGespeichert_ = tempo_ablage::sichern(*bericht_);
  std::string meldung = vollstaendig ? "" : "Abgebrochen. Das Ergebnis zeigt, was bis dahin gemessen war.";
  if (nichtGespeichert_) meldung += (meldung.empty() ? "" : " ") + *nichtGespeichert_;
  if (!meldung.empty()) setzeMeldung(meldung);
  plattform::ansagen("Tempo-Messung fertig");
}
