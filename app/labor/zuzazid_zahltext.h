// The number text of the diamond lab's job lines and command-line arguments: whole values below 1e16 with
// exactly one decimal ("470.0", "-0.0"), every other finite value as the shortest text that reads back the
// same ("0.25", "1e+16", "2.5e-05"); "nan", "inf", "-inf". Independent of the process locale; pure.
#pragma once

#include <string>

namespace zuzazid {

std::string auftragsZahl(double x);

}  // namespace zuzazid
