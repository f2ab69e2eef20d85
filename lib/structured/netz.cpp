/*
 * Turns a question about a gate program into one JSON answer by contracting a tensor network.
 * run_netz throws on gates the network cannot hold, then settles the thread count, rate and
 * options and hands the question to one of three answerers. Amplitude and block questions build a
 * network with fixed output bits, simplify it and pass it to contract_network, which prices the
 * contraction before running it; sampled answers come from answer_samples. A question that costs
 * too much comes back as refusal JSON, while malformed input leaves as std::invalid_argument.
 */
#include "structured/netz.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/result_line.h"
#include "numtext/numtext.h"
#include "structured/netz_answers.h"
#include "structured/netz_gemm.h"
#include "structured/netz_network.h"
#include "structured/netz_order.h"
#include "structured/netz_text.h"

namespace netz {

namespace {

using Clock = std::chrono::steady_clock;

// Integers as the C library's atoi reads them: a leading number, 0 when there is none.
int read_int(const std::string& text) { return std::atoi(text.c_str()); }

Options read_options(double rate, uint64_t seed) {
  Options o;
  o.rate = rate;
  o.seed = seed;
  if (const char* v = std::getenv("PH_NETZ_MAX_SIZE")) o.max_size = read_int(v);
  if (const char* v = std::getenv("PH_NETZ_RESTARTS")) o.restarts = read_int(v);
  if (const char* v = std::getenv("PH_NETZ_LIMIT_S")) {
    size_t used = 0;
    o.limit_s = ph::parse_double_prefix(v, &used);
    // A text without a leading number means a limit of 0. The estimate in contract_network
    // includes at least 0.002 s, so such a limit refuses each network that still needs an order
    // search.
    if (used == 0) o.limit_s = 0;
  }
  // An order search needs at least one plan; fewer would leave nothing to carry out.
  o.restarts = std::max(o.restarts, 1);
  return o;
}

std::string g17(double v) { return ph::g17(v); }

// The contraction of a network with its cost text, or a refusal JSON in `refusal`.
struct Contraction {
  Tensor result;
  std::string cost;
  // Empty means success. Callers test it before they read result or cost, which stay unset on a
  // refusal.
  std::string refusal;
};

// Work of 1 or less, zero included, is shown as 0.00, which keeps the logarithm from going
// negative or infinite; a million steps give 6.00.
std::string cost_text(double work, int largest, uint64_t slices, double search_s, double run_s, int restarts) {
  return "{\"rechenschritte_log10\": " + fixed(work > 1 ? std::log10(work) : 0.0, 2) +
         ", \"groesster_tensor_log2\": " + std::to_string(largest) + ", \"scheiben\": " + std::to_string(slices) +
         ", \"suche_s\": " + fixed(search_s, 3) + ", \"rechnung_s\": " + fixed(run_s, 3) +
         ", \"neustarts\": " + std::to_string(restarts) + "}";
}

Contraction contract_network(Network& net, const Options& o) {
  Contraction c;
  // A network already down to one tensor needs no order search and no cost check. Its legs may
  // still have to be put in the order of net.open, because block_question finds its entries by
  // that order.
  if (net.tensors.size() == 1) {
    c.result = net.tensors[0];
    if (!net.open.empty() && c.result.legs != net.open) {
      c.result.data = permuted(c.result, net.open);
      c.result.legs = net.open;
    }
    c.cost = cost_text(0, 0, 1, 0, 0, 0);
    return c;
  }
  std::mt19937_64 rng(o.seed);
  const Order order = find_order(net, o.max_size, o.restarts, o.search_s, rng);
  // Each sliced leg doubles the number of partial contractions. Three sliced legs give 8 slices,
  // so the work is eight times order.flops and the estimate gains 0.016 s of overhead.
  const uint64_t slices = uint64_t{1} << order.sliced.size();
  const double work = order.flops * static_cast<double>(slices);
  const double estimate = work / o.rate + 0.002 * static_cast<double>(slices);
  // Built ahead of both checks so that either refusal can report what the contraction would have
  // cost; the run time is 0 because nothing has run yet.
  const std::string refused_cost = cost_text(work, order.largest, slices, order.search_s, 0, order.restarts);
  const std::string extra = "\"kosten\": " + refused_cost + ", \"geschaetzt_s\": " + fixed(estimate, 6);
  if (estimate > o.limit_s) {
    c.refusal = refusal_json("netz_zu_tief", "zu tief", extra);
    return c;
  }
  if (exceeds_memory(order.largest)) {
    c.refusal = refusal_json("netz_zu_tief", "zu groß", extra);
    return c;
  }
  const Clock::time_point t0 = Clock::now();
  c.result = execute(net, order);
  const double run_s = std::chrono::duration<double>(Clock::now() - t0).count();
  c.cost = cost_text(work, order.largest, slices, order.search_s, run_s, order.restarts);
  return c;
}

std::string amplitude_question(int n, const std::vector<Gate>& gates, const std::string& bit_text, const Options& o) {
  if (bit_text.size() != static_cast<size_t>(n)) throw std::invalid_argument("Invalid netz bits");
  std::vector<int> bits;
  uint64_t index = 0;
  for (size_t i = 0; i < bit_text.size(); ++i) {
    if (bit_text[i] != '0' && bit_text[i] != '1') throw std::invalid_argument("Invalid netz bits");
    bits.push_back(bit_text[i] - '0');
    // Character i belongs to qubit i and to bit i of the index, so the text 011 has index 6.
    if (bit_text[i] == '1') index |= uint64_t{1} << i;
  }
  Network net = build_network(n, gates, bits, {});
  simplify(net);
  Contraction c = contract_network(net, o);
  if (!c.refusal.empty()) return c.refusal;
  // With no open legs the result is a single number, held in entry 0.
  const std::complex<double> amp = c.result.data.empty() ? 0.0 : c.result.data[0];
  const double p = std::norm(amp);
  return "{\"status\": \"completed\", \"method\": \"netz\", \"frage\": {\"art\": \"amplitude\", \"bits\": \"" + bit_text +
         "\"}, \"ergebnis\": {\"bits\": \"" + bit_text + "\", \"index\": " + std::to_string(index) + ", \"amplitude\": [" +
         g17(amp.real()) + ", " + g17(amp.imag()) + "], \"p\": " + g17(p) +
         "}, \"genauigkeit\": \"doppelt\", \"gatter\": " + std::to_string(gates.size()) + ", \"kosten\": " + c.cost + "}";
}

std::string int_list(const std::vector<int>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
  return out + "]";
}

std::string block_question(int n, const std::vector<Gate>& gates, const std::string& bit_text, const std::string& open_text,
                           const Options& o) {
  std::vector<int> open;
  // Empty pieces between commas are skipped, so 3,,5 gives 3 and 5. An empty text gives an empty
  // list, which is rejected below.
  for (size_t start = 0; start <= open_text.size();) {
    size_t comma = open_text.find(',', start);
    if (comma == std::string::npos) comma = open_text.size();
    if (comma > start) open.push_back(read_int(open_text.substr(start, comma - start)));
    start = comma + 1;
  }
  // Insertion fails on a repeated qubit, which rejects duplicates. The set then serves as the
  // lookup for the dash check on the bit text.
  std::set<int> seen;
  for (int q : open)
    if (q < 0 || q >= n || !seen.insert(q).second) throw std::invalid_argument("Invalid netz open qubits");
  // Ten open qubits already mean 1024 probabilities in the answer.
  if (open.empty() || open.size() > 10) throw std::invalid_argument("Invalid netz open qubits");
  if (bit_text.size() != static_cast<size_t>(n)) throw std::invalid_argument("Invalid netz bits");
  std::vector<int> bits;
  for (size_t i = 0; i < bit_text.size(); ++i) {
    const char ch = bit_text[i];
    if (ch != '0' && ch != '1' && ch != '-') throw std::invalid_argument("Invalid netz bits");
    // Catches both mismatches: a dash at a fixed qubit and a digit at an open one.
    if ((ch == '-') != (seen.count(static_cast<int>(i)) != 0))
      throw std::invalid_argument("Netz: '-' genau an den offenen Qubits");
    bits.push_back(ch == '-' ? -1 : ch - '0');
  }
  Network net = build_network(n, gates, bits, open);
  simplify(net);
  Contraction c = contract_network(net, o);
  if (!c.refusal.empty()) return c.refusal;
  const size_t k = open.size();
  std::string p = "[";
  double sum = 0;
  for (uint64_t outcome = 0; outcome < (uint64_t{1} << k); ++outcome) {
    uint64_t entry = 0;
    // Outcome bit j stands for open[j], but the tensor's first leg is the most significant in its
    // entry index, so the bits are reversed. With three open qubits, outcome 1 reads entry 4 and
    // outcome 3 reads entry 6.
    for (size_t j = 0; j < k; ++j)
      if ((outcome >> j) & 1) entry |= uint64_t{1} << (k - 1 - j);
    const double x = entry < c.result.data.size() ? std::norm(c.result.data[entry]) : 0.0;
    // The sum is the probability of the fixed bits alone, so it need not be 1.
    sum += x;
    p += (outcome ? ", " : "") + g17(x);
  }
  p += "]";
  const std::string list = int_list(open);
  return "{\"status\": \"completed\", \"method\": \"netz\", \"frage\": {\"art\": \"block\", \"offen\": " + list +
         ", \"bits\": \"" + bit_text + "\"}, \"ergebnis\": {\"offen\": " + list + ", \"bits\": \"" + bit_text +
         "\", \"p\": " + p + ", \"blocksumme\": " + g17(sum) + "}, \"genauigkeit\": \"doppelt\", \"gatter\": " +
         std::to_string(gates.size()) + ", \"kosten\": " + c.cost + "}";
}

// Measurement, reset, noise, MARK and DIFFUSE: what the network cannot hold.
bool not_unitary(ph::GateCode c) {
  using C = ph::GateCode;
  return c == C::kM || c == C::kReset || c == C::kBitflip || c == C::kPhaseflip || c == C::kDamp ||
         c == C::kMark || c == C::kDiffuse;
}

}  // namespace

std::string run_netz(int qubits, int shots, uint64_t seed, const std::vector<ph::Gate>& program,
                     const std::string& question, const std::string& bits, const std::string& open, int threads,
                     std::chrono::steady_clock::time_point start, unsigned long instructions) {
  std::vector<Gate> gates;
  gates.reserve(program.size());
  for (const ph::Gate& g : program) {
    if (g.cond_bit >= 0 || not_unitary(g.code()))
      throw std::invalid_argument("Netz: nur unitäre Gatter ohne Messung, Reset oder Rauschen");
    gates.push_back({g.name, g.wires, g.params});
  }
  THREADS = threads > 1 ? threads : 1;
  // Measured on the first call and kept for the life of the process; later runs are priced with
  // the same rate.
  static const double rate = measure_rate();
  const Options o = read_options(rate, seed);
  std::string answer;
  try {
    // A question text other than amplitude or block is answered by sampling, which uses neither
    // bits nor open.
    if (question == "amplitude")
      answer = amplitude_question(qubits, gates, bits, o);
    else if (question == "block")
      answer = block_question(qubits, gates, bits, open, o);
    else
      answer = answer_samples(qubits, gates, shots, o);
  } catch (const Refusal& r) {
    answer = refusal_json(r.code(), r.what(), "");
  }
  // The answer object's fields follow the run's own.
  size_t close = answer.size();
  while (close > 0 && (answer[close - 1] == '\n' || answer[close - 1] == ' ')) --close;
  // Both braces must be there because the substr below cuts them off: an object of 8 characters
  // leaves the 6 between its braces.
  if (answer.empty() || answer.front() != '{' || close < 2 || answer[close - 1] != '}')
    throw std::invalid_argument("Netz: malformed answer");
  ph::ResultLine line(qubits);
  line.word("output", "netz");
  line.count("instructions", instructions);
  line.integer("threads", threads);
  line.fields(std::string_view(answer).substr(1, close - 2));
  return line.finish(start);
}

}  // namespace netz
