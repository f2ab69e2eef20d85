// The benchmark's storage: the folder "Tempo" in the data folder with the last report ("letzter.json"),
// and the user's Python interpreters in the settings. Any thread. A report that was not stored is said in
// German, with the file's full path and the cause; a stored report that cannot be read is never replaced: it
// is moved aside with a message saying why (plattform/unlesbar.h; behind a link its target is, and the link
// stays). A link whose target is missing is no report yet: the next report is written through it, or, where
// the target's folder is missing, refused with the link and that folder. Other storage failures are silent.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plattform/dateien.h"
#include "tempo/tempo_daten.h"

namespace tempo_ablage {

// The storage folder; made when missing (errors ignored), answered in any case.
std::filesystem::path ordner();
// The stored last report; nothing when missing, unreadable or not a complete report (then the file is
// moved aside).
std::optional<TempoBericht> laden();
// Stores `bericht` as the last report, replacing the file atomically; an unreadable file there is moved
// aside first, and when it cannot be, nothing is written. Leftovers of earlier saves that died go first.
// Answers nothing when stored, else a German sentence naming the file and the cause.
std::optional<std::string> sichern(const TempoBericht& bericht);
// Removes the last report (a link as a link), the leftovers of its writes and the copies of it kept aside,
// beside it and beside where its link leads, the storage folder when it is a plain one and empty then (any
// other file there stays), and the user's Python interpreters. Answers what stayed (plattform/dateien.h
// entferneEigenes), the settings file last when they could not be saved without the interpreters. The
// folder is not made.
std::vector<plattform::Geblieben> allesLoeschen();

}  // namespace tempo_ablage
