// The compact 3-byte Clifford gate record of the fast path. Its code is the instruction code
// (ph::GateCode, one of I to SWAP: is_clifford_code). Constant data only; thread-safe.
#pragma once

#include <cstdint>

#include "core/gate_code.h"

namespace cl {

// One Clifford instruction: its code and wires (b is 0 for one-wire gates).
struct Code {
  ph::GateCode code;
  uint8_t a;
  uint8_t b;
};

}  // namespace cl
