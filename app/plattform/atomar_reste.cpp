#include "plattform/atomar_reste.h"

#include <chrono>
#include <string>

#include "plattform/atomar_name.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// Taken when the process starts (before main): a temporary file last written before that belongs to a save
// that died. A file's time comes from a coarser clock and some file systems round it to seconds, so a file
// written just after the start may carry an earlier time: the last two seconds before it count as now.
const fs::file_time_type kAltVor = fs::file_time_type::clock::now() - std::chrono::seconds(2);

bool istAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// GLib's temporary name for `name`: name + "." + six letters or digits (g_mkstemp's "XXXXXX"). Six
// characters of one kind only ("backup", "BACKUP", a date like "241214") are how people name their own copies,
// and GLib draws such a name about once in a hundred: those stay, the rare leftover among them with them.
bool istGlibTemporaer(const std::string& eintrag, const std::string& name) {
  if (eintrag.size() != name.size() + 7 || eintrag.compare(0, name.size(), name) != 0 || eintrag[name.size()] != '.')
    return false;
  bool klein = false, gross = false, ziffer = false;
  for (size_t i = name.size() + 1; i < eintrag.size(); ++i) {
    const char c = eintrag[i];
    if (!istAlnum(c)) return false;
    klein |= c >= 'a' && c <= 'z';
    gross |= c >= 'A' && c <= 'Z';
    ziffer |= c >= '0' && c <= '9';
  }
  return int{klein} + int{gross} + int{ziffer} >= 2;
}

template <typename Passt>
std::size_t entferneIn(const fs::path& ordner, Passt passt) {
  std::size_t entfernt = 0;
  std::error_code fehler;
  fs::directory_iterator it(ordner, fehler);
  for (; !fehler && it != fs::directory_iterator(); it.increment(fehler)) {
    const fs::path& pfad = it->path();
    if (!passt(pfad.filename().string())) continue;
    std::error_code f;
    // A link, a folder or a FIFO of that name is no leftover of ours.
    if (!fs::is_regular_file(fs::symlink_status(pfad, f))) continue;
    const fs::file_time_type zeit = fs::last_write_time(pfad, f);
    if (f || zeit >= kAltVor) continue;
    if (fs::remove(pfad, f)) ++entfernt;
  }
  return entfernt;
}

}  // namespace

std::size_t entferneAtomarReste(const fs::path& gewaehlt, GlibReste glib) {
  std::size_t entfernt = 0;
  int egal = 0;
  // The writer's temporary files lie beside the file a link leads to.
  if (const std::optional<fs::path> ziel = atomar_name::aufloesen(gewaehlt, egal)) {
    const fs::path ordner = ziel->has_parent_path() ? ziel->parent_path() : ".";
    const std::string praefix = atomar_name::praefix(ordner, ziel->filename().string());
    entfernt += entferneIn(ordner, [&](const std::string& e) { return atomar_name::istTemporaer(e, praefix); });
  }
  // GLib's writer replaced the link itself, so its files lie beside the name as given.
  const std::string name = gewaehlt.filename().string();
  if (glib == GlibReste::auch && !name.empty()) {
    const fs::path ordner = gewaehlt.has_parent_path() ? gewaehlt.parent_path() : ".";
    entfernt += entferneIn(ordner, [&](const std::string& e) { return istGlibTemporaer(e, name); });
  }
  return entfernt;
}

}  // namespace plattform
