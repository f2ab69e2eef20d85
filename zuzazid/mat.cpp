/*
 * Arithmetic on dense square matrices whose real and imaginary parts lie in separate row-major
 * arrays, with a parallel set of routines for purely real ones. The exponential draws the pieces
 * together: it measures the matrix, scales it down by a power of two, builds two polynomials from
 * products and sums, lets the elimination solver divide one by the other, and squares the quotient
 * back up. Products and elimination both come down to adding a multiple of one contiguous row to
 * another, and they pass over zero factors, which saves work on sparse matrices. Matrix sizes are
 * not compared, so operands must match. Nothing is kept between calls.
 */
#include "zuzazid/mat.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zuzazid {

namespace {

constexpr const char* kSingulaer = "Gleichungssystem ist singulaer";

// y[0..n) += (ar + i ai) * x[0..n), split storage; the inner loop the products are made of.
inline void axpy(double ar, double ai, const double* xr, const double* xi, double* yr, double* yi, int n) {
  // x and y must be different rows: yr[j] is written before yi[j] is computed from xr[j], so an
  // overlap would mix old and new values.
  for (int j = 0; j < n; ++j) {
    yr[j] += ar * xr[j] - ai * xi[j];
    yi[j] += ar * xi[j] + ai * xr[j];
  }
}

// sum_k c_k M_k + d I, for the Pade polynomials.
Mat kombination(std::initializer_list<std::pair<double, const Mat*>> summanden, double d, int n) {
  // The summands must be n x n. S starts at zero, and passing d = 0 leaves the identity term out.
  Mat S(n);
  for (const auto& [c, M] : summanden)
    for (size_t i = 0; i < S.re.size(); ++i) {
      S.re[i] += c * M->re[i];
      S.im[i] += c * M->im[i];
    }
  for (int i = 0; i < n; ++i) S.re[static_cast<size_t>(i) * n + i] += d;
  return S;
}

// The real counterparts of the products and the solver above, for expm_reell.
using Reell = std::vector<double>;

// The i-k-j order walks rows of B and P, which are contiguous in memory. A zero factor skips a
// whole row, so a sparse A costs far less than n^3 steps.
Reell mal_reell(const Reell& A, const Reell& B, int n) {
  Reell P(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i) {
    double* p = P.data() + static_cast<size_t>(i) * n;
    for (int k = 0; k < n; ++k) {
      const double a = A[static_cast<size_t>(i) * n + k];
      if (a == 0.0) continue;
      const double* b = B.data() + static_cast<size_t>(k) * n;
      for (int j = 0; j < n; ++j) p[j] += a * b[j];
    }
  }
  return P;
}

Reell kombination_reell(std::initializer_list<std::pair<double, const Reell*>> summanden, double d, int n) {
  Reell S(static_cast<size_t>(n) * n);
  for (const auto& [c, M] : summanden)
    for (size_t i = 0; i < S.size(); ++i) S[i] += c * (*M)[i];
  for (int i = 0; i < n; ++i) S[static_cast<size_t>(i) * n + i] += d;
  return S;
}

// Solves A X = B (n right-hand sides, B overwritten with X), row pivoting on the largest |a|.
void loese_reell(Reell A, Reell& B, int n) {
  auto at = [n](int r, int c) { return static_cast<size_t>(r) * n + c; };
  for (int k = 0; k < n; ++k) {
    int p = k;
    double groesste = -1;
    for (int r = k; r < n; ++r) {
      // Squares order the candidates just as magnitudes do, without a square root or a call to
      // fabs.
      const double b = A[at(r, k)] * A[at(r, k)];
      if (b > groesste) {
        groesste = b;
        p = r;
      }
    }
    // The negated comparison catches two cases: a column of zeros leaves groesste at 0, and a
    // column of NaN leaves it at -1, because no comparison with NaN is true.
    if (!(groesste > 0)) throw std::runtime_error(kSingulaer);
    if (p != k) {
      for (int c = 0; c < n; ++c) {
        std::swap(A[at(p, c)], A[at(k, c)]);
        std::swap(B[at(p, c)], B[at(k, c)]);
      }
    }
    const double pivot = A[at(k, k)];
    for (int r = k + 1; r < n; ++r) {
      const double x = A[at(r, k)];
      if (x == 0.0) continue;
      const double f = x / pivot;
      // Starting at column k is enough, since the columns to its left were already eliminated in
      // both rows.
      for (int c = k; c < n; ++c) A[at(r, c)] -= f * A[at(k, c)];
      for (int c = 0; c < n; ++c) B[at(r, c)] -= f * B[at(k, c)];
    }
  }
  // Back substitution from the last row: row k of X is finished by the division, then its share is
  // removed from the rows above, so each row holds only its own unknown when its turn comes.
  for (int k = n - 1; k >= 0; --k) {
    const double pivot = A[at(k, k)];
    for (int c = 0; c < n; ++c) B[at(k, c)] /= pivot;
    for (int r = 0; r < k; ++r) {
      const double x = A[at(r, k)];
      if (x == 0.0) continue;
      for (int c = 0; c < n; ++c) B[at(r, c)] -= x * B[at(k, c)];
    }
  }
}

}  // namespace

