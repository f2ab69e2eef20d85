#include "plattform/kind_halt.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace plattform {
namespace {
thread_local KindHalt* aktueller = nullptr;
}  // namespace

KindHalt::KindHalt() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

KindHalt::~KindHalt() {
  if (fd_ >= 0) ::close(fd_);
}

void KindHalt::anhalten() {
  angehalten_.store(true);
  if (fd_ < 0) return;
  const uint64_t eins = 1;
  // The counter stays above zero: the descriptor stays readable for every runner that polls it.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &eins, sizeof eins);
}

HaltFuer::HaltFuer(KindHalt& halt) : vorher_(aktueller) { aktueller = &halt; }
HaltFuer::~HaltFuer() { aktueller = vorher_; }

KindHalt* aktuellerHalt() { return aktueller; }

}  // namespace plattform
