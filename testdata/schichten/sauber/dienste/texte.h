#include <pango/pango.h>
#include "profi/rechnen.h"
