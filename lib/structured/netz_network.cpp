/*
 * Turns a gate list into tensors joined by integer labels, then shrinks that network by
 * contracting small tensors into their neighbours. Construction follows each qubit's wire: a gate
 * consumes the wire's current label and issues a fresh one, so its output is the next gate's
 * input. Simplification works on the same labels and renumbers tensors by position, which is why
 * ids held by a caller have to be passed through it.
 */
#include "structured/netz_network.h"

#include <algorithm>
#include <map>
#include <set>

#include "structured/netz_gates.h"

namespace netz {

Network build_network(int n, const std::vector<Gate>& gates, const std::vector<int>& bits,
                      const std::vector<int>& open_qubits) {
  Network net;
  std::vector<int> current(static_cast<size_t>(std::max(n, 0)));
  for (int q = 0; q < n; ++q) {
    current[static_cast<size_t>(q)] = q + 1;
    net.tensors.push_back({{q + 1}, {1.0, 0.0}});
  }
  int next = n + 1;
  for (const Gate& g : gates) {
    std::vector<int> outputs, inputs;
    for (int w : g.wires) {
      outputs.push_back(next++);
      inputs.push_back(current[static_cast<size_t>(w)]);
    }
    net.tensors.push_back(gate_tensor(g, false, outputs, inputs));
    // Updated only after the tensor is built, because its inputs are the labels from before the
    // gate.
    for (size_t i = 0; i < g.wires.size(); ++i) current[static_cast<size_t>(g.wires[i])] = outputs[i];
  }
  const std::set<int> open(open_qubits.begin(), open_qubits.end());
  for (int q = 0; q < n; ++q) {
    if (open.count(q)) continue;
    const bool one = bits[static_cast<size_t>(q)] != 0;
    net.tensors.push_back({{current[static_cast<size_t>(q)]}, one ? Entries{0.0, 1.0} : Entries{1.0, 0.0}});
  }
  for (int q : open_qubits) net.open.push_back(current[static_cast<size_t>(q)]);
  return net;
}

void simplify(Network& net, std::vector<int>* keep) {
  // Slot in *keep for each tensor, or -1 when unprotected; it is compacted together with the
  // tensors.
  std::vector<int> prot(net.tensors.size(), -1);
  if (keep)
    for (size_t i = 0; i < keep->size(); ++i) prot[static_cast<size_t>((*keep)[i])] = static_cast<int>(i);
  const std::set<int> open(net.open.begin(), net.open.end());
  // A fold can leave a tensor already passed over with two legs or fewer, so sweeps repeat until
  // one changes nothing.
  for (bool changed = true; changed;) {
    changed = false;
    std::map<int, std::vector<size_t>> holders;
    for (size_t t = 0; t < net.tensors.size(); ++t)
      for (int l : net.tensors[t].legs) holders[l].push_back(t);
    std::vector<bool> removed(net.tensors.size(), false);
    for (size_t j = 0; j < net.tensors.size(); ++j) {
      // Over one bond, a two-leg tensor takes one leg from its neighbour and gives one back, so
      // the neighbour never grows.
      if (removed[j] || prot[j] >= 0 || net.tensors[j].legs.size() > 2) continue;
      for (int g : net.tensors[j].legs) {
        if (open.count(g)) continue;
        std::vector<size_t>& h = holders[g];
        if (h.size() != 2) continue;
        const size_t f = h[0] == j ? h[1] : h[0];
        if (f == j || removed[f] || prot[f] >= 0) continue;
        net.tensors[f] = contract(net.tensors[f], net.tensors[j]);
        removed[j] = true;
        // The absorbed tensor's other labels now belong to f, and later folds in this sweep rely
        // on these lists.
        for (int l : net.tensors[f].legs)
          for (size_t& x : holders[l])
            if (x == j) x = f;
        holders[g].clear();
        changed = true;
        break;
      }
    }
    std::vector<Tensor> kept;
    std::vector<int> kept_prot;
    for (size_t t = 0; t < net.tensors.size(); ++t)
      if (!removed[t]) kept.push_back(std::move(net.tensors[t])), kept_prot.push_back(prot[t]);
    net.tensors = std::move(kept);
    prot = std::move(kept_prot);
  }
  if (keep)
    for (size_t i = 0; i < prot.size(); ++i)
      if (prot[i] >= 0) (*keep)[static_cast<size_t>(prot[i])] = static_cast<int>(i);
}

}  // namespace netz
