// A UUID as the application shows and stores it: 36 characters, 8-4-4-4-12 hexadecimal digits in upper
// case. New ones are random (version 4, RFC 4122 variant); reading accepts either case. Compared by value.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace plattform {

class Uuid {
 public:
  // A fresh random UUID (version 4).
  static Uuid neu();
  // The UUID of a 36-character text in either case; nothing for any other text.
  static std::optional<Uuid> aus(std::string_view text);

  const std::string& text() const { return text_; }
  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend std::strong_ordering operator<=>(const Uuid&, const Uuid&) = default;

 private:
  explicit Uuid(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace plattform

template <>
struct std::hash<plattform::Uuid> {
  size_t operator()(const plattform::Uuid& u) const noexcept { return std::hash<std::string>{}(u.text()); }
};
