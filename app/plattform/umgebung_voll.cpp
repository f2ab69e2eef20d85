#include "plattform/umgebung_voll.h"

#include <algorithm>

namespace plattform {
namespace {

enum class Art {
  suchpfad,  // entries at ':', an empty one is the working folder
  bibliotheken,  // as suchpfad, also split at ';' (the dynamic loader's LD_LIBRARY_PATH)
  pfad,      // one path, a bare name too
  pfade,     // paths at ':', a bare name too
  sonst,     // elements at ':' shaped as a relative path
  vorladen,  // as sonst, also split at spaces
  name,      // not read from the working folder
};

struct Variable {
  std::string_view name;
  Art art;
};

// Short on purpose: a variable missing here still has its relative paths made full by their shape; only a
// bare name needs the list. PYTHONHOME is "prefix[:exec_prefix]". VIRTUAL_ENV and CONDA_PREFIX are read by
// the tools of the active environment. TZ names a file of the time-zone folder, WAYLAND_DISPLAY a socket in
// XDG_RUNTIME_DIR, SESSION_MANAGER and no_proxy name hosts ("local/host:…", "10.0.0.0/8"); "_" is the
// shell's note of the command it started, as typed ("./bin/phasenhof-tempo"), which nothing reads as a path.
constexpr Variable kVariablen[] = {
    {"PATH", Art::suchpfad},
    {"PYTHONPATH", Art::suchpfad},
    {"LD_LIBRARY_PATH", Art::bibliotheken},
    {"TMPDIR", Art::pfad},
    {"HOME", Art::pfad},
    {"PYTHONUSERBASE", Art::pfad},
    {"PYTHONPYCACHEPREFIX", Art::pfad},
    {"PYTHONSTARTUP", Art::pfad},
    {"VIRTUAL_ENV", Art::pfad},
    {"CONDA_PREFIX", Art::pfad},
    {"PYTHONHOME", Art::pfade},
    {"LD_PRELOAD", Art::vorladen},
    {"TZ", Art::name},
    {"WAYLAND_DISPLAY", Art::name},
    {"SESSION_MANAGER", Art::name},
    {"no_proxy", Art::name},
    {"NO_PROXY", Art::name},
    {"_", Art::name},
};

Art artVon(std::string_view name) {
  for (const Variable& v : kVariablen)
    if (v.name == name) return v.art;
  return Art::sonst;
}

bool portabel(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// A relative path by its shape: "sub/x", "./x", "a/../../b", ".", "..".
bool relativerPfad(std::string_view e) {
  if (e == "." || e == "..") return true;
  const size_t schraeg = e.find('/');
  if (schraeg == std::string_view::npos || schraeg == 0) return false;
  const std::string_view erster = e.substr(0, schraeg);
  return std::all_of(erster.begin(), erster.end(), portabel);
}

bool trenner(Art art, char c) {
  if (art == Art::pfad) return false;
  return c == ':' || (art == Art::vorladen && c == ' ') || (art == Art::bibliotheken && c == ';');
}

bool machtVoll(Art art, std::string_view e) {
  switch (art) {
    case Art::suchpfad:
    case Art::bibliotheken:
      return e.empty() || e.front() != '/';
    case Art::pfad:
    case Art::pfade:
      return !e.empty() && e.front() != '/';
    case Art::sonst:
    case Art::vorladen:
      return relativerPfad(e);
    case Art::name:
      break;
  }
  return false;
}

}  // namespace

UmgebungVoll umgebungVoll(std::string_view name, std::string_view wert,
                          const std::optional<std::filesystem::path>& ordner) {
  UmgebungVoll ergebnis;
  const Art art = artVon(name);
  // An empty search path adds nothing; a URL ("http://host:3128/") is no list of paths.
  if (art == Art::name || wert.empty() || (art == Art::sonst && wert.find("://") != std::string_view::npos))
    return ergebnis;
  std::string voll;
  bool geaendert = false;
  size_t anfang = 0;
  for (;;) {
    size_t ende = anfang;
    while (ende < wert.size() && !trenner(art, wert[ende])) ++ende;
    const std::string_view e = wert.substr(anfang, ende - anfang);
    if (machtVoll(art, e)) {
      // Passed on as it is, the element would name a path from the child's working folder.
      if (!ordner) {
        ergebnis.offen = std::string(e);
        ergebnis.ganz = art != Art::suchpfad && art != Art::bibliotheken && e.size() == wert.size();
        return ergebnis;
      }
      voll += (e.empty() ? *ordner : *ordner / e).string();
      geaendert = true;
    } else {
      voll += e;
    }
    if (ende >= wert.size()) break;
    voll += wert[ende];
    anfang = ende + 1;
  }
  if (geaendert) ergebnis.wert = std::move(voll);
  return ergebnis;
}

}  // namespace plattform
