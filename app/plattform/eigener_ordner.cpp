#include "plattform/eigener_ordner.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "plattform/fehlergrund.h"
#include "plattform/ordner.h"

namespace plattform {

namespace fs = std::filesystem;

EigenerOrdner::EigenerOrdner() {
  const fs::path temporaer = temporaerOrdner();
  std::string muster = (temporaer / "phasenhof-arbeit.XXXXXX").string();
  if (::mkdtemp(muster.data()) != nullptr) {
    pfad_ = muster;
    return;
  }
  const int nummer = errno;
  fehler_ = "Im temporären Ordner „" + temporaer.string() + "“ lässt sich kein Arbeitsordner anlegen (" +
            grundHinterVerweis(temporaer / "phasenhof-arbeit", temporaer, fehlerGrund(nummer)) + ").";
}

EigenerOrdner::~EigenerOrdner() {
  if (pfad_.empty()) return;
  std::error_code egal;
  if (fs::remove_all(pfad_, egal) != static_cast<std::uintmax_t>(-1) && !egal) return;
  // A folder the child closed to itself (no write or search permission) is opened again, then all goes.
  fs::permissions(pfad_, fs::perms::owner_all, fs::perm_options::add, egal);
  for (auto it = fs::recursive_directory_iterator(pfad_, fs::directory_options::skip_permission_denied, egal);
       !egal && it != fs::recursive_directory_iterator(); it.increment(egal)) {
    if (it->is_directory(egal) && !it->is_symlink(egal))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, egal);
  }
  fs::remove_all(pfad_, egal);
}

}  // namespace plattform
