#include "plattform/umgebung_voll.h"

#include <gtest/gtest.h>

namespace plattform {
namespace {

// The variables a child reads as paths have every relative element made full; every other variable keeps its
// text, whatever it looks like, and so does what is no path from the working folder in those read as paths.
// With the working folder gone, it is said what kind of element cannot be made full, never the element.
TEST(UmgebungVoll, RelativePathsOfTheVariablesReadAsPathsAndTextsThatAreNoPaths) {
  const std::filesystem::path o = "/heim/p";
  using Offen = UmgebungVoll::Offen;
  constexpr Offen nein = Offen::nein, eintrag = Offen::eintrag, leer = Offen::leer, ganz = Offen::ganz;
  const struct {
    const char* name;
    const char* wert;
    const char* voll;  // nullptr: keeps its text
    Offen offen;       // what is said without a working folder
  } faelle[] = {
      // Python's byte-code folder and the loader's preloaded libraries, the ways into the shared folder.
      {"PYTHONPYCACHEPREFIX", "../pyc", "/heim/p/../pyc", ganz},
      {"PYTHONPYCACHEPREFIX", "pyc", "/heim/p/pyc", ganz},
      {"LD_PRELOAD", "../eigen.so", "/heim/p/../eigen.so", ganz},
      {"LD_PRELOAD", "libc.so.6 ./x.so:/opt/y.so", "libc.so.6 /heim/p/./x.so:/opt/y.so", eintrag},
      // A name without a slash is searched by the loader, not read from the working folder.
      {"LD_PRELOAD", "libeigen.so", nullptr, nein},
      {"PYTHONHOME", "py:py/exec", "/heim/p/py:/heim/p/py/exec", eintrag},
      {"PYTHONSTARTUP", "start.py", "/heim/p/start.py", ganz},
      {"VIRTUAL_ENV", "v", "/heim/p/v", ganz},
      {"CONDA_PREFIX", "umgebung", "/heim/p/umgebung", ganz},
      // The folders of the XDG rules, the version managers' and the certificates pip and SSL read.
      {"XDG_CACHE_HOME", "cache/x", "/heim/p/cache/x", ganz},
      {"XDG_RUNTIME_DIR", "lauf", "/heim/p/lauf", ganz},
      {"PYENV_ROOT", ".pyenv", "/heim/p/.pyenv", ganz},
      {"SSL_CERT_FILE", "certs/ca.pem", "/heim/p/certs/ca.pem", ganz},
      {"SSL_CERT_DIR", "/etc/ssl/certs:certs", "/etc/ssl/certs:/heim/p/certs", eintrag},
      // The search paths: relative entries, and empty ones (the working folder).
      {"PATH", "/usr/bin::bin", "/usr/bin:/heim/p:/heim/p/bin", leer},
      {"PYTHONPATH", "gegner", "/heim/p/gegner", eintrag},
      {"LD_LIBRARY_PATH", "/opt/lib;lib", "/opt/lib;/heim/p/lib", eintrag},
      {"HOME", "heim", "/heim/p/heim", ganz},
      // The loader's own names stand for the program's folder, not the working folder.
      {"LD_LIBRARY_PATH", "$ORIGIN/../lib:lib", "$ORIGIN/../lib:/heim/p/lib", eintrag},
      {"LD_LIBRARY_PATH", "$ORIGIN/../lib", nullptr, nein},
      {"LD_PRELOAD", "$LIB/eigen.so", nullptr, nein},
      // Variables that no child reads as paths keep their text, however much they look like paths.
      {"LOADEDMODULES", "gcc/12.2.0:python/3.11", nullptr, nein},
      {"CPPFLAGS", "-I../include", nullptr, nein},
      {"AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", nullptr, nein},
      {"NUMBA_CACHE_DIR", ".", nullptr, nein},
      {"GIT_DIR", "..", nullptr, nein},
      {"EIGENE_LISTE", "/opt/a:a/../../b:name", nullptr, nein},
      // Texts that are no paths from the working folder.
      {"PYTHONPATH", "", nullptr, nein},
      {"PYTHONPYCACHEPREFIX", "/var/pyc", nullptr, nein},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", nullptr, nein},
      {"LESSOPEN", "| /usr/bin/lesspipe %s", nullptr, nein},
      {"LS_COLORS", "rs=0:di=01;34:*.tar=01;31", nullptr, nein},
      {"http_proxy", "http://proxy:3128/", nullptr, nein},
      {"PIP_FIND_LINKS", "https://example.org/pakete/a:b", nullptr, nein},
      {"TZ", "Europe/Berlin", nullptr, nein},
      {"TZ", ":Europe/Berlin", nullptr, nein},
      {"WAYLAND_DISPLAY", "wayland-0", nullptr, nein},
      {"no_proxy", "10.0.0.0/8", nullptr, nein},
      {"SESSION_MANAGER", "local/rechner:@/tmp/.ICE-unix/12,unix/rechner:/tmp/.ICE-unix/12", nullptr, nein},
      {"DISPLAY", ":0", nullptr, nein},
      {"PAGER", "less -R", nullptr, nein},
      {"GIT_SSH_COMMAND", "ssh -i schluessel/id", nullptr, nein},
      {"NOTIZ", "~/notizen", nullptr, nein},
      {"LANG", "de_DE.UTF-8", nullptr, nein},
      {"_", "./bin/phasenhof-tempo", nullptr, nein},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.name) + "=" + f.wert);
    const UmgebungVoll mit = umgebungVoll(f.name, f.wert, o);
    EXPECT_EQ(mit.wert.value_or("(bleibt)"), f.voll ? f.voll : "(bleibt)");
    EXPECT_EQ(mit.offen, nein);
    const UmgebungVoll ohne = umgebungVoll(f.name, f.wert, std::nullopt);
    EXPECT_FALSE(ohne.wert);
    EXPECT_EQ(ohne.offen, f.offen);
  }
}

}  // namespace
}  // namespace plattform
