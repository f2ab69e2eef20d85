#include "zuzazid/klein.h"

namespace zuzazid {

Klein operator*(const Klein& A, const Klein& B) {
  const int n = A.n;
  Klein P(n);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < n; ++k) {
      const cplx a = A(i, k);
      if (a.real() == 0.0 && a.imag() == 0.0) continue;
      for (int j = 0; j < n; ++j) P(i, j) += a * B(k, j);
    }
  }
  return P;
}

Klein operator+(const Klein& A, const Klein& B) {
  Klein S = A;
  S += B;
  return S;
}

Klein operator-(const Klein& A, const Klein& B) {
  Klein S = A;
  for (size_t i = 0; i < S.a.size(); ++i) S.a[i] -= B.a[i];
  return S;
}

Klein operator*(cplx s, const Klein& A) {
  Klein S = A;
  for (auto& x : S.a) x *= s;
  return S;
}

Klein& operator+=(Klein& A, const Klein& B) {
  for (size_t i = 0; i < A.a.size(); ++i) A.a[i] += B.a[i];
  return A;
}

Klein kron(const Klein& A, const Klein& B) {
  const int nA = A.n, nB = B.n, n = nA * nB;
  Klein K(n);
  for (int i = 0; i < nA; ++i)
    for (int j = 0; j < nA; ++j)
      for (int k = 0; k < nB; ++k)
        for (int l = 0; l < nB; ++l) K(i * nB + k, j * nB + l) = A(i, j) * B(k, l);
  return K;
}

Klein adjungiert(const Klein& A) {
  Klein T(A.n);
  for (int i = 0; i < A.n; ++i)
    for (int j = 0; j < A.n; ++j) T(j, i) = std::conj(A(i, j));
  return T;
}

Klein einheit(int32_t n) {
  Klein E(n);
  for (int i = 0; i < n; ++i) E(i, i) = 1.0;
  return E;
}

Klein spin_x() {
  Klein S(3);
  S(0, 1) = S(1, 0) = S(1, 2) = S(2, 1) = kEinsDurchWurzel2;
  return S;
}

Klein spin_y() {
  Klein S(3);
  S(0, 1) = cplx(0, -kEinsDurchWurzel2);
  S(1, 0) = cplx(0, kEinsDurchWurzel2);
  S(1, 2) = cplx(0, -kEinsDurchWurzel2);
  S(2, 1) = cplx(0, kEinsDurchWurzel2);
  return S;
}

Klein spin_z() {
  Klein S(3);
  S(0, 0) = 1.0;
  S(2, 2) = -1.0;
  return S;
}

}  // namespace zuzazid
