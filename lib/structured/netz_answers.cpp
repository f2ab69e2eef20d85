/*
 * Draws sample answers from a gate program without ever holding its full state. Qubits are taken
 * in groups from 0 upwards: each group's distribution, given the bits already drawn, comes from
 * contracting a network made of the circuit and its conjugate, and one random number picks the
 * outcome. build_marginal makes that network, entry_for simplifies it and finds its contraction
 * order, and distribution fills in the drawn bits and contracts. The MarginalCache passed through
 * these steps keeps networks by qubits and distributions by bit values, so repeated prefixes cost
 * nothing new. Exceeding the time or memory limit throws a Refusal.
 */
#include "structured/netz_answers.h"

#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

#include "numtext/numtext.h"
#include "core/run_state.h"
#include "structured/netz_gates.h"
#include "structured/netz_text.h"

namespace netz {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::vector<int> range(int first, int end) {
  std::vector<int> v;
  for (int q = first; q < end; ++q) v.push_back(q);
  return v;
}

// Refusal texts are at most 199 bytes.
Refusal refusal(const std::string& text) { return Refusal("netz_zu_tief", text.substr(0, 199)); }

// Finds or makes the network and contraction order for a group behind a prefix. The key holds
// qubits, not their values, because the drawn bits change only the projectors' data and leave the
// shape and the order valid.
const MarginalCache::Entry& entry_for(const std::vector<Gate>& gates, const std::vector<int>& prefix,
                                      const std::vector<int>& group, MarginalCache& cache, const Options& o) {
  const MarginalCache::Key key{prefix, group};
  auto it = cache.entries.find(key);
  if (it != cache.entries.end()) return it->second;
  MarginalCache::Entry e;
  e.net = build_marginal(gates, std::set<int>(prefix.begin(), prefix.end()), group);
  // distribution later finds the projector tensors through this list, so the positions in it must
  // still be right after simplifying.
  simplify(e.net.network, &e.net.projectors);
  if (e.net.network.tensors.size() >= 2) {
    // A generator of its own keeps the search from using up the numbers that decide the answers,
    // and gives each entry the same starting point whatever was searched before.
    std::mt19937_64 rng(o.seed + 7);
    e.order = find_order(e.net.network, o.max_size, o.restarts, o.search_s, rng);
    cache.search_s += e.order.search_s;
    // Cost counts all slices: 1000 steps with three sliced legs make 8000.
    e.cost = e.order.flops * std::ldexp(1.0, static_cast<int>(e.order.sliced.size()));
  } else {
    e.single = true;
  }
  cache.max_cost = std::max(cache.max_cost, e.cost);
  return cache.entries.emplace(key, std::move(e)).first->second;
}

// The group's distribution given the prefix bits: the real diagonal of the contracted marginal, entries
// that are not positive set to 0.
std::vector<double> distribution(const MarginalCache::Entry& e, const std::vector<int>& bits, Spare& spare) {
  // Works on a copy, since the cached network is used again with other bits.
  Network net = e.net.network;
  for (size_t i = 0; i < e.net.projectors.size(); ++i) {
    const int q = e.net.projector_qubits[i];
    Tensor& p = net.tensors[static_cast<size_t>(e.net.projectors[i])];
    // Selects the drawn value: (1, 0) keeps the part where the qubit is 0, (0, 1) the part where
    // it is 1. Each prefix qubit has two projectors, one in either half.
    p.data = bits[static_cast<size_t>(q)] ? Entries{0.0, 1.0} : Entries{1.0, 0.0};
  }
  Tensor t;
  if (e.single) {
    t = std::move(net.tensors[0]);
    if (t.legs != net.open) {
      t.data = permuted(t, net.open);
      t.legs = net.open;
    }
  } else {
    t = execute(net, e.order, &spare);
  }
  std::vector<double> d(t.data.size());
  for (size_t i = 0; i < d.size(); ++i) d[i] = t.data[i].real() > 0 ? t.data[i].real() : 0.0;
  spare.give(std::move(t.data));
  return d;
}

void append_g6(std::string& out, double v) { ph::append_g(out, v, 6); }

}  // namespace

