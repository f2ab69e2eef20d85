#include "plattform/umgebung_voll.h"

namespace plattform {
namespace {

enum class Art {
  suchpfad,      // entries at ':', an empty one is the working folder
  bibliotheken,  // as suchpfad, also split at ';' (the dynamic loader's LD_LIBRARY_PATH)
  pfad,          // one path, a bare name too
  pfade,         // paths at ':', a bare name too
  vorladen,      // entries at ':' and spaces; one without a '/' is searched, not read from the working folder
  text,          // no path: keeps its text
};

struct Variable {
  std::string_view name;
  Art art;
};

// The variables that a child of this program reads as paths: the shell and the loader, Python and its
// environments, pip and the SSL library beneath it, the version managers whose shims stand on PATH, and
// the folders of the XDG rules. Any other keeps its text, whatever it looks like: a compiler's flags, a
// module list, a key.
constexpr Variable kVariablen[] = {
    {"PATH", Art::suchpfad},
    {"PYTHONPATH", Art::suchpfad},
    {"LD_LIBRARY_PATH", Art::bibliotheken},
    {"LD_PRELOAD", Art::vorladen},
    {"HOME", Art::pfad},
    {"TMPDIR", Art::pfad},
    {"PYTHONHOME", Art::pfade},
    {"PYTHONSTARTUP", Art::pfad},
    {"PYTHONPYCACHEPREFIX", Art::pfad},
    {"PYTHONUSERBASE", Art::pfad},
    {"VIRTUAL_ENV", Art::pfad},
    {"CONDA_PREFIX", Art::pfad},
    {"PYENV_ROOT", Art::pfad},
    {"PYENV_DIR", Art::pfad},
    {"ASDF_DIR", Art::pfad},
    {"ASDF_DATA_DIR", Art::pfad},
    {"ASDF_CONFIG_FILE", Art::pfad},
    {"PIP_CONFIG_FILE", Art::pfad},
    {"PIP_CACHE_DIR", Art::pfad},
    {"PIP_CERT", Art::pfad},
    {"REQUESTS_CA_BUNDLE", Art::pfad},
    {"SSL_CERT_FILE", Art::pfad},
    {"SSL_CERT_DIR", Art::pfade},
    {"XDG_CONFIG_HOME", Art::pfad},
    {"XDG_CACHE_HOME", Art::pfad},
    {"XDG_DATA_HOME", Art::pfad},
    {"XDG_STATE_HOME", Art::pfad},
    {"XDG_RUNTIME_DIR", Art::pfad},
    {"XDG_CONFIG_DIRS", Art::pfade},
    {"XDG_DATA_DIRS", Art::pfade},
};

Art artVon(std::string_view name) {
  for (const Variable& v : kVariablen)
    if (v.name == name) return v.art;
  return Art::text;
}

bool trenner(Art art, char c) {
  if (art == Art::pfad) return false;
  return c == ':' || (art == Art::vorladen && c == ' ') || (art == Art::bibliotheken && c == ';');
}

bool machtVoll(Art art, std::string_view e) {
  if (!e.empty() && (e.front() == '/' || e.front() == '$')) return false;
  switch (art) {
    case Art::suchpfad:
    case Art::bibliotheken:
      return true;
    case Art::pfad:
    case Art::pfade:
      return !e.empty();
    case Art::vorladen:
      return e.find('/') != std::string_view::npos;
    case Art::text:
      break;
  }
  return false;
}

}  // namespace

UmgebungVoll umgebungVoll(std::string_view name, std::string_view wert,
                          const std::optional<std::filesystem::path>& ordner) {
  UmgebungVoll ergebnis;
  const Art art = artVon(name);
  // An empty search path adds nothing.
  if (art == Art::text || wert.empty()) return ergebnis;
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
        using Offen = UmgebungVoll::Offen;
        const bool liste = art == Art::suchpfad || art == Art::bibliotheken;
        ergebnis.offen = e.empty() ? Offen::leer : !liste && e.size() == wert.size() ? Offen::ganz : Offen::eintrag;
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
