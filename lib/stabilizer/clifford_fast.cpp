/*
 * Turns instruction text into compact records and derives their measurement outcomes from a bit
 * tableau. clifford_prescan stops at the first line that does not fit and fills the scan only at
 * its end, so a refusal leaves nothing half done. clifford_outcomes runs the records on columns,
 * transposes them into one row per generator and reduces these to a base word, X directions and
 * parity rows. run_clifford_fast builds that state once for all qubits, then reads z expectations
 * from the parity rows group by group or samples the whole register.
 */
#include "stabilizer/clifford_fast.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/qubit_sets.h"
#include "core/result_json.h"
#include "core/seconds.h"
#include "core/settings.h"
#include "numtext/numtext.h"

namespace ph {

namespace {

inline bool blank(char c) { return c == ' ' || c == '\t'; }

// Reads a wire of 1 to 9 digits below `qubits` at *p; false when the line does not have one.
inline bool read_wire(const char*& p, const char* end, int qubits, int* wire) {
  const char* start = p;
  uint32_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    // The test comes before a tenth digit is added, so v stays at most 999999999 and cannot
    // overflow 32 bits. Leading zeros count as digits.
    if (p - start == 9) return false;
    v = v * 10 + static_cast<uint32_t>(*p - '0');
    ++p;
  }
  if (p == start || v >= static_cast<uint32_t>(qubits)) return false;
  *wire = static_cast<int>(v);
  return true;
}

// Parses one line [p, end) into a record; false when the line is not a plain Clifford instruction.
inline bool scan_line(const char* p, const char* end, int qubits, cl::Code* out) {
  while (p < end && blank(*p)) ++p;
  const char* name = p;
  while (p < end && *p >= 'A' && *p <= 'Z') ++p;
  const GateCode code = gate_code(std::string_view(name, static_cast<size_t>(p - name)));
  if (!is_clifford_code(code)) return false;
  // A one-wire record keeps 0 as its second wire, so b means nothing unless the code is a two-wire
  // one.
  int wires[2] = {0, 0};
  const int count = is_two_wire_clifford(code) ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    // Each wire needs a blank before it; "H0" fails here because the name takes letters only.
    if (p == end || !blank(*p)) return false;
    while (p < end && blank(*p)) ++p;
    if (!read_wire(p, end, qubits, &wires[i])) return false;
  }
  if (count == 2 && wires[0] == wires[1]) return false;
  while (p < end && blank(*p)) ++p;
  if (p != end) return false;
  *out = {code, static_cast<uint8_t>(wires[0]), static_cast<uint8_t>(wires[1])};
  return true;
}

// The 64-bit column tableau of the stabilizer generators: bit i of x[q] / z[q] is generator i's X / Z
// factor on qubit q; generator i carries i^(2 r_i + s_i).
struct Columns {
  // A generator reads as X^x Z^z with the X factors left of the Z factors, and Y is i·X·Z. The
  // sign rules below depend on this order. One bit per generator and one word per qubit limit both
  // to 64.
  uint64_t x[64] = {};
  uint64_t z[64] = {};
  uint64_t r = 0;
  uint64_t s = 0;

  void sgate(int a) {
    // S turns X into i·X·Z. Where s is already 1, i·i = -1 carries into r, so r must be updated
    // before s flips.
    r ^= x[a] & s;
    s ^= x[a];
    z[a] ^= x[a];
  }
  void sdg(int a) {
    // The factor here is -i = i^3: from r = 0, s = 0 both bits become 1, while from s = 1 the
    // product i·(-i) = 1 just clears s.
    r ^= x[a] & ~s;
    s ^= x[a];
    z[a] ^= x[a];
  }
  void cx(int a, int b) {
    x[b] ^= x[a];
    z[a] ^= z[b];
  }

  void apply(const cl::Code& c) {
    const int a = c.a, b = c.b;
    using enum GateCode;
    switch (c.code) {
      case kI: break;
      case kH: {
        // Exchanging the factors gives Z^x X^z; putting X first again costs -1 where both bits are
        // set, so r needs the old x and z.
        r ^= x[a] & z[a];
        const uint64_t t = x[a];
        x[a] = z[a];
        z[a] = t;
        break;
      }
      case kS: sgate(a); break;
      case kSdg: sdg(a); break;
      case kX: r ^= z[a]; break;
      case kY: r ^= x[a] ^ z[a]; break;
      case kZ: r ^= x[a]; break;
      case kCx: cx(a, b); break;
      case kCy:
        // CY is CX with the target turned by SDG before and by S after.
        sdg(b);
        cx(a, b);
        sgate(b);
        break;
      case kCz:
        // X on both wires becomes X_a Z_b · Z_a X_b, and moving Z_b past X_b gives the -1.
        r ^= x[a] & x[b];
        z[b] ^= x[a];
        z[a] ^= x[b];
        break;
      case kSwap: {
        uint64_t t = x[a];
        x[a] = x[b];
        x[b] = t;
        t = z[a];
        z[a] = z[b];
        z[b] = t;
        break;
      }
      default: break;
    }
  }
};

