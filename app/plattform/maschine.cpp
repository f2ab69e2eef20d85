/*
 * Asks the Linux kernel and sysconf afresh at each call; a value that cannot be read comes back
 * empty or 0.
 */
#include "plattform/maschine.h"

#include <fstream>

#include <unistd.h>

namespace plattform {

std::string prozessorName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string zeile;
  while (std::getline(cpuinfo, zeile)) {
    if (zeile.rfind("model name", 0) != 0) continue;
    size_t doppelpunkt = zeile.find(':');
    if (doppelpunkt == std::string::npos) continue;
    size_t anfang = zeile.find_first_not_of(" \t", doppelpunkt + 1);
    return anfang == std::string::npos ? std::string() : zeile.substr(anfang);
  }
  return {};
}

uint64_t physischerSpeicher() {
  long seiten = sysconf(_SC_PHYS_PAGES);
  long groesse = sysconf(_SC_PAGE_SIZE);
  // sysconf answers -1 on failure, which the unsigned casts would turn into a huge size.
  if (seiten <= 0 || groesse <= 0) return 0;
  return uint64_t(seiten) * uint64_t(groesse);
}

uint64_t freierSpeicher() {
  std::ifstream meminfo("/proc/meminfo");
  std::string schluessel;
  uint64_t kib = 0;
  // The unit after the number is skipped with the rest of the line, so that the next read starts
  // at a key.
  while (meminfo >> schluessel >> kib) {
    if (schluessel == "MemAvailable:") return kib * 1024;
    meminfo.ignore(256, '\n');
  }
  return 0;
}

}  // namespace plattform
