// A report's date in the user's locale (LC_TIME): the long date ("13. Dezember 2026", "December 13, 2026"),
// the abbreviated date ("13. Dez. 2026", "Dec 13, 2026") and the short time ("14:05", "2:05 PM", that of
// plattform/kurze_zeit.h), in the local time zone. glibc knows no long or abbreviated date style: the month
// name comes from the locale, the order of day, month and year from its numeric date format.
#pragma once

#include <string>

#include "plattform/zeit.h"

namespace tempo_datum {

std::string lang(plattform::Zeitpunkt zeit);
std::string abgekuerzt(plattform::Zeitpunkt zeit);
std::string kurzeZeit(plattform::Zeitpunkt zeit);

// The same for a named locale ("de_DE.UTF-8"); the C locale's forms when it does not exist.
std::string lang(plattform::Zeitpunkt zeit, const char* ort);
std::string abgekuerzt(plattform::Zeitpunkt zeit, const char* ort);
std::string kurzeZeit(plattform::Zeitpunkt zeit, const char* ort);

}  // namespace tempo_datum
