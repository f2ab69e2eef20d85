// What a child that works in another folder must be given for a variable of this process's environment, so
// that each relative path in it names for the child what it names here: every element that is a path
// relative to the working folder, made full against this process's working folder (links left as they are).
// Pure; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plattform {

struct UmgebungVoll {
  std::optional<std::string> wert;   // the value to give; nothing: the variable stays as it is
  // The first element that would need the working folder while there is none (it is gone); `wert` is then
  // empty. `ganz`: that element is the variable's whole value, which names one path.
  std::optional<std::string> offen;
  bool ganz = false;
};

// For the variable `name` holding `wert`, with this process's working folder `ordner` (nothing: it is gone).
// The search paths PATH, PYTHONPATH and LD_LIBRARY_PATH: every relative entry, and every empty one (the
// working folder for the shell, Python and the dynamic loader alike; the loader also splits at ';').
// Variables that hold one path (HOME, TMPDIR, Python's folders and files, an active environment's folder):
// the whole value when relative, a bare name too. Every other variable, split at ':' (LD_PRELOAD also at
// spaces): each element shaped as a relative path — ".", "..", or a '/' after a first component of portable
// file-name characters only — so that a bare name (which LD_PRELOAD searches like a library), a URL, a
// command line or a colour list keeps its text. A few variables hold names that are not read from the
// working folder (TZ, WAYLAND_DISPLAY, host lists, the shell's "_"), and keep their text.
UmgebungVoll umgebungVoll(std::string_view name, std::string_view wert,
                          const std::optional<std::filesystem::path>& ordner);

}  // namespace plattform
