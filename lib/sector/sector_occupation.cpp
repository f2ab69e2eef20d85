/*
 * Checks a state's total weight, then appends its per-site values as one bracketed row to a
 * growing text.
 */
#include "sector/sector_occupation.h"

#include <cmath>
#include <stdexcept>

#include "numtext/numtext.h"

namespace sektor_cpu {

void density_row(const std::vector<double>& occ, bool first, std::string& text, double& norm_error) {
  const size_t n = occ.size() - 1;
  const double norm = occ[n];
  // NaN fails every comparison, so finiteness needs its own test; throwing here leaves both
  // outputs untouched.
  if (!std::isfinite(norm) || std::fabs(norm - 1.0) >= 1e-9) throw std::invalid_argument("State norm drift");
  norm_error = std::max(norm_error, std::fabs(norm - 1.0));
  text += first ? "[" : ",[";
  for (size_t q = 0; q < n; ++q) {
    if (q != 0) text += ',';
    ph::append_g(text, occ[q], 12);
  }
  text += ']';
}

}  // namespace sektor_cpu
