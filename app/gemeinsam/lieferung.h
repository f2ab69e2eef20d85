// The reply of a service to one request (the local service, the job service, the lab and the URL scheme):
// status, Content-Type, body and an optional download name. A plain value, built on the thread that
// answers and handed over whole.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct Lieferung {
  int status = 200;
  std::string art;                      // the complete Content-Type value
  std::string daten;                    // the body bytes, sent unchanged
  std::optional<std::string> ablage;    // file name when the reply is a download

  // JSON reply: compact text of `wert`; a value that cannot be written (invalid UTF-8) becomes "{}".
  static Lieferung json(int status, const nlohmann::json& wert);
  // A finished JSON body, status 200.
  static Lieferung roh(std::string daten);
  // A JSON reply {"error": text}.
  static Lieferung fehler(int status, const std::string& text);
};

// The value of the Content-Disposition header for a download name. Quotes, backslashes and control
// characters are dropped, so a name can neither end the quoted string nor start a new header line.
std::string anhangKopf(const std::string& ablage);

