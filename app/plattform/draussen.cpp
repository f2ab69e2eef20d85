/*
 * Launches a URI's default handler through GIO and turns a failure into an owned string.
 */
#include "plattform/draussen.h"

#include <gio/gio.h>

namespace plattform {

std::optional<std::string> draussenOeffnen(const std::string& uri) {
  GError* fehler = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &fehler)) return std::nullopt;
  std::string text = fehler ? fehler->message : "Kein Programm für diese Adresse.";
  // Frees the message, so text must be copied first.
  g_clear_error(&fehler);
  return text;
}

}  // namespace plattform
