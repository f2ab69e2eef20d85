// Gate matrices against the numpy reference's definitions, refusals, and the gate tensor's leg order.
#include "structured/netz_gates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include "structured/python_reference_testhilfe.h"

namespace netz {
namespace {

using cplx = std::complex<double>;

// One entry for each supported name. The reference test walks this list twice, once to write the
// input and once to read the answers, so both passes rely on the same fixed order. Angles are
// nonzero and of both signs, so that a wrong sign or a swapped angle of U shows up.
const std::vector<Gate>& all_gates() {
  static const std::vector<Gate> gates = {
      {"I", {0}, {}},    {"X", {0}, {}},     {"Y", {0}, {}},         {"Z", {0}, {}},
      {"H", {0}, {}},    {"S", {0}, {}},     {"SDG", {0}, {}},       {"T", {0}, {}},
      {"TDG", {0}, {}},  {"SX", {0}, {}},    {"SXDG", {0}, {}},      {"RX", {0}, {0.7}},
      {"RY", {0}, {-2.1}}, {"RZ", {0}, {1.3}}, {"P", {0}, {2.9}},    {"U", {0}, {0.4, -1.1, 2.2}},
      {"CX", {0, 1}, {}}, {"CY", {0, 1}, {}}, {"CZ", {0, 1}, {}},    {"CP", {0, 1}, {-0.8}},
      {"SWAP", {0, 1}, {}}, {"CCX", {0, 1, 2}, {}}};
  return gates;
}

TEST(GateMatrix, AllNamesMatchReference) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy not installed";
  // Each column of the reference matrix is the reference simulator applied to one basis state.
  const std::string script = std::string(PH_BUILD_ROOT) + "/gate_columns.py";
  {
    // The inner block closes the stream, which flushes the script to disk before Python opens it.
    std::ofstream f(script);
    // The thread count is set before numpy is imported, because OpenBLAS reads it when it is
    // loaded.
    f << "import os\nos.environ.setdefault('OPENBLAS_NUM_THREADS', '1')\nimport sys\nsys.path.insert(0, '" << PH_TESTDATA << "/reference')\n"
      << "import numpy as np\nfrom statevector import apply\n"
      << "for line in sys.stdin:\n"
      << "    f = line.split()\n    k = int(f[1])\n    params = [float(x) for x in f[2:]]\n"
      << "    for col in range(2 ** k):\n"
      << "        s = np.zeros(2 ** k, dtype=complex); s[col] = 1\n"
      << "        s = apply(s, k, f[0], list(range(k)), params)\n"
      << "        print(' '.join('%.17g %.17g' % (x.real, x.imag) for x in s))\n";
  }
  const std::string in = std::string(PH_BUILD_ROOT) + "/gate_columns.txt";
  {
    std::ofstream f(in);
    for (const Gate& g : all_gates()) {
      f << g.name << " " << g.wires.size();
      char num[40];
      // 17 significant digits carry a double through text without loss, so both sides compute from
      // the same angle.
      for (double p : g.params) std::snprintf(num, sizeof num, " %.17g", p), f << num;
      f << "\n";
    }
  }
  const std::string all = python_output(script, in);
  std::istringstream lines(all);
  for (const Gate& g : all_gates()) {
    const std::vector<cplx> m = gate_matrix(g);
    const size_t d = size_t{1} << g.wires.size();
    ASSERT_EQ(m.size(), d * d) << g.name;
    // The script prints one line per input basis state, so the reference arrives column by column
    // while m is stored by rows. For CX, the line of column 1 holds its 1 at row 3, which is
    // compared with m[3 · 4 + 1].
    for (size_t col = 0; col < d; ++col) {
      std::string line;
      // Stops at missing output; otherwise the zero defaults of re and im would be compared as if
      // they were reference values.
      ASSERT_TRUE(std::getline(lines, line)) << g.name;
      std::istringstream s(line);
      for (size_t row = 0; row < d; ++row) {
        double re = 0, im = 0;
        s >> re >> im;
        EXPECT_NEAR(std::abs(m[row * d + col] - cplx(re, im)), 0.0, 1e-15) << g.name << " " << row << "," << col;
      }
    }
  }
}

TEST(GateMatrix, Refusals) {
  struct Case {
    Gate gate;
    const char* text;
  };
  // U with two angles fails at its third, index 2. The lower-case h shows that names are
  // case-sensitive.
  const Case cases[] = {
      {{"RX", {0}, {}}, "Winkel fehlt."},
      {{"U", {0}, {1.0, 2.0}}, "Winkel fehlt."},
      {{"CP", {0, 1}, {}}, "Winkel fehlt."},
      {{"XX", {0, 1}, {}}, "Baustein XX gehört nicht zur Netz-Stufe."},
      {{"h", {0}, {}}, "Baustein h gehört nicht zur Netz-Stufe."},
  };
  for (const Case& c : cases) {
    try {
      gate_matrix(c.gate);
      ADD_FAILURE() << c.gate.name;
    } catch (const Refusal& r) {
      EXPECT_EQ(r.code(), "netz_ungueltig");
      EXPECT_STREQ(r.what(), c.text);
    }
  }
  EXPECT_EQ(gate_matrix({"RZ", {0}, {1.0, 5.0}}).size(), 4u);  // extra parameters are ignored
}

// Labels 8 and 7 are the outputs of wires 1 and 0, labels 6 and 3 their inputs. The gate's own
// wires 2 and 5 do not appear in the tensor.
TEST(GateTensor, LegOrderAndConjugate) {
  const Tensor cx = gate_tensor({"CX", {2, 5}, {}}, false, {7, 8}, {3, 6});
  EXPECT_EQ(cx.legs, (std::vector<int>{8, 7, 6, 3}));
  EXPECT_EQ(cx.data[15], cplx(0));
  // 13 is 1101 in leg order 8, 7, 6, 3: output 3 from input 1, so the set control flips the target
  // from 0 to 1. Entry 15 would keep input 3 in place, which CX does not do.
  EXPECT_EQ(cx.data[13], cplx(1));
  const Tensor s = gate_tensor({"S", {0}, {}}, true, {2}, {1});
  EXPECT_EQ(s.data, (Entries{1, 0, 0, cplx(0, -1)}));
  const std::vector<cplx> h = gate_matrix({"H", {0}, {}});
  // H is real, so conjugation can change no more than the sign of zero imaginary parts, which
  // compares as equal.
  EXPECT_EQ(gate_tensor({"H", {0}, {}}, true, {2}, {1}).data, Entries(h.begin(), h.end()));
}

}  // namespace
}  // namespace netz
