/*
 * Reduces several independent sources of a memory limit to one byte count by taking their minimum.
 * Each helper answers the largest 64-bit value when its source names no limit or can't be read, so
 * a missing source drops out of the minimum by itself. run_memory combines physical memory, the
 * room under two process limits and the control-group limit; run_memory_available tightens that
 * result by the free memory. The two parsers take their input as text, so they also work on
 * samples that don't come from the running system.
 */
#include "core/run_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ph {

namespace {

constexpr uint64_t kNone = UINT64_MAX;

// The first number of a limit file; "max" (version 2) and anything unreadable count as no limit.
uint64_t limit_file(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  // strtoull would accept a minus sign and wrap the value, so the first character must be a digit.
  if (!(in >> word) || word.empty() || word[0] < '0' || word[0] > '9') return kNone;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 10);
  return *end == '\0' ? static_cast<uint64_t>(v) : kNone;
}

// The smallest limit of `file` in the group at `dir` below `base` and in every group above it.
uint64_t smallest_along(const std::string& base, std::string dir, const char* file) {
  uint64_t best = kNone;
  // For "/a/b" this tries base/a/b, then base/a, then base itself: cutting at the leading slash
  // leaves an empty dir, which ends the loop after that last look.
  while (true) {
    best = std::min(best, limit_file(base + dir + (dir.empty() || dir.back() != '/' ? "/" : "") + file));
    if (dir.empty() || dir == "/") break;
    const size_t cut = dir.find_last_of('/');
    dir = cut == std::string::npos ? std::string() : dir.substr(0, cut);
  }
  return best;
}

uint64_t physical_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return kNone;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
}

// Bytes the process maps now: its whole address space, and its private writable part (what RLIMIT_DATA
// counts), from /proc/self/statm.
void mapped_bytes(uint64_t& total, uint64_t& data) {
  // Zeros stand when the file can't be read, so the whole resource limit then counts as room.
  total = data = 0;
  std::ifstream in("/proc/self/statm");
  uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data_pages = 0;
  if (!(in >> size >> resident >> shared >> text >> lib >> data_pages)) return;
  const long page = sysconf(_SC_PAGESIZE);
  const uint64_t p = page > 0 ? static_cast<uint64_t>(page) : 4096;
  total = size * p;
  data = data_pages * p;
}

// The room left under a resource limit when `used` bytes already count against it.
uint64_t room_under(int resource, uint64_t used) {
  rlimit r{};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kNone;
  const uint64_t limit = static_cast<uint64_t>(r.rlim_cur);
  // A process already past its limit gets 0; the unsigned subtraction would wrap to a huge room.
  return limit > used ? limit - used : 0;
}

}  // namespace

uint64_t cgroup_memory_limit(std::string_view membership, const std::string& root) {
  uint64_t best = kNone;
  std::istringstream lines{std::string(membership)};
  std::string line;
  while (std::getline(lines, line)) {
    // hierarchy-id:controllers:path
    const size_t a = line.find(':');
    const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    // Only the first two colons separate fields, so a path that contains colons stays whole.
    const std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (id == "0" && controllers.empty()) {
      best = std::min(best, smallest_along(root, path, "memory.max"));
    } else {
      std::istringstream names(controllers);
      std::string name;
      // Whole names are compared: "cpuacct,memory" matches through its second entry.
      while (std::getline(names, name, ','))
        if (name == "memory") best = std::min(best, smallest_along(root + "/memory", path, "memory.limit_in_bytes"));
    }
  }
  return best;
}

uint64_t meminfo_available(std::string_view meminfo) {
  std::istringstream lines{std::string(meminfo)};
  std::string line;
  while (std::getline(lines, line)) {
    constexpr std::string_view kKey = "MemAvailable:";
    if (line.compare(0, kKey.size(), kKey) != 0) continue;
    size_t at = kKey.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    // "-5" stops here, before strtoull could turn it into a huge positive number.
    if (at == line.size() || line[at] < '0' || line[at] > '9') return kNone;
    char* end = nullptr;
    const unsigned long long kib = std::strtoull(line.c_str() + at, &end, 10);
    // Keeps the multiplication by 1024 from overflowing, and also catches the maximum that
    // strtoull returns for a number out of range.
    if (kib > kNone / 1024) return kNone;
    const std::string_view unit = std::string_view(end);
    if (unit != " kB" && unit != "kB" && !unit.empty()) return kNone;
    return static_cast<uint64_t>(kib) * 1024;
  }
  return kNone;
}

uint64_t run_memory_available() {
  std::ifstream in("/proc/meminfo");
  std::ostringstream text;
  text << in.rdbuf();
  return std::min(run_memory(), meminfo_available(text.str()));
}

uint64_t run_memory() {
  uint64_t total = 0, data = 0;
  mapped_bytes(total, data);
  std::string membership;
  {
    std::ifstream in("/proc/self/cgroup");
    std::ostringstream text;
    text << in.rdbuf();
    membership = text.str();
  }
  const uint64_t smallest = std::min({physical_bytes(), room_under(RLIMIT_AS, total), room_under(RLIMIT_DATA, data),
                                      cgroup_memory_limit(membership, "/sys/fs/cgroup")});
  return smallest == kNone ? uint64_t{8} << 30 : smallest;
}

}  // namespace ph
