// Argument blocks shared by the host and the device kernels: the tile operation record `GOpM`, the tile,
// block-sum and Grover argument blocks. Plain little-endian layouts without padding; the kernel sources
// (kernels/common.cl) declare the same structs and check the same offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ph::phm {

// Operation codes of a tile program beyond the processor kinds 0 to 5 and 13.
inline constexpr int kRegisterHeader = 64;  // opens a group of a register program
inline constexpr int kParityDiagonal = 70;  // a or b by the parity of (global index AND m)
inline constexpr int kPhaseGroup = 71;      // table entry by the signed parities of a group's members

struct GOpM {
  int32_t kind = 0;
  int32_t t = 0;
  int32_t b = 0;
  int32_t form = 0;
  uint32_t controls = 0;
  uint32_t table = 0;
  float uh[8] = {};
  float ul[8] = {};
  float ph[4] = {};
  uint32_t c_lo = 0, c_hi = 0;
  uint32_t m_lo = 0, m_hi = 0;
};
static_assert(sizeof(GOpM) == 120);
static_assert(offsetof(GOpM, kind) == 0 && offsetof(GOpM, t) == 4 && offsetof(GOpM, b) == 8);
static_assert(offsetof(GOpM, form) == 12 && offsetof(GOpM, controls) == 16 && offsetof(GOpM, table) == 20);
static_assert(offsetof(GOpM, uh) == 24 && offsetof(GOpM, ul) == 56 && offsetof(GOpM, ph) == 88);
static_assert(offsetof(GOpM, c_lo) == 104 && offsetof(GOpM, c_hi) == 108);
static_assert(offsetof(GOpM, m_lo) == 112 && offsetof(GOpM, m_hi) == 116);

struct TileArgs {
  uint32_t count = 0;
  uint32_t B = 0;
  uint32_t n = 0;
  uint32_t L = 0;
  uint64_t mask = 0;
  uint64_t outside = 0;
  uint32_t fuse1 = 0;
  uint32_t pad1 = 0, pad2 = 0, pad3 = 0;
};
static_assert(sizeof(TileArgs) == 48);
static_assert(offsetof(TileArgs, count) == 0 && offsetof(TileArgs, B) == 4 && offsetof(TileArgs, n) == 8);
static_assert(offsetof(TileArgs, L) == 12 && offsetof(TileArgs, mask) == 16 && offsetof(TileArgs, outside) == 24);
static_assert(offsetof(TileArgs, fuse1) == 32 && offsetof(TileArgs, pad1) == 36 && offsetof(TileArgs, pad3) == 44);

struct SumArgs {
  uint32_t what = 0;
  uint32_t pad = 0;
  uint64_t mask = 0;
};
static_assert(sizeof(SumArgs) == 16);
static_assert(offsetof(SumArgs, what) == 0 && offsetof(SumArgs, pad) == 4 && offsetof(SumArgs, mask) == 8);

struct GroverArgs {
  uint64_t target = 0;
  uint64_t size = 0;
  uint32_t rounds = 0;
  int32_t init = 0;
  float h_hi = 0;
  float h_lo = 0;
};
static_assert(sizeof(GroverArgs) == 32);
static_assert(offsetof(GroverArgs, target) == 0 && offsetof(GroverArgs, size) == 8);
static_assert(offsetof(GroverArgs, rounds) == 16 && offsetof(GroverArgs, init) == 20);
static_assert(offsetof(GroverArgs, h_hi) == 24 && offsetof(GroverArgs, h_lo) == 28);

}  // namespace ph::phm
