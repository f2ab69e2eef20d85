// The group runner: chooses the simulation method of one connected qubit group (stabilizer, frame,
// product state, Pauli sum, split, matrix-product state, dense) and returns the group's result. Runs on
// the thread of ph_rechnen; every method's exception but a matrix-product-state refusal passes through.
#pragma once

#include <optional>

#include "core/group_task.h"
#include "core/register_result.h"

namespace ph {

RegisterResult run_group(const GroupTask& task, const RunContext& ctx);

// The product-state method; empty (and nothing drawn) when fewer than PH_PRODUKT_MIN qubits are
// superposed. Exposed for tests.
std::optional<RegisterResult> run_product_state(const GroupTask& task, const RunContext& ctx);

}  // namespace ph
