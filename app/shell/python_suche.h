// The small window the Python setup shows while it probes the interpreters of this computer: a spinner,
// "Suche Python …" and the interpreter being probed, with a button that stops waiting. Main thread only.
#pragma once

#include <atomic>
#include <memory>
#include <string>

class PythonSuche {
 public:
  // Shows the window over the active window.
  PythonSuche();
  ~PythonSuche();
  PythonSuche(const PythonSuche&) = delete;
  PythonSuche& operator=(const PythonSuche&) = delete;

  // The interpreter being probed now.
  void pruefe(const std::string& pfad);
  // True once the user pressed "Abbrechen" or closed the window; readable from any thread.
  std::shared_ptr<const std::atomic<bool>> abgebrochen() const { return abgebrochen_; }

 private:
  struct Fenster;
  std::unique_ptr<Fenster> fenster_;
  std::shared_ptr<std::atomic<bool>> abgebrochen_ = std::make_shared<std::atomic<bool>>(false);
};
