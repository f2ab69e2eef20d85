// The benchmark's model: one per process (`shared()`; tests make instances of their own), holding what the
// benchmark window shows (the found competitors, the selection, the progress of a run, the last report).
// It starts with the stored last report and stores each finished one (tempo_ablage.h). Every published
// field changes on the main thread (the default GLib main context) only and announces the change through
// its signal after the new value is stored; searches and runs work on the elastic pool and post their
// changes back in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sigc++/signal.h>

#include "plattform/python_echt.h"
#include "tempo/laufende_bahn.h"
#include "tempo/skript_lauf.h"
#include "tempo/tempo_daten.h"

// What the model asks of the library, the script runner and the machine; tests stand in their own. The
// first four are called on the run's or the search's thread.
struct TempoDienste {
  using Zeile = std::function<void(const std::string&)>;
  std::function<std::optional<double>(const nlohmann::json& fall, bool einfach, const std::function<void(double)>& beiLauf)>
      kernMessen;
  std::function<std::optional<SkriptAntwort>(const std::string& python, const std::vector<std::string>& argumente,
                                             double grenze, const Zeile& zeile)>
      ausfuehren;
  std::function<std::vector<std::string>()> zustand;
  std::function<std::map<std::string, std::string>()> macAngaben;
  std::function<std::vector<std::string>()> kandidaten;
  // The interpreter a candidate runs as, asked in this process's working folder (plattform/python_echt.h):
  // the search probes and times that one, from wherever the script works. Nothing when the candidate does not
  // answer as Python. Unset: every candidate is the interpreter it names, and pip may install there.
  std::function<std::optional<plattform::EchtesPython>(const std::string& python)> echtesPython;
  // The person's own python3, which the install hints name (the first one on the search path), by its full
  // path; empty when there is none.
  std::function<std::string()> python3;
  // Why the script cannot run now (no working folder of its own can be made for it,
  // plattform/eigener_ordner.h, or it cannot be given what a relative path of the environment names here,
  // plattform/kindprozess.h); nothing when it can, or when unset. Any thread.
  std::function<std::optional<std::string>()> skriptVorab;
  std::filesystem::path faelle;         // the case list; a relative one from the working folder at the start

  // The library through Kern (kern_messen.h), the bundled script (tempo_skript.h), this machine
  // (tempo_maschine.h), the Python search (plattform/python_kandidaten.h), the bundled case list.
  static TempoDienste echt();
};

class Tempo {
 public:
  // Made on first use (safe from any thread), never destroyed; on the real services.
  static Tempo& shared();

  explicit Tempo(TempoDienste dienste = TempoDienste::echt());
  ~Tempo();
  Tempo(const Tempo&) = delete;
  Tempo& operator=(const Tempo&) = delete;

  // ---- Published fields (main thread).

  TempoUmfang umfang() const { return umfang_; }
  void setzeUmfang(TempoUmfang umfang);
  const std::vector<Gegner>& gefunden() const { return gefunden_; }
  // Why the last search could not look for competitors at all (skriptVorab), so that nothing is known of
  // them; nothing when it looked. Changes with gefunden, under its signal.
  const std::optional<std::string>& ohneSuche() const { return ohneSuche_; }
  // The interpreters the last search asked, in order (its candidates, each as found, followed by the
  // interpreter it runs as in parentheses when that is another; one that runs as an earlier one's is left
  // out); nothing before a search has ended, and when the search could not look (skriptVorab). Changes with
  // gefunden.
  const std::optional<std::vector<std::string>>& gefragt() const { return gefragt_; }
  // The interpreter that the person's python3 runs as, when pip may not install there (an externally managed
  // one): install hints then say to make an environment instead. Changes with gefunden.
  const std::optional<std::string>& pipGesperrt() const { return pipGesperrt_; }
  const std::set<std::string>& gewaehlt() const { return gewaehlt_; }
  void setzeGewaehlt(std::set<std::string> gewaehlt);
  bool suchtPython() const { return suchtPython_; }
  bool laeuft() const { return laeuft_; }
  const std::string& schritt() const { return schritt_; }
  int64_t erledigt() const { return erledigt_; }
  int64_t gesamt() const { return gesamt_; }
  const std::optional<TempoBericht>& bericht() const { return bericht_; }
  const std::optional<std::string>& meldung() const { return meldung_; }
  void setzeMeldung(std::optional<std::string> meldung);
  const std::vector<TempoFall>& zwischen() const { return zwischen_; }
  const std::vector<Gegner>& zwischenGegner() const { return zwischenGegner_; }
  const std::optional<LaufendeBahn>& laufend() const { return laufend_; }
  // Why the last run's report was not stored (also part of meldung); nothing when it was, or before a run
  // has ended.
  const std::optional<std::string>& nichtGespeichert() const { return nichtGespeichert_; }

