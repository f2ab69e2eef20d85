#include "plattform/atomar_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace plattform::atomar_name {
namespace {

// The folder `pfad` lies in, found as the system finds it: every link on the way followed, so that ".." in
// a link's text leads above the folder the link really lies in. As given where it cannot be found (a
// missing folder: opening a file there answers why).
std::filesystem::path echterOrdner(const std::filesystem::path& pfad) {
  const std::filesystem::path ordner = pfad.has_parent_path() ? pfad.parent_path() : ".";
  std::error_code fehler;
  std::filesystem::path echt = std::filesystem::canonical(ordner, fehler);
  return fehler ? ordner : echt;
}

}  // namespace

std::optional<std::filesystem::path> aufloesen(const std::filesystem::path& gewaehlt, int& fehler) {
  std::filesystem::path ziel = gewaehlt;
  for (int verweise = 0;; ++verweise) {
    struct stat st {};
    if (::lstat(ziel.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (verweise == 40) {
      fehler = ELOOP;
      return std::nullopt;
    }
    std::error_code fs;
    const std::filesystem::path verweis = std::filesystem::read_symlink(ziel, fs);
    if (fs) {
      fehler = fs.value();
      return std::nullopt;
    }
    ziel = verweis.is_absolute() ? verweis : echterOrdner(ziel) / verweis;
  }
  return echterOrdner(ziel) / ziel.filename();
}

std::size_t namensGrenze(const std::filesystem::path& ordner) {
  const long grenze = ::pathconf(ordner.c_str(), _PC_NAME_MAX);
  return grenze > 0 ? static_cast<std::size_t>(grenze) : NAME_MAX;
}

std::string praefix(const std::filesystem::path& ordner, const std::string& name) {
  // "." before, the mark and the random ending after.
  const long platz =
      static_cast<long>(namensGrenze(ordner)) - 1 - static_cast<long>(kMarke.size() + kZufallsZeichen);
  size_t laenge = name.size();
  if (static_cast<long>(laenge) > platz) {
    laenge = platz > 1 ? static_cast<size_t>(platz) : 1;
    // Not inside a UTF-8 sequence: a continuation byte starts no character.
    while (laenge > 1 && (static_cast<unsigned char>(name[laenge]) & 0xC0) == 0x80) --laenge;
  }
  std::string praefix(1, '.');
  praefix.append(name, 0, laenge).append(kMarke);
  return praefix;
}

bool istZufallsTeil(std::string_view teil) {
  return teil.size() == kZufallsZeichen && teil.find_first_not_of(kZeichen) == std::string_view::npos;
}

bool istTemporaer(std::string_view eintrag, std::string_view praefix) {
  return eintrag.size() > praefix.size() && eintrag.starts_with(praefix) &&
         istZufallsTeil(eintrag.substr(praefix.size()));
}

std::optional<std::string> zielname(std::string_view eintrag) {
  const std::size_t rahmen = 1 + kMarke.size() + kZufallsZeichen;
  if (eintrag.size() <= rahmen || eintrag[0] != '.') return std::nullopt;
  const std::string_view ende = eintrag.substr(eintrag.size() - kMarke.size() - kZufallsZeichen);
  if (!ende.starts_with(kMarke) || !istZufallsTeil(ende.substr(kMarke.size()))) return std::nullopt;
  return std::string(eintrag.substr(1, eintrag.size() - rahmen));
}

}  // namespace plattform::atomar_name
