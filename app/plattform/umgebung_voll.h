// What a child that works in another folder must be given for a variable of this process's environment, so
// that each relative path in it names for the child what it names here: only the variables that a child
// reads as paths (the search paths, the loader's, Python's, pip's and the version managers' folders and
// files), each relative element made full against this process's working folder (links left as they are).
// Every other variable keeps its text. Pure; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plattform {

struct UmgebungVoll {
  std::optional<std::string> wert;  // the value to give; nothing: the variable stays as it is
  // An element would need the working folder while there is none (it is gone); `wert` is then empty. The
  // element itself is never kept: a message says only which variable holds it.
  enum class Offen {
    nein,
    eintrag,  // an element of a list is a relative path
    leer,     // an empty element of a search path (the working folder)
    ganz,     // the variable's whole value names one path, a relative one
  };
  Offen offen = Offen::nein;
};

// For the variable `name` holding `wert`, with this process's working folder `ordner` (nothing: it is gone).
// The search paths PATH, PYTHONPATH and LD_LIBRARY_PATH: every relative entry, and every empty one (the
// working folder for the shell, Python and the dynamic loader alike; the loader also splits at ';').
// LD_PRELOAD, split at ':' and spaces: every entry with a '/' that does not start with one (a bare name is
// searched like a library). Variables that hold one path (HOME, TMPDIR, the XDG folders, Python's folders and
// files, an active environment's folder, the version managers' roots, the certificate files pip reads): the
// whole value when relative, a bare name too; a few hold several at ':' (PYTHONHOME "prefix[:exec_prefix]",
// SSL_CERT_DIR, XDG_DATA_DIRS). An element that starts with '$' is the loader's ("$ORIGIN/../lib"), not a
// path from the working folder, and keeps its text.
UmgebungVoll umgebungVoll(std::string_view name, std::string_view wert,
                          const std::optional<std::filesystem::path>& ordner);

}  // namespace plattform
