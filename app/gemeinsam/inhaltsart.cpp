/*
 * Finds the Content-Type for a file name: dateiart cuts out the extension and lowers its case,
 * then asks inhaltsart, which compares exactly against one small table.
 */
#include "gemeinsam/inhaltsart.h"

#include <array>
#include <string>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kArten{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"gz", "application/gzip"},
    {"stl", "model/stl"},
    {"bin", "application/octet-stream"},
}};

}  // namespace

std::optional<std::string_view> inhaltsart(std::string_view endung) {
  for (const auto& [e, art] : kArten) {
    if (e == endung) return art;
  }
  return std::nullopt;
}

std::string_view dateiart(std::string_view datei) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
  // Cutting the folders off first keeps the dot in "v1.html/liesmich" from starting an extension.
  const std::string_view name = datei.substr(datei.rfind('/') + 1);
  const size_t punkt = name.rfind('.');
  if (punkt != std::string_view::npos) {
    std::string endung(name.substr(punkt + 1));
    for (char& c : endung) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (const auto art = inhaltsart(endung)) return *art;
  }
  return "application/octet-stream";
}