Mat Mat::einheit(int32_t groesse) {
  Mat E(groesse);
  for (int i = 0; i < groesse; ++i) E.re[static_cast<size_t>(i) * groesse + i] = 1.0;
  return E;
}

// The working copy of A is reduced to upper triangular form while B follows each step. Only rows
// are exchanged, so the unknowns keep their order and X needs no permutation at the end. When the
// solver throws, B may already be partly transformed and must not be used.
void loese(Mat A, std::vector<double>& br, std::vector<double>& bi, int m) {
  const int n = A.n;
  double* ar = A.re.data();
  double* ai = A.im.data();
  auto at = [n](int r, int c) { return static_cast<size_t>(r) * n + c; };
  auto bt = [m](int r, int q) { return static_cast<size_t>(r) * m + q; };
  for (int k = 0; k < n; ++k) {
    int p = k;
    double groesste = -1;
    for (int r = k; r < n; ++r) {
      const double b = ar[at(r, k)] * ar[at(r, k)] + ai[at(r, k)] * ai[at(r, k)];
      if (b > groesste) {
        groesste = b;
        p = r;
      }
    }
    // A NaN column never yields a usable pivot either.
    if (!(groesste > 0)) throw std::runtime_error(kSingulaer);
    // The right-hand sides have to move with their equation; swapping only A would pair
    // coefficients with the wrong values.
    if (p != k) {
      for (int c = 0; c < n; ++c) {
        std::swap(ar[at(p, c)], ar[at(k, c)]);
        std::swap(ai[at(p, c)], ai[at(k, c)]);
      }
      for (int q = 0; q < m; ++q) {
        std::swap(br[bt(p, q)], br[bt(k, q)]);
        std::swap(bi[bt(p, q)], bi[bt(k, q)]);
      }
    }
    // Dividing by the pivot is done as multiplying by its conjugate over its squared magnitude.
    // The pivot search guarantees that this magnitude is above zero.
    const double pr = ar[at(k, k)], pi = ai[at(k, k)];
    const double betrag = pr * pr + pi * pi;
    for (int r = k + 1; r < n; ++r) {
      const double xr = ar[at(r, k)], xi = ai[at(r, k)];
      if (xr == 0.0 && xi == 0.0) continue;
      // f = A_rk conj(A_kk) / |A_kk|^2
      const double fr = (xr * pr + xi * pi) / betrag;
      const double fi = (xi * pr - xr * pi) / betrag;
      // The row update begins at the diagonal and spans n - k columns, whereas the right-hand
      // sides always need their full width m.
      axpy(-fr, -fi, ar + at(k, k), ai + at(k, k), ar + at(r, k), ai + at(r, k), n - k);
      axpy(-fr, -fi, br.data() + bt(k, 0), bi.data() + bt(k, 0), br.data() + bt(r, 0), bi.data() + bt(r, 0), m);
    }
  }
  std::vector<double> zr(m), zi(m);
  for (int k = n - 1; k >= 0; --k) {
    const double pr = ar[at(k, k)], pi = ai[at(k, k)];
    const double betrag = pr * pr + pi * pi;
    for (int q = 0; q < m; ++q) {
      const double xr = br[bt(k, q)], xi = bi[bt(k, q)];
      // With pivot 1 + i and value 2, betrag is 2 and the quotient is 2/2 - (2/2) i = 1 - i. xr
      // and xi are copies, so overwriting br does not disturb the imaginary part.
      br[bt(k, q)] = (xr * pr + xi * pi) / betrag;
      bi[bt(k, q)] = (xi * pr - xr * pi) / betrag;
    }
    for (int r = 0; r < k; ++r) {
      const double xr = ar[at(r, k)], xi = ai[at(r, k)];
      if (xr == 0.0 && xi == 0.0) continue;
      axpy(-xr, -xi, br.data() + bt(k, 0), bi.data() + bt(k, 0), br.data() + bt(r, 0), bi.data() + bt(r, 0), m);
    }
  }
}