struct Row {
  uint64_t x = 0;
  uint64_t z = 0;
  int phase = 0;
};

}  // namespace

bool clifford_prescan(const ProgramHeader& header, std::string_view body, CliffordScan* scan) {
  *scan = CliffordScan{};
  if (!settings().clifford_rahmen) return false;
  if (header.output != Output::kSamples && header.output != Output::kZ) return false;
  if (header.qubits < settings().clifford_min) return false;
  const int n = header.qubits;

  std::vector<cl::Code> codes;
  const char* p = body.data();
  const char* const end = p + body.size();
  while (p < end) {
    if (codes.size() == kMaxInstructions) return false;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* line_end = nl ? nl : end;
    if (static_cast<size_t>(line_end - p) > kMaxLineLength) return false;
    cl::Code c;
    if (!scan_line(p, line_end, n, &c)) return false;
    codes.push_back(c);
    p = nl ? nl + 1 : end;
  }

  uint64_t used = 0;
  std::vector<std::pair<int, int>> pairs;
  uint64_t partner[64] = {};
  for (const cl::Code& c : codes) {
    used |= uint64_t{1} << c.a;
    // One-wire records leave here, since their b of 0 would wrongly mark qubit 0 as used.
    if (!is_two_wire_clifford(c.code)) continue;
    used |= uint64_t{1} << c.b;
    if (partner[c.a] & (uint64_t{1} << c.b)) continue;
    partner[c.a] |= uint64_t{1} << c.b;
    pairs.emplace_back(c.a, c.b);
  }

  // A wide program that falls apart must fall into parts the tableau method would take anyway.
  QubitSets sets(n);
  for (const auto& [a, b] : pairs) sets.join(a, b);
  std::vector<int> size(n, 0);
  std::vector<char> holds_used(n, 0);
  for (int q = 0; q < n; ++q) {
    const int root = sets.find(q);
    ++size[root];
    if ((used >> q) & 1) holds_used[root] = 1;
  }
  int used_sets = 0;
  for (int q = 0; q < n; ++q) used_sets += holds_used[q];
  // Idle qubits form sets without a used wire and do not count. With a least width of 25, "H 0"
  // and "H 1" on 25 qubits make two used sets of size 1 and are refused, while a single used set
  // passes at any size.
  if (n >= 25 && used_sets >= 2)
    for (int q = 0; q < n; ++q)
      if (holds_used[q] && size[q] < settings().clifford_min) return false;

  scan->codes = std::move(codes);
  scan->used = used;
  scan->pairs = std::move(pairs);
  return true;
}

