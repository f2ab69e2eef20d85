// Facts about this machine for the job service's machine record: the processor's name as the kernel
// reports it ("model name" in /proc/cpuinfo, empty when there is none) and the physical memory in bytes.
#pragma once

#include <cstdint>
#include <string>

namespace plattform {

std::string prozessorName();
uint64_t physischerSpeicher();

}  // namespace plattform
