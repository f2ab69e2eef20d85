#include <string>
#include <pango/pango.h>
