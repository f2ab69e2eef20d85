#include "plattform/eigener_ordner.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>

#include "plattform/eigener_temporaerordner.h"
#include "plattform/fehlergrund.h"
#include "plattform/ganz_entfernen.h"
#include "plattform/kindprozess.h"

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

// Removes the folder with everything in it, also what the child closed to itself, following no link.
void entfernen(const fs::path& pfad) { ganzEntfernen(pfad); }

// The children and then the folders go at exit().
void amEndeAufraeumen() {
  static std::once_flag einmal;
  std::call_once(einmal, [] {
    std::atexit([] {
      kinderBeenden();
      eigeneOrdnerEntfernen();
    });
  });
}

}  // namespace

EigenerOrdner::EigenerOrdner() {
  // Only in a folder that no other user can change, nor any folder above it: there nobody else can put a
  // folder of their own in this one's place, nor a file beside it or above it that the child finds.
  const EigenerTemporaerOrdner basis = eigenerTemporaerOrdner();
  if (basis.pfad.empty()) {
    fehler_ = "Im temporären Ordner „" + basis.abgelehnt.string() + "“ lässt sich kein Arbeitsordner anlegen (" +
              basis.grund + "). " + basis.ausweg;
    return;
  }
  amEndeAufraeumen();
  std::string muster = (basis.pfad / "phasenhof-arbeit.XXXXXX").string();
  int nummer = 0;
  {
    // Made and listed under the lock, so that the removal at the end either finds it or comes first and
    // keeps it from being made (a thread still at work while the program ends would leave it behind).
    std::lock_guard halt(lebende().sperre);
    if (lebende().ende) {
      fehler_ = "Das Programm endet: im temporären Ordner „" + basis.pfad.string() +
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
  fehler_ = "Im temporären Ordner „" + basis.pfad.string() + "“ lässt sich kein Arbeitsordner anlegen (" +
            fehlerGrund(nummer) + "). " + andererTemporaerOrdner(basis.pfad);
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

void amEndeEntfernen(const fs::path& ordner) {
  amEndeAufraeumen();
  std::lock_guard halt(lebende().sperre);
  lebende().pfade.insert(ordner);
}

}  // namespace plattform