cl::State clifford_outcomes(int n, const std::vector<cl::Code>& codes) {
  Columns t;
  for (int q = 0; q < n; ++q) t.z[q] = uint64_t{1} << q;
  for (const cl::Code& c : codes) t.apply(c);

  std::vector<Row> rows(n);
  for (int q = 0; q < n; ++q) {
    // Transposes the columns: bit i of t.x[q] becomes bit q of rows[i].x, and m &= m - 1 drops the
    // lowest set bit.
    for (uint64_t m = t.x[q]; m; m &= m - 1) rows[std::countr_zero(m)].x |= uint64_t{1} << q;
    for (uint64_t m = t.z[q]; m; m &= m - 1) rows[std::countr_zero(m)].z |= uint64_t{1} << q;
  }
  for (int i = 0; i < n; ++i) rows[i].phase = static_cast<int>(2 * ((t.r >> i) & 1) + ((t.s >> i) & 1));

  // X pivots: one row per support direction; every other row loses that X bit.
  std::vector<char> pivot(n, 0);
  for (int q = 0; q < n; ++q) {
    const uint64_t bit = uint64_t{1} << q;
    int pv = -1;
    for (int i = 0; i < n; ++i)
      if (!pivot[i] && (rows[i].x & bit)) {
        pv = i;
        break;
      }
    if (pv < 0) continue;
    const Row pr = rows[pv];
    for (int i = 0; i < n; ++i) {
      if (i == pv || !(rows[i].x & bit)) continue;
      Row& row = rows[i];
      // The product is row times pivot row: each Z of the row that passes an X of the pivot on the
      // same qubit adds 2 to the exponent of i. This must use row.z before it changes below.
      row.phase = (row.phase + pr.phase + 2 * std::popcount(row.z & pr.x)) & 3;
      row.x ^= pr.x;
      row.z ^= pr.z;
    }
    pivot[pv] = 1;
  }

  cl::State st;
  st.n = n;
  for (int i = 0; i < n; ++i) {
    const Row& row = rows[i];
    if (pivot[i]) {
      st.generators.push_back(row.x);
      continue;
    }
    if (row.x != 0 || (row.phase & 1)) throw std::invalid_argument("Clifford: stabilizer row not of Z type");
    uint64_t z = row.z;
    uint8_t sign = row.phase == 2;
    // A stored pivot bit occurs in its own row alone, so one pass clears all known pivots from z.
    for (size_t j = 0; j < st.zrows.size(); ++j)
      if ((z >> st.pivots[j]) & 1) {
        z ^= st.zrows[j];
        sign ^= st.signs[j];
      }
    if (z == 0) throw std::invalid_argument("Clifford: stabilizer rows dependent");
    const int pv = std::countr_zero(z);
    // Clears the new pivot from the earlier rows to keep that property, which the base word and
    // the expectation loop rely on.
    for (size_t j = 0; j < st.zrows.size(); ++j)
      if ((st.zrows[j] >> pv) & 1) {
        st.zrows[j] ^= z;
        st.signs[j] ^= sign;
      }
    st.zrows.push_back(z);
    st.pivots.push_back(pv);
    st.signs.push_back(sign);
  }
  st.base = 0;
  // With the free bits at 0, each parity row sees just its own pivot bit, so setting that bit to
  // the row's sign meets every parity.
  for (size_t j = 0; j < st.zrows.size(); ++j) st.base |= uint64_t{st.signs[j]} << st.pivots[j];
  return st;
}

CliffordFastResult run_clifford_fast(const CliffordScan& scan, const std::vector<std::vector<int>>& groups,
                                     const ProgramHeader& header, Rng& rng) {
  CliffordFastResult res;
  const auto t0 = std::chrono::steady_clock::now();
  const cl::State st = clifford_outcomes(header.qubits, scan.codes);

  std::vector<uint64_t> records_on(header.qubits, 0);
  // Counting by the first wire counts a two-wire record once; its group total is right as long as
  // both wires share a group.
  for (const cl::Code& c : scan.codes) ++records_on[c.a];
  const bool z_out = header.output == Output::kZ;
  for (const std::vector<int>& group : groups) {
    res.largest_group = std::max(res.largest_group, static_cast<int>(group.size()));
    uint64_t records = 0;
    uint64_t bits = 0;
    for (int q : group) {
      records += records_on[q];
      bits |= uint64_t{1} << q;
    }
    if (groups.size() >= 2) {
      // An idle group is still |0..0> and would contribute a factor of +1, so it is left out of
      // the report too.
      if (records == 0) continue;
      if (z_out && (header.z_mask & bits) == 0) continue;
    }
    if (z_out) {
      uint64_t mask = groups.size() == 1 ? header.z_mask : header.z_mask & bits;
      uint8_t sign = 0;
      // If the parity rows reduce the mask to 0, the parity is fixed and the signs used give its
      // value; a remainder means both parities are equally likely.
      for (size_t j = 0; j < st.zrows.size(); ++j)
        if ((mask >> st.pivots[j]) & 1) {
          mask ^= st.zrows[j];
          sign ^= st.signs[j];
        }
      res.expectation *= mask != 0 ? 0.0 : (sign ? -1.0 : 1.0);
    }
    res.operations += records;
    res.group_details.push_back(fast_group_details(group));
  }
  res.simulate_seconds = seconds_since(t0);

  if (header.output == Output::kSamples) {
    const auto t1 = std::chrono::steady_clock::now();
    if (env_present("PH_RAHMEN_EXACT")) {
      const std::vector<double> p = st.exact();
      std::string line = "RAHMEN_EXACT [";
      for (size_t i = 0; i < p.size(); ++i) {
        if (i) line += ',';
        append_g17(line, p[i]);
      }
      line += "]\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    res.shots = st.sample(header.shots, rng);
    res.sample_seconds = seconds_since(t1);
  }
  return res;
}

}  // namespace ph
