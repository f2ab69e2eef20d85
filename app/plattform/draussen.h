// Hands a URL to the desktop's default application for its scheme (browser, mail client), the way
// gtk_show_uri does without a portal: through GIO's default handler for the scheme. Main thread.
#pragma once

#include <optional>
#include <string>

namespace plattform {

// Answers nothing when a handler was started, else the system's error text.
std::optional<std::string> draussenOeffnen(const std::string& uri);

}  // namespace plattform
