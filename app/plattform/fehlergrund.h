// The cause of a failed file operation as a short German phrase for the end of a German sentence
// ("… ließ sich nicht schreiben: /pfad (keine Berechtigung)"): the common causes of writing a file or opening
// a folder in German, the system's own text only for the rare rest. A missing name on the way reads as a
// missing folder, as it does when a file is created. Pure and thread-safe; needs no GLib, so the lab programs
// use it too.
#pragma once

#include <string>
#include <system_error>

namespace plattform {

// For an errno value.
std::string fehlerGrund(int nummer);
// For a std::filesystem or system error; a code of another category answers its own message.
std::string fehlerGrund(const std::error_code& fehler);

}  // namespace plattform
