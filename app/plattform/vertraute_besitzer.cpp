#include "plattform/vertraute_besitzer.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

namespace plattform {
namespace {

bool wirOderRoot(uid_t uid) { return uid == ::geteuid() || uid == 0; }

// The id the kernel shows for an owner the namespace does not map; nothing when it cannot be read.
std::optional<uid_t> ueberlaufId() {
  std::ifstream datei("/proc/sys/kernel/overflowuid");
  long long id = -1;
  if (!(datei >> id) || id < 0) return std::nullopt;
  return static_cast<uid_t>(id);
}

// Whether this process's user namespace maps `id` to a user; a map that cannot be read counts as mapping
// every id, as the first namespace does.
bool abgebildet(uid_t id) {
  std::ifstream datei("/proc/self/uid_map");
  if (!datei) return true;
  unsigned long long innen = 0, aussen = 0, anzahl = 0;
  bool gelesen = false;
  while (datei >> innen >> aussen >> anzahl) {
    gelesen = true;
    if (id >= innen && id - innen < anzahl) return true;
  }
  return !gelesen;
}

// Calls a getgrgid_r-style lookup with a buffer that grows until the entry fits; false when there is none.
template <typename Eintrag, typename Suche>
bool nachschlagen(Eintrag& e, std::vector<char>& puffer, Suche suche) {
  for (;;) {
    Eintrag* gefunden = nullptr;
    const int fehler = suche(&e, puffer.data(), puffer.size(), &gefunden);
    if (fehler == ERANGE && puffer.size() < (1u << 24)) {
      puffer.resize(puffer.size() * 2);
      continue;
    }
    return fehler == 0 && gefunden != nullptr;
  }
}

// The passwd enumeration shares one position in the whole process.
std::mutex& aufzaehlung() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Whether a user but the user and root has `gruppe` as their primary group; true when the list cannot be
// read to its end.
bool andereMitHauptgruppe(gid_t gruppe) {
  std::lock_guard halt(aufzaehlung());
  ::setpwent();
  std::vector<char> puffer(1024);
  bool andere = false;
  for (;;) {
    passwd e{};
    passwd* gefunden = nullptr;
    const int fehler = ::getpwent_r(&e, puffer.data(), puffer.size(), &gefunden);
    if (fehler == ERANGE && puffer.size() < (1u << 24)) {
      puffer.resize(puffer.size() * 2);
      continue;
    }
    if (fehler == ENOENT && gefunden == nullptr) break;  // the end of the list
    if (fehler != 0 || gefunden == nullptr) {
      andere = true;
      break;
    }
    if (e.pw_gid == gruppe && !wirOderRoot(e.pw_uid)) {
      andere = true;
      break;
    }
  }
  ::endpwent();
  return andere;
}

}  // namespace

bool vertrauterBesitzer(uid_t besitzer) {
  if (wirOderRoot(besitzer)) return true;
  const std::optional<uid_t> ueberlauf = ueberlaufId();
  return ueberlauf && besitzer == *ueberlauf && !abgebildet(besitzer);
}

bool gruppeOhneAndere(gid_t gruppe) {
  group g{};
  std::vector<char> puffer(1024);
  if (!nachschlagen(g, puffer, [gruppe](group* e, char* p, size_t n, group** r) { return ::getgrgid_r(gruppe, e, p, n, r); }))
    return false;
  std::vector<char> mitgliedPuffer(1024);
  for (char** name = g.gr_mem; name != nullptr && *name != nullptr; ++name) {
    passwd mitglied{};
    const char* n = *name;
    if (!nachschlagen(mitglied, mitgliedPuffer,
                      [n](passwd* e, char* p, size_t l, passwd** r) { return ::getpwnam_r(n, e, p, l, r); }) ||
        !wirOderRoot(mitglied.pw_uid))
      return false;
  }
  return !andereMitHauptgruppe(gruppe);
}

}  // namespace plattform
