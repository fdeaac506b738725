// Element advection matrix of the component transport equations.
#include "chemistry/transport/advection_matrix.hpp"

#include "base/fatal.hpp"

namespace porvane::chem::transport {

namespace {

// q . grad N_i at the point whose column is p.
double flux_gradient(int ndim, int i, FView<const double, 1> q, FView<const double, 2> shape,
                     int p) {
  double g = 0.0;
  for (int d = 1; d <= ndim; ++d) g += q(d) * shape((i - 1) * ndim + d, p);
  return g;
}

// Linear simplex: grad N_i is constant and the integral of N_j is V / nnel, so every column
// of M is (V / nnel) (q . grad N_i).
void simplex_advection(int ndim, int nnel, FView<const double, 1> q,
                       FView<const double, 2> shape, FView<double, 2> M, double V) {
  const double share = V / nnel;
  for (int i = 1; i <= nnel; ++i) {
    const double m = share * flux_gradient(ndim, i, q, shape, 1);
    for (int j = 1; j <= nnel; ++j) M(i, j) = m;
  }
}

}  // namespace

void advection_matrix(Channels& ch, int ndim, int nnel, int ltype, FView<const double, 1> q,
                      FView<const double, 2> shape, FView<double, 2> M, double V,
                      FView<const double, 1> weights, int unit) {
  if (ndim == 1 && ltype == 1) {
    // Two-node bar: half of the length with each node.
    for (int i = 1; i <= nnel; ++i) {
      const double m = 0.5 * V * q(1) * shape(i, 1);
      for (int j = 1; j <= nnel; ++j) M(i, j) = m;
    }
    return;
  }
  if ((ndim == 2 || ndim == 3) && ltype == 1) {
    simplex_advection(ndim, nnel, q, shape, M, V);
    return;
  }
  if (ndim == 2 && ltype == 5) {
    // Bilinear quadrilateral: the four Gauss points, N_j(p) after the point's derivatives.
    for (int j = 1; j <= nnel; ++j)
      for (int i = 1; i <= nnel; ++i) M(i, j) = 0.0;
    for (int p = 1; p <= 4; ++p) {
      const double w = weights(p);
      for (int i = 1; i <= nnel; ++i) {
        const double g = w * flux_gradient(ndim, i, q, shape, p);
        for (int j = 1; j <= nnel; ++j) M(i, j) += g * shape(nnel * ndim + j, p);
      }
    }
    return;
  }
  fatal_stop(ch, unit,
             {"stop, element type not supported in geochem",
              "only triangle, quadrilateral or tetrahedra are supported",
              "subroutine advection_matrix"});
}

}  // namespace porvane::chem::transport
