// Machine text of the network methods, independent of the process locale: fixed-point numbers as
// printf's "%.<digits>f" writes them in the C locale, and the refusal JSON of a declined question.
#pragma once

#include <string>

namespace netz {

std::string fixed(double v, int digits);

// {"status": "refused", "code": "<code>", "text": "<text>"[, <extra>]} with backslashes and double quotes
// of the text escaped; the code and extra are written as they are.
std::string refusal_json(const std::string& code, const std::string& text, const std::string& extra);

}  // namespace netz
