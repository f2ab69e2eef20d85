// The symbol names the views use (the system symbol set of the original design, such as "xmark" or
// "lock.shield") mapped to freedesktop icon names of the icon theme. Pure table lookup; any thread.
#pragma once

#include <string_view>

namespace plattform {

// The icon name for a symbol name; "image-missing" for a name the table does not know.
std::string_view iconFuer(std::string_view symbol);

}  // namespace plattform
