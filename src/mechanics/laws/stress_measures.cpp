/*
 * Stateless stress measures and a dense column-major product; the vector form of mat_mult_tail
 * views x and y as n-by-1 matrices and reuses the matrix form.
 */
#include "mechanics/laws/stress_measures.hpp"

#include <cmath>

namespace porvane::mech {

double calc_j2(FView<const double, 1> s) {
  // Pairwise differences give the deviatoric part without forming the deviator: (3,0,0,0,0,0)
  // gives 18/6 = 3, half the squared deviator (2,-1,-1).
  const double d12 = s(1) - s(2), d23 = s(2) - s(3), d31 = s(3) - s(1);
  return (d12 * d12 + d23 * d23 + d31 * d31) / 6.0 + s(4) * s(4) + s(5) * s(5) + s(6) * s(6);
}

double vec_sum(int n, FView<const double, 1> v) {
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += v(i);
  return sum / n;
}

double equiv_stress(FView<const double, 1> v) { return equiv_stress_n(6, 3, v); }

double equiv_stress_n(int n, int nn, FView<const double, 1> v) {
  const double m = (v(1) + v(2) + v(3)) / 3.0;
  double normal = 0.0;
  for (int i = 1; i <= nn; ++i) normal += (v(i) - m) * (v(i) - m);
  double shear = 0.0;
  for (int i = nn + 1; i <= n; ++i) shear += v(i) * v(i);
  // For (1,0,0,0,0,0): m = 1/3, squared deviations sum to 2/3, and times 1.5 the measure is 1.
  return std::sqrt(1.5 * (normal + 0.25 * shear));
}

void mat_mult_tail(int n, FView<const double, 2> A, FView<const double, 2> B, int m,
                   FView<double, 2> C) {
  if (n <= 0 || m <= 0) return;
  for (int j = 1; j <= m; ++j) {
    // Each column of C is cleared before it accumulates, and k outside i reads A by columns.
    for (int i = 1; i <= n; ++i) C(i, j) = 0.0;
    for (int k = 1; k <= n; ++k) {
      const double b = B(k, j);
      for (int i = 1; i <= n; ++i) C(i, j) += A(i, k) * b;
    }
  }
}

void mat_mult_tail(int n, FView<const double, 2> A, FView<const double, 1> x, FView<double, 1> y) {
  if (n <= 0) return;
  mat_mult_tail(n, A, FView<const double, 2>(x.data(), n, 1), 1, FView<double, 2>(y.data(), n, 1));
}

}  // namespace porvane::mech
