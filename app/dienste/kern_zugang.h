// What the experiments and the job service ask of the library gateway, as one table, so that tests can
// put a gateway over a fake library (a Kern::Tor over their own function table) in its place. `echt()`
// is the process's gateway. Callable from any thread, as Kern is.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kern/kern.h"

struct KernZugang {
  std::function<nlohmann::json(std::string_view)> rechnen;
  std::function<void()> abbrechen;
  std::function<nlohmann::json()> faehigkeiten;
  std::function<std::string()> version;
  std::function<int()> threads;

  // A typed job through `rechnen`, its reply decoded.
  Kern::Antwort auftrag(const Kern::Auftrag& a) const { return Kern::Antwort::aus(rechnen(a.text())); }

  static const KernZugang& echt();
  // A table over another gateway; the gateway must outlive every use.
  static KernZugang ueber(Kern::Tor& tor);
};
