// Test helper: waiting while the real GLib main loop runs. The process's default main context runs until a
// condition holds or a bound passes, so a test waits for what it needs and never for a fixed time (but
// `pumpen`, which lets pending work run for a while). A test started with a deadline (PH_TESTFRIST, set by
// the window tests' runner) shares it among all its waits: past it every wait ends, and the first wait cut
// short there fails the test at the step that waited. A wait for a step that must come (warteAufSchritt)
// fails naming it also when its own bound runs out. Main thread only.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

namespace plattform {

// The place in the source of a call (the caller's, as a default argument: Ort ort = Ort::hier()). In a
// namespace of its own, so that a call with one finds no other helper of the same name by its argument.
namespace quelle {
struct Ort {
  const char* datei;
  int zeile;
  static constexpr Ort hier(const char* datei = __builtin_FILE(), int zeile = __builtin_LINE()) {
    return {datei, zeile};
  }
};
}  // namespace quelle
using quelle::Ort;

namespace frist {

using Uhr = std::chrono::system_clock;

// The deadline of the whole test: PH_TESTFRIST as seconds since the epoch; none when it is not set.
inline std::optional<Uhr::time_point> ende() {
  static const std::optional<Uhr::time_point> wert = []() -> std::optional<Uhr::time_point> {
    const char* text = std::getenv("PH_TESTFRIST");
    if (!text || !*text) return std::nullopt;
    char* rest = nullptr;
    const long long sekunden = std::strtoll(text, &rest, 10);
    if (*rest != '\0' || sekunden <= 0) return std::nullopt;
    return Uhr::time_point(std::chrono::seconds(sekunden));
  }();
  return wert;
}

// Whether a failure told that the deadline passed (told once: later waits end at once without a word).
inline bool& gemeldet() {
  static bool g = false;
  return g;
}

// The waiting of warteBis, warteAufSchritt and pumpen; `ort` is the step that fails when the deadline cuts
// the wait short, and also when its own bound runs out if it has a `schritt`, which the failure then names.
inline bool warte(const std::function<bool()>& bedingung, int ms, const Ort* ort, const std::string* schritt = nullptr) {
  const auto beginn = std::chrono::steady_clock::now();
  auto schluss = beginn + std::chrono::milliseconds(ms);
  bool gekuerzt = false;
  if (const auto frist = ende()) {
    const auto rest = std::chrono::duration_cast<std::chrono::steady_clock::duration>(*frist - Uhr::now());
    if (rest < schluss - beginn) {
      schluss = beginn + rest;
      gekuerzt = true;
    }
  }
  // A steady tick, so that the loop wakes up to ask again even when nothing else happens.
  const guint wecker = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool erfuellt = bedingung();
  while (!erfuellt && std::chrono::steady_clock::now() < schluss) {
    g_main_context_iteration(nullptr, TRUE);
    erfuellt = bedingung();
  }
  g_source_remove(wecker);
  const std::string was = schritt ? ": " + *schritt : std::string(".");
  if (!erfuellt && gekuerzt && ort && !gemeldet()) {
    gemeldet() = true;
    const auto gewartet =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beginn);
    ADD_FAILURE_AT(ort->datei, ort->zeile)
        << "Die Frist der ganzen Prüfung ist abgelaufen, während dieser Schritt wartete (nach " << gewartet.count()
        << " von " << ms << " ms)" << was;
  } else if (!erfuellt && !gekuerzt && ort && schritt) {
    ADD_FAILURE_AT(ort->datei, ort->zeile) << "Dieser Schritt kam nicht in " << ms << " ms zustande" << was;
  }
  return erfuellt;
}

}  // namespace frist

// Runs the default main context until `bedingung` holds or `ms` have passed, and no longer than the test's
// deadline; answers whether it holds. A wait that the deadline cut short fails the test at `ort`, once.
inline bool warteBis(const std::function<bool()>& bedingung, int ms, Ort ort = Ort::hier()) {
  return frist::warte(bedingung, ms, &ort);
}

// Waits as warteBis for a step the test cannot go on without: when it does not come about within `ms` (or
// the test's deadline), the test fails at `ort` with `schritt`, the words that name it.
inline bool warteAufSchritt(const std::function<bool()>& bedingung, int ms, const std::string& schritt,
                            Ort ort = Ort::hier()) {
  return frist::warte(bedingung, ms, &ort, &schritt);
}

// Runs the main loop for `ms` (less when the test's deadline comes first).
inline void pumpen(int ms) { frist::warte([] { return false; }, ms, nullptr); }

}  // namespace plattform
