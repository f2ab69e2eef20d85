// The eleven Clifford gate codes shared by the Clifford fast path, the frame method and the Pauli-sum
// method, and the compact 3-byte gate record of the fast path. Constant data only; thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

namespace cl {

enum GateCode : uint8_t {
  kI = 0,
  kH = 1,
  kS = 2,
  kSdg = 3,
  kX = 4,
  kY = 5,
  kZ = 6,
  kCx = 7,
  kCy = 8,
  kCz = 9,
  kSwap = 10,
};

// One Clifford instruction: its code and wires (b is 0 for one-wire gates).
struct Code {
  uint8_t code;
  uint8_t a;
  uint8_t b;
};

// The code of a Clifford gate name, or -1 for any other name.
inline int code_of(std::string_view name) {
  switch (name.size()) {
    case 1:
      switch (name[0]) {
        case 'I': return kI;
        case 'H': return kH;
        case 'S': return kS;
        case 'X': return kX;
        case 'Y': return kY;
        case 'Z': return kZ;
        default: return -1;
      }
    case 2:
      if (name[0] != 'C') return -1;
      switch (name[1]) {
        case 'X': return kCx;
        case 'Y': return kCy;
        case 'Z': return kCz;
        default: return -1;
      }
    case 3: return name == "SDG" ? kSdg : -1;
    case 4: return name == "SWAP" ? kSwap : -1;
    default: return -1;
  }
}

inline bool is_two_wire(int code) { return code >= kCx; }

}  // namespace cl
