/*
 * Each step uses the error_code forms of the file system calls, so failures come back as a reason
 * or are dropped, not thrown. The folder test runs before the rename, and a failed takeover clears
 * its own temporary file.
 */
#include "shell/herunterladen.h"

#include <system_error>

#include "plattform/fehlergrund.h"
#include "plattform/uuid.h"

namespace herunterladen {

namespace {

constexpr const char* kOrdner = "An dieser Stelle liegt ein Ordner; die App ersetzt ihn nicht.";

}  // namespace

std::optional<std::string> zielPruefen(const std::filesystem::path& ziel) {
  std::error_code fehler;
  // A missing target or a failed query gives false, so it passes here and the later write reports
  // the trouble.
  if (std::filesystem::is_directory(ziel, fehler)) return kOrdner;
  return std::nullopt;
}

std::filesystem::path zwischenDatei(const std::filesystem::path& ziel) {
  std::string name(1, '.');
  name.append(ziel.filename().string()).append(1, '.');
  // For example, /tmp/plan.pdf may give /tmp/.plan.pdf.1a2b3c4d.teil; sharing the folder lets
  // rename replace the target without copying.
  name.append(plattform::Uuid::neu().text(), 0, 8).append(".teil");
  return ziel.parent_path() / name;
}

std::optional<std::string> uebernehmen(const std::filesystem::path& zwischen, const std::filesystem::path& ziel) {
  std::optional<std::string> grund = zielPruefen(ziel);
  if (!grund) {
    std::error_code fehler;
    std::filesystem::rename(zwischen, ziel, fehler);
    if (!fehler) return std::nullopt;
    grund = plattform::fehlerGrund(fehler);
  }
  verwerfen(zwischen);
  return grund;
}

std::string nichtGeschrieben(const std::filesystem::path& ziel, const std::string& grund) {
  return "„" + ziel.string() + "“ (" + grund + ").";
}

void verwerfen(const std::filesystem::path& zwischen) {
  std::error_code fehler;
  // Needed because remove would also delete an empty folder.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(zwischen, fehler))) {
    std::filesystem::remove(zwischen, fehler);
  }
}

}  // namespace herunterladen