Mat mal(const Mat& A, double t) {
  Mat S = A;
  for (auto& x : S.re) x *= t;
  for (auto& x : S.im) x *= t;
  return S;
}

Mat mal(const Mat& A, const Mat& B) {
  const int n = A.n;
  Mat P(n);
  for (int i = 0; i < n; ++i) {
    double* pr = P.re.data() + static_cast<size_t>(i) * n;
    double* pi = P.im.data() + static_cast<size_t>(i) * n;
    for (int k = 0; k < n; ++k) {
      const double xr = A.re[static_cast<size_t>(i) * n + k], xi = A.im[static_cast<size_t>(i) * n + k];
      if (xr == 0.0 && xi == 0.0) continue;
      axpy(xr, xi, B.re.data() + static_cast<size_t>(k) * n, B.im.data() + static_cast<size_t>(k) * n, pr, pi, n);
    }
  }
  return P;
}

// A vector shorter than n counts as padded with zeros, and elements beyond n are ignored. The
// product with a column vector has no such tolerance: there v must have at least n elements.
Vektor mal(const Vektor& v, const Mat& M) {
  const int n = M.n;
  std::vector<double> yr(n), yi(n);
  for (int i = 0; i < n && i < static_cast<int>(v.size()); ++i) {
    if (v[i].real() == 0.0 && v[i].imag() == 0.0) continue;
    axpy(v[i].real(), v[i].imag(), M.re.data() + static_cast<size_t>(i) * n,
         M.im.data() + static_cast<size_t>(i) * n, yr.data(), yi.data(), n);
  }
  Vektor y(n);
  for (int j = 0; j < n; ++j) y[j] = cplx(yr[j], yi[j]);
  return y;
}

Vektor mal(const Mat& M, const Vektor& v) {
  const int n = M.n;
  std::vector<double> vr(n), vi(n);
  // Splitting v once gives the inner loop plain double arrays in the same layout as the matrix
  // rows.
  for (int k = 0; k < n; ++k) {
    vr[k] = v[k].real();
    vi[k] = v[k].imag();
  }
  Vektor y(n);
  // Four independent partial sums per part let the compiler use vector registers; the order of
  // summation is fixed, so the result does not depend on anything but the inputs.
  const int n4 = n - n % 4;
  for (int i = 0; i < n; ++i) {
    const double* mr = M.re.data() + static_cast<size_t>(i) * n;
    const double* mi = M.im.data() + static_cast<size_t>(i) * n;
    double sr[4] = {0, 0, 0, 0}, si[4] = {0, 0, 0, 0};
    for (int k = 0; k < n4; k += 4)
      for (int q = 0; q < 4; ++q) {
        sr[q] += mr[k + q] * vr[k + q] - mi[k + q] * vi[k + q];
        si[q] += mr[k + q] * vi[k + q] + mi[k + q] * vr[k + q];
      }
    // The remaining elements go to the first partial sum. For n = 171, n4 is 168 and the last
    // three terms are added here.
    for (int k = n4; k < n; ++k) {
      sr[0] += mr[k] * vr[k] - mi[k] * vi[k];
      si[0] += mr[k] * vi[k] + mi[k] * vr[k];
    }
    y[i] = cplx((sr[0] + sr[1]) + (sr[2] + sr[3]), (si[0] + si[1]) + (si[2] + si[3]));
  }
  return y;
}

Mat plus(const Mat& A, const Mat& B) {
  Mat S = A;
  for (size_t i = 0; i < S.re.size(); ++i) {
    S.re[i] += B.re[i];
    S.im[i] += B.im[i];
  }
  return S;
}

