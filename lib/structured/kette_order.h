// Chain order and bond bounds of the matrix-product-state method: where each qubit sits on the chain,
// and how large (log2) the bonds can grow when every two-qubit step moves its second qubit next to its
// first by neighbour exchanges. Pure functions of the qubit count, the gate list and an order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "structured/netz.h"

namespace kette {

struct Ordering {
  std::vector<int> order;  // qubit at each chain position
  std::string name;        // "identitaet", "cuthill-mckee" or "cuthill-mckee+tausch"
  int bound = 0;           // plain bound on order, log2
  uint64_t tie = 0;        // neighbour exchanges the routing performs on order
};

// Moves qubit b next to qubit a: while their positions differ by 2 or more, exchanges b with its
// neighbour on a's side, calling exchange(cut) (the exchange of positions cut and cut + 1) before
// updating order and pos. Returns the cut of the gate itself, min(pos[a], pos[b]).
template <class Exchange>
int route(std::vector<int>& order, std::vector<int>& pos, int a, int b, Exchange&& exchange) {
  for (;;) {
    const int pa = pos[static_cast<size_t>(a)], pb = pos[static_cast<size_t>(b)];
    if (pa - pb < 2 && pb - pa < 2) return pa < pb ? pa : pb;
    const int cut = pb < pa ? pb : pb - 1;
    exchange(cut);
    const int qa = order[static_cast<size_t>(cut)], qb = order[static_cast<size_t>(cut) + 1];
    order[static_cast<size_t>(cut)] = qb;
    order[static_cast<size_t>(cut) + 1] = qa;
    pos[static_cast<size_t>(qb)] = cut;
    pos[static_cast<size_t>(qa)] = cut + 1;
  }
}

// The two-qubit steps of a gate: one for two wires, the six of the Toffoli skeleton for three.
std::vector<std::pair<int, int>> steps_of(const netz::Gate& gate);

// (plain bound, number of exchanges) of the gates on order; (0, 0) for n < 2.
std::pair<int, uint64_t> bound_for(int n, const std::vector<netz::Gate>& gates, std::vector<int> order);

// The sharp bound, which also counts what each event adds to the bond before it.
int bound_sharp(int n, const std::vector<netz::Gate>& gates, std::vector<int> order);

// One reversed Cuthill-McKee order of the interaction graph from `start`.
std::vector<int> cuthill_mckee(int n, const std::vector<std::vector<int>>& neighbours, int start);

// The identity, or (reorder, n >= 3) the best of the Cuthill-McKee orders and exchange sweeps.
Ordering choose_order(int n, const std::vector<netz::Gate>& gates, bool reorder);

// Low 32 bits: the plain bound of the chosen order; high 32 bits: min(plain, sharp).
uint64_t early_bound(int n, const std::vector<netz::Gate>& gates);

}  // namespace kette