// Builds the circuit and its conjugate side by side and joins them at the outputs, so that
// contracting yields the group's probabilities jointly with the prefix bits. They are not divided
// by the prefix's own probability; draw_outcome scales by the total instead.
MarginalNet build_marginal(const std::vector<Gate>& gates, const std::set<int>& prefix, const std::vector<int>& group) {
  std::set<int> relevant = prefix;
  relevant.insert(group.begin(), group.end());
  std::vector<bool> chosen(gates.size(), false);
  // Walks backwards to keep only gates that can influence the wanted qubits; the others cancel
  // against their conjugates. With H on 0, CX on 0 and 1, X on 2 and group {0}, the X is dropped,
  // and the CX brings in qubit 1.
  for (size_t i = gates.size(); i-- > 0;) {
    bool hit = false;
    for (int w : gates[i].wires) hit = hit || relevant.count(w);
    if (!hit) continue;
    chosen[i] = true;
    relevant.insert(gates[i].wires.begin(), gates[i].wires.end());
  }
  MarginalNet m;
  std::vector<Tensor>& tensors = m.network.tensors;
  int next = 1;
  std::map<int, int> ket, bra;  // qubit → its current label in either half
  for (std::map<int, int>* half : {&ket, &bra}) {
    const bool conjugate = half == &bra;
    for (int q : relevant) {
      (*half)[q] = next;
      tensors.push_back({{next++}, {1.0, 0.0}});
    }
    for (size_t i = 0; i < gates.size(); ++i) {
      if (!chosen[i]) continue;
      std::vector<int> outputs, inputs;
      for (int w : gates[i].wires) {
        outputs.push_back(next++);
        inputs.push_back((*half)[w]);
      }
      tensors.push_back(gate_tensor(gates[i], conjugate, outputs, inputs));
      // The outputs become the current labels only after all inputs were read, so the next gate on
      // a wire connects to this one.
      for (size_t k = 0; k < gates[i].wires.size(); ++k) (*half)[gates[i].wires[k]] = outputs[k];
    }
  }
  std::map<int, int> open_of;  // group qubit → its open label
  const std::set<int> in_group(group.begin(), group.end());
  for (int q : relevant) {
    const int u = ket[q], w = bra[q];
    if (prefix.count(q)) {
      for (int l : {u, w}) {
        m.projectors.push_back(static_cast<int>(tensors.size()));
        m.projector_qubits.push_back(q);
        tensors.push_back({{l}, {1.0, 0.0}});
      }
    } else if (in_group.count(q)) {
      const int h = next++;
      open_of[q] = h;
      // The copy tensor is 1 only where all three legs agree, at entries 0 (000) and 7 (111). It
      // picks the diagonal and exposes it on the open leg h.
      Tensor copy{{u, w, h}, Entries(8, 0.0)};
      copy.data[0] = copy.data[7] = 1.0;
      tensors.push_back(std::move(copy));
    } else {
      // The identity joins both halves and so sums over a qubit that nobody asked about.
      tensors.push_back({{u, w}, {1.0, 0.0, 0.0, 1.0}});
    }
  }
  // Follows the order of group, not the set's ascending order, which makes group[0] the most
  // significant bit of an outcome.
  for (int q : group) m.network.open.push_back(open_of[q]);
  return m;
}

double marginal_cost(const std::vector<Gate>& gates, const std::vector<int>& prefix, const std::vector<int>& group,
                     MarginalCache& cache, const Options& options) {
  return entry_for(gates, prefix, group, cache, options).cost;
}

// Picks index i with probability d[i] / total, with x read as a fraction of 2^64. For d = {0.5, 0,
// 0.5} and x = 2^63, r is 0.5; the first entry does not exceed it, so index 2 is returned.
size_t draw_outcome(const std::vector<double>& d, uint64_t x) {
  double total = 0;
  for (double v : d) total += v;
  if (!(total > 0) || !std::isfinite(total)) throw std::invalid_argument("Netz: leere Randverteilung");
  const double r = total * (static_cast<double>(x) * 0x1p-64);
  double acc = 0;
  size_t last_positive = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] <= 0) continue;
    last_positive = i;
    if ((acc += d[i]) > r) return i;
  }
  // Reached when rounding puts r at the total, as for the largest x, which becomes 2^64 as a
  // double. An outcome of probability 0 is still not returned.
  return last_positive;
}

