// The group runner: chooses the simulation method of one connected qubit group (stabilizer, frame,
// product state, Pauli sum, split, matrix-product state, dense) and returns the group's result. Runs on
// the thread of ph_rechnen; every method's exception but a matrix-product-state refusal passes through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/random.h"
#include "core/register_result.h"

namespace ph {

// What the program runner shares with every group of one run.
struct RunContext {
  const ProgramHeader& header;
  bool dynamic = false;
  bool has_m = false;
  Rng& rng;
  int threads = 1;
  bool table_request = false;  // small-group mode wants this group's outcome table instead of shots

  const std::string& output() const { return header.output; }
  int shots() const { return header.shots; }
};

RegisterResult run_group(int width, const std::vector<Gate>& gates, uint64_t z_mask, RunContext& ctx);

// The product-state method; false (and nothing drawn) when fewer than PH_PRODUKT_MIN qubits are
// superposed. Exposed for tests.
bool run_product_state(int width, const std::vector<Gate>& gates, uint64_t z_mask, RunContext& ctx,
                       RegisterResult& result);

}  // namespace ph
