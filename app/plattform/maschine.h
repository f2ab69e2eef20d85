// Facts about this machine for the job service's machine record and the advice of refusals: the
// processor's name as the kernel reports it ("model name" in /proc/cpuinfo, empty when there is none), the
// physical memory and the memory available now ("MemAvailable" in /proc/meminfo, 0 when unknown), in bytes.
#pragma once

#include <cstdint>
#include <string>

namespace plattform {

std::string prozessorName();
uint64_t physischerSpeicher();
uint64_t freierSpeicher();

}  // namespace plattform
