// The application's folders after the XDG base-directory rules: settings in $XDG_CONFIG_HOME/phasenhof,
// data (run history, saved files) in $XDG_DATA_HOME/phasenhof. The environment is read at every call, so a
// changed variable takes effect at once; an unset, empty or relative variable falls back to ~/.config and
// ~/.local/share. Nothing is created until ordnerAnlegen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plattform {

std::filesystem::path konfigOrdner();
std::filesystem::path datenOrdner();
// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache (not phasenhof's own below it).
std::filesystem::path cacheBasis();
// The system's temporary folder: $TMPDIR (a relative one made full against the working folder), else /tmp.
// Read at every call, as the folders above.
std::filesystem::path temporaerOrdner();
// The usual way out where no temporary folder of the user's own can be used (plattform/eigener_temporaerordner.h
// says it for where the person is): a sentence that follows the refusal.
inline constexpr const char* kAndererTemporaerOrdner =
    "Starte das Programm mit TMPDIR auf einem Ordner, den nur du ändern kannst (etwa nach „mkdir -m 700 ~/tmp“ mit "
    "„TMPDIR=~/tmp“).";

// Creates the folder and its missing parents (mode 0700). Answers the cause in German on failure
// (plattform/fehlergrund.h): the one of the step that failed, such as a folder on the way that may not be
// entered ("keine Berechtigung"), and for a link on the way whose target is missing, the link and where it
// leads. Such a target is not made: it may lie on a disk not mounted now. A step that fails in a folder
// reached through a link names the link and that folder (grundHinterVerweis).
std::optional<std::string> ordnerAnlegen(const std::filesystem::path& ordner);

// Before a file is saved at `datei`: creates the folder it lies in (as ordnerAnlegen), and where `datei` is
// a link, looks for the folder its target lies in. That folder is never made either: its absence answers the
// link and the folder it leads into, a link that cannot be followed (a loop) its cause. Nothing when the
// file can be written there, as far as folders go.
std::optional<std::string> ordnerAnlegenFuer(const std::filesystem::path& datei);

// The cause `grund` of a failed write of `datei`, whose bytes were to go into the folder `ordner` (the
// folder its links lead to), said so that it names the folder at fault: when `datei` is a link into another
// folder than the one it lies in, "die Verknüpfung „<datei>“ führt in den Ordner „<ordner>“: <grund>"; when
// the folder `datei` lies in is a link, "die Verknüpfung „<that folder>“ führt zum Ordner „<ordner>“:
// <grund>"; a missing `ordner` is said as such ("…, den es nicht gibt") in place of `grund`. Else `grund`.
std::string grundHinterVerweis(const std::filesystem::path& datei, const std::filesystem::path& ordner,
                               const std::string& grund);

// The cause for a folder link at `verweis` whose target is missing: "die Verknüpfung „<verweis>“ führt zum
// Ordner „<where it leads>“, den es nicht gibt" (a relative target read from the folder the link really lies
// in), or why the link cannot be followed.
std::string insLeere(const std::filesystem::path& verweis);

}  // namespace plattform
