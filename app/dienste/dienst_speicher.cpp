/*
 * Keeps one running total of bytes against a fixed limit and makes threads wait when their next
 * piece does not fit. A share draws a rising number when it is made, and the waiting map is
 * ordered by that number, so age counts from the share's start, not from when it began to wait.
 * Growing goes from the thread's current share through `mehr` to `warten`; giving bytes back wakes
 * the waiters, which test their own condition again. The total, the numbers and the map are
 * touched only under `lock_`.
 */
#include "dienste/dienst_speicher.h"

#include <algorithm>

namespace dienst {
namespace {
thread_local Arbeitsanteil* aktuelles = nullptr;

std::string zuGross(uint64_t grenze) {
  return "Die Anfrage braucht mehr Speicher, als der Dienst hat: höchstens " + std::to_string(grenze >> 20) +
         " MiB für Anfrage, Rechnung und Antwort zusammen.";
}
}  // namespace

const char* const kAusgelastet =
    "Der Dienst ist ausgelastet: zu viele große Anfragen auf einmal. Bitte später erneut senden.";

uint64_t Speicherkonto::belegt() const {
  std::lock_guard<std::mutex> h(lock_);
  return belegt_;
}

size_t Speicherkonto::wartend() const {
  std::lock_guard<std::mutex> h(lock_);
  return wartend_.size();
}

bool Speicherkonto::nehmen(uint64_t bytes) {
  std::lock_guard<std::mutex> h(lock_);
  if (belegt_ != 0 && belegt_ + bytes > grenze_ / 2) return false;
  belegt_ += bytes;
  return true;
}

void Speicherkonto::dazu(uint64_t bytes) {
  std::lock_guard<std::mutex> h(lock_);
  belegt_ += bytes;
}

void Speicherkonto::zurueck(uint64_t bytes) {
  {
    std::lock_guard<std::mutex> h(lock_);
    // Capped at what is held, so the unsigned total stops at 0 instead of wrapping round.
    belegt_ -= std::min(bytes, belegt_);
  }
  frei_.notify_all();
}

uint64_t Speicherkonto::anmelden() {
  std::lock_guard<std::mutex> h(lock_);
  return naechste_++;
}

// With a limit of 100, an older share waiting for 70 and a younger one holding 50 need 120, so the
// younger is marked and the sum falls to 70. A marked share stays in the map until its own thread
// wakes and throws; its bytes no longer count here.
void Speicherkonto::entwirren() {
  auto aeltester = std::find_if(wartend_.begin(), wartend_.end(), [](const auto& w) { return !w.second.abgewiesen; });
  if (aeltester == wartend_.end()) return;
  uint64_t gehalten = 0;
  for (const auto& [nummer, w] : wartend_)
    if (!w.abgewiesen) gehalten += w.gehalten;
  bool geaendert = false;
  for (auto it = wartend_.rbegin(); it != wartend_.rend() && aeltester->second.bytes + gehalten > grenze_; ++it) {
    if (it->first == aeltester->first) break;
    if (it->second.abgewiesen) continue;
    it->second.abgewiesen = true;
    gehalten -= it->second.gehalten;
    geaendert = true;
  }
  if (geaendert) frei_.notify_all();
}

void Speicherkonto::warten(uint64_t nummer, uint64_t bytes, uint64_t gehalten) {
  if (gehalten + bytes > grenze_) throw Speichermangel(zuGross(grenze_));
  std::unique_lock<std::mutex> h(lock_);
  // The short way is open only while nobody waits; otherwise a newcomer must queue and respect the
  // oldest share's claim.
  if (wartend_.empty() && belegt_ + bytes <= grenze_) {
    belegt_ += bytes;
    return;
  }
  wartend_[nummer] = Wartend{bytes, gehalten, false};
  entwirren();
  // Fixed once, so that repeated wake-ups do not extend the patience.
  const auto bis = std::chrono::steady_clock::now() + geduld_;
  // Leaving the queue may make another share the oldest, or let one go that left room for this one.
  auto gehen = [&] {
    wartend_.erase(nummer);
    entwirren();
    frei_.notify_all();
  };
  for (;;) {
    const Wartend& w = wartend_.at(nummer);
    if (w.abgewiesen) {
      gehen();
      throw Speichermangel(kAusgelastet);
    }
    bool passt = belegt_ + bytes <= grenze_;
    // A younger share leaves room for what the oldest waits for, so that it is never passed for ever.
    const auto& [aeltester, ihr] = *wartend_.begin();
    if (passt && aeltester != nummer) passt = belegt_ + bytes + ihr.bytes <= grenze_;
    if (passt) {
      belegt_ += bytes;
      gehen();
      return;
    }
    if (frei_.wait_until(h, bis) == std::cv_status::timeout) {
      gehen();
      throw Speichermangel(kAusgelastet);
    }
  }
}

Arbeitsanteil::Arbeitsanteil(Speicherkonto& konto, uint64_t koerper)
    : konto_(konto), nummer_(konto.anmelden()), bytes_(koerper), vorher_(aktuelles) {
  aktuelles = this;
}

Arbeitsanteil::~Arbeitsanteil() {
  aktuelles = vorher_;
  if (bytes_ != 0) konto_.zurueck(bytes_);
}

void Arbeitsanteil::mehr(uint64_t bytes) {
  if (bytes == 0) return;
  // May throw, so `bytes_` grows only afterwards and a refused share still holds exactly what it
  // held.
  konto_.warten(nummer_, bytes, bytes_);
  bytes_ += bytes;
}

uint64_t Arbeitsanteil::uebergeben(uint64_t bytes) {
  if (bytes > bytes_) konto_.dazu(bytes - bytes_);
  else konto_.zurueck(bytes_ - bytes);
  // Keeps the destructor from giving back the reply's bytes: of 50 held with a reply of 5, 45 went
  // back above and 5 stay counted.
  bytes_ = 0;
  return bytes;
}

Arbeitsanteil* Arbeitsanteil::aktuell() { return aktuelles; }

void speicherBrauchen(uint64_t bytes) {
  if (Arbeitsanteil* anteil = Arbeitsanteil::aktuell()) anteil->mehr(bytes);
}

}  // namespace dienst
