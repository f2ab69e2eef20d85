/*
 * Turns what the qubit groups of a run produced into the run's JSON text. RunValues::add folds
 * each group's record into sums, maxima and a bit set of methods, while group_details writes a
 * separate object per group. write_result reads those values together with the header and ends
 * with the expectation, the state text or the answer counts. For a top-k listing, count_answers
 * tallies the shot words in a hash table and settles ties by the smaller word.
 */
#include "core/result_json.h"

#include <algorithm>
#include <array>

#include "core/counts_text.h"
#include "core/result_line.h"
#include "core/workers.h"
#include "numtext/numtext.h"

namespace ph {

// Times and counters add up over the groups, while norm_error, active and bond keep the largest
// value. sparse_final stays true only while every group ended sparse.
void RunValues::add(const RegisterResult& r) {
  norm_error = std::max(norm_error, r.norm_error);
  simulate_seconds += r.simulate_seconds;
  sample_seconds += r.sample_seconds;
  operations += r.operations;
  blocked_runs += r.blocked_runs;
  permutations += r.permutations;
  sparse_ops += r.sparse_ops;
  trailing_diagonals_dropped += r.trailing_diagonals_dropped;
  leading_gates_dropped += r.leading_gates_dropped;
  sparse_final = sparse_final && r.sparse_final;
  // Groups that ended sparse do not count as device groups. The old gpu value must be read before
  // it is set: the first device group sets real, later ones can only turn it false.
  if (r.gpu && !r.sparse_final) {
    real = gpu ? (real && r.real) : r.real;
    gpu = true;
  }
  single = single || r.single;
  used(r.method);
  if (r.method == Method::kFrame) {
    rotations += r.rotations;
    active = std::max(active, r.active);
    measure_early = measure_early || r.measure_early;
  }
  bond = std::max(bond, r.bond);
  if (r.method == Method::kSplit) {
    bridges += r.bridges;
    // Split halves are never empty, so the first split group always beats the initial {0, 0}.
    if (r.halves[0] + r.halves[1] > halves[0] + halves[1]) {
      halves[0] = r.halves[0];
      halves[1] = r.halves[1];
    }
  }
}

namespace {

// Leaves the object open after "width"; the caller appends its own keys and the closing brace.
void append_qubit_list(std::string& j, const std::vector<int>& qubits) {
  j += "{\"qubits\":[";
  for (size_t i = 0; i < qubits.size(); ++i) {
    if (i) j += ',';
    append_int(j, qubits[i]);
  }
  j += "],\"width\":";
  append_int(j, static_cast<long long>(qubits.size()));
}

}  // namespace

const char* method_word(Method m) {
  switch (m) {
    case Method::kStabilizer: return "stabilizer";
    case Method::kPauliSum: return "pauli-sum";
    case Method::kFrame: return "frame";
    case Method::kSplit: return "split";
    case Method::kMps: return "mps";
    default: return "statevector";
  }
}

namespace {

// "mixed" when the groups ran by more than one method; "statevector" when no group ran.
const char* run_method(const RunValues& v) {
  if (v.methods == 0) return "statevector";
  // Clearing the lowest set bit leaves something only when two or more bits were set. Methods 0
  // and 2 give 0b101 & 0b100 = 0b100, so "mixed"; 0b1000 alone gives 0, and its bit index 3 is
  // kFrame.
  if (v.methods & (v.methods - 1)) return "mixed";
  return method_word(static_cast<Method>(__builtin_ctz(v.methods)));
}

// The answer key of a shot word: its low `qubits` bits, qubit qubits-1 first.
void append_answer_key(std::string& out, uint64_t word, int qubits) {
  // Word 5 with 4 qubits becomes "0101": with the highest qubit leftmost.
  out += '"';
  for (int q = qubits - 1; q >= 0; --q) out += ((word >> q) & 1) ? '1' : '0';
  out += "\":";
}

struct Entry {
  uint64_t word;
  uint64_t count;
};

// Distinct answers and their counts through an open-addressing table (golden-ratio hashing).
std::vector<Entry> tally(const std::vector<uint64_t>& shots) {
  // At least twice the shot count, so the table is never more than half full and probing always
  // meets a free slot. A power of two lets the probe wrap with a mask.
  size_t capacity = 4096;
  while (capacity < 2 * shots.size()) capacity <<= 1;
  int log2 = 0;
  while ((size_t{1} << log2) < capacity) ++log2;
  std::vector<uint64_t> keys(capacity), counts(capacity, 0);
  std::vector<size_t> used;
  for (uint64_t w : shots) {
    // The top log2 bits of the product pick the slot; with capacity 4096 that is a shift by 52.
    // Collisions move on to the next slot.
    size_t slot = static_cast<size_t>((w * 0x9e3779b97f4a7c15ULL) >> (64 - log2));
    while (counts[slot] != 0 && keys[slot] != w) slot = (slot + 1) & (capacity - 1);
    // A zero count marks a free slot, because key 0 is itself a valid answer word.
    if (counts[slot] == 0) {
      keys[slot] = w;
      used.push_back(slot);
    }
    ++counts[slot];
  }
  std::vector<Entry> entries;
  entries.reserve(used.size());
  for (size_t s : used) entries.push_back({keys[s], counts[s]});
  return entries;
}

}  // namespace

std::string group_details(const std::vector<int>& qubits, const RegisterResult& r) {
  std::string j;
  append_qubit_list(j, qubits);
  j += (r.gpu && !r.sparse_final) ? ",\"device\":\"GPU\"" : ",\"device\":\"CPU\"";
  j += r.sparse_final ? ",\"sparse_final\":true" : ",\"sparse_final\":false";
  j += ",\"method\":\"";
  j += method_word(r.method);
  // The leading quote of either text closes the method word opened above.
  j += r.real ? "\",\"representation\":\"real\"" : "\",\"representation\":\"complex\"";
  if (r.single) j += ",\"precision\":\"single\"";
  if (r.method == Method::kPauliSum) {
    j += ",\"rotations\":";
    append_int(j, r.rotations);
  }
  if (r.method == Method::kFrame) {
    j += ",\"rotations\":";
    append_int(j, r.rotations);
    j += ",\"active\":";
    append_int(j, r.active);
    j += r.measure_early ? ",\"measure_early\":true" : ",\"measure_early\":false";
  }
  if (r.method == Method::kMps) {
    j += ",\"bond\":";
    append_uint(j, r.bond);
  }
  if (r.method == Method::kSplit) {
    j += ",\"bridges\":";
    append_int(j, r.bridges);
    j += ",\"halves\":[";
    append_int(j, r.halves[0]);
    j += ',';
    append_int(j, r.halves[1]);
    j += ']';
  }
  j += '}';
  return j;
}

std::string fast_group_details(const std::vector<int>& qubits) {
  std::string j;
  append_qubit_list(j, qubits);
  j += ",\"device\":\"CPU\",\"sparse_final\":false,\"method\":\"stabilizer\",\"representation\":\"complex\"}";
  return j;
}

// With top 0 every answer is listed and rest stays 0. Otherwise at most top answers are listed and
// rest counts the shots of the others.
Counts count_answers(std::vector<uint64_t> shots, int qubits, int top) {
  Counts c;
  const size_t per_entry = static_cast<size_t>(qubits) + 16;
  if (top == 0) {
    c.distinct = append_counts(c.text, shots, qubits);
    return c;
  }
  std::vector<Entry> entries = tally(shots);
  c.distinct = entries.size();
  std::vector<Entry> listed;
  if (entries.size() <= static_cast<size_t>(top)) {
    listed = std::move(entries);
  } else {
    // Threshold count t: going down from the largest count until k answers are covered.
    std::vector<uint64_t> histogram(shots.size() + 1, 0);
    // Counts 5, 3, 3, 1 with top 2: going down, 5 covers one answer and 3 covers three, so t is 3.
    // The answer with 5 is listed outright and the two with 3 compete for the remaining place.
    for (const Entry& e : entries) ++histogram[e.count];
    uint64_t covered = 0, t = shots.size();
    for (; t > 0; --t) {
      covered += histogram[t];
      if (covered >= static_cast<uint64_t>(top)) break;
    }
    std::vector<Entry> tied;
    for (const Entry& e : entries) {
      if (e.count > t) listed.push_back(e);
      else if (e.count == t) tied.push_back(e);
    }
    // At least 1, since the answers above t alone did not reach top, so want - 1 cannot wrap
    // around. It is also no larger than tied.size().
    const size_t want = static_cast<size_t>(top) - listed.size();
    // Moves the smallest words to the front without ordering them; the sort below does that.
    // Choosing by word keeps the listing independent of the order in which answers first appeared.
    std::nth_element(tied.begin(), tied.begin() + static_cast<std::ptrdiff_t>(want - 1), tied.end(),
                     [](const Entry& a, const Entry& b) { return a.word < b.word; });
    listed.insert(listed.end(), tied.begin(), tied.begin() + static_cast<std::ptrdiff_t>(want));
  }
  std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) {
    return a.count != b.count ? a.count > b.count : a.word < b.word;
  });
  uint64_t sum = 0;
  c.text.reserve(listed.size() * per_entry);
  for (const Entry& e : listed) {
    if (!c.text.empty()) c.text += ',';
    append_answer_key(c.text, e.word, qubits);
    append_uint(c.text, e.count);
    sum += e.count;
  }
  // In the example above 12 shots minus 5 + 3 listed leaves a rest of 4.
  c.rest = static_cast<int64_t>(shots.size()) - static_cast<int64_t>(sum);
  return c;
}

