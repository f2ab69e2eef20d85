// A stored file that the application cannot read is never written over: before anything new is written
// there, it is moved aside, unchanged, under a new name beside it ("<name>.unlesbar-<YYYY-MM-DD>", then
// "-2", "-3", …; an earlier kept copy is never replaced), and a German message saying where it lies waits
// to be shown to the user once. Thread-safe; nothing here throws.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plattform::unlesbar {

// The title of the alert that shows the messages.
inline constexpr const char* titel = "Gespeicherte Daten nicht lesbar";

// The free name for a copy of `datei` kept aside on the local day `datum` ("2026-12-14"): the first of
// "<name>.unlesbar-<datum>", "<name>.unlesbar-<datum>-2", … that does not exist yet.
std::filesystem::path freierName(const std::filesystem::path& datei, const std::string& datum);

// Moves the unreadable `datei` aside (under freierName with today's date, without ever replacing a file)
// and queues the message. Answers whether `datei` may now be written: true when it was moved (or was gone
// already), false when it stays in place, and then the caller must not write over it (the message says
// so).
bool beiseitelegen(const std::filesystem::path& datei);

// The messages for the user, each once. `anzeigen` receives every queued message at once, on this thread,
// and every later one on the thread that queued it; nothing ({}) queues them again. Without a receiver
// the messages wait and also go to the standard error stream.
void anzeigenMit(std::function<void(const std::string&)> anzeigen);

// The messages queued and not yet handed to a receiver, oldest first; taking them empties the queue.
std::vector<std::string> abholen();

}  // namespace plattform::unlesbar
