#include "plattform/eigener_ordner.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>

#include "plattform/fehlergrund.h"
#include "plattform/fremd_aenderbar.h"
#include "plattform/kindprozess.h"
#include "plattform/ordner.h"

namespace plattform {

namespace fs = std::filesystem;

namespace {

// The folders made and not yet removed, for the removal at the program's end. Never destroyed: exit()
// reads it after the statics may have gone.
struct Lebende {
  std::mutex sperre;
  std::set<fs::path> pfade;
  bool ende = false;  // eigeneOrdnerEntfernen ran: no folder is made any more
};
Lebende& lebende() {
  static Lebende* l = new Lebende;
  return *l;
}

// Removes the folder with everything in it, also what the child closed to itself. An entry that is gone
// already is no reason to stop: another round follows until the folder itself is gone (a few at most).
void entfernen(const fs::path& pfad) {
  constexpr int kRunden = 8;
  for (int runde = 0; runde < kRunden; ++runde) {
    std::error_code fehler;
    fs::remove_all(pfad, fehler);
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) != 0 && errno == ENOENT) return;
    // A folder the child closed to itself (no write or search permission) is opened again.
    std::error_code egal;
    fs::permissions(pfad, fs::perms::owner_all, fs::perm_options::add, egal);
    for (auto it = fs::recursive_directory_iterator(pfad, fs::directory_options::skip_permission_denied, egal);
         !egal && it != fs::recursive_directory_iterator(); it.increment(egal)) {
      if (it->is_directory(egal) && !it->is_symlink(egal))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, egal);
    }
  }
}

}  // namespace

EigenerOrdner::EigenerOrdner() {
  const fs::path temporaer = temporaerOrdner();
  // Where another user may rename what lies in the temporary folder or on the way to it, they could put a
  // folder of their own in this one's place as it appears: nothing is made there.
  struct stat st {};
  int nummer = 0;
  std::optional<std::string> fremd;
  if (::stat(temporaer.c_str(), &st) != 0) {
    nummer = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    nummer = ENOTDIR;
  } else {
    fremd = fremdAenderbar(temporaer);
  }
  std::string muster = (temporaer / "phasenhof-arbeit.XXXXXX").string();
  if (nummer == 0 && !fremd) {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
      std::atexit([] {
        kinderBeenden();
        eigeneOrdnerEntfernen();
      });
    });
    // Made and listed under the lock, so that the removal at the end either finds it or comes first and
    // keeps it from being made (a thread still at work while the program ends would leave it behind).
    std::lock_guard halt(lebende().sperre);
    if (lebende().ende) {
      fehler_ = "Das Programm endet: im temporären Ordner „" + temporaer.string() +
                "“ wird kein Arbeitsordner mehr angelegt.";
      return;
    }
    if (::mkdtemp(muster.data()) != nullptr) {
      pfad_ = muster;
      lebende().pfade.insert(pfad_);
      return;
    }
    nummer = errno;
  }
  fehler_ = "Im temporären Ordner „" + temporaer.string() + "“ lässt sich kein Arbeitsordner anlegen (" +
            (fremd ? *fremd : grundHinterVerweis(temporaer / "phasenhof-arbeit", temporaer, fehlerGrund(nummer))) +
            "). " + kAndererTemporaerOrdner;
}

EigenerOrdner::~EigenerOrdner() {
  if (pfad_.empty()) return;
  // Under the lock: the removal at the program's end either waits for this one or finds the folder gone
  // from the list, rather than remove the same entries at the same moment.
  std::lock_guard halt(lebende().sperre);
  if (lebende().pfade.erase(pfad_) > 0) entfernen(pfad_);
}

void eigeneOrdnerEntfernen() {
  std::lock_guard halt(lebende().sperre);
  lebende().ende = true;
  for (const fs::path& pfad : lebende().pfade) entfernen(pfad);
  lebende().pfade.clear();
}

}  // namespace plattform
