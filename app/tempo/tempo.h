// The benchmark's model: one per process (`shared()`), holding the report the benchmark window shows, and
// the benchmark's storage: the folder "Tempo" in the data folder with the last report ("letzter.json") and
// the settings key "tempoPython" (Python interpreters the user added); and the Python interpreters found on
// this computer (kandidaten.cpp). The model is used on the main thread only; the static functions are
// callable from any thread and fail silently.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sigc++/signal.h>

class Tempo {
 public:
  // Made on first use (safe from any thread); its report is the stored one, if readable.
  static Tempo& shared();

  // The Python interpreters on this computer, in a fixed order, each an executable file at the time of
  // the call, without duplicates; may be empty. Reads only the file system and the settings; any thread.
  static std::vector<std::string> kandidaten();
  // The interpreters the user added (settings key "tempoPython"), in stored order.
  static std::vector<std::string> eigenePythons();

  // The storage folder; made when missing (errors ignored), answered in any case.
  static std::filesystem::path ordner();
  // The stored last report, or nothing when missing, unreadable or not a JSON object.
  static std::optional<nlohmann::json> laden();
  // Removes the storage folder with everything in it and the key "tempoPython". The model keeps its state.
  static void allesLoeschen();

  Tempo();
  Tempo(const Tempo&) = delete;
  Tempo& operator=(const Tempo&) = delete;

  const std::optional<nlohmann::json>& bericht() const { return bericht_; }
  // Drops the shown report; the next run brings a new one.
  void vergessen();

  // Emitted after the shown report changed.
  sigc::signal<void()>& berichtGeaendert() { return berichtGeaendert_; }

 private:
  std::optional<nlohmann::json> bericht_;
  sigc::signal<void()> berichtGeaendert_;
};