  sigc::signal<void()>& signal_umfang_changed() { return umfangGeaendert_; }
  // gefunden, gefragt and ohneSuche
  sigc::signal<void()>& signal_gefunden_changed() { return gefundenGeaendert_; }
  sigc::signal<void()>& signal_gewaehlt_changed() { return gewaehltGeaendert_; }
  sigc::signal<void()>& signal_suchtPython_changed() { return suchtGeaendert_; }
  sigc::signal<void()>& signal_laeuft_changed() { return laeuftGeaendert_; }
  sigc::signal<void()>& signal_schritt_changed() { return schrittGeaendert_; }
  // erledigt and gesamt
  sigc::signal<void()>& signal_fortschritt_changed() { return fortschrittGeaendert_; }
  sigc::signal<void()>& signal_bericht_changed() { return berichtGeaendert_; }
  sigc::signal<void()>& signal_meldung_changed() { return meldungGeaendert_; }
  // zwischen and zwischenGegner
  sigc::signal<void()>& signal_zwischen_changed() { return zwischenGeaendert_; }
  sigc::signal<void()>& signal_laufend_changed() { return laufendGeaendert_; }

  // ---- Operations (main thread).

  // Drops the shown report; the next run brings a new one. A run under way is dropped at once: it no longer
  // runs nor shows (meldung says it was dropped), its library runs and its script under way are stopped,
  // and nothing it measured is shown or stored.
  void vergessen();
  // Searches the Python interpreters for the known competitors in the background; nothing while a search
  // runs. The result replaces gefunden and selects every competitor found; when the script cannot run at
  // all (skriptVorab), nothing is found and ohneSuche says why.
  void suchen();
  // Asks the window's chooser for an environment folder or an interpreter, then pythonGewaehlt.
  void pythonWaehlen();
  // A folder: its bin/python3, else bin/python (else a message naming the folder, or the program there that
  // cannot run, and nothing more); a file as it is. Added to the user's interpreters when new, then a new
  // search, which says when the chosen program does not answer as Python.
  void pythonGewaehlt(const std::filesystem::path& gewaehlt);
  // The chooser behind pythonWaehlen; it calls its argument with the chosen path, or not at all.
  using Waehler = std::function<void(std::function<void(const std::filesystem::path&)>)>;
  void setzeWaehler(Waehler waehler) { waehler_ = std::move(waehler); }

  // ---- Report files (main thread).

  // Writes the shown report as an HTML page and a JSON document into the folder "PhasenhofTempo" of the
  // user's own temporary folder (tempo/tempo_dateien.h; same names overwritten) and answers both full paths,
  // the page first; nothing without a report, nothing and a message naming the path, the cause and a way out
  // when a file or that folder cannot be written, or when the user has no temporary folder of their own.
  std::optional<std::vector<std::filesystem::path>> berichtDateien();
  // Asks the window's folder chooser for a place and writes both files there, the page first, each as the
  // atomic writer does (plattform/atomar.h): a file of the same name stays as it was until the new one is
  // whole in its place. Then shows them in the file manager. When a file cannot be written, the alert names
  // its full path and the cause (and a page already saved), nothing more is written and nothing is shown.
  // Nothing without a report; a message when the report cannot be encoded.
  void berichtSichern();
  // Writes the files and opens a prepared e-mail to the maker with both attached (xdg-email); a message
  // when there is no mail program or it does not open.
  void anTannwerft();
  using OrdnerWaehler = std::function<void(std::function<void(const std::filesystem::path&)>)>;
  void setzeOrdnerWaehler(OrdnerWaehler waehler) { ordnerWaehler_ = std::move(waehler); }
  // Shows files in the file manager.
  void setzeZeiger(std::function<void(const std::vector<std::filesystem::path>&)> zeiger) { zeiger_ = std::move(zeiger); }
  // The window's alert, with a title and a text; without one, the two go into meldung, a line each.
  using Alarm = std::function<void(const std::string& titel, const std::string& text)>;
  void setzeAlarm(Alarm alarm) { alarm_ = std::move(alarm); }

