/*
 * Writes numbers with std::to_chars and joins the refusal object from plain string pieces, without
 * a JSON library.
 */
#include "structured/netz_text.h"

#include <charconv>

namespace netz {

std::string fixed(double v, int digits) {
  // The largest double has 309 digits before the point; with sign and point, 400 characters leave
  // room for 89 decimals.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  return std::string(buf, res.ptr);
}

std::string refusal_json(const std::string& code, const std::string& text, const std::string& extra) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  std::string out = "{\"status\": \"refused\", \"code\": \"" + code + "\", \"text\": \"" + escaped + "\"";
  if (!extra.empty()) out += ", " + extra;
  return out + "}";
}

}  // namespace netz
