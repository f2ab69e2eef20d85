// Differential target: whatever text the Clifford prescan accepts, the general reader must read as the
// same instructions, and the fast path's Z expectations must equal those of the tableau method.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stabilizer/clifford_fast.h"
#include "core/program.h"
#include "core/settings.h"
#include "stabilizer/clifford.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ph::ProgramHeader h;
  h.qubits = 1 + data[0] % 60;
  h.shots = 4;
  h.output = (data[1] & 1) ? ph::Output::kZ : ph::Output::kSamples;
  ph::settings().clifford_min = 1;
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

  ph::CliffordScan scan;
  if (!ph::clifford_prescan(h, body, &scan)) return 0;
  const ph::Program prog = ph::read_instructions(h, body);  // must not throw on accepted text
  if (prog.gates.size() != scan.codes.size() || prog.dynamic || prog.has_m) std::abort();
  cl::Clifford tab(h.qubits);
  for (size_t i = 0; i < scan.codes.size(); ++i) {
    const ph::Gate& g = prog.gates[i];
    const cl::Code& c = scan.codes[i];
    if (g.code() != c.code || g.wires[0] != c.a) std::abort();
    if (ph::is_two_wire_clifford(c.code) && g.wires[1] != c.b) std::abort();
    tab.apply(g);
  }
  std::vector<int> all(h.qubits);
  for (int q = 0; q < h.qubits; ++q) all[q] = q;
  const uint64_t full = (uint64_t{1} << h.qubits) - 1;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    h.output = ph::Output::kZ;
    h.z_mask = ((seed * 0x9E3779B97F4A7C15ull) ^ size) & full;
    if (h.z_mask == 0) continue;
    ph::Rng rng(seed);
    const double fast = ph::run_clifford_fast(scan, {all}, h, rng).expectation;
    if (fast != tab.expect_z({h.z_mask})) std::abort();
  }
  return 0;
}
