// A private working folder for a child program: made in the temporary folder (plattform/ordner.h) under a
// fresh name with mode 0700, so that no other user can put a file into it, and removed with everything in
// it when the object goes. It is made only where no other user can rename it or put another in its place
// (plattform/fremd_aenderbar.h). A child started there finds only what it wrote itself in its working folder,
// where Python looks for modules first (python -c, python -m). Any thread; one object per child.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plattform {

class EigenerOrdner {
 public:
  EigenerOrdner();
  ~EigenerOrdner();
  EigenerOrdner(const EigenerOrdner&) = delete;
  EigenerOrdner& operator=(const EigenerOrdner&) = delete;

  // The folder's full path; empty when it could not be made.
  const std::filesystem::path& pfad() const { return pfad_; }
  // Why it could not be made: "Im temporären Ordner „<full path>“ lässt sich kein Arbeitsordner anlegen
  // (<cause>)." with the cause as plattform/ordner.h says it (a link to a folder that is not there named
  // with where it leads), or as plattform/fremd_aenderbar.h says who else could change the folder, then the
  // way out (kAndererTemporaerOrdner). Nothing when it was made.
  const std::optional<std::string>& fehler() const { return fehler_; }

 private:
  std::filesystem::path pfad_;
  std::optional<std::string> fehler_;
};

// The program is ending: every such folder still there goes now, with everything in it (their objects may
// still be held by threads that never get to release them; one that a thread is removing at this moment is
// waited for), and none is made from now on (fehler says so). Called by exit() as well, once a folder was
// made; call it after kinderBeenden, so no child writes into them any more. Any thread, not in a signal
// handler.
void eigeneOrdnerEntfernen();

}  // namespace plattform
