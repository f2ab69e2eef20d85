#include "kern/kern.h"
#include "core/gate_code.h"
#include "profi/vorbereitet.h"
#include "eigen.h"
#include <nlohmann/json.hpp>
#include <kern/kern.h>
