#include "plattform/symbole.h"

#include <array>
#include <utility>

namespace plattform {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTafel{{
    {"arrow.left.arrow.right", "object-flip-horizontal-symbolic"},
    {"clock", "document-open-recent-symbolic"},
    {"envelope", "mail-unread-symbolic"},
    {"exclamationmark.circle", "emblem-important-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"flag.checkered", "emblem-ok-symbolic"},  // the icon theme has no finish flag
    {"folder", "folder-symbolic"},
    {"function", "accessories-calculator-symbolic"},
    {"gauge.with.dots.needle.67percent", "power-profile-performance-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"list.bullet.rectangle", "view-list-symbolic"},
    {"lock.shield", "security-high-symbolic"},
    {"minus.circle", "list-remove-symbolic"},
    {"play.fill", "media-playback-start-symbolic"},
    {"square.and.arrow.down", "document-save-symbolic"},
    {"square.and.arrow.up", "document-send-symbolic"},
    {"square.and.pencil", "document-edit-symbolic"},
    {"xmark", "window-close-symbolic"},
}};

}  // namespace

std::string_view iconFuer(std::string_view symbol) {
  for (const auto& [name, icon] : kTafel) {
    if (name == symbol) return icon;
  }
  return "image-missing";
}

}  // namespace plattform
