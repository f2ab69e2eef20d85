// The product's fixed names: the maker and the web site. Each is defined here once; the privacy notice,
// the About box, the setup service and the alerts take them from here.
#pragma once

#include <string_view>

namespace marke {

inline constexpr std::string_view hersteller = "Phasenhof-Gruppe";
inline constexpr std::string_view seitenHost = "phasenhof.example";
inline constexpr std::string_view seitenAdresse = "https://phasenhof.example";
inline constexpr std::string_view kontakt = "kontakt@phasenhof.example";

}  // namespace marke

namespace marke {

// The application's identity on the session bus: a second start becomes an activation of the first.
inline constexpr const char* kennung = "example.phasenhof.Phasenhof";

}  // namespace marke
