// The interpreter a Python program runs as, asked of the program itself. Started in this process's working
// folder, as the person's shell starts it there, it names the interpreter it is (sys.executable): a version
// manager's shim on the search path (pyenv, asdf) chooses its version by the files it finds upward from that
// folder, and a child that runs the named interpreter from a folder of its own runs the same one. Also
// whether pip may install into it. Blocks while the program runs; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace plattform {

// Python's own test whether pip refuses to install into an interpreter, as an expression over the modules
// os and sysconfig: its standard library is marked externally managed (the system's package manager keeps
// it) and it is not inside a virtual environment.
inline constexpr const char* kPythonVerwaltet =
    "os.path.exists(os.path.join(sysconfig.get_path('stdlib'), 'EXTERNALLY-MANAGED')) and "
    "__import__('sys').prefix == __import__('sys').base_prefix";

struct EchtesPython {
  std::string pfad;        // the interpreter by its full path, as it names itself
  bool verwaltet = false;  // kPythonVerwaltet: pip may not install there
  bool operator==(const EchtesPython&) const = default;
};

// Asks `python` (a full path) once, within `grenze`, in this process's working folder and environment.
// Nothing when it does not answer as Python: it cannot be started, fails, takes longer, or names no
// executable file by a full path.
std::optional<EchtesPython> echtesPython(const std::string& python,
                                         std::chrono::milliseconds grenze = std::chrono::seconds(20));

}  // namespace plattform
