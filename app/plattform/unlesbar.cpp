#include "plattform/unlesbar.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>

#include "plattform/fehlergrund.h"

namespace plattform::unlesbar {
namespace {

std::mutex lock;
std::vector<Meldung> wartend;
std::function<void(const Meldung&)> empfaenger;

std::string heute() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// Whether something stands at `pfad` (a dangling link too): 0 when it does, ENOENT when surely nothing does,
// else the cause why it cannot be looked at (as EACCES in a folder that may not be entered).
int nachsehen(const std::filesystem::path& pfad) {
  struct stat info {};
  if (::lstat(pfad.c_str(), &info) == 0) return 0;
  return errno;
}

// Copies kept aside on one day, at most: the search for a free name ends there.
constexpr int kHoechstensKopien = 1000;

// Each file that could not be moved aside is told once per process (every store that meets it asks again).
std::set<std::filesystem::path> festGemeldet;

// Renames without replacing: 0 on success, else the errno; EEXIST when `ziel` is taken.
int umbenennen(const std::filesystem::path& quelle, const std::filesystem::path& ziel) {
  if (::renameat2(AT_FDCWD, quelle.c_str(), AT_FDCWD, ziel.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link, then the old name goes (files only).
  if (::link(quelle.c_str(), ziel.c_str()) != 0) return errno;
  ::unlink(quelle.c_str());
  return 0;
}

}  // namespace

void melden(std::string text, std::string titel) {
  std::cerr << text << '\n';
  Meldung meldung{std::move(titel), std::move(text)};
  std::function<void(const Meldung&)> an;
  {
    std::lock_guard halt(lock);
    if (!empfaenger) {
      wartend.push_back(std::move(meldung));
      return;
    }
    an = empfaenger;
  }
  an(meldung);
}

std::optional<std::filesystem::path> freierName(const std::filesystem::path& datei, const std::string& datum,
                                               int& fehler) {
  const std::string basis = datei.filename().string() + ".unlesbar-" + datum;
  for (int n = 1; n <= kHoechstensKopien; ++n) {
    std::filesystem::path name = datei.parent_path() / (n == 1 ? basis : basis + "-" + std::to_string(n));
    fehler = nachsehen(name);
    if (fehler == ENOENT) return name;
    if (fehler != 0) return std::nullopt;
  }
  fehler = EEXIST;
  return std::nullopt;
}

bool beiseitelegen(const std::filesystem::path& datei) {
  int fehler = nachsehen(datei);
  // Nothing there (a file on the way in place of a folder holds nothing either).
  if (fehler == ENOENT || fehler == ENOTDIR) return true;
  std::optional<std::filesystem::path> ziel;
  if (fehler == 0) {
    const std::string datum = heute();
    fehler = EEXIST;
    // Another process may take the free name first: then the next one.
    for (int versuch = 0; versuch < 100 && fehler == EEXIST; ++versuch) {
      ziel = freierName(datei, datum, fehler);
      if (!ziel) break;
      fehler = umbenennen(datei, *ziel);
    }
  }
  if (fehler == 0) {
    melden("„" + datei.filename().string() + "“ ließ sich nicht lesen. Phasenhof hat die Datei unverändert "
           "aufbewahrt als „" + ziel->string() + "“ und beginnt an ihrer Stelle eine neue.");
    return true;
  }
  if (fehler == ENOENT && nachsehen(datei) == ENOENT) return true;  // gone meanwhile
  {
    std::lock_guard halt(lock);
    if (!festGemeldet.insert(datei).second) return false;
  }
  const std::string grund = !ziel && fehler == EEXIST
                                ? "schon " + std::to_string(kHoechstensKopien) + " Kopien von heute daneben"
                                : fehlerGrund(fehler);
  melden("„" + datei.string() + "“ ließ sich nicht lesen und auch nicht beiseitelegen (" + grund +
         "). Phasenhof lässt die Datei, wie sie ist, und sichert nichts darin.");
  return false;
}

void anzeigenMit(std::function<void(const Meldung&)> anzeigen) {
  std::vector<Meldung> alte;
  {
    std::lock_guard halt(lock);
    empfaenger = anzeigen;
    if (empfaenger) alte.swap(wartend);
  }
  for (const Meldung& meldung : alte) anzeigen(meldung);
}

std::vector<Meldung> abholenMitTitel() {
  std::lock_guard halt(lock);
  std::vector<Meldung> alte;
  alte.swap(wartend);
  return alte;
}

std::vector<std::string> abholen() {
  std::vector<std::string> texte;
  for (Meldung& m : abholenMitTitel()) texte.push_back(std::move(m.text));
  return texte;
}

}  // namespace plattform::unlesbar
