// Test helper: waiting while the real GLib main loop runs. The process's default main context runs until a
// condition holds or a bound passes, so a test waits for what it needs and never for a fixed time (but
// `pumpen`, which lets pending work run for a while). Main thread only.
#pragma once

#include <chrono>
#include <functional>

#include <glib.h>

namespace plattform {

// Runs the default main context until `bedingung` holds or `ms` have passed; answers whether it holds.
inline bool warteBis(const std::function<bool()>& bedingung, int ms) {
  const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // A steady tick, so that the loop wakes up to ask again even when nothing else happens.
  const guint wecker = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool erfuellt = bedingung();
  while (!erfuellt && std::chrono::steady_clock::now() < ende) {
    g_main_context_iteration(nullptr, TRUE);
    erfuellt = bedingung();
  }
  g_source_remove(wecker);
  return erfuellt;
}

// Runs the main loop for `ms`.
inline void pumpen(int ms) { warteBis([] { return false; }, ms); }

}  // namespace plattform
