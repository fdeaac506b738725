// Stress measures of a six-component vector (xx, yy, zz, xy, yz, zx, the first three
// normal) and the dense matrix product that the mechanics share.  They keep no state and
// check no input.
#pragma once

#include "base/fview.hpp"

namespace porvane::mech {

// Second invariant of the deviator of the stress s(1..6):
// J2 = ((s1 - s2)^2 + (s2 - s3)^2 + (s3 - s1)^2)/6 + s4^2 + s5^2 + s6^2.
double calc_j2(FView<const double, 1> s);

// Mean of the first n values of v (n >= 1); with n = 3 on a stress, the mean stress p,
// tension positive.
double vec_sum(int n, FView<const double, 1> v);

// Equivalent measure of a six-component vector, with m the mean of the normal components:
// sqrt(1.5 ((v1 - m)^2 + (v2 - m)^2 + (v3 - m)^2 + 0.25 (v4^2 + v5^2 + v6^2))).
// Of a strain with engineering shears it is the equivalent deviatoric strain; the weight
// 0.25 on the shear components is the law's own, neither 2 (von Mises stress) nor 0.5.
double equiv_stress(FView<const double, 1> v);

// The same measure for n components of which the first nn are normal: the mean is always
// that of v1, v2, v3, the squared deviations run over 1..nn and the weighted squares over
// nn+1..n.  equiv_stress_n(6, 3, v) = equiv_stress(v).
double equiv_stress_n(int n, int nn, FView<const double, 1> v);

// C(n, m) := A(n, n) B(n, m), C zeroed first; nothing happens when n <= 0 or m <= 0.  C must
// not overlap A or B.
void mat_mult_tail(int n, FView<const double, 2> A, FView<const double, 2> B, int m,
                   FView<double, 2> C);
// The product with one column: y(n) := A(n, n) x(n).
void mat_mult_tail(int n, FView<const double, 2> A, FView<const double, 1> x, FView<double, 1> y);

}  // namespace porvane::mech