Mat expm(const Mat& A0) {
  constexpr double kTheta13 = 5.371920351148152;
  const int n = A0.n;
  // The 1-norm is the largest column sum of magnitudes; it decides how far the matrix must be
  // scaled before the Pade quotient is accurate.
  double norm = 0;
  for (int c = 0; c < n; ++c) {
    double summe = 0;
    for (int r = 0; r < n; ++r) {
      const size_t i = static_cast<size_t>(r) * n + c;
      summe += std::hypot(A0.re[i], A0.im[i]);
    }
    norm = std::max(norm, summe);
  }
  // A NaN or infinite entry would make the scaling count meaningless.
  if (!std::isfinite(norm)) throw std::runtime_error("Matrix enthaelt keine endlichen Zahlen");
  // Every squaring adds the rounding of one product; past 64 of them nothing usable is left of a
  // propagator, so such a duration is refused before the work (about 1000 squarings for 1e300).
  if (norm > std::ldexp(kTheta13, 64)) throw std::runtime_error("Zeitentwicklung numerisch unbrauchbar: Dauer zu lang");
  // The smallest s that brings norm / 2^s down to kTheta13 or less. For norm 100 the ratio is
  // about 18.6, its log2 about 4.2, so s = 5 and the scaled norm is 3.125. The limit above keeps s
  // at 64 or below.
  int s = 0;
  if (norm > kTheta13) s = std::max(0, static_cast<int>(std::ceil(std::log2(norm / kTheta13))));
  // Scaling by a power of two changes only the exponents, so short of underflow it adds no
  // rounding error.
  const Mat A = s > 0 ? mal(A0, std::ldexp(1.0, -s)) : A0;
  const Mat A2 = mal(A, A), A4 = mal(A2, A2), A6 = mal(A4, A2);
  // U collects the odd powers of A and V the even ones. Factoring A6 out of the high powers
  // reaches degree 13 with six matrix products in all. The coefficients belong together as one
  // set; changing a single one ruins the approximation.
  const Mat U = mal(A, plus(mal(A6, kombination({{1, &A6}, {16380, &A4}, {40840800, &A2}}, 0, n)),
                            kombination({{33522128640.0, &A6}, {10559470521600.0, &A4}, {1187353796428800.0, &A2}},
                                        32382376266240000.0, n)));
  const Mat V = plus(mal(A6, kombination({{182, &A6}, {960960, &A4}, {1323241920, &A2}}, 0, n)),
                     kombination({{670442572800.0, &A6}, {129060195264000.0, &A4}, {7771770303897600.0, &A2}},
                                 64764752532480000.0, n));
  // Flipping the sign of A flips only U, so the quotient for exp(A) is (V - U)^-1 (V + U). It is
  // found by solving with n right-hand sides rather than by forming an inverse.
  Mat links(n);
  std::vector<double> rr(static_cast<size_t>(n) * n), ri(static_cast<size_t>(n) * n);
  for (size_t i = 0; i < rr.size(); ++i) {
    links.re[i] = V.re[i] - U.re[i];
    links.im[i] = V.im[i] - U.im[i];
    rr[i] = V.re[i] + U.re[i];
    ri[i] = V.im[i] + U.im[i];
  }
  loese(std::move(links), rr, ri, n);
  Mat R(n);
  R.re = std::move(rr);
  R.im = std::move(ri);
  // Undoes the scaling, as exp(A0) = exp(A0 / 2^s)^(2^s): with s = 5 the five squarings give the
  // 32nd power.
  for (int k = 0; k < s; ++k) R = mal(R, R);
  return R;
}

// Follows the complex version step by step, so the threshold, coefficients, limits and messages of
// the two must be changed together. A0 must hold n * n values.
std::vector<double> expm_reell(const std::vector<double>& A0, int n) {
  constexpr double kTheta13 = 5.371920351148152;
  double norm = 0;
  for (int c = 0; c < n; ++c) {
    double summe = 0;
    for (int r = 0; r < n; ++r) summe += std::fabs(A0[static_cast<size_t>(r) * n + c]);
    norm = std::max(norm, summe);
  }
  if (!std::isfinite(norm)) throw std::runtime_error("Matrix enthaelt keine endlichen Zahlen");
  if (norm > std::ldexp(kTheta13, 64)) throw std::runtime_error("Zeitentwicklung numerisch unbrauchbar: Dauer zu lang");
  int s = 0;
  if (norm > kTheta13) s = std::max(0, static_cast<int>(std::ceil(std::log2(norm / kTheta13))));
  Reell A = A0;
  if (s > 0)
    for (double& x : A) x = std::ldexp(x, -s);
  const Reell A2 = mal_reell(A, A, n), A4 = mal_reell(A2, A2, n), A6 = mal_reell(A4, A2, n);
  Reell innen = mal_reell(A6, kombination_reell({{1, &A6}, {16380, &A4}, {40840800, &A2}}, 0, n), n);
  const Reell aussen = kombination_reell(
      {{33522128640.0, &A6}, {10559470521600.0, &A4}, {1187353796428800.0, &A2}}, 32382376266240000.0, n);
  // The identity term sits in aussen, so the sum has to be complete before the multiplication by A
  // that makes the powers odd.
  for (size_t i = 0; i < innen.size(); ++i) innen[i] += aussen[i];
  const Reell U = mal_reell(A, innen, n);
  Reell V = mal_reell(A6, kombination_reell({{182, &A6}, {960960, &A4}, {1323241920, &A2}}, 0, n), n);
  const Reell V0 = kombination_reell({{670442572800.0, &A6}, {129060195264000.0, &A4}, {7771770303897600.0, &A2}},
                                     64764752532480000.0, n);
  Reell links(V.size()), R(V.size());
  for (size_t i = 0; i < V.size(); ++i) {
    // V must receive its low powers before this element of the difference and the sum is formed.
    V[i] += V0[i];
    links[i] = V[i] - U[i];
    R[i] = V[i] + U[i];
  }
  loese_reell(std::move(links), R, n);
  for (int k = 0; k < s; ++k) R = mal_reell(R, R, n);
  return R;
}

