// Shows the messages about the user's stored data (plattform/unlesbar.h: files that could not be read,
// settings that could not be saved): each once, in an alert of its own over the application's active window
// (else its first visible window), titled with the message's title, with the button "OK". Main thread only.
#pragma once

#include <functional>
#include <string>

namespace unlesbar_alarm {

// From now on every message, those waiting included, reaches the user; a message found on another thread
// is shown on the main thread.
void verbinden();

// One message, now.
void zeigen(const std::string& titel, const std::string& text);

// Runs `dann` once no message is on its way to the screen and every alert shown is closed: at once when
// there is none. So a message found while the application ends (its last save failing) is read before
// the windows go.
void wennGelesen(std::function<void()> dann);

}  // namespace unlesbar_alarm
