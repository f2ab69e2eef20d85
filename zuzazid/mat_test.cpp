/*
 * Checks the matrix routines against small cases worked out by hand and against reference results
 * from a Python script. Exact comparisons are used where the arithmetic leaves no rounding, and
 * tolerances relative to the result elsewhere. Failure cases cover both the refusal and, for
 * several of them, the exact message. The tests that need Python are skipped when the script
 * yields no data, so a passing run does not prove that they ran.
 */
#include "zuzazid/mat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "zuzazid/zuzazid_testhilfe.h"

namespace zuzazid {
namespace {

// paare is a flat row-major list of n * n pairs, real part first.
Mat aus_json(const nlohmann::json& paare, int n) {
  Mat M(n);
  for (int i = 0; i < n * n; ++i) {
    M.re[i] = paare[i][0].get<double>();
    M.im[i] = paare[i][1].get<double>();
  }
  return M;
}

// The first pivot search compares |1 + i|^2 = 2 with 3^2 = 9, so this system also exercises the
// row exchange.
TEST(Loese, SolvesComplexSystemAndKeepsTheMatrix) {
  Mat A(2);
  A.re = {1, 2, 3, 4};
  A.im = {1, 0, 0, -1};
  const Mat kopie = A;
  // x = (1 + i, 2); b = A x
  std::vector<double> br = {1 - 1 + 4, 3 + 8}, bi = {1 + 1, 3 - 2};
  // b is (4 + 2i, 11 + i) before the call and holds x afterwards.
  loese(A, br, bi, 1);
  EXPECT_NEAR(br[0], 1, 1e-14);
  EXPECT_NEAR(bi[0], 1, 1e-14);
  EXPECT_NEAR(br[1], 2, 1e-14);
  EXPECT_NEAR(bi[1], 0, 1e-14);
  EXPECT_EQ(A.re, kopie.re);
}

// Step 0 finds the pivot 1 and has nothing to eliminate; step 1 then sees only zeros in rows 1 and
// 2 and must throw.
TEST(Loese, ZeroColumnBelowDiagonalIsSingular) {
  Mat A(3);
  A.re = {1, 5, 2, 0, 0, 3, 0, 0, 4};  // column 1 is zero at and below the diagonal
  std::vector<double> br(3, 1.0), bi(3, 0.0);
  try {
    loese(A, br, bi, 1);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Gleichungssystem ist singulaer");
  }
}

TEST(Expm, ZeroIsIdentityAndDiagonalIsElementwise) {
  // Exact equality is justified: for zero, U vanishes and V is a multiple of the identity, so each
  // diagonal quotient divides a number by itself.
  const Mat E = expm(Mat(4));
  EXPECT_EQ(E.re, Mat::einheit(4).re);
  EXPECT_EQ(E.im, Mat::einheit(4).im);
  // 1-norm 10: scaled by 1/2 and squared once.
  Mat D(3);
  // In a 3 x 3 row-major matrix the diagonal lies at 0, 4 and 8, hence the stride of 4 in the
  // checks.
  D.re[0] = -10;
  D.re[4] = 2;
  D.im[4] = 3;
  D.im[8] = -7;
  const Mat X = expm(D);
  const cplx erwartet[3] = {std::exp(cplx(-10, 0)), std::exp(cplx(2, 3)), std::exp(cplx(0, -7))};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(X.re[i * 4], erwartet[i].real(), 1e-13 * std::abs(erwartet[i]) + 1e-300);
    EXPECT_NEAR(X.im[i * 4], erwartet[i].imag(), 1e-13 * std::abs(erwartet[i]) + 1e-300);
  }
  // Off-diagonal elements stay exactly zero, because products and elimination never mix the rows
  // of a diagonal matrix.
  EXPECT_EQ(X.re[1], 0.0);
}

TEST(Expm, NonFiniteMatrixIsRefused) {
  Mat A(2);
  A.re[1] = std::numeric_limits<double>::infinity();
  EXPECT_THROW(expm(A), std::runtime_error);
}

TEST(Expm, NormBeyondSixtyFourSquaringsIsRefusedAtOnce) {
  Mat A(2);
  // The limit is kTheta13 * 2^64, about 1e20, so 1e30 is refused and 1e15 below still passes.
  A.re[0] = -1e30;
  try {
    expm(A);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang");
  }
  A.re[0] = -1e15;  // 48 squarings: still computed
  // The scaled entry is about -3.55 and its exponential about 0.029; repeated squaring drives that
  // below the smallest double, so the result is exactly 0.
  EXPECT_EQ(expm(A).re[0], 0.0);
}

TEST(Expm, AgreesWithScipy) {
  const auto ref = test::python_json(std::string(PH_TESTDATA) + "/zuzazid/scipy_referenz.py");
  if (!ref) GTEST_SKIP() << "numpy/scipy not importable";
  for (const auto& fall : (*ref)["expm"]) {
    const int n = fall["n"];
    const Mat X = expm(aus_json(fall["a"], n));
    const Mat R = aus_json(fall["e"], n);
    double groesste = 0, fehler = 0;
    for (int i = 0; i < n * n; ++i) {
      groesste = std::max(groesste, std::hypot(R.re[i], R.im[i]));
      fehler = std::max(fehler, std::hypot(X.re[i] - R.re[i], X.im[i] - R.im[i]));
    }
    // The bound is relative to the largest element of the reference, since entries of an
    // exponential can differ by many orders of magnitude.
    EXPECT_LT(fehler, 1e-11 * groesste) << "n = " << n;
  }
}

// The off-diagonal sum is 0, so the loop ends before any rotation: the eigenvalues stay in
// diagonal order and the vectors are exactly the identity.
TEST(Jacobi, DiagonalMatrixNeedsNoRotation) {
  std::vector<double> w, v;
  jacobi({3, 0, 0, 0, -1, 0, 0, 0, 2}, 3, w, v);
  EXPECT_EQ(w, (std::vector<double>{3, -1, 2}));
  EXPECT_EQ(v, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(Jacobi, AgreesWithNumpyEigh) {
  const auto ref = test::python_json(std::string(PH_TESTDATA) + "/zuzazid/scipy_referenz.py");
  if (!ref) GTEST_SKIP() << "numpy not importable";
  for (const auto& fall : (*ref)["jacobi"]) {
    const int n = fall["n"];
    const std::vector<double> A = fall["a"], w_ref = fall["w"], v_ref = fall["v"];
    std::vector<double> w, v;
    jacobi(A, n, w, v);
    // Sort our pairs like eigh (ascending) and compare eigenvectors up to sign.
    std::vector<int> ord(n);
    for (int i = 0; i < n; ++i) ord[i] = i;
    std::sort(ord.begin(), ord.end(), [&](int a, int b) { return w[a] < w[b]; });
    double skala = 0;
    for (double x : w_ref) skala = std::max(skala, std::fabs(x));
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(w[ord[k]], w_ref[k], 1e-12 * skala);
      double dot = 0;
      // Eigenvectors are columns, so i steps through rows. For unit vectors |dot| = 1 means the
      // same direction; this needs well separated eigenvalues, as a repeated one leaves its
      // vectors free to turn.
      for (int i = 0; i < n; ++i) dot += v[i * n + ord[k]] * v_ref[i * n + k];
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-10) << "eigenvector " << k;
    }
  }
}

TEST(Reell, RefusesImaginaryParts) {
  Klein K(2);
  // 1e-10 lies below the tolerance of 1e-9 and is dropped, while 2e-9 further down lies above it.
  K(0, 1) = cplx(1, 1e-10);
  EXPECT_EQ(reell(K)[1], 1.0);
  K(1, 0) = cplx(0, 2e-9);
  try {
    reell(K);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Matrix ist nicht reell");
  }
}

TEST(Mal, ProductsAndDot) {
  Mat A(2), B(2);
  A.re = {1, 2, 0, 1};
  A.im = {0, 1, 1, 0};
  B.re = {0, 1, 1, 0};
  B.im = {1, 0, 0, 0};
  const Mat P = mal(A, B);
  // Row 0: (1)(i, 1) + (2+i)(1, 0) = (2 + 2i, 1)
  EXPECT_EQ(P.re[0], 2);
  EXPECT_EQ(P.im[0], 2);
  EXPECT_EQ(P.re[1], 1);
  const Vektor v = {cplx(1, 0), cplx(0, 1)};
  // The argument order selects the overload: the row product gives 1 + i * i = 0 here, the column
  // product below 1 + (2 + i) i = 2i, so a mix-up would show.
  const Vektor zeile = mal(v, A);  // v^T A
  EXPECT_EQ(zeile[0], cplx(1, 0) + cplx(0, 1) * cplx(0, 1));
  const Vektor spalte = mal(A, v);  // A v
  EXPECT_EQ(spalte[0], cplx(1, 0) + cplx(2, 1) * cplx(0, 1));
  EXPECT_EQ(punkt(v, v), cplx(0, 0));  // no conjugation: 1 + i^2
  EXPECT_EQ(punkt({}, {}), cplx(0, 0));
}

}  // namespace
}  // namespace zuzazid
