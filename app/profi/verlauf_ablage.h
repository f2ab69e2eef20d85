// The run history on disk: one compact JSON file per run, "<ID>.json", in $XDG_DATA_HOME/phasenhof/Verlauf.
// Files are replaced atomically, so a reader beside a writer sees whole versions only. Loading takes regular
// files named "*.json" of at most 64 MiB, skips anything it cannot read (a second file of an id already
// loaded included) and never changes a file; a run file it cannot read or decode is told to the user once
// per process (plattform/unlesbar.h), and stays where it is. No lock, no cache; callable from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plattform/uuid.h"
#include "profi/lauf.h"

namespace VerlaufAblage {

// The folder; it is made on every call when missing.
std::filesystem::path ordner();

// Every readable run, newest first; equal dates keep the listing's order. Temporary files of writes that
// died before this process started are removed on the way.
std::vector<Lauf> laden();

// Writes the run's file; false when nothing was written (a number that is not finite, a write error).
bool sichern(const Lauf& lauf);
// The same, answering why nothing was written (the system's error text), or nothing on success.
std::optional<std::string> sichernMitGrund(const Lauf& lauf);

void entfernen(const plattform::Uuid& id);
void allesLoeschen();

}  // namespace VerlaufAblage