// Each rotation zeroes one off-diagonal pair by a similarity transform, which leaves the
// eigenvalues unchanged. Later rotations partly refill earlier zeros, but the off-diagonal sum of
// squares shrinks, so sweeps repeat until it is negligible, at most 100 times. A must be
// symmetric, as only the upper triangle is tested.
void jacobi(std::vector<double> A, int n, std::vector<double>& eigenwerte, std::vector<double>& vektoren) {
  auto at = [n](int r, int c) { return static_cast<size_t>(r) * n + c; };
  std::vector<double> V(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) V[at(i, i)] = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) off += A[at(i, j)] * A[at(i, j)];
    if (off < 1e-300) break;
    for (int j = 0; j < n - 1; ++j)
      for (int l = j + 1; l < n; ++l) {
        // An element that is already zero needs no rotation and would divide by zero in theta.
        if (A[at(j, l)] == 0.0) continue;
        const double theta = (A[at(l, l)] - A[at(j, j)]) / (2 * A[at(j, l)]);
        // The smaller root of t^2 + 2 theta t - 1 = 0, so |t| <= 1 and the angle stays within 45
        // degrees. For the matrix (2, 1; 1, 2) theta is 0, t is 1, and the diagonal becomes 1 and
        // 3.
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double co = 1 / std::sqrt(t * t + 1);
        const double si = t * co;
        // Columns first, then rows: together they form J^T A J. Doing just one of them would break
        // the symmetry and change the eigenvalues.
        for (int r = 0; r < n; ++r) {
          const double a = A[at(r, j)], b = A[at(r, l)];
          A[at(r, j)] = co * a - si * b;
          A[at(r, l)] = si * a + co * b;
        }
        for (int c = 0; c < n; ++c) {
          const double a = A[at(j, c)], b = A[at(l, c)];
          A[at(j, c)] = co * a - si * b;
          A[at(l, c)] = si * a + co * b;
        }
        // V collects the column rotations alone, which keeps its column k paired with diagonal
        // element k of A.
        for (int r = 0; r < n; ++r) {
          const double a = V[at(r, j)], b = V[at(r, l)];
          V[at(r, j)] = co * a - si * b;
          V[at(r, l)] = si * a + co * b;
        }
      }
  }
  eigenwerte.resize(n);
  for (int i = 0; i < n; ++i) eigenwerte[i] = A[at(i, i)];
  vektoren = std::move(V);
}

std::vector<double> reell(const Klein& K) {
  std::vector<double> r(K.a.size());
  for (size_t i = 0; i < K.a.size(); ++i) {
    // The tolerance is absolute, so it does not grow with the size of the entries; imaginary parts
    // within it are dropped.
    if (std::fabs(K.a[i].imag()) > 1e-9) throw std::runtime_error("Matrix ist nicht reell");
    r[i] = K.a[i].real();
  }
  return r;
}

// Runs to the end of the shorter vector, so an empty one gives 0.
cplx punkt(const Vektor& a, const Vektor& b) {
  double sr = 0, si = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    sr += a[i].real() * b[i].real() - a[i].imag() * b[i].imag();
    si += a[i].real() * b[i].imag() + a[i].imag() * b[i].real();
  }
  return {sr, si};
}

}  // namespace zuzazid
