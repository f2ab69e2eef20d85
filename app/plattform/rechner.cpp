/*
 * Asks the scheduler for this process's mask first and sysconf second, so a failed query still
 * ends in a usable count.
 */
#include "plattform/rechner.h"

#include <sched.h>
#include <unistd.h>

namespace plattform {

long aktiveKerne() {
  cpu_set_t maske;
  CPU_ZERO(&maske);
  if (sched_getaffinity(0, sizeof maske, &maske) == 0) {
    const int anzahl = CPU_COUNT(&maske);
    if (anzahl > 0) return anzahl;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? online : 1;
}

}  // namespace plattform
