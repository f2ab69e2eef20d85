// Where a download of the web view is written: into a temporary file beside the chosen target, which
// replaces the target only once the download is complete. A failed or cancelled download so leaves an
// existing file as it was, and a folder at the chosen place is never removed (that download fails).
// Plain file operations; callable from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace herunterladen {

// Nothing when a file may be written at `ziel`; the reason when not (a folder lies there).
std::optional<std::string> zielPruefen(const std::filesystem::path& ziel);

// A fresh name in the target's folder: "." + name + "." + random letters + ".teil".
std::filesystem::path zwischenDatei(const std::filesystem::path& ziel);

// Moves the finished download over the target; nothing on success, else the reason (the temporary file is
// then removed).
std::optional<std::string> uebernehmen(const std::filesystem::path& zwischen, const std::filesystem::path& ziel);

// The alert's text when the file could not be written at `ziel`: the file by its full path and `grund`,
// "„/pfad/datei.pdf“ (keine Berechtigung).".
std::string nichtGeschrieben(const std::filesystem::path& ziel, const std::string& grund);

// Removes what a failed download left behind.
void verwerfen(const std::filesystem::path& zwischen);

}  // namespace herunterladen
