// The whole run of steinaufbau behind main(): command line, catalogue, setup, translation, document
// and predictions. Writes the document to `aus` and, on failure, one "steinaufbau: " line to `fehler`.
#pragma once

#include <ostream>

namespace zuzazid {

// Returns the exit status: 0 after the whole document or the usage asked for with "--help", 1 after any
// failure.
int steinaufbau_programm(int argc, const char* const* argv, std::ostream& aus, std::ostream& fehler);

}  // namespace zuzazid
