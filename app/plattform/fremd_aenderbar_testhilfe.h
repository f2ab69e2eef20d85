// Test helper: what the tests of who else could change a folder need of this machine: whether other users
// can reach a test's folder at all, groups with and without other users for a folder's group, and a user
// namespace that maps only a user of its own, as sandboxes make them. Tests only; each names what it lacks.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace plattform::testhilfe {

// Whether every folder from the root down to `ordner` lets other users pass: only below such a folder can
// a test show what another user could do there.
inline bool fuerAndereErreichbar(const std::filesystem::path& ordner) {
  std::filesystem::path weg = "/";
  struct stat st {};
  if (::stat("/", &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  for (const std::filesystem::path& teil : std::filesystem::absolute(ordner).relative_path()) {
    weg /= teil;
    if (::stat(weg.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// Every user of the system's user list with their primary group.
inline std::vector<std::pair<uid_t, gid_t>> benutzer() {
  std::vector<std::pair<uid_t, gid_t>> alle;
  ::setpwent();
  while (const passwd* p = ::getpwent()) alle.emplace_back(p->pw_uid, p->pw_gid);
  ::endpwent();
  return alle;
}

// The groups this process may give its folders: any as root, else its own.
inline std::vector<gid_t> eigeneGruppen() {
  std::vector<gid_t> gruppen(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
  gruppen.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(gruppen.size() - 1), gruppen.data()), 0)));
  gruppen.push_back(::getegid());
  return gruppen;
}

// A group that another user has as their primary group, which this process may give a folder.
inline std::optional<gid_t> gruppeMitAnderen() {
  const std::vector<gid_t> meine = eigeneGruppen();
  for (const auto& [uid, gid] : benutzer()) {
    if (uid == 0 || uid == ::geteuid() || gid == 0) continue;
    if (::geteuid() == 0 || std::find(meine.begin(), meine.end(), gid) != meine.end()) return gid;
  }
  return std::nullopt;
}

// This process's primary group, when nobody but it and root is in it (as a private group).
inline std::optional<gid_t> gruppeNurMeine() {
  const gid_t gid = ::getegid();
  for (const auto& [uid, primaer] : benutzer())
    if (primaer == gid && uid != 0 && uid != ::geteuid()) return std::nullopt;
  const group* g = ::getgrgid(gid);
  if (g == nullptr) return std::nullopt;
  for (char** name = g->gr_mem; *name != nullptr; ++name) {
    const passwd* p = ::getpwnam(*name);
    if (p == nullptr || (p->pw_uid != 0 && p->pw_uid != ::geteuid())) return std::nullopt;
  }
  return gid;
}

// The user a test takes when it must not be root: root's tests give up root for this one.
inline constexpr uid_t kSandkastenNutzer = 4711;

// Makes this process (single-threaded: a child) a user of its own, kSandkastenNutzer when it is root, in a
// new user namespace that maps only that user, as `unshare --user --map-current-user` does. Files of every
// other owner then show as the overflow user. False where that is refused.
inline bool inSandkasten() {
  if (::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kSandkastenNutzer, kSandkastenNutzer, kSandkastenNutzer) != 0 ||
        ::setresuid(kSandkastenNutzer, kSandkastenNutzer, kSandkastenNutzer) != 0)
      return false;
    // A process that changed its user may not write its own /proc files until it says so.
    if (::prctl(PR_SET_DUMPABLE, 1) != 0) return false;
  }
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER) != 0) return false;
  std::ofstream("/proc/self/setgroups") << "deny";
  const auto abbilden = [](const char* datei, unsigned id) {
    std::ofstream f(datei);
    f << id << " " << id << " 1\n";
    f.flush();
    return static_cast<bool>(f);
  };
  return abbilden("/proc/self/uid_map", uid) && abbilden("/proc/self/gid_map", gid);
}

}  // namespace plattform::testhilfe
