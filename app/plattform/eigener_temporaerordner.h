// The user's own temporary folder: a folder that no other user can change, nor any folder on the way to it
// (not even a sticky one such as /tmp, where another user can put a file that a program looking upward from
// below finds, a version manager's ".python-version"). What the program writes for the user for a while goes
// there, and children work in private folders inside it (plattform/eigener_ordner.h).
// Chosen at every call, in this order: $TMPDIR (else /tmp) when it is such a folder and the user may write
// into it; else the folder "phasenhof" (made with mode 0700) in the session's folder of the user,
// $XDG_RUNTIME_DIR, when that is the user's own and closed to others; else "phasenhof/tmp" (made with mode
// 0700 as needed) in the user's cache folder (plattform/ordner.h cacheBasis). Any thread.
#pragma once

#include <filesystem>
#include <string>

namespace plattform {

struct EigenerTemporaerOrdner {
  std::filesystem::path pfad;  // the folder, full; empty when none of the three can be used
  // When none can: the temporary folder that TMPDIR names (else /tmp), why it cannot be used (who else could
  // change it, as plattform/fremd_aenderbar.h says, or the cause of the step that failed), and the way out
  // (andererTemporaerOrdner).
  std::filesystem::path abgelehnt;
  std::string grund;
  std::string ausweg;
};

EigenerTemporaerOrdner eigenerTemporaerOrdner();

// The way out where the temporary folder `abgelehnt` cannot be used, one that works from here: the sentence
// plattform/ordner.h kAndererTemporaerOrdner, or the same with another name in the home folder where
// ~/tmp is `abgelehnt` or cannot be used either ("mkdir" left out where the folder is there and fit), or,
// where the home folder itself is not the user's alone, what such a folder must be.
std::string andererTemporaerOrdner(const std::filesystem::path& abgelehnt);

}  // namespace plattform
