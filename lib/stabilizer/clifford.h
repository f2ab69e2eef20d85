// The stabilizer tableau of n qubits (destabilizer rows 0..n-1, stabilizer rows n..2n-1), bit-packed 64
// qubits to a word, row-major. One thread at a time; expect_z and sample only read the tableau.
// Failures are std::invalid_argument with the method's message.
#pragma once

#include <cstdint>
#include <vector>

#include "core/program.h"
#include "core/random.h"

namespace cl {

// True for an unconditioned gate named I, H, X, Y, Z, S, SDG, CX, CY, CZ or SWAP.
bool is_clifford(const ph::Gate& gate);

class Clifford {
 public:
  explicit Clifford(int n);
  Clifford(const Clifford&) = default;
  Clifford& operator=(const Clifford&) = default;

  // Applies one Clifford gate by name ("Not a Clifford gate" for any other); ignores the condition.
  void apply(const ph::Gate& gate);
  // Applies one Clifford gate by its instruction code to wires a and b ("Not a Clifford gate" for others).
  void apply_code(ph::GateCode code, int a, int b);

  void h(int q);
  void s(int q);
  void cx(int control, int target);

  // Multiplies tableau row `row` into the outside Pauli (out_x, out_z: `words` words each; out_phase: sign).
  void rowsum_into(uint64_t* out_x, uint64_t* out_z, uint8_t& out_phase, int row) const;

  // <Z on the qubits of mask> (mask: `words` words): exactly 0, +1 or -1.
  double expect_z(const std::vector<uint64_t>& mask) const;

  // `shots` outcome words (qubits 0..63); one draw of rng per solution-space basis vector per shot.
  std::vector<uint64_t> sample(int shots, ph::Rng& rng) const;

  int n() const { return n_; }
  int words() const { return words_; }
  const uint64_t* x_row(int r) const { return &x_[static_cast<size_t>(r) * words_]; }
  const uint64_t* z_row(int r) const { return &z_[static_cast<size_t>(r) * words_]; }
  uint8_t sign(int r) const { return phase_[r]; }

 private:
  // Runs f(xa, za, xb, zb) -> phase flip on the bits of qubits a and b of every row.
  template <bool OneWord, class F>
  void update_rows(int a, int b, F f);
  template <class F>
  void update(int a, int b, F f);

  int n_;
  int words_;
  std::vector<uint64_t> x_;
  std::vector<uint64_t> z_;
  std::vector<uint8_t> phase_;
};

}  // namespace cl
