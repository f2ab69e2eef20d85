// Test helper: the process environment set by a test while nothing else reads it. glibc's getenv reads the
// environment without a lock, and setenv may move its array and free the old one: a change beside a running
// thread (GTK's, GLib's pool, WebKit's, a library's worker) can pull it from under that thread's read. So a
// test sets its variables before it starts GTK, the application or anything else that starts a thread: while
// no thread runs but those its libraries started as they were loaded, before main (WebKit's memory allocator
// starts its scavenger then). A window test runs each case in a process of its own for that (as ctest runs
// it; by hand, one case at a time with --gtest_filter). Main thread only.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace plattform::testhilfe {

// The names of the threads this process runs now, this one first.
inline std::vector<std::string> faeden() {
  std::vector<std::string> namen;
  std::error_code fehler;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", fehler)) {
    std::ifstream comm(e.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (e.path().filename() == std::to_string(::gettid())) namen.insert(namen.begin(), name);
    else namen.push_back(name);
  }
  return namen;
}

// How many threads ran when the program's own initialisation began: this one and those its libraries started
// as they were loaded.
inline const size_t kFaedenBeimLaden = faeden().size();

// Sets the variable `name` to `wert`, or removes it (std::nullopt), while no thread runs but those that ran
// when the program was loaded; a failure, and no change, once more run.
inline ::testing::AssertionResult umgebung(const std::string& name, const std::optional<std::string>& wert) {
  if (const std::vector<std::string> laufen = faeden(); laufen.size() > kFaedenBeimLaden) {
    std::string alle;
    for (const std::string& f : laufen) alle += (alle.empty() ? "" : ", ") + f;
    return ::testing::AssertionFailure() << name << " not set: threads run already (" << alle << "); set it "
                                         << "before anything starts one (a window test runs one case per process)";
  }
  const int fehler = wert ? ::setenv(name.c_str(), wert->c_str(), 1) : ::unsetenv(name.c_str());
  if (fehler != 0) return ::testing::AssertionFailure() << name << " not set";
  return ::testing::AssertionSuccess();
}

}  // namespace plattform::testhilfe