std::string write_result(const ProgramHeader& h, unsigned long instructions, bool dynamic, bool has_m,
                         const RunValues& v, const std::vector<uint64_t>& shots, const std::string& state,
                         bool gpu_single, std::chrono::steady_clock::time_point start) {
  ResultLine line(h.qubits, 1024 + state.size());
  std::string& j = line.text();
  line.word("precision", v.single ? "single" : v.gpu ? (gpu_single ? "single" : "double-float") : "double");
  line.word("device", v.gpu ? "GPU" : "CPU");
  line.integer("threads", run_threads);
  line.word("output", output_word(h.output));
  line.count("instructions", instructions);
  line.count("operations", v.operations);
  line.count("blocked_runs", v.blocked_runs);
  line.count("permutations", v.permutations);
  line.count("sparse_ops", v.sparse_ops);
  // sparse_final starts out true in RunValues, so a fast-path run writes false outright instead of
  // relying on that value.
  line.flag("sparse_final", v.fast_path ? false : v.sparse_final);
  // A dynamic run simulates the program once per shot, a static one evolves a single state and
  // samples from it.
  line.count("trajectories", dynamic ? static_cast<uint64_t>(h.shots) : 1);
  line.real("norm_error", v.norm_error);
  line.real("parse_seconds", v.parse_seconds);
  line.real("simulate_seconds", v.simulate_seconds);
  line.real("sample_seconds", v.sample_seconds);
  line.real("compute_seconds", v.simulate_seconds + v.sample_seconds);
  line.count("shots", h.output == Output::kSamples ? static_cast<uint64_t>(h.shots) : 0);
  line.count("trailing_diagonals_dropped", v.trailing_diagonals_dropped);
  line.count("leading_gates_dropped", v.leading_gates_dropped);
  line.count("groups", static_cast<uint64_t>(v.groups));
  line.count("largest_group", static_cast<uint64_t>(v.largest_group));
  line.word("method", v.fast_path ? "stabilizer" : run_method(v));
  // real also starts true and add() changes it only for device groups, so without the gpu test a
  // processor run would be reported as real.
  line.word("representation", (v.gpu && v.real) ? "real" : "complex");
  // Method-specific keys appear only when some group ran by that method, so a "mixed" run can
  // carry several of these sets.
  if (v.ran(Method::kSplit)) {
    line.integer("bridges", v.bridges);
    line.key("halves");
    j += '[';
    append_int(j, v.halves[0]);
    j += ',';
    append_int(j, v.halves[1]);
    j += ']';
  }
  if (v.ran(Method::kMps)) line.count("bond", v.bond);
  if (v.ran(Method::kFrame)) {
    line.integer("rotations", v.rotations);
    line.integer("active", v.active);
    line.flag("measure_early", v.measure_early);
  }
  if (v.groups >= 2) {
    line.key("group_details");
    j += '[';
    for (size_t i = 0; i < v.group_details.size(); ++i) {
      if (i) j += ',';
      j += v.group_details[i];
    }
    j += ']';
  }
  if (h.output == Output::kZ) {
    line.count("z_mask", h.z_mask);
    line.real("expectation", v.expectation);
  } else if (h.output == Output::kState) {
    line.key("state");
    j += state;
  } else {
    line.word("register", has_m ? "classical" : "measure_all");
    if (h.packed) {
      // Rounds up to whole bytes: 24 qubits take 3 bytes, 25 take 4.
      line.count("bytes_per_shot", static_cast<uint64_t>((h.qubits + 7) / 8));
      line.flag("modul", true);
    } else {
      line.key("counts");
      j += '{';
      if (h.top == 0) {
        std::vector<uint64_t> sorted = shots;
        append_counts(j, sorted, h.qubits);
        j += '}';
      } else {
        const Counts c = count_answers(shots, h.qubits, h.top);
        j += c.text;
        j += '}';
        // These figures follow the closed counts object as fields of the outer object.
        line.count("top", static_cast<uint64_t>(h.top));
        line.count("distinct", c.distinct);
        line.integer("rest", c.rest);
      }
    }
  }
  return line.finish(start);
}

}  // namespace ph
