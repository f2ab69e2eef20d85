// Whether another user could change what a folder's path leads to: rename the folder, a folder or a link on the way
// to it, or put one of their own in its place. Only the user and root can when the folder and every folder and link
// on the way, along the path as given and along every link it follows, belong to the user or root
// (plattform/vertraute_besitzer.h), and nobody else may write into any of those folders unless its sticky bit keeps
// them from renaming what is not theirs (as in /tmp) and the walk is not `streng`. A group that holds nobody but the
// user and root is theirs (a private group, as made with the umask 002). Below a folder that no other user may pass
// through, nobody else can reach a folder to write into it, however open it is. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plattform {

// Nothing when only the user and root can change where `ordner` leads; else the cause, naming the folder or
// link at fault unless it is `ordner` itself: "andere Benutzer dürfen in den Ordner „<folder>“ schreiben",
// "der Ordner „<folder>“ gehört einem anderen Benutzer", "die Verknüpfung „<link>“ gehört einem anderen
// Benutzer" ("andere Benutzer dürfen in den Ordner schreiben", "der Ordner gehört einem anderen Benutzer",
// "eine Verknüpfung eines anderen Benutzers", "an dieser Stelle liegt kein Ordner" for `ordner` itself); a
// path that cannot be followed answers the cause of the step that failed (plattform/fehlergrund.h). Folders
// are named by their real path. A relative `ordner` is taken from the working folder.
// `streng`: a sticky folder open to others counts as theirs too: they cannot rename what lies in it, but they
// can put a file beside it that a program looking upward finds (a version manager's ".python-version").
std::optional<std::string> fremdAenderbar(const std::filesystem::path& ordner, bool streng = false);

}  // namespace plattform
