#include "plattform/umgebung_voll.h"

#include <gtest/gtest.h>

namespace plattform {
namespace {

// Every element that names a path from the working folder is made full, whatever variable holds it; what
// has another meaning keeps its text. With the working folder gone, the first such element is named.
TEST(UmgebungVoll, RelativePathsOfEveryVariableAndTextsThatAreNoPaths) {
  const std::filesystem::path o = "/heim/p";
  const struct {
    const char* name;
    const char* wert;
    const char* voll;   // nullptr: keeps its text
    const char* offen;  // what is named without a working folder; nullptr: nothing
    bool ganz;
  } faelle[] = {
      // Python's byte-code folder and the loader's preloaded libraries, the ways into the shared folder.
      {"PYTHONPYCACHEPREFIX", "../pyc", "/heim/p/../pyc", "../pyc", true},
      {"PYTHONPYCACHEPREFIX", "pyc", "/heim/p/pyc", "pyc", true},
      {"LD_PRELOAD", "../eigen.so", "/heim/p/../eigen.so", "../eigen.so", true},
      {"LD_PRELOAD", "libc.so.6 ./x.so:/opt/y.so", "libc.so.6 /heim/p/./x.so:/opt/y.so", "./x.so", false},
      // A name without a slash is searched by the loader, not read from the working folder.
      {"LD_PRELOAD", "libeigen.so", nullptr, nullptr, false},
      {"PYTHONHOME", "py:py/exec", "/heim/p/py:/heim/p/py/exec", "py", false},
      {"PYTHONSTARTUP", "start.py", "/heim/p/start.py", "start.py", true},
      {"VIRTUAL_ENV", "v", "/heim/p/v", "v", true},
      {"CONDA_PREFIX", "umgebung", "/heim/p/umgebung", "umgebung", true},
      // Any other variable by the shape of its elements.
      {"XDG_CACHE_HOME", "cache/x", "/heim/p/cache/x", "cache/x", true},
      {"NUMBA_CACHE_DIR", ".", "/heim/p/.", ".", true},
      {"GIT_DIR", "..", "/heim/p/..", "..", true},
      {"EIGENE_LISTE", "/opt/a:a/../../b:name", "/opt/a:/heim/p/a/../../b:name", "a/../../b", false},
      // The search paths as before: relative entries, and empty ones (the working folder).
      {"PATH", "/usr/bin::bin", "/usr/bin:/heim/p:/heim/p/bin", "", false},
      {"PYTHONPATH", "gegner", "/heim/p/gegner", "gegner", false},
      {"LD_LIBRARY_PATH", "/opt/lib;lib", "/opt/lib;/heim/p/lib", "lib", false},
      {"HOME", "heim", "/heim/p/heim", "heim", true},
      // Texts that are no paths from the working folder.
      {"PYTHONPATH", "", nullptr, nullptr, false},
      {"PYTHONPYCACHEPREFIX", "/var/pyc", nullptr, nullptr, false},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", nullptr, nullptr, false},
      {"LESSOPEN", "| /usr/bin/lesspipe %s", nullptr, nullptr, false},
      {"LS_COLORS", "rs=0:di=01;34:*.tar=01;31", nullptr, nullptr, false},
      {"http_proxy", "http://proxy:3128/", nullptr, nullptr, false},
      {"PIP_FIND_LINKS", "https://example.org/pakete/a:b", nullptr, nullptr, false},
      {"TZ", "Europe/Berlin", nullptr, nullptr, false},
      {"TZ", ":Europe/Berlin", nullptr, nullptr, false},
      {"WAYLAND_DISPLAY", "wayland-0", nullptr, nullptr, false},
      {"no_proxy", "10.0.0.0/8", nullptr, nullptr, false},
      {"SESSION_MANAGER", "local/rechner:@/tmp/.ICE-unix/12,unix/rechner:/tmp/.ICE-unix/12", nullptr, nullptr, false},
      {"DISPLAY", ":0", nullptr, nullptr, false},
      {"PAGER", "less -R", nullptr, nullptr, false},
      {"GIT_SSH_COMMAND", "ssh -i schluessel/id", nullptr, nullptr, false},
      {"NOTIZ", "~/notizen", nullptr, nullptr, false},
      {"LANG", "de_DE.UTF-8", nullptr, nullptr, false},
      {"_", "./bin/phasenhof-tempo", nullptr, nullptr, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.name) + "=" + f.wert);
    const UmgebungVoll mit = umgebungVoll(f.name, f.wert, o);
    EXPECT_EQ(mit.wert.value_or("(bleibt)"), f.voll ? f.voll : "(bleibt)");
    EXPECT_FALSE(mit.offen);
    const UmgebungVoll ohne = umgebungVoll(f.name, f.wert, std::nullopt);
    EXPECT_FALSE(ohne.wert);
    EXPECT_EQ(ohne.offen.value_or("(nichts)"), f.offen ? f.offen : "(nichts)");
    EXPECT_EQ(ohne.ganz, f.ganz);
  }
}

}  // namespace
}  // namespace plattform
