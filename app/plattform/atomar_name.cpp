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

// Capital, small letter, digit; -1 for anything else.
int art(char c) {
  if (c >= 'A' && c <= 'Z') return 0;
  if (c >= 'a' && c <= 'z') return 1;
  if (c >= '0' && c <= '9') return 2;
  return -1;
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
  // "." before, "." and the random letters after.
  const long platz = static_cast<long>(namensGrenze(ordner)) - 2 - static_cast<long>(kZufallsZeichen);
  size_t laenge = name.size();
  if (static_cast<long>(laenge) > platz) {
    laenge = platz > 1 ? static_cast<size_t>(platz) : 1;
    // Not inside a UTF-8 sequence: a continuation byte starts no character.
    while (laenge > 1 && (static_cast<unsigned char>(name[laenge]) & 0xC0) == 0x80) --laenge;
  }
  std::string praefix(1, '.');
  praefix.append(name, 0, laenge).push_back('.');
  return praefix;
}

bool istZufallsTeil(std::string_view teil) {
  if (teil.size() != kZufallsZeichen) return false;
  int lauf = 0;
  for (size_t i = 0; i < teil.size(); ++i) {
    if (art(teil[i]) < 0) return false;
    lauf = i > 0 && art(teil[i]) == art(teil[i - 1]) ? lauf + 1 : 1;
    if (lauf == 3) return false;
  }
  return true;
}

bool istTemporaer(const std::string& eintrag, const std::string& praefix) {
  return eintrag.size() > praefix.size() && eintrag.compare(0, praefix.size(), praefix) == 0 &&
         istZufallsTeil(std::string_view(eintrag).substr(praefix.size()));
}

}  // namespace plattform::atomar_name
