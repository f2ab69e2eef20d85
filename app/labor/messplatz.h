// The diamond lab's measurement station: the one road to the simulated controller (`frage`, one exchange
// at a time, logged for the page), the station data, and the runs, routes, status and logbook of the
// station page. Two locks, never held together: the controller lock guards the exchange and its log (the
// controller sleeps the simulated duration while it is held); the run lock guards the run record, the
// cancel flag, the logbook and the last readings, and is held only for short copies and writes.
// Safe to call from any thread. The process-wide station lives until the process ends.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gemeinsam/lieferung.h"
#include "labor/auswertung_resonanz.h"
#include "labor/gedachter_pico.h"
#include "labor/messplatz_daten.h"
#include "labor/zuzazidlabor.h"

class Messplatz : public std::enable_shared_from_this<Messplatz> {
 public:
  using json = nlohmann::json;

  // The controller's level tables and the stone's constants, named once where they belong.
  static constexpr const std::array<int, 4>& dbm = GedachterPico::dbm;
  static constexpr const std::map<int, int>& pulsDBM = GedachterPico::pulsDBM;  // {1: 23, 2: 26}
  static constexpr int messungenJeHaelfte = 100;
  static constexpr double dNullfeld = auswertung::kNullfeldMHz;  // MHz
  static constexpr double gamma = auswertung::kGammaMHzJeG;      // MHz per gauss
  static constexpr double aParallel = auswertung::kParallelMHz;  // MHz
  static constexpr double hoechstensS = 240;
  static constexpr std::size_t logbuchBehalten = 60;
  static constexpr std::size_t protokollBehalten = 200;

  // The page's own files: request path → file in "messplatz/seite/" (its content type by its extension).
  static const std::map<std::string, std::string> dateien;

  struct Aufbau {
    std::filesystem::path wurzel = Zuzazidlabor::wurzel();  // the lab root with "messplatz/"
    double tempo = 1.0;                                     // the controller's tempo
    std::chrono::duration<double> hoechstens{hoechstensS};  // the watchdog's deadline
    std::optional<std::uint64_t> saat;                      // the controller's noise seed (tests)
    // Tests: an evaluation of their own in place of the station's (experiment, points, settings).
    std::function<json(const std::string&, const std::vector<json>&, const json&)> auswertung;
  };

  // The process-wide station, made on first use with the lab root and tempo 1, never released.
  static Messplatz& shared();
  // The process-wide station when something made it already; null before.
  static Messplatz* sharedFallsGemacht();
  // A station of its own (tests, tools).
  static std::shared_ptr<Messplatz> erzeuge(Aufbau aufbau);

  // One exchange with the controller: the reply's values as an object, or a ZuzazidFehler with the
  // controller's refusal, "Der Pico antwortet nicht." or "Unverständliche Antwort: …". Always logged.
  json frage(const std::string& zeile);
  // The values of a reply line ("OK a=1 b=x" → {"a": 1.0, "b": "x"}); throws ZuzazidFehler.
  static json deuteAntwort(const std::string& antwort);

  // The exchange log, oldest first: {"zeit", "hin", "her"}; at most `protokollBehalten`.
  std::vector<json> protokoll() const;

  // Test seam: called with every line sent, under the controller lock, before the controller answers.
  void setzeMitschrift(std::function<void(const std::string&)> mitschrift);

  // Completes and checks the settings of a run and starts it on a thread of its own with its watchdog;
  // returns {"id": run id}. Throws ZuzazidFehler with the first refusal; a running run is left alone.
  json starte(const json& anfrage);

  // Every request of the station page: `weg` below "/zuzazid/messplatz/labor" ("/api/zustand"), the body
  // when there is one. Never throws.
  Lieferung antwort(const std::string& methode, const std::string& weg, const std::optional<std::string>& koerper);

  // Status: asks the controller "MISS 50" only while no run is going.
  json zustand();
  // Summaries of the filed runs, newest first.
  std::vector<json> logbuch() const;
  // The newest filed line search that found the line: {"MHz", "zeit"}; absent when none.
  std::optional<json> gefundeneKernlinie() const;
  // The newest filed radio-wave calibration that found the rate: {"us", "rabi_kHz", "zeit"}; absent when none.
  std::optional<json> gemesseneRfhalb() const;
  // The record of the current or last run; absent before the first start.
  std::optional<json> lauf() const;

  // Forgets what the station keeps for its page, as at a fresh start: a run under way (and one started
  // meanwhile) is cancelled, the controller's waits cut short, and the call returns once the run's thread
  // and its watchdog have ended; then the run record, the logbook, the last readings and the exchange log
  // are empty, and a status probe begun before keeps its reading to itself. The controller keeps its
  // settings and clock, as between two runs.
  void vergessen();

  const MessplatzDaten& daten() const { return daten_; }
  const std::filesystem::path& wurzel() const { return wurzel_; }

 private:
  explicit Messplatz(const Aufbau& aufbau);

  // The run loop on the run's own thread: commands, points, end steps, evaluation, filing.
  void fahre();
  // One experiment's commands and points; returns the evaluation (the end steps included).
  json fahreResonanz(json& einst);
  json fahrePulse(json& einst);
  json fahreBell(json& einst);
  json fahreKernlinie(json& einst);
  json fahreKernrabi(json& einst);
  // The evaluation of a finished or cancelled run's points (the test's own when the set-up gives one).
  json werte(const std::string& versuch, const std::vector<json>& punkte, const json& einst) const;

  // Short holds of the run lock.
  void setze(const std::string& schluessel, json wert);
  void punkt(json p);
  std::vector<json> punkte() const;
  void merkeWandler(const json* wert);
  bool abgebrochen() const;
  // The run lock held: a run is going.
  bool laeuftGerade() const;
  // The end of a run's thread or its watchdog.
  void fadenEnde();

  // "FREQ" with the lock test of the source.
  void stelleFrequenz(double mhz);

  const std::filesystem::path wurzel_;
  const std::chrono::duration<double> hoechstens_;
  const std::function<json(const std::string&, const std::vector<json>&, const json&)> auswertung_;

  GedachterPico pico_;               // guarded by picoSperre_, but for eilen
  mutable std::mutex picoSperre_;
  std::deque<json> protokoll_;       // guarded by picoSperre_
  std::function<void(const std::string&)> mitschrift_;  // guarded by picoSperre_

  mutable std::mutex sperre_;
  std::optional<json> lauf_;         // guarded by sperre_
  bool abbruch_ = false;             // guarded by sperre_
  std::deque<json> ablage_;          // guarded by sperre_
  json letzte_ = json::object();     // guarded by sperre_
  std::uint64_t laufNr_ = 0;         // guarded by sperre_: counts the starts
  int faeden_ = 0;                   // guarded by sperre_: the threads of runs and watchdogs not yet ended
  std::uint64_t epoche_ = 0;         // guarded by sperre_: counts vergessen
  std::condition_variable ende_;     // with sperre_: a run or one of these threads ended

  const json wer_ = {{"name", "ze-roro"}, {"fassung", GedachterPico::fassung}, {"gedacht", 1.0}};
  const MessplatzDaten daten_;
};
