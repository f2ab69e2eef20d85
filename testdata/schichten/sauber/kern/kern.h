#include "plattform/maschine.h"
#include "../../lib/core/gate_code.h"
