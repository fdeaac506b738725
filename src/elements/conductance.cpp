// Conductance-type element matrices from the node-pair gradient products.
#include "elements/flow_kernels.hpp"

namespace porvane {

namespace {

// Diagonal from the zero row sums of the off-diagonal entries.
void complete_diagonal(int n, FView<double, 2> M) {
  // After this loop every row of M sums to zero, so M applied to equal nodal values gives zero; it
  // must run after all off-diagonal entries, mirrored ones included, are set.
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j)
      if (j != i) s += M(i, j);
    M(i, i) = -s;
  }
}

}  // namespace

void conductance_matrix(int ndim, int n, FView<const double, 2> C, FView<const double, 2> P,
                        FView<double, 2> M) {
  if (ndim == 1) {
    // The 1-D bar reads only entry 1 of slot 1 and the 1x1 tensor, and writes a 2x2 matrix
    // whatever n is.
    const double c = P(1, 1) * C(1, 1);
    M(1, 1) = -c;
    M(1, 2) = c;
    M(2, 1) = c;
    M(2, 2) = -c;
    return;
  }
  if (ndim != 2 && ndim != 3) return;
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      // For n = 3 the pairs (1,2), (1,3) and (2,3) give slots 1, 2 and 3.
      const int s = pair_slot(i, j, n);
      double m = 0.0;
      for (int a = 1; a <= ndim; ++a)
        for (int b = 1; b <= ndim; ++b) m += P((a - 1) * ndim + b, s) * C(a, b);
      M(i, j) = m;
      M(j, i) = m;
    }
  }
  complete_diagonal(n, M);
}

void conductance_matrix_pre(int ndim, int n, FView<const double, 2> P, FView<double, 2> M) {
  if (ndim == 1) {
    const double c = P(1, 1);
    M(1, 1) = -c;
    M(1, 2) = c;
    M(2, 1) = c;
    M(2, 2) = -c;
    return;
  }
  if (ndim != 2 && ndim != 3) return;
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const int s = pair_slot(i, j, n);
      double m = 0.0;
      // Only the entries with a equal to b are summed, which in 2-D are entries 1 and 4: the plain
      // dot product of the two gradients.
      for (int a = 1; a <= ndim; ++a) m += P((a - 1) * ndim + a, s);
      M(i, j) = m;
      M(j, i) = m;
    }
  }
  complete_diagonal(n, M);
}

}  // namespace porvane