  // The case list of the next runs (the bundled one unless set): the file at `faelle`, read at each start;
  // with `text`, those bytes, read from it once by the caller, which the library times, and `faelle` is
  // where the competitors read the same bytes.
  void setzeFaelle(std::filesystem::path faelle, std::optional<std::string> text = std::nullopt) {
    dienste_.faelle = std::move(faelle);
    faelleText_ = std::move(text);
  }

  // Starts a run with the current scope and selection; nothing while one runs. A run with competitors that
  // the script cannot time (skriptVorab) does not start: meldung says why. A run after a search that could
  // not look (ohneSuche) times the library alone, and meldung says why the competitors are missing.
  void starten();
  // Asks the running run to stop at its next check, and the library to stop the run's call under way (a
  // run of another caller goes on, kern/kern.h).
  void abbrechen();

 private:
  // The token background work holds weakly: gone once the model is.
  struct Lebt {
    Tempo* tempo;
  };
  struct Lauf;
  // What stops one run: its cancel request, its library runs, its script under way.
  struct Stopp;

  // Runs `schritt` on the main loop later, unless the model is gone by then. Any thread.
  static void zurueck(const std::weak_ptr<Lebt>& lebt, std::function<void(Tempo&)> schritt);
  // What a search found. `stumm`: the chosen interpreter it was to check did not answer as Python.
  struct Funde {
    std::vector<Gegner> gefunden;
    std::optional<std::vector<std::string>> gefragt;
    std::optional<std::string> ohneSuche;
    std::optional<std::string> pipGesperrt;
    std::optional<std::string> stumm;
  };
  void suchenFertig(Funde funde);
  // In the window's alert, else in meldung.
  void alarmieren(const std::string& titel, const std::string& text);
  void laufFertig(TempoBericht bericht);
  // No run is shown any more: not running, no step, no running case.
  void ohneLauf();
  // The run under way goes at once, as vergessen says.
  void laufVerwerfen();

  TempoDienste dienste_;
  std::optional<std::string> faelleText_;
  std::shared_ptr<Lebt> lebt_;
  // The run under way's, or the last run's; nothing after a dropped run. A run whose Stopp is no longer
  // this one changes nothing the model shows.
  std::shared_ptr<Stopp> stopp_;
  Waehler waehler_;
  OrdnerWaehler ordnerWaehler_;
  std::function<void(const std::vector<std::filesystem::path>&)> zeiger_;
  Alarm alarm_;

  TempoUmfang umfang_;
  std::vector<Gegner> gefunden_;
  std::optional<std::string> ohneSuche_;
  std::optional<std::vector<std::string>> gefragt_;
  std::optional<std::string> pipGesperrt_;
  // The interpreter chosen last, which the next search checks.
  std::optional<std::string> zuPruefen_;
  std::set<std::string> gewaehlt_;
  bool suchtPython_ = false;
  bool laeuft_ = false;
  std::string schritt_;
  int64_t erledigt_ = 0;
  int64_t gesamt_ = 1;
  std::optional<TempoBericht> bericht_;
  std::optional<std::string> meldung_;
  std::vector<TempoFall> zwischen_;
  std::vector<Gegner> zwischenGegner_;
  std::optional<LaufendeBahn> laufend_;
  std::optional<std::string> nichtGespeichert_;

  sigc::signal<void()> umfangGeaendert_, gefundenGeaendert_, gewaehltGeaendert_, suchtGeaendert_, laeuftGeaendert_,
      schrittGeaendert_, fortschrittGeaendert_, berichtGeaendert_, meldungGeaendert_, zwischenGeaendert_,
      laufendGeaendert_;
};
