// The series on the graphics card: sector tables in the graphics layer's aux slots, amplitudes in its state
// buffer as double-float pairs, one sector kernel dispatch per planned step with its argument block.
// Runs on the thread that runs the series; the graphics layer's errors ("GPU: ...") pass through.
#pragma once

#include <cstdint>
#include <string>

#include "sector/sector_plan.h"
#include "sector/sector_series.h"

namespace sektor_cpu {

// Argument block of the bond kernels (the kernels' SekPass).
struct SekPassM {
  uint64_t dim = 0;
  uint32_t k = 0;
  uint32_t usephase = 0;
  uint32_t lin = 0;  // rank tables present
  uint32_t hA = 0;   // low bits of the rank tables
  int32_t p[6] = {};
  int32_t q[6] = {};
  float ch[6] = {}, cl[6] = {}, sh[6] = {}, sl[6] = {};
  float frh[64] = {}, frl[64] = {}, fih[64] = {}, fil[64] = {};
};
static_assert(sizeof(SekPassM) == 1192 && offsetof(SekPassM, p) == 24 && offsetof(SekPassM, ch) == 72 &&
              offsetof(SekPassM, frh) == 168 && offsetof(SekPassM, fil) == 936);

// Argument block of the diagonal kernels (the kernels' SekDiag).
struct SekDiagM {
  uint64_t dim = 0;
  uint64_t toff = 0;  // the block's first entry in aux slot 3
  uint32_t chunks = 0;
  uint32_t pairs = 0;
  int32_t pa[16] = {};
  int32_t pb[16] = {};
  float prh[16] = {}, prl[16] = {}, pih[16] = {}, pil[16] = {};
};
static_assert(sizeof(SekDiagM) == 408 && offsetof(SekDiagM, pa) == 24 && offsetof(SekDiagM, prh) == 152 &&
              offsetof(SekDiagM, pil) == 344);

// The double-float pair of x: hi = x rounded to float, lo = (x - hi) rounded to float.
inline void split(double x, float& hi, float& lo) {
  hi = static_cast<float>(x);
  lo = static_cast<float>(x - static_cast<double>(hi));
}

SekPassM pass_args(const BondPass& pass, uint64_t dim, int n);
SekDiagM diag_args(const DiagBlock& block, uint64_t dim);

// "ph_sek_bonds_u<k>" (n <= 32) or "ph_sek_bonds_l<k>"; "ph_sek_diag_u" or "ph_sek_diag_l".
std::string bond_kernel(int n, int k);
const char* diag_kernel(int n);

// The common run sequence on the graphics card (32-bit patterns for n <= 32, else 64-bit). Buffers are
// released after success and left to the graphics layer after an error.
Outcome run_gpu(const Series& s);

}  // namespace sektor_cpu
