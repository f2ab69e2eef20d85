// A private working folder for a child program: made in the user's own temporary folder
// (plattform/eigener_temporaerordner.h), which no other user can change, nor any folder above it, under a
// fresh name with mode 0700, and removed with everything in it when the object goes, following no link
// (plattform/ganz_entfernen.h). A child started there finds only what it wrote itself in its working folder,
// where Python looks for modules first (python -c, python -m), and above it only the user's folders. Any
// thread; one object per child.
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
  // (<cause>)." with the folder TMPDIR names and its cause when no folder of the user's own could be used
  // (plattform/eigener_temporaerordner.h), else the folder chosen and the cause of mkdir, then the way out.
  // Nothing when it was made.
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

// `ordner`, a folder the program made for the user in the user's own temporary folder, goes with everything
// in it at the program's end as the private folders do (when it is there then). Any thread.
void amEndeEntfernen(const std::filesystem::path& ordner);

}  // namespace plattform
