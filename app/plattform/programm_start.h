// Programs started to outlive the call that starts them (a mail program that opens a window): looked up on
// the search path, standard output and error to /dev/null, not in a process group that is ever killed.
// Their exit is reported on the main loop. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plattform {

// The full path of `name` on the search path; nothing when it is not there.
std::optional<std::string> imSuchpfad(const std::string& name);

// Starts `argumente[0]` (a path) with the rest as its arguments; false when it could not be started.
// `beiEnde` gets, on the main loop, whether the program exited with status 0.
bool programmStarten(const std::vector<std::string>& argumente, std::function<void(bool erfolgreich)> beiEnde);

}  // namespace plattform
