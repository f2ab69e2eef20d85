// How much memory a run of this process may use: the one place every method's memory test asks. Pure
// reads of the system at each call, no state of its own; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ph {

// Bytes a run may hold: the smallest of the machine's physical memory, the room left under the process's
// address-space and data limits (RLIMIT_AS, RLIMIT_DATA, less what the process already maps) and the
// memory limit of its control group. 8 GiB when the system names none of these.
uint64_t run_memory();

// The memory a run may use now on a machine that others share: run_memory() within the memory the machine
// has free ("MemAvailable" of /proc/meminfo; run_memory() alone when that cannot be read).
uint64_t run_memory_available();

// The "MemAvailable" line of a /proc/meminfo text, in bytes; UINT64_MAX when the text has none.
uint64_t meminfo_available(std::string_view meminfo);

// The smallest memory limit of the control groups named by `membership` (the text of /proc/self/cgroup)
// under `root` (normally /sys/fs/cgroup): memory.max (version 2) or memory.limit_in_bytes (version 1) of
// the process's group and of every group above it. UINT64_MAX when none is set or readable.
uint64_t cgroup_memory_limit(std::string_view membership, const std::string& root);

}  // namespace ph
