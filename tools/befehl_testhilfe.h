// Test helper of the command-line programs: runs a command line as a user's shell would and gathers what
// it printed on standard output. Tests only.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct Ergebnis {
  int status;  // the exit status; -1 when no shell started or the command did not exit normally
  std::string aus;
};

// Runs `befehl` through /bin/sh and waits for its end.
inline Ergebnis starte(const std::string& befehl) {
  Ergebnis e{-1, {}};
  FILE* p = popen(befehl.c_str(), "r");
  if (p == nullptr) return e;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) e.aus.append(puffer, n);
  const int rc = pclose(p);
  e.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return e;
}
