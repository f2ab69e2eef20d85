// A stored file that the application cannot read is never written over: before anything new is written
// there, it is moved aside, unchanged, under a new name beside it ("<name>.unlesbar-<YYYY-MM-DD>", then
// "-2", "-3", …; an earlier kept copy is never replaced), and a German message saying why it could not be
// read and where it lies now waits to be shown to the user once. A link is never moved: behind a link the
// file it leads to is moved aside at its own place, and the link stays; a link that leads nowhere is no
// file yet (the first save makes its target through it). The same queue carries the other messages about
// the user's stored data (a file left where it is, settings that could not be saved), each with its alert's
// title. Thread-safe; nothing here throws.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plattform/dateien.h"

namespace plattform::unlesbar {

// The title of the alert that shows the messages about files that could not be read.
inline constexpr const char* titel = "Gespeicherte Daten nicht lesbar";
// The title of the alert about settings that could not be saved.
inline constexpr const char* titelUngesichert = "Einstellungen nicht gesichert";

struct Meldung {
  std::string titel;
  std::string text;
};

// The free name for a copy of `datei` kept aside on the local day `datum` ("2026-12-14"): the first of
// "<name>.unlesbar-<datum>", "<name>.unlesbar-<datum>-2", … up to "-1000" that does not exist yet. Nothing
// when a name cannot be looked at (`fehler` then holds why, as EACCES in a folder that may not be entered)
// or when all are taken (EEXIST).
std::optional<std::filesystem::path> freierName(const std::filesystem::path& datei, const std::string& datum,
                                               int& fehler);

// Whether nothing is stored at `datei`: no entry there, or a link whose target is missing (as dotfile tools
// set one up before the file exists, or one onto a disk not mounted now). A store reads such a place as
// empty, without a word, and moves nothing.
bool nichtsDa(const std::filesystem::path& datei);

// Why `datei` could not be read whole by a reader that takes regular files of at most `hoechstens` bytes:
// the cause of opening it through its links (as "keine Berechtigung", "zu viele Verweise hintereinander"),
// a folder or something else in its place, its size; a file that opens and fits answers a read error.
std::string lesegrund(const std::filesystem::path& datei, size_t hoechstens);

// Moves the unreadable `datei` aside (under freierName with today's date, without ever replacing a file)
// and queues the message, which says `grund`, why it could not be read. Behind a link the link's target is
// moved at its own place; the link stays. Answers whether `datei` may now be written: true when it was moved
// (or nothing is there: a missing entry, a link to a missing target), false when it stays in place or cannot
// even be looked at (a link that cannot be followed, a target that is no regular file), and then the caller
// must not write over it: the message says so and why, once per file, cause and process, and `warum`, when given,
// receives the cause.
bool beiseitelegen(const std::filesystem::path& datei, const std::string& grund, std::string* warum = nullptr);

// Whether `name` names a copy of the file `dateiname` kept aside by beiseitelegen: exactly
// "<dateiname>.unlesbar-<YYYY-MM-DD>" or that with "-2" … "-1000" after it.
bool istKopieVon(std::string_view name, std::string_view dateiname);

// Removes the copies of `datei` kept aside: those beside it and, behind a link, those beside the file it
// leads to (where beiseitelegen puts them), each as plattform/dateien.h eigenesEntfernen removes it: whatever
// was set aside goes, a FIFO or a socket too, never opened; a folder or a device of such a name stays
// untouched. Answers the copies that stay, with the cause.
std::vector<Geblieben> kopienEntfernen(const std::filesystem::path& datei);

// Queues a message for the user. Every message also goes to the standard error stream at once, so a
// program without a window shows it there.
void melden(std::string text, std::string titel = unlesbar::titel);

// The messages for the user, each once. `anzeigen` receives every queued message at once, on this thread,
// and every later one on the thread that queued it; nothing ({}) queues them again. Without a receiver
// the messages wait.
void anzeigenMit(std::function<void(const Meldung&)> anzeigen);

// The texts of the messages queued and not yet handed to a receiver, oldest first; taking them empties the
// queue. The same with their titles.
std::vector<std::string> abholen();
std::vector<Meldung> abholenMitTitel();

}  // namespace plattform::unlesbar
