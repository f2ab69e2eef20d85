// Shows the messages about stored files that could not be read and were kept aside
// (plattform/unlesbar.h): each once, in an alert of its own over the application's active window (else its
// first visible window), titled with the messages' title, with the button "OK". Main thread only.
#pragma once

#include <string>

namespace unlesbar_alarm {

// From now on every message, those waiting included, reaches the user; a message found on another thread
// is shown on the main thread.
void verbinden();

// One message, now.
void zeigen(const std::string& text);

}  // namespace unlesbar_alarm
