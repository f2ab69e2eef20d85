// The diamond lab's one error: a ready-to-show German text. Every refusal and failure of the station and
// the workbench is thrown as this type; route handlers answer it with {"fehler": text} and its status: 400
// for a request that is refused, 500 for a failure on the application's side (a temporary folder that is
// missing, say), where the request is not to blame.
#pragma once

#include <exception>
#include <string>
#include <utility>

struct ZuzazidFehler : std::exception {
  std::string text;
  int status = 400;

  explicit ZuzazidFehler(std::string t) : text(std::move(t)) {}
  ZuzazidFehler(std::string t, int s) : text(std::move(t)), status(s) {}
  const char* what() const noexcept override { return text.c_str(); }
};
