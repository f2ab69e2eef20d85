// Compensated (Neumaier) summation for the long sums over a state: a running sum plus the rounding error
// of every addition. Long ranges are added plainly in blocks of kSumBlock terms and compensated across
// blocks, which keeps the error at a few units in the last place at the speed of a plain sum. The same
// terms in the same order give the same bits; a non-finite sum comes out as the plain sum would.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

namespace ph {

struct CompensatedSum {
  double sum = 0.0;
  double error = 0.0;

  void add(double x) {
    const double t = sum + x;
    error += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  double value() const { return std::isfinite(sum) ? sum + error : sum; }
};

inline constexpr unsigned long long kSumBlock = 32;

// Sum of |a[k]|^2 over count amplitudes in index order.
inline double weight_sum(const std::complex<double>* a, unsigned long long count) {
  CompensatedSum total;
  for (unsigned long long b = 0; b < count; b += kSumBlock) {
    const unsigned long long e = std::min(count, b + kSumBlock);
    double s = 0.0;
    for (unsigned long long k = b; k < e; ++k) s += a[k].real() * a[k].real() + a[k].imag() * a[k].imag();
    total.add(s);
  }
  return total.value();
}

// Sum of count amplitudes in index order.
inline std::complex<double> amplitude_sum(const std::complex<double>* a, unsigned long long count) {
  CompensatedSum re, im;
  for (unsigned long long b = 0; b < count; b += kSumBlock) {
    const unsigned long long e = std::min(count, b + kSumBlock);
    double x = 0.0, y = 0.0;
    for (unsigned long long k = b; k < e; ++k) {
      x += a[k].real();
      y += a[k].imag();
    }
    re.add(x);
    im.add(y);
  }
  return {re.value(), im.value()};
}

}  // namespace ph
