/*
 * Holds one text under a mutex; each new announcement overwrites the last.
 */
#include "plattform/ansage.h"

#include <mutex>

namespace plattform {
namespace {

std::mutex lock;
std::string letzte;

}  // namespace

void ansagen(std::string text) {
  std::lock_guard halt(lock);
  letzte = std::move(text);
}

std::string letzteAnsage() {
  std::lock_guard halt(lock);
  // The copy is made before the lock is released.
  return letzte;
}

}  // namespace plattform
