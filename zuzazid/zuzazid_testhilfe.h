// Test helpers only (header-only, not part of the library): running a program with a given
// standard input and reading its output, and reading the JSON of a Python reference script.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

namespace zuzazid::test {

struct Lauf {
  int status = -1;
  std::string aus;
  std::string fehler;
};

inline std::string datei_lesen(const std::string& pfad) {
  std::ifstream f(pfad, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs `befehl` through the shell with `eingabe` on standard input (prefix `umgebung`, e.g. "LC_ALL=x").
inline Lauf lauf(const std::string& befehl, const std::string& eingabe, const std::string& umgebung = "") {
  std::string vorlage = (std::filesystem::temp_directory_path() / "zuzazid_test.XXXXXX").string();
  if (mkdtemp(vorlage.data()) == nullptr) throw std::runtime_error("no temporary folder " + vorlage);
  const std::string dir = vorlage;
  {
    std::ofstream f(dir + "/ein", std::ios::binary);
    f << eingabe;
  }
  const std::string cmd = umgebung + " " + befehl + " < " + dir + "/ein > " + dir + "/aus 2> " + dir + "/fehler";
  const int rc = std::system(cmd.c_str());
  Lauf l;
  l.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  l.aus = datei_lesen(dir + "/aus");
  l.fehler = datei_lesen(dir + "/fehler");
  std::error_code egal;
  std::filesystem::remove_all(dir, egal);
  return l;
}

// JSON printed by a reference script under /usr/bin/python3, or nothing when the script reports
// (exit status 3) that its Python modules are missing. Any other failure is an error.
inline std::optional<nlohmann::json> python_json(const std::string& skript, const std::string& argumente = "") {
  const Lauf l = lauf("/usr/bin/python3 " + skript + " " + argumente, "");
  if (l.status == 3) return std::nullopt;
  if (l.status != 0) throw std::runtime_error(skript + " failed: " + l.fehler);
  // A first import of QuTiP may print a line of its own before the document.
  const size_t anfang = l.aus.find('{');
  if (anfang == std::string::npos) throw std::runtime_error(skript + " printed no JSON");
  return nlohmann::json::parse(l.aus.substr(anfang));
}

}  // namespace zuzazid::test
