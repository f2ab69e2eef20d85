// Accessibility announcements of messages and finished runs. GTK 4.8 has no call that speaks a text to the
// screen reader, so an announcement is kept as the last one, for tests and for a later announcement call.
// Thread-safe.
#pragma once

#include <string>

namespace plattform {

void ansagen(std::string text);
// The text of the latest announcement; empty before the first.
std::string letzteAnsage();

}  // namespace plattform
