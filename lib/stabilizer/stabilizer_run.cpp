#include "stabilizer/stabilizer_run.h"

#include <chrono>

#include "stabilizer/clifford.h"

namespace cl {

namespace {
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()) /
         1e9;
}
}  // namespace

ph::RegisterResult run_stabilizer(int w, const std::vector<ph::Gate>& gates, uint64_t z_mask,
                                  std::string_view output, int shots, ph::Rng& rng) {
  ph::RegisterResult res;
  res.stabilizer = true;
  res.operations = gates.size();
  const auto t0 = std::chrono::steady_clock::now();
  Clifford tab(w);
  for (const ph::Gate& g : gates) tab.apply(g);
  if (output == "z") {
    std::vector<uint64_t> mask(tab.words(), 0);
    for (int i = 0; i < w && i < 64; ++i)
      if ((z_mask >> i) & 1) mask[i / 64] |= uint64_t{1} << (i % 64);
    res.expectation = tab.expect_z(mask);
  }
  res.simulate_seconds = seconds_since(t0);
  if (output == "samples") {
    const auto t1 = std::chrono::steady_clock::now();
    res.shots = tab.sample(shots, rng);
    res.sample_seconds = seconds_since(t1);
  }
  return res;
}

}  // namespace cl
