// Dense complex matrices in split real/imaginary storage and the numerics on them: products,
// linear solver, matrix exponential, real symmetric eigen-solver. Deterministic; no shared state.
#pragma once

#include <cstdint>
#include <vector>

#include "zuzazid/klein.h"

namespace zuzazid {

using Vektor = std::vector<cplx>;

// n x n complex matrix, row-major, acting on column vectors.
struct Mat {
  int32_t n = 0;
  std::vector<double> re;
  std::vector<double> im;

  Mat() = default;
  explicit Mat(int32_t groesse)
      : n(groesse), re(static_cast<size_t>(groesse) * groesse), im(static_cast<size_t>(groesse) * groesse) {}
  static Mat einheit(int32_t groesse);
};

// Solves A X = B for m right-hand sides by Gaussian elimination with row pivoting on the largest
// |a|^2. b_re/b_im hold B as n rows of m values and are overwritten with X.
// Fails with "Gleichungssystem ist singulaer".
void loese(Mat A, std::vector<double>& b_re, std::vector<double>& b_im, int m);

// Matrix exponential (scaling and squaring, Pade degree 13). The caller scales A by the duration.
// Fails with "Matrix enthaelt keine endlichen Zahlen" for a non-finite entry and with
// "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang" when the 1-norm needs more than 64 squarings.
Mat expm(const Mat& A);
// Exponential of a real n x n matrix (row-major), the same algorithm as expm in a quarter of its work;
// fails alike.
std::vector<double> expm_reell(const std::vector<double>& A, int n);
// Every element times t.
Mat mal(const Mat& A, double t);
// Matrix product A B.
Mat mal(const Mat& A, const Mat& B);
// Row vector times matrix: element j = sum_i v_i M_ij.
Vektor mal(const Vektor& v, const Mat& M);
// Matrix times column vector: element i = sum_k M_ik v_k.
Vektor mal(const Mat& M, const Vektor& v);
Mat plus(const Mat& A, const Mat& B);

// All eigenpairs of a real symmetric n x n matrix (cyclic Jacobi). Eigenvalues unsorted;
// eigenvector k is column k of `vektoren` (row-major n x n).
void jacobi(std::vector<double> A, int n, std::vector<double>& eigenwerte, std::vector<double>& vektoren);

// Real parts of K; fails with "Matrix ist nicht reell" when an |imaginary part| > 1e-9.
std::vector<double> reell(const Klein& K);

// sum_i a_i b_i without conjugation.
cplx punkt(const Vektor& a, const Vektor& b);

}  // namespace zuzazid
