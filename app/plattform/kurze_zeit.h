// The short local time of a moment for people, as the user's locale (LC_TIME) writes it: "14:05", or
// "2:05 PM" where the locale's time format has a 12-hour clock. glibc knows no short time style, so the
// clock comes from the locale's time format and the hours and minutes are written here.
#pragma once

#include <string>

#include "plattform/zeit.h"

namespace plattform {

// `ort` names the locale ("de_DE.UTF-8"); "" takes the user's from the environment, and one that does not
// exist writes as the C locale does.
std::string kurzeZeit(Zeitpunkt zeit, const char* ort = "");

}  // namespace plattform
