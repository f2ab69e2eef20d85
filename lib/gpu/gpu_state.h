// The dense state vector in graphics memory: the graphics settings (read once), the amplitude layout
// (real or complex, double-float or single), starting a state, the fit test, block sums, sampling lookups,
// the host-side MARK and DIFFUSE, Grover passes, and the conversion of operations into device records.
// One instance per process (`gpu_state()`); used only by the thread that runs a program, under the API lock.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/op.h"
#include "core/program.h"
#include "core/sparse.h"
#include "gpu/phm.h"

namespace ph {

class GpuState {
 public:
  // Diagonal-group record: multiplies an amplitude by a when popcount(index AND mask) is even, else by b.
  struct GD {
    uint8_t active = 0;
    uint64_t second = 0;  // always 0 in the records the planner builds
    uint64_t mask = 0;
    cplx a{1.0, 0.0};
    cplx b{1.0, 0.0};
  };

  uint8_t real = 0;            // the current state uses a real layout
  uint8_t single = 0;          // the current state stores single-precision floats
  uint8_t real_allowed = 1;    // PH_GPU_REAL
  uint8_t single_setting = 0;  // PH_GPU_SINGLE
  uint8_t warmed = 0;
  uint8_t metal_ok = 0;        // the device opened
  uint8_t profile = 0;         // PH_GPU_PROFILE present: PROFILE lines on standard error
  int32_t n = 0;
  uint32_t B = 11;  // PH_GPU_B
  int32_t T = 256;  // PH_GPU_T
  uint32_t reg_df = 0, reg_rf = 0;  // PH_GPU_REG
  uint8_t B_given = 0;
  uint32_t fuse1 = 0;  // PH_GPU_FUSE1
  int32_t L = 3;       // PH_GPU_L
  uint64_t size = 0;
  uint64_t work_done = 0;
  uint64_t work_budget = 0;
  uint64_t bytes_per_amp = 16;
  void* contents = nullptr;
  double kernel_ms = 0;
  int32_t runs = 0;

  // Opens the device and reads the settings on the first call; later calls return at once, or repeat the
  // first call's failure: std::invalid_argument for a setting, std::runtime_error "GPU: ..." for the device.
  // With `cancellable`, a cancel of the run while the device is still being opened throws the runtime error
  // "Cancelled" at once (within about 20 ms); the opening goes on, and the next warm waits for it.
  void warm(bool cancellable = true);
  // True when a state of 2^n amplitudes in the layout these flags and the header's precision choose fits
  // the graphics memory. Throws "Cancelled" when the run was cancelled while the device was being opened.
  bool fits(int n, bool real_ok, bool single_ok, Precision precision);
  // Allocates, clears (see `clear`) and fills the device state (|0...0> or the sparse amplitudes).
  void begin(int n, const Sparse& start, bool real_ok, bool single_ok, Precision precision);
  // One value per block of 1024 amplitudes: 0 probability, 1 parity-signed probability, 2 amplitude sum.
  std::vector<double> sums(int what, uint64_t mask);
  // For each (block, target): the sampled amplitude index inside the block and its probability.
  std::vector<std::pair<uint64_t, double>> locate(const std::vector<uint64_t>& blocks,
                                                  const std::vector<double>& targets);
  // MARK or DIFFUSE on the host; the classical bits and the random engine are not used.
  void dynamic_op(const Op& op, std::vector<int>& bits, std::mt19937_64& rng);
  // A real double-float state of 2^n amplitudes for Grover, not cleared.
  void grover_start(int n);
  // One pass of Grover rounds (one coefficient per round), starting every amplitude at h when `init`.
  void grover_pass(uint64_t target, const std::vector<double>& coefficients, bool init, double h);

  // A tile's device program: records, tables (float4 entries re hi, re lo, im hi, im lo) and member codes.
  struct TileProgram {
    std::vector<phm::GOpM> records;
    std::vector<float> tables;
    std::vector<uint32_t> codes;
    bool has_group = false;  // the tile holds a diagonal-group record
  };

  // Runs one tile of a bits (mask: the tile's state bits, the lowest min(a, L) always among them): `ops` in
  // tile-local positions, or placeholders for the active records of `gds` (one record per entry). Commits
  // the tile in slices of its groups (`slice_groups`), each its own command buffer; before each it waits
  // until at most PH_GPU_UNTERWEGS - 1 are in flight and reads the cancel flag. Returns without waiting
  // for the last ones. Errors: "Invalid GPU tile", "Work budget exceeded", "Complex gate in a real state",
  // "Unsupported GPU operation" (std::invalid_argument), "Cancelled" and "GPU: ..." (std::runtime_error).
  void tiles(const std::vector<Op>& ops, int a, uint64_t mask, const std::vector<GD>& gds);
  // Groups of a tile of a bits and `records` records in one command buffer: about kSliceMs of device time at
  // the measured rate, or kFirstSliceWork amplitude records before the first measurement; at least one.
  static uint64_t slice_groups(int a, size_t records);
  static constexpr double kSliceMs = 100.0;
  static constexpr double kFirstSliceWork = 4194304.0;
  // The device program of a tile (the checks of `tiles` on the entries, without dispatching).
  TileProgram build_tile(const std::vector<Op>& ops, int a, uint64_t mask, const std::vector<GD>& gds) const;
  // 2^(a - e) entries: entry i holds the bits of i << e deposited, lowest first, into the set bits of mask.
  static std::vector<uint64_t> offset_table(int a, uint64_t mask, int e);
  // The largest tile for a number of bytes per amplitude: 13, 12 or 11 bits (32 KiB of local memory).
  static int tile_limit(uint64_t bytes_per_amp);

  // One operation as a device record; `table` is its first entry in the tables, in float4 units.
  static phm::GOpM convert(const Op& op, uint32_t table);
  // True when the operation keeps a real state real.
  static bool real_gate(const Op& op);
  // The grouped program of the register kernels of width w over a tile of a bits.
  static std::vector<phm::GOpM> reg_program(const std::vector<phm::GOpM>& records, int a, int w);

  // Usable graphics memory: min(largest buffer, working set - 1 GiB), 0 for a working set of at most 1 GiB.
  static uint64_t usable_memory();
  // Bytes per amplitude of the layout these flags choose under the settings and the header's precision.
  uint64_t layout_bytes(bool real_ok, bool single_ok, Precision precision) const;
  // Waits for the device and returns the host view of the state (`contents`), valid until the next dispatch.
  void* host();
  // Clears the first `bytes` of the state buffer on the device in slices of kClearSlice bytes, each its own
  // command buffer, with at most PH_GPU_UNTERWEGS in flight and the cancel read before each: the clearing
  // faults in a wide state's memory, which takes seconds on a processor device. "Cancelled" leaves the
  // state partly cleared (the next begin clears it again).
  void clear(uint64_t bytes);
  static constexpr uint64_t kClearSlice = uint64_t{16} << 20;

 private:
  std::string setting_error_;  // the first warm's setting failure, repeated at every warm
};

// The one graphics state of the process.
GpuState& gpu_state();

}  // namespace ph
