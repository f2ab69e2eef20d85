// Small dense complex square matrices (spin operators, Hamiltonians of a few levels).
// Plain values: every function returns a new matrix and keeps no state; safe from any thread.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace zuzazid {

using cplx = std::complex<double>;

constexpr double kPi = 3.141592653589793;
constexpr double kZweiPi = 6.283185307179586;
constexpr double kWurzel2 = 1.4142135623730951;
constexpr double kEinsDurchWurzel2 = 0.7071067811865475;

// n x n complex matrix, row-major.
struct Klein {
  int32_t n = 0;
  std::vector<cplx> a;

  Klein() = default;
  explicit Klein(int32_t groesse) : n(groesse), a(static_cast<size_t>(groesse) * groesse) {}

  cplx& operator()(int i, int j) { return a[static_cast<size_t>(i) * n + j]; }
  const cplx& operator()(int i, int j) const { return a[static_cast<size_t>(i) * n + j]; }
};

// Matrix product; entries of A that are exactly zero are skipped.
Klein operator*(const Klein& A, const Klein& B);
Klein operator+(const Klein& A, const Klein& B);
Klein operator-(const Klein& A, const Klein& B);
Klein operator*(cplx s, const Klein& A);
Klein& operator+=(Klein& A, const Klein& B);

// Kronecker product: element (i*nB + k, j*nB + l) = A(i, j) * B(k, l).
Klein kron(const Klein& A, const Klein& B);
// Conjugate transpose.
Klein adjungiert(const Klein& A);

Klein einheit(int32_t n);
// Spin-1 matrices in the basis +1, 0, -1 (indices 0, 1, 2).
Klein spin_x();
Klein spin_y();
Klein spin_z();

}  // namespace zuzazid
