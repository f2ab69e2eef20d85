// The job service behind every path below "/api/": pages submit learning experiments as jobs, poll and
// list them and cancel the running one. Records live in memory, at most 200, newest first. One mutex
// guards the four job tables and is never held while a request is checked or a job computes; jobs run one
// at a time on one serial worker, which refers to the service weakly. `antwort` is safe from any thread.
// Before the process ends, `schliessen` stops the worker, so that no job is inside the library while the
// process's statics are destroyed.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "gemeinsam/lieferung.h"
#include "kern/kern.h"

class Werkstatt : public std::enable_shared_from_this<Werkstatt> {
 public:
  // The process's service, made on first use and never released.
  static Werkstatt& shared();
  // A service of its own over another gateway (tests); the gateway must outlive it and its jobs.
  static std::shared_ptr<Werkstatt> neu(Kern::Tor& kern);
  // Ends the job work of the process, for good: cancels the running job's runs until the job has ended and
  // waits until the worker is idle; a job given later never runs (its record stays "running"). Call it
  // before the process ends, from any thread but a job's; the services keep answering.
  static void schliessen();

  // `pfad` is the whole request path, "/api/" included; the HTTP status and the JSON reply.
  Lieferung antwort(const std::string& methode, const std::string& pfad,
                                         std::optional<std::string_view> koerper);

  // The machine record, built once.
  const nlohmann::json& macInfo();

  static constexpr size_t kHoechstens = 200;
  // The most bytes of cleaned request and client key per job (more is refused with 413), and of all kept
  // records together as JSON (beyond it the oldest finished records are dropped).
  static constexpr size_t kAnfrageHoechstens = 64 * 1024;
  static constexpr size_t kAlleHoechstens = 16 * 1024 * 1024;
  // The most body bytes of any request, far above what a job needs; a longer body is refused (413,
  // `zuGross()`) before it is read as JSON.
  static constexpr size_t kKoerperHoechstens = 1024 * 1024;
  static Lieferung zuGross();

 private:
  explicit Werkstatt(Kern::Tor& kern);

  Lieferung einreichen(const nlohmann::json& koerper);
  Lieferung abbrechen(const nlohmann::json& koerper);
  nlohmann::json status();
  nlohmann::json liste();
  // Stores a finished job's record unless it was cancelled meanwhile.
  void fertig(const std::string& id, nlohmann::json ergebnis);
  // With sperre_ held: measures the record's size again; removes a record with its size and client key;
  // drops the oldest finished records while all of them are above kAlleHoechstens.
  void gemessen(const std::string& id);
  void entfernen(const std::string& id);
  void begrenzen();

  Kern::Tor& kern_;
  std::mutex sperre_;
  std::map<std::string, nlohmann::json> auftraege_;
  std::deque<std::string> reihenfolge_;
  std::map<std::string, std::string> schluessel_;
  std::map<std::string, std::string> schluesselVon_;  // job id → the client key that made it
  std::map<std::string, size_t> groesse_;              // job id → bytes of its record as JSON
  size_t gesamt_ = 0;
  std::optional<std::string> laufend_;
  std::shared_ptr<Kern::Auftraggeber> laufendWer_;  // the runs of the job `laufend_`
  const nlohmann::json nutzer_;
  std::once_flag macEinmal_;
  nlohmann::json mac_;
};
