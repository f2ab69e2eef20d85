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

#include "plattform/atomar_name.h"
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

// Renames without replacing: 0 on success, else the errno; EEXIST when `ziel` is taken.
int umbenennen(const std::filesystem::path& quelle, const std::filesystem::path& ziel) {
  if (::renameat2(AT_FDCWD, quelle.c_str(), AT_FDCWD, ziel.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link, then the old name goes (files only).
  if (::link(quelle.c_str(), ziel.c_str()) != 0) return errno;
  ::unlink(quelle.c_str());
  return 0;
}

// Each file that could not be moved aside is told once per process and cause (every store that meets it
// asks again).
std::set<std::pair<std::filesystem::path, std::string>> festGemeldet;

bool erstesMal(const std::filesystem::path& datei, const std::string& ursache) {
  std::lock_guard halt(lock);
  return festGemeldet.emplace(datei, ursache).second;
}

// "„<name>“" or, behind a link, "„<name>“, das Ziel der Verknüpfung „<link>“," with `name` as given.
std::string benannt(const std::string& name, const std::filesystem::path* verweis) {
  std::string text = "„" + name + "“";
  if (verweis != nullptr) text += ", das Ziel der Verknüpfung „" + verweis->string() + "“,";
  return text;
}

// The file `echt` (no link) stays where it is: told once, with why it could not be read and why not moved.
bool bleibt(const std::filesystem::path& echt, const std::filesystem::path* verweis, const std::string& grund,
            const std::string& ursache, std::string* warum) {
  if (warum != nullptr) *warum = ursache;
  if (!erstesMal(verweis != nullptr ? *verweis : echt, ursache)) return false;
  melden(benannt(echt.string(), verweis) + " ließ sich nicht lesen" + (grund == ursache ? "" : " (" + grund + ")") +
         " und auch nicht beiseitelegen (" + ursache + "). Phasenhof lässt die Datei, wie sie ist, und sichert "
         "nichts darin.");
  return false;
}

// A link that cannot be followed, or that leads to something that is no file to read: nothing moves.
bool verweisBleibt(const std::filesystem::path& verweis, const std::filesystem::path* ziel, const std::string& ursache,
                   std::string* warum) {
  if (warum != nullptr) *warum = ursache;
  if (!erstesMal(verweis, ursache)) return false;
  if (ziel == nullptr) {
    melden("„" + verweis.string() + "“ ließ sich nicht lesen (" + ursache + "). Phasenhof lässt die Verknüpfung, "
           "wie sie ist, und sichert nichts darin.");
  } else {
    melden(benannt(ziel->string(), &verweis) + " ließ sich nicht lesen (" + ursache + "). Phasenhof lässt beide, "
           "wie sie sind, und sichert nichts darin.");
  }
  return false;
}

// Moves the file `echt` (no link) aside under a free name of today.
bool wegLegen(const std::filesystem::path& echt, const std::filesystem::path* verweis, const std::string& grund,
              std::string* warum) {
  const std::string datum = heute();
  std::optional<std::filesystem::path> ziel;
  int fehler = EEXIST;
  // Another process may take the free name first: then the next one.
  for (int versuch = 0; versuch < 100 && fehler == EEXIST; ++versuch) {
    ziel = freierName(echt, datum, fehler);
    if (!ziel) break;
    fehler = umbenennen(echt, *ziel);
  }
  if (fehler == 0) {
    melden(benannt(echt.filename().string(), verweis) + " ließ sich nicht lesen (" + grund + "). Phasenhof hat die "
           "Datei unverändert aufbewahrt als „" + ziel->string() + "“ und beginnt an ihrer Stelle eine neue" +
           (verweis != nullptr ? "; die Verknüpfung bleibt." : "."));
    return true;
  }
  if (fehler == ENOENT && nachsehen(echt) == ENOENT) return true;  // gone meanwhile
  return bleibt(echt, verweis, grund,
                !ziel && fehler == EEXIST ? "schon " + std::to_string(kHoechstensKopien) + " Kopien von heute daneben"
                                          : fehlerGrund(fehler),
                warum);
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

bool nichtsDa(const std::filesystem::path& datei) {
  struct stat info {};
  if (::lstat(datei.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISLNK(info.st_mode) || ::stat(datei.c_str(), &info) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

std::string lesegrund(const std::filesystem::path& datei, size_t hoechstens) {
  const int fd = ::open(datei.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat info {};
  if (fd < 0) {
    const int nummer = errno;
    // A socket cannot be opened at all (ENXIO): it is told as what it is.
    if (nummer == ENXIO && ::stat(datei.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
      return "an dieser Stelle liegt keine gewöhnliche Datei";
    return fehlerGrund(nummer);
  }
  const int gesehen = ::fstat(fd, &info);
  const int nummer = errno;
  ::close(fd);
  if (gesehen != 0) return fehlerGrund(nummer);
  if (S_ISDIR(info.st_mode)) return fehlerGrund(EISDIR);
  if (!S_ISREG(info.st_mode)) return "an dieser Stelle liegt keine gewöhnliche Datei";
  if (static_cast<unsigned long long>(info.st_size) > hoechstens) return fehlerGrund(EFBIG);
  return fehlerGrund(EIO);
}

bool beiseitelegen(const std::filesystem::path& datei, const std::string& grund, std::string* warum) {
  struct stat info {};
  if (::lstat(datei.c_str(), &info) != 0) {
    const int nummer = errno;
    // Nothing there (a file on the way in place of a folder holds nothing either).
    if (nummer == ENOENT || nummer == ENOTDIR) return true;
    return bleibt(datei, nullptr, grund, fehlerGrund(nummer), warum);
  }
  if (!S_ISLNK(info.st_mode)) return wegLegen(datei, nullptr, grund, warum);
  // A link stays where it is: the file it leads to is what could not be read.
  int nummer = 0;
  const std::optional<std::filesystem::path> ziel = atomar_name::aufloesen(datei, nummer);
  if (!ziel) return verweisBleibt(datei, nullptr, fehlerGrund(nummer), warum);
  if (::lstat(ziel->c_str(), &info) != 0) {
    nummer = errno;
    // A link to nowhere holds nothing yet: the save makes its target through it.
    if (nummer == ENOENT || nummer == ENOTDIR) return true;
    return verweisBleibt(datei, &*ziel, fehlerGrund(nummer), warum);
  }
  if (!S_ISREG(info.st_mode))
    return verweisBleibt(datei, &*ziel,
                         S_ISDIR(info.st_mode) ? fehlerGrund(EISDIR) : "an dieser Stelle liegt keine gewöhnliche Datei",
                         warum);
  return wegLegen(*ziel, &datei, grund, warum);
}

bool istKopieVon(std::string_view name, std::string_view dateiname) {
  constexpr std::string_view kMitte = ".unlesbar-";
  if (!name.starts_with(dateiname) || name.substr(dateiname.size()).substr(0, kMitte.size()) != kMitte) return false;
  std::string_view rest = name.substr(dateiname.size() + kMitte.size());
  // YYYY-MM-DD
  if (rest.size() < 10) return false;
  for (size_t i = 0; i < 10; ++i) {
    const bool strich = i == 4 || i == 7;
    if (strich ? rest[i] != '-' : (rest[i] < '0' || rest[i] > '9')) return false;
  }
  rest.remove_prefix(10);
  if (rest.empty()) return true;
  // "-2" … "-1000", without leading zeros.
  if (rest.size() < 2 || rest.size() > 5 || rest[0] != '-' || rest[1] == '0') return false;
  int n = 0;
  for (const char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 2 && n <= kHoechstensKopien;
}

std::vector<Geblieben> kopienEntfernen(const std::filesystem::path& datei) {
  std::vector<std::filesystem::path> orte = {datei};
  int nummer = 0;
  if (const std::optional<std::filesystem::path> ziel = atomar_name::aufloesen(datei, nummer); ziel && *ziel != datei)
    orte.push_back(*ziel);
  std::vector<Geblieben> geblieben;
  for (const std::filesystem::path& ort : orte) {
    const std::filesystem::path ordner = ort.has_parent_path() ? ort.parent_path() : ".";
    const std::string name = ort.filename().string();
    for (const std::string& eintrag : eintraege(ordner)) {
      if (!istKopieVon(eintrag, name)) continue;
      const std::filesystem::path kopie = ordner / eintrag;
      if (std::optional<Geblieben> bleibt = eigenesEntfernen(AT_FDCWD, kopie.string(), kopie))
        geblieben.push_back(std::move(*bleibt));
    }
  }
  return geblieben;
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
