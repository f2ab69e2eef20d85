// The error that program preparation, calculation and conversion throw: a complete German message shown
// to the user unchanged, and the 1-based program line it refers to, if any.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

struct ProfiFehler : std::exception {
  ProfiFehler(std::string text, std::optional<int64_t> zeile = std::nullopt)
      : text(std::move(text)), zeile(zeile) {}
  const char* what() const noexcept override { return text.c_str(); }

  std::string text;
  std::optional<int64_t> zeile;
};
