#include "gpu/probe_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ph::phm {

namespace {

constexpr const char* kVendorDir = "/etc/OpenCL/vendors";
constexpr size_t kMaxCacheFile = size_t{1} << 20;
constexpr const char* kNoDevice = "answer: no usable device\n";

// What the loaders and drivers read from the environment, and what decides the probe of this library.
constexpr const char* kEnvironment[] = {"PH_OPENCL_CPU",      "OCL_ICD_VENDORS", "OCL_ICD_FILENAMES",
                                        "OPENCL_VENDOR_PATH", "LD_LIBRARY_PATH", "POCL_DEVICES",
                                        "CUDA_VISIBLE_DEVICES", "ROCR_VISIBLE_DEVICES"};

// Folders where a library named without a path is found besides LD_LIBRARY_PATH.
constexpr const char* kLibraryDirs[] = {"/usr/local/lib",          "/usr/lib/x86_64-linux-gnu",
                                        "/lib/x86_64-linux-gnu",   "/usr/lib/aarch64-linux-gnu",
                                        "/lib/aarch64-linux-gnu",  "/usr/lib64",
                                        "/lib64",                  "/usr/lib",
                                        "/lib"};

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// "<path> <size> <mtime ns> <inode>" or "<path> -" when it cannot be seen.
std::string file_fact(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return path + " -";
  return path + ' ' + std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
         std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_ino);
}

bool is_dir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A small regular file whole (at most `limit` bytes; "" when unreadable or not a regular file). Opened
// without waiting: a FIFO or a device in a file's place is turned away, never waited on.
std::string small_file(const std::string& path, size_t limit) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buf[4096];
    while (text.size() < limit) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// Where a library of an ICD file or of OCL_ICD_FILENAMES lives: the path itself when it has one, else every
// folder of the search path that holds it (the library cache's change covers installs in the system folders).
void library_facts(std::string& key, const std::string& library) {
  if (library.find('/') != std::string::npos) {
    key += "library " + file_fact(library) + '\n';
    return;
  }
  std::vector<std::string> dirs;
  if (const char* p = std::getenv("LD_LIBRARY_PATH"))
    for (const std::string& d : split(p, ':'))
      if (!d.empty()) dirs.push_back(d);
  for (const char* d : kLibraryDirs) dirs.emplace_back(d);
  for (const std::string& d : dirs) {
    const std::string path = d + '/' + library;
    if (access(path.c_str(), F_OK) == 0) key += "library " + file_fact(path) + '\n';
  }
}

void icd_facts(std::string& key, const std::string& path) {
  key += "icd " + file_fact(path) + '\n';
  const std::string library = trimmed(small_file(path, 4096));
  key += "names " + library + '\n';
  if (!library.empty()) library_facts(key, library);
}

// The ICD files the loader reads: OCL_ICD_VENDORS (a folder, a file, or a name in the vendor folder), else
// OPENCL_VENDOR_PATH, else the vendor folder.
void vendor_facts(std::string& key) {
  std::string dir = kVendorDir;
  if (const char* v = std::getenv("OCL_ICD_VENDORS"); v != nullptr && *v != '\0') {
    const std::string given = v;
    if (is_dir(given)) {
      dir = given;
    } else {
      const std::string file = given.find('/') != std::string::npos ? given : std::string(kVendorDir) + '/' + given;
      icd_facts(key, file);
      return;
    }
  } else if (const char* p = std::getenv("OPENCL_VENDOR_PATH"); p != nullptr && *p != '\0') {
    dir = p;
  }
  key += "vendors " + file_fact(dir) + '\n';
  for (const std::string& n : names_in(dir))
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".icd") == 0) icd_facts(key, dir + '/' + n);
}

// Device nodes of graphics drivers and accelerators.
void node_facts(std::string& key) {
  for (const char* dir : {"/dev/dri", "/dev/accel"})
    for (const std::string& n : names_in(dir)) key += std::string("node ") + dir + '/' + n + '\n';
  for (const std::string& n : names_in("/dev"))
    if (n.rfind("nvidia", 0) == 0 || n == "kfd" || n.rfind("mali", 0) == 0) key += "node /dev/" + n + '\n';
}

// PCI devices of the display class (0x03) and processing accelerators (0x12).
void pci_facts(std::string& key) {
  const std::string bus = "/sys/bus/pci/devices/";
  for (const std::string& n : names_in(bus)) {
    const std::string cls = trimmed(small_file(bus + n + "/class", 64));
    if (cls.rfind("0x03", 0) != 0 && cls.rfind("0x12", 0) != 0) continue;
    key += "pci " + n + ' ' + cls + ' ' + trimmed(small_file(bus + n + "/vendor", 64)) + ' ' +
           trimmed(small_file(bus + n + "/device", 64)) + '\n';
  }
}

// $XDG_CACHE_HOME/phasenhof (an absolute path only), else $HOME/.cache/phasenhof; "" without either.
std::string cache_dir() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x != nullptr && x[0] == '/') return std::string(x) + "/phasenhof";
  if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') return std::string(h) + "/.cache/phasenhof";
  return std::string();
}

uint64_t fnv1a(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

bool make_dirs(const std::string& dir) {
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at < dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return is_dir(dir);
}

}  // namespace

std::string probe_key() {
  std::string key = "phasenhof opencl probe 1\n";
  for (const char* name : kEnvironment)
    if (const char* v = std::getenv(name)) key += std::string("env ") + name + '=' + v + '\n';
  key += "loader-cache " + file_fact("/etc/ld.so.cache") + '\n';
  library_facts(key, "libOpenCL.so.1");
  vendor_facts(key);
  if (const char* f = std::getenv("OCL_ICD_FILENAMES"))
    for (const std::string& lib : split(f, ':'))
      if (!lib.empty()) library_facts(key, lib);
  node_facts(key);
  pci_facts(key);
  return key;
}

std::string probe_cache_file(const std::string& key) {
  const std::string dir = cache_dir();
  if (dir.empty()) return dir;
  char name[32];
  std::snprintf(name, sizeof name, "/opencl-%016llx", static_cast<unsigned long long>(fnv1a(key)));
  return dir + name;
}

bool known_without_device(const std::string& key) {
  const std::string file = probe_cache_file(key);
  if (file.empty()) return false;
  return small_file(file, kMaxCacheFile) == key + kNoDevice;
}

void remember_probe(const std::string& key, bool found_device) {
  const std::string file = probe_cache_file(key);
  if (file.empty()) return;
  if (found_device) {
    unlink(file.c_str());
    return;
  }
  if (!make_dirs(file.substr(0, file.rfind('/')))) return;
  // Written beside, under a fresh name of its own (nothing that stands there is ever opened), and renamed
  // into place: a reader sees the whole answer or none.
  std::string temp = file + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  const std::string text = key + kNoDevice;
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  if (close(fd) != 0 || written != text.size() || std::rename(temp.c_str(), file.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace ph::phm
