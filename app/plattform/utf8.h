// Text from outside (the library's answers, files) made safe for JSON: invalid UTF-8 sequences become
// U+FFFD, everything else stays byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace plattform {

std::string gueltigesUtf8(std::string_view bytes);

}  // namespace plattform
