// Test helper: the processes a test started, found by a marker in their environment (children inherit it,
// whatever their parent did), and the wait until none of them is left. Reads /proc; any thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace prozesse {

// A marker no other test run carries, "PH_LAUF_MARKE=<random hex>-<fall>", to put into the environment of
// what the test starts. A death test's program, which runs the test again from its start, gets the same
// one as the test that started it (it inherits the random part through the environment).
inline std::string marke(const std::string& fall) {
  if (!std::getenv("PH_LAUF_BASIS")) {
    std::random_device zufall;
    char text[32];
    std::snprintf(text, sizeof text, "%08x%08x", zufall(), zufall());
    ::setenv("PH_LAUF_BASIS", text, 1);
  }
  return std::string("PH_LAUF_MARKE=") + std::getenv("PH_LAUF_BASIS") + "-" + fall;
}

// Marks every descriptor above 2 close-on-exec. For a death test's program: the test framework's pipe to
// it must not reach its children, or a child left over would keep the test waiting for the pipe's end
// rather than let it tell what was left.
inline void nichtsVererben() {
  std::vector<int> offen;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) offen.push_back(std::stoi(e.path().filename()));
  for (int fd : offen)
    if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The live processes but this one (zombies left out) whose environment holds `marke` ("NAME=WERT") as one entry, with
// their command lines (arguments joined by blanks).
struct Prozess {
  int pid = 0;
  std::string befehl;
};
inline std::vector<Prozess> mitMarke(const std::string& marke) {
  std::vector<Prozess> gefunden;
  std::error_code f;
  for (const auto& e : std::filesystem::directory_iterator("/proc", f)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid()) continue;
    std::ifstream umgebung(e.path() / "environ", std::ios::binary);
    const std::string alles = '\0' + std::string(std::istreambuf_iterator<char>(umgebung), {}) + '\0';
    if (alles.find('\0' + marke + '\0') == std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string zeile;
    std::getline(stat, zeile);
    const size_t klammer = zeile.rfind(')');
    if (klammer == std::string::npos || klammer + 2 >= zeile.size() || zeile[klammer + 2] == 'Z' ||
        zeile[klammer + 2] == 'X')
      continue;
    std::ifstream cmdline(e.path() / "cmdline", std::ios::binary);
    std::string befehl((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    for (char& c : befehl)
      if (c == '\0') c = ' ';
    gefunden.push_back({std::stoi(name), befehl});
  }
  return gefunden;
}

// Waits up to `frist` for a process with `marke` whose command line contains `teil`.
inline bool warteAuf(const std::string& marke, const std::string& teil, std::chrono::milliseconds frist) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  for (;;) {
    for (const Prozess& p : mitMarke(marke))
      if (p.befehl.find(teil) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= ende) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Waits up to `frist` until no process carries `marke`; answers those still left then (and kills them, so
// that a failing test leaves nothing behind).
inline std::vector<Prozess> uebrigNach(const std::string& marke, std::chrono::milliseconds frist) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  for (;;) {
    std::vector<Prozess> uebrig = mitMarke(marke);
    if (uebrig.empty()) return uebrig;
    if (std::chrono::steady_clock::now() >= ende) {
      for (const Prozess& p : uebrig) ::kill(p.pid, SIGKILL);
      return uebrig;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

inline std::string text(const std::vector<Prozess>& liste) {
  std::string t;
  for (const Prozess& p : liste) t += std::to_string(p.pid) + ": " + p.befehl + "\n";
  return t;
}

}  // namespace prozesse
