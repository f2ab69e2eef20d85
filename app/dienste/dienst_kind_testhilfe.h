// Test helper: the application's service as `profi-probe dienst` serves it, in a child process with data
// folders of its own in the temporary folder, its port, and its memory as the kernel counts it. Ended (and
// reaped) with the object, its folders with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dienste/dienst_netz_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace testnetz {

class DienstKind {
 public:
  // `programm` is the path of profi-probe. On failure the port reads 0 and `warumKeinPort` says why.
  explicit DienstKind(const std::string& programm) {
    const std::string ordner = ordner_.pfad().string();
    std::vector<std::string> umgebung;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string eintrag = *e;
      if (eintrag.rfind("XDG_", 0) != 0) umgebung.push_back(eintrag);
    }
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      umgebung.push_back(std::string(name) + "=" + ordner);
    }
    std::vector<char*> envp;
    for (std::string& e : umgebung) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string pfad = programm;
    std::string befehl = "dienst";
    char* argv[] = {pfad.data(), befehl.data(), nullptr};
    int rohr[2];
    if (pipe2(rohr, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(rohr[1], STDOUT_FILENO);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    close(rohr[1]);
    // The first line is the port.
    std::string zeile;
    char c;
    while (read(rohr[0], &c, 1) == 1 && c != '\n') zeile.push_back(c);
    close(rohr[0]);
    port_ = static_cast<uint16_t>(std::atoi(zeile.c_str()));
  }
  ~DienstKind() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  DienstKind(const DienstKind&) = delete;
  DienstKind& operator=(const DienstKind&) = delete;

  uint16_t port() const { return port_; }

  // With the port 0: whether other programs hold every one of the service's ports now (the tests of those
  // ports hold one lock, so none of them does), the one reason for which a test may skip instead of failing.
  bool portsBelegt() const { return port_ == 0 && dienstPortsBelegt(); }
  // Why the port reads 0 (the child's own message is on the test's standard error).
  std::string warumKeinPort() const {
    return portsBelegt() ? "profi-probe dienst gave no port: other programs hold all of the service's ports " +
                               dienstPortsText()
                         : "profi-probe dienst gave no port (its message is above)";
  }

  // A value of the child's /proc status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
  size_t speicher(const std::string& name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string zeile;
    while (std::getline(status, zeile)) {
      if (zeile.rfind(name + ":", 0) == 0) return std::stoull(zeile.substr(name.size() + 1)) * 1024;
    }
    return 0;
  }

 private:
  plattform::testhilfe::TemporaererOrdner ordner_{"dienst-kind"};
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testnetz
