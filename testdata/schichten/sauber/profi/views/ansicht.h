#include <gtkmm/window.h>
#include <pango/pango.h>
#include "profi/rechnen.h"
#include "profi/views/ansicht.h"
#include "../rechnen.h"
