#include "profi/views/ansicht.h"
