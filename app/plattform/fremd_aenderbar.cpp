#include "plattform/fremd_aenderbar.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "plattform/fehlergrund.h"
#include "plattform/vertraute_besitzer.h"

namespace plattform {

namespace fs = std::filesystem;

namespace {

// Links followed on the way at most, as the kernel does.
constexpr int kVerweiseHoechstens = 40;

// Whether the folder's access list may grant users besides its owner and group: then the group's bits are
// the list's mask and say nothing of who is behind them. A list that cannot be looked for may be there.
bool mitListe(const fs::path& pfad) {
  if (::getxattr(pfad.c_str(), "system.posix_acl_access", nullptr, 0) >= 0) return true;
  return errno != ENODATA && errno != ENOTSUP;
}

// Whether what the folder's group may do, only the user and root may do.
bool gruppeUnsere(const fs::path& pfad, const struct stat& st) {
  return !mitListe(pfad) && gruppeOhneAndere(st.st_gid);
}

// Whether no other user can pass through the folder: its owner is trusted and neither others nor, unless
// it holds only the user and root, its group may search it.
bool sperrtAndereAus(const fs::path& pfad, const struct stat& st) {
  if (!vertrauterBesitzer(st.st_uid) || (st.st_mode & S_IXOTH) != 0) return false;
  return (st.st_mode & S_IXGRP) == 0 || gruppeUnsere(pfad, st);
}

// Why a folder met on the way is not the user's and root's alone; `selbst`: it is the one asked about;
// `ausserReichweite`: a folder above it keeps every other user out, so that nobody else can write into it;
// `streng`: the sticky bit does not make writing into it harmless.
std::optional<std::string> ordnerFremd(const fs::path& pfad, const struct stat& st, bool selbst, bool ausserReichweite,
                                       bool streng) {
  const std::string name = selbst ? "" : " „" + pfad.string() + "“";
  if (!vertrauterBesitzer(st.st_uid)) return "der Ordner" + name + " gehört einem anderen Benutzer";
  if (ausserReichweite || (!streng && (st.st_mode & S_ISVTX) != 0)) return std::nullopt;
  if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !gruppeUnsere(pfad, st)))
    return "andere Benutzer dürfen in den Ordner" + name + " schreiben";
  return std::nullopt;
}

// The link's target; nothing (errno set) when it cannot be read.
std::optional<std::string> ziel(const fs::path& verweis) {
  std::string puffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(verweis.c_str(), puffer.data(), puffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < puffer.size()) {
      puffer.resize(static_cast<size_t>(n));
      return puffer;
    }
    puffer.resize(puffer.size() * 2);
  }
}

// Puts the names of `pfad` after its root before those still to walk (the list is walked from its back);
// `selbst`: its last name is the folder asked about.
void vorne(std::vector<std::pair<std::string, bool>>& offen, const fs::path& pfad, bool selbst) {
  std::vector<std::string> namen;
  for (const fs::path& teil : pfad.relative_path()) {
    if (!teil.empty() && teil != ".") namen.push_back(teil.string());
  }
  for (auto it = namen.rbegin(); it != namen.rend(); ++it) {
    offen.emplace_back(*it, selbst && it == namen.rbegin());
  }
}

}  // namespace

std::optional<std::string> fremdAenderbar(const fs::path& ordner, bool streng) {
  std::error_code fehler;
  const fs::path voll = fs::absolute(ordner, fehler);
  if (fehler) return fehlerGrund(fehler);
  // Walked name by name from the root, as the kernel walks it, each folder and link looked at where it
  // lies; `hier` is the real path of the folder reached, every folder above it looked at already.
  // `abgeschirmt` holds, for `hier` and each folder above it, whether some folder from the root down to it
  // keeps every other user out: what lies below such a folder, they cannot rename nor write into.
  fs::path hier = "/";
  struct stat st {};
  if (::stat("/", &st) != 0) return fehlerGrund(errno);
  if (auto grund = ordnerFremd(hier, st, voll == hier, false, streng)) return grund;
  const bool wurzelSperrt = sperrtAndereAus(hier, st);
  std::vector<bool> abgeschirmt = {wurzelSperrt};
  std::vector<std::pair<std::string, bool>> offen;  // name, and whether it is the last one of `ordner`
  vorne(offen, voll, true);
  int verweise = 0;
  while (!offen.empty()) {
    const auto [name, selbst] = offen.back();
    offen.pop_back();
    if (name == "..") {
      hier = hier.parent_path();
      if (abgeschirmt.size() > 1) abgeschirmt.pop_back();
      continue;
    }
    const fs::path pfad = hier / name;
    if (::lstat(pfad.c_str(), &st) != 0) return fehlerGrund(errno);
    if (S_ISLNK(st.st_mode)) {
      if (!vertrauterBesitzer(st.st_uid))
        return selbst ? "eine Verknüpfung eines anderen Benutzers"
                      : "die Verknüpfung „" + pfad.string() + "“ gehört einem anderen Benutzer";
      if (++verweise > kVerweiseHoechstens) return fehlerGrund(ELOOP);
      const std::optional<std::string> wohin = ziel(pfad);
      if (!wohin) return fehlerGrund(errno);
      if (!wohin->empty() && wohin->front() == '/') {
        hier = "/";
        abgeschirmt = {wurzelSperrt};
      }
      vorne(offen, *wohin, false);
      continue;
    }
    if (!S_ISDIR(st.st_mode))
      return selbst ? "an dieser Stelle liegt kein Ordner" : fehlerGrund(ENOTDIR);
    if (auto grund = ordnerFremd(pfad, st, selbst, abgeschirmt.back(), streng)) return grund;
    abgeschirmt.push_back(abgeschirmt.back() || sperrtAndereAus(pfad, st));
    hier = pfad;
  }
  return std::nullopt;
}

}  // namespace plattform
