// The run history on disk: one compact JSON file per run, "<ID>.json", in $XDG_DATA_HOME/phasenhof/Verlauf.
// Files are replaced atomically, so a reader beside a writer sees whole versions only. Loading takes regular
// files named "*.json" of at most kHoechstens, skips anything it cannot read (a second file of an id already
// loaded included) and never changes a file; a run file it cannot read or decode, or whose link cannot be
// followed, is told to the user once per process with why (plattform/unlesbar.h), and stays where it is; so
// is a folder that is there but cannot be read. A link whose target is missing holds no run yet. A run that
// cannot be saved answers the file's full path and why (a folder that cannot be made names its own cause; a
// link into a folder that is not there names the link and that folder, which is never made). No lock, no
// cache; callable from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plattform/dateien.h"
#include "plattform/uuid.h"
#include "profi/lauf.h"

namespace VerlaufAblage {

// The largest run file, written and read. It holds a run of the largest program the Pro window opens
// (64 MiB) when the program's text grows at most twofold in JSON (a quote, a backslash, a tab or a line end
// takes two bytes; any other byte one), beside the largest results a run carries (4,096 answers of up to
// 8,191 characters, the state of 14 qubits: under 40 MB). Any other control character takes six bytes: a
// run whose file would be larger than this is not saved.
inline constexpr size_t kHoechstens = size_t{192} << 20;

// The folder; it is made on every call when missing.
std::filesystem::path ordner();

// Every readable run, newest first; equal dates keep the listing's order. Temporary files of run writes
// that died are removed on the way (plattform/atomar_reste.h); a write in progress keeps its file.
std::vector<Lauf> laden();

// Writes the run's file; false when nothing was written (a number that is not finite, a file larger than
// kHoechstens, a write error). Then the file of the run saved before, if any, stays as it was.
bool sichern(const Lauf& lauf);
// The same, answering why nothing was written, the run's file by its full path and the cause
// ("„…/Verlauf/<ID>.json“ (keine Berechtigung)."), or nothing on success.
std::optional<std::string> sichernMitGrund(const Lauf& lauf);

// A file the removal of a run took away, with the bytes it held.
struct EntfernteDatei {
  std::filesystem::path pfad;
  std::string inhalt;
};

// Removes the run's files: every run file that holds the run (one a person renamed or copied), then
// "<ID>.json", so that no load finds it again; files of other runs and anything else stay. Answers what
// stayed, each file by its full path with the cause ("„…/Verlauf/bell (Sicherung).json“ (keine
// Berechtigung)."; the folder itself when it cannot be listed), or nothing when all went. While another
// file of the run stays, "<ID>.json" (its newest version) is kept too. The folder is flushed after a
// removal, so that what went stays gone after a power cut. With `weg`, each removed file that could be read
// first is added to it, so that zurueckschreiben can bring it back as it was.
std::optional<std::string> entfernen(const plattform::Uuid& id, std::vector<EntfernteDatei>* weg = nullptr);
// Writes a removed file back under its name with the bytes it held (the atomic writer); answers why not, its
// full path and the cause ("„…/Verlauf/bell (Sicherung).json“ (keine Berechtigung)."), nothing on success.
std::optional<std::string> zurueckschreiben(const EntfernteDatei& datei);
// Removes what the history wrote in its folder (through its link): the run files, the leftovers of their
// writes and copies of them kept aside; the folder too when it is a plain one and empty then. Every file of
// another name and everything in a folder in it stay. Answers what stayed (plattform/dateien.h
// entferneEigenes).
std::vector<plattform::Geblieben> allesLoeschen();

}  // namespace VerlaufAblage
