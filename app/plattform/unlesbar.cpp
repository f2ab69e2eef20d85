#include "plattform/unlesbar.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iostream>
#include <mutex>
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

// Also a dangling link or an entry that cannot be looked at counts: only a name that is surely free does not.
bool gibtEs(const std::filesystem::path& pfad) {
  std::error_code fehler;
  const auto art = std::filesystem::symlink_status(pfad, fehler).type();
  return art != std::filesystem::file_type::not_found;
}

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

std::filesystem::path freierName(const std::filesystem::path& datei, const std::string& datum) {
  const std::string basis = datei.filename().string() + ".unlesbar-" + datum;
  std::filesystem::path name = datei.parent_path() / basis;
  for (int n = 2; gibtEs(name); ++n) name = datei.parent_path() / (basis + "-" + std::to_string(n));
  return name;
}

bool beiseitelegen(const std::filesystem::path& datei) {
  if (!gibtEs(datei)) return true;
  const std::string datum = heute();
  int fehler = EEXIST;
  std::filesystem::path ziel;
  // Another process may take the free name first: then the next one.
  for (int versuch = 0; versuch < 100 && fehler == EEXIST; ++versuch) {
    ziel = freierName(datei, datum);
    fehler = umbenennen(datei, ziel);
  }
  if (fehler == ENOENT && !gibtEs(datei)) return true;
  if (fehler != 0) {
    melden("„" + datei.string() + "“ ließ sich nicht lesen und auch nicht beiseitelegen (" + fehlerGrund(fehler) +
           "). Phasenhof lässt die Datei, wie sie ist, und sichert nichts darin.");
    return false;
  }
  melden("„" + datei.filename().string() + "“ ließ sich nicht lesen. Phasenhof hat die Datei unverändert aufbewahrt "
         "als „" + ziel.string() + "“ und beginnt an ihrer Stelle eine neue.");
  return true;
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
