#include "dienste/dienst_speicher.h"

#include <algorithm>

namespace dienst {
namespace {
thread_local Speicherkonto* aktuelles = nullptr;
}  // namespace

uint64_t Speicherkonto::belegt() const {
  std::lock_guard<std::mutex> h(lock_);
  return belegt_;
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
    belegt_ -= std::min(bytes, belegt_);
  }
  frei_.notify_all();
}

uint64_t Speicherkonto::anmelden() {
  std::lock_guard<std::mutex> h(lock_);
  anteile_.insert(naechste_);
  return naechste_++;
}

void Speicherkonto::warten(uint64_t bytes, uint64_t nummer) {
  std::unique_lock<std::mutex> h(lock_);
  frei_.wait(h, [&] { return belegt_ + bytes <= grenze_ || *anteile_.begin() == nummer; });
  belegt_ += bytes;
}

void Speicherkonto::abmelden(uint64_t nummer, uint64_t bytes) {
  {
    std::lock_guard<std::mutex> h(lock_);
    belegt_ -= std::min(bytes, belegt_);
    anteile_.erase(nummer);
  }
  frei_.notify_all();
}

Speicherkonto::Fuer::Fuer(Speicherkonto* konto) : vorher_(aktuelles) { aktuelles = konto; }
Speicherkonto::Fuer::~Fuer() { aktuelles = vorher_; }

Arbeitsanteil::Arbeitsanteil(uint64_t bytes) : konto_(aktuelles) {
  if (konto_ != nullptr) nummer_ = konto_->anmelden();
  mehr(bytes);
}

Arbeitsanteil::~Arbeitsanteil() {
  if (konto_ != nullptr) konto_->abmelden(nummer_, bytes_);
}

void Arbeitsanteil::mehr(uint64_t bytes) {
  if (konto_ == nullptr || bytes == 0) return;
  konto_->warten(bytes, nummer_);
  bytes_ += bytes;
}

}  // namespace dienst
