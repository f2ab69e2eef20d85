// The station's five precomputed data files in "messplatz/" below the lab root: one loader for the
// controller and the station alike. A file that is missing, unreadable or not a JSON object is absent;
// "rechnung.json" then reads as an empty object. Loaded once by each holder, never written.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

// The JSON object of the lab file "messplatz/<name>", or absent.
std::optional<nlohmann::json> ladeMessplatzDatei(std::string_view name, const std::filesystem::path& wurzel);

struct MessplatzDaten {
  nlohmann::json rechnung = nlohmann::json::object();  // "rechnung.json"
  std::optional<nlohmann::json> qubit;                 // "rechnung-qubit.json"
  std::optional<nlohmann::json> bell;                  // "rechnung-bell.json"
  std::optional<nlohmann::json> kern;                  // "rechnung-kernlinie.json"
  std::optional<nlohmann::json> kernrabi;              // "rechnung-kernrabi.json"

  // Reads the five files in this order.
  static MessplatzDaten lade(const std::filesystem::path& wurzel);
};
