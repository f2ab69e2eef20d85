// The job service behind every path below "/api/", as the scheme handler sees it. Stand-in until the job
// service exists: every request is answered 404 {"error": "Nicht gefunden."}. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

class Werkstatt {
 public:
  static Werkstatt& shared();

  // `pfad` is the whole request path, "/api/" included; returns the HTTP status and the JSON reply.
  std::pair<int, nlohmann::json> antwort(const std::string& methode, const std::string& pfad,
                     const std::optional<std::string>& koerper);

 private:
  Werkstatt() = default;
};

