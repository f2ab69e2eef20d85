// The exported interface for the library's own sources and tests, which include it as "api/phasenhof.h";
// the header itself lives in include/, the only include folder the shared library exports.
#pragma once

#include "../../include/phasenhof.h"
