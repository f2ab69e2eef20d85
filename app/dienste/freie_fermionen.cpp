// The exact single-particle evolution of the particle lab's Trotter circuit without interaction.
#include "dienste/teilchenlabor.h"

#include <algorithm>
#include <cmath>

// Without interaction each particle evolves alone, so one n by n complex matrix replaces the
// many-body state. Entries of `besetzt` must lie in 0 to n-1; `d` needs at least n values unless
// all of them are zero.
std::vector<std::vector<double>> Teilchenlabor::freieFermionen(int plaetze, const std::vector<int>& besetzt,
                                                               const std::vector<double>& d, int schritte) {
  const size_t n = size_t(std::max(plaetze, 0));
  // Row i is the site, column j the particle's starting site.
  std::vector<double> re(n * n, 0.0), im(n * n, 0.0);
  for (size_t i = 0; i < n; ++i) re[i * n + i] = 1.0;
  auto dichten = [&] {
    std::vector<double> zeile(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
      double s = 0;
      for (int j : besetzt) s += re[i * n + size_t(j)] * re[i * n + size_t(j)] + im[i * n + size_t(j)] * im[i * n + size_t(j)];
      zeile[i] = s;
    }
    return zeile;
  };
  // Their squares sum to 1, so each pair step keeps a column's norm.
  const double co = 0.9393727128473789, si = 0.34289780745545134;
  const bool phasen = std::any_of(d.begin(), d.end(), [](double x) { return x != 0; });
  std::vector<double> dc(n), ds(n);
  for (size_t i = 0; i < n && phasen; ++i) {
    dc[i] = std::cos(d[i] * theta);
    ds[i] = std::sin(d[i] * theta);
  }
  std::vector<std::vector<double>> zeilen = {dichten()};
  for (int k = 1; k <= schritte; ++k) {
    // Neighbouring bonds share a site, so their order matters: with n = 5 first (0,1) and (2,3),
    // then (1,2) and (3,4).
    for (size_t anfang : {size_t(0), size_t(1)}) {
      for (size_t i = anfang; i + 1 < n; i += 2) {
        double* ra = &re[i * n];
        double* ia = &im[i * n];
        double* rb = &re[(i + 1) * n];
        double* ib = &im[(i + 1) * n];
        for (size_t j = 0; j < n; ++j) {
          const double ar = ra[j], ai = ia[j], br = rb[j], bi = ib[j];
          // As complex numbers a' = co*a - i*si*b and b' = co*b - i*si*a, both from the values
          // saved above.
          ra[j] = ar * co + bi * si;
          ia[j] = ai * co - br * si;
          rb[j] = br * co + ai * si;
          ib[j] = bi * co - ar * si;
        }
      }
    }
    if (phasen) {
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
          const double r = re[i * n + j], m = im[i * n + j];
          re[i * n + j] = dc[i] * r - ds[i] * m;
          im[i * n + j] = ds[i] * r + dc[i] * m;
        }
      }
    }
    // Row 0 is the start, so 5 steps give three rows: steps 0, 2 and 4.
    if (k % 2 == 0) zeilen.push_back(dichten());
  }
  return zeilen;
}
