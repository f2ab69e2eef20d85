// Test support: runs one test of this test program again in a fresh process with an environment of its
// own (for settings that are read once per process, or limits that must not reach the other tests).
// Tests only.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace ph::testing {

// True inside a process started by `rerun`.
inline bool in_rerun() { return std::getenv("PH_TEST_RERUN") != nullptr; }

// Runs this program again with only `test` selected. `env` entries "NAME=VALUE" set a variable, "-NAME"
// removes it. Returns the exit status (-1 when the process did not exit normally).
inline int rerun(const std::string& test, const std::vector<std::string>& env) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
  auto drop = [&vars](const std::string& name) {
    std::erase_if(vars, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
  };
  for (const std::string& e : env) {
    if (!e.empty() && e[0] == '-') {
      drop(e.substr(1));
    } else {
      drop(e.substr(0, e.find('=')));
      vars.push_back(e);
    }
  }
  vars.push_back("PH_TEST_RERUN=1");
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  char exe[4096];
  const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) return -1;
  exe[len] = '\0';
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {exe, filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ph::testing
