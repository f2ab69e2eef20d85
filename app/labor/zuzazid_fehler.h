// The diamond lab's one error: a ready-to-show German text. Every refusal and failure of the station and
// the workbench is thrown as this type; route handlers answer it with 400 {"fehler": text}.
#pragma once

#include <exception>
#include <string>
#include <utility>

struct ZuzazidFehler : std::exception {
  std::string text;

  explicit ZuzazidFehler(std::string t) : text(std::move(t)) {}
  const char* what() const noexcept override { return text.c_str(); }
};
