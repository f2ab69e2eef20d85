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

std::size_t entferneIn(const fs::path& ordner, const std::string& praefix) {
  std::size_t entfernt = 0;
  std::error_code fehler;
  fs::directory_iterator it(ordner, fehler);
  for (; !fehler && it != fs::directory_iterator(); it.increment(fehler)) {
    const fs::path& pfad = it->path();
    if (!atomar_name::istTemporaer(pfad.filename().string(), praefix)) continue;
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

std::size_t entferneAtomarReste(const fs::path& gewaehlt) {
  int egal = 0;
  // The writer's temporary files lie beside the file the links lead to.
  const std::optional<fs::path> ziel = atomar_name::aufloesen(gewaehlt, egal);
  if (!ziel) return 0;
  const fs::path ordner = ziel->has_parent_path() ? ziel->parent_path() : ".";
  return entferneIn(ordner, atomar_name::praefix(ordner, ziel->filename().string()));
}

}  // namespace plattform