std::string answer_samples(int n, const std::vector<Gate>& gates, int answers, const Options& o) {
  std::mt19937_64 rng(o.seed);
  const Clock::time_point t0 = Clock::now();
  MarginalCache cache;
  Spare spare(0);  // storage handed from one marginal contraction to the next

  int gw = 1;
  // Takes the widest group whose first marginal costs at most 0.05 s and whose middle one at most
  // 0.25 s at the measured rate; if none passes, qubits are drawn singly. The networks priced here
  // stay in the cache for the sampling below.
  for (int g : {8, 6, 4, 2}) {
    ph::poll_cancel();
    if (marginal_cost(gates, {}, range(0, std::min(g, n)), cache, o) > 0.05 * o.rate) continue;
    // Start of the middle group, a multiple of g: 20 qubits in groups of 8 make 3 groups, so mid
    // is 8. With a single group mid is 0 and the second test is skipped.
    const int mid = (n - 1 + g) / g / 2 * g;
    if (mid >= 1 && mid < n && marginal_cost(gates, range(0, mid), range(mid, std::min(mid + g, n)), cache, o) > 0.25 * o.rate)
      continue;
    gw = std::min(g, n);
    break;
  }

  std::vector<uint64_t> drawn;
  drawn.reserve(static_cast<size_t>(std::max(answers, 0)));
  for (int s = 0; s < answers; ++s) {
    std::vector<int> prefix, bits(static_cast<size_t>(std::max(n, 0)), 0), prefix_bits;
    for (int first = 0; first < n; first += gw) {
      ph::poll_cancel();
      const std::vector<int> group = range(first, std::min(first + gw, n));
      // The group can be left out of the key because, with a fixed width, the prefix determines
      // it.
      const MarginalCache::Key key{prefix, prefix_bits};
      auto found = cache.distributions.find(key);
      if (found == cache.distributions.end()) {
        // The clock is checked only when a new distribution is needed; answers served from the
        // cache go on past the limit.
        const double used = seconds_since(t0);
        if (used > o.limit_s)
          throw refusal("Antworten zu teuer: nach " + std::to_string(s) + " von " + std::to_string(answers) +
                        " Antworten " + fixed(used, 0) + " s verbraucht (Grenze " + fixed(o.limit_s, 0) + " s)");
        const MarginalCache::Entry& e = entry_for(gates, prefix, group, cache, o);
        const double estimate = e.cost / o.rate;
        if (estimate > o.limit_s)
          throw refusal("Randverteilung zu teuer: 10^" + fixed(e.cost > 1 ? std::log10(e.cost) : 0.0, 1) +
                        " Rechenschritte, geschätzt " + fixed(estimate, 0) + " s");
        if (!e.single && exceeds_memory(e.order.largest)) throw refusal("zu groß");
        found = cache.distributions.emplace(key, distribution(e, bits, spare)).first;
        ++cache.contractions;
      }
      // Uses one random number per group whether or not the distribution was cached, so caching
      // does not shift later draws.
      const size_t i = draw_outcome(found->second, rng());
      const size_t width = group.size();
      for (size_t k = 0; k < width; ++k) {
        // The group's first qubit is the top bit: in a group of three, outcome 4 sets only
        // group[0].
        const int bit = static_cast<int>((i >> (width - 1 - k)) & 1);
        prefix.push_back(group[k]);
        prefix_bits.push_back(bit);
        bits[static_cast<size_t>(group[k])] = bit;
      }
    }
    uint64_t answer = 0;
    for (int q = 0; q < n; ++q)
      if (bits[static_cast<size_t>(q)]) answer |= uint64_t{1} << q;
    drawn.push_back(answer);
  }

  const double total_s = seconds_since(t0);
  std::string out = "{\"status\": \"completed\", \"method\": \"netz\", \"frage\": {\"art\": \"antworten\", \"anzahl\": ";
  ph::append_int(out, answers);
  out += "}, \"ergebnis\": {\"antworten\": [";
  for (size_t a = 0; a < drawn.size(); ++a) {
    out += a ? ", \"" : "\"";
    // Qubit 0 is written first, so index 6 on three qubits reads 011.
    for (int q = 0; q < n; ++q) out += (drawn[a] >> q) & 1 ? '1' : '0';
    out += '"';
  }
  out += "], \"indizes\": [";
  for (size_t a = 0; a < drawn.size(); ++a) {
    if (a) out += ", ";
    ph::append_uint(out, drawn[a]);
  }
  out += "], \"gruppe\": ";
  ph::append_int(out, gw);
  out += ", \"randverteilungen\": ";
  ph::append_uint(out, cache.contractions);
  out += ", \"randverteilung_rechenschritte_log10_max\": ";
  append_g6(out, cache.max_cost > 1 ? std::log10(cache.max_cost) : 0.0);
  out += "}, \"genauigkeit\": \"doppelt\", \"gatter\": ";
  ph::append_uint(out, gates.size());
  out += ", \"kosten\": {\"suche_s\": ";
  append_g6(out, cache.search_s);
  out += ", \"gesamt_s\": ";
  append_g6(out, total_s);
  return out + "}}";
}

}  // namespace netz
