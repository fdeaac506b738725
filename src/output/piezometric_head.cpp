/*
 * Computes the liquid piezometric head of one node from its pressure unknowns, its liquid density
 * and its height against the gravity vector.
 */
#include "output/piezometric_head.hpp"

#include <cmath>

namespace porvane {

double piezometric_head(const RunData& rd, std::span<const double> unk2,
                        FView<const double, 3> depvn, std::span<const double> grav,
                        FView<const double, 2> coord, int n) {
  const int ndim = rd.dims.ndim;
  const int ndf = rd.dims.ndf;
  const StoragePositions& q = rd.seq;
  if (rd.opts.ioptpl != 1) return 0.0;
  double g2 = 0.0, z = 0.0;
  for (int i = 1; i <= ndim; ++i) {
    g2 += grav[i - 1] * grav[i - 1];
    z -= grav[i - 1] * coord(i, n);
  }
  const double g = std::sqrt(g2);
  // Unknowns are stored ndf per node, so node n begins at (n-1) ndf, and iordpl and iordpg are
  // 1-based offsets within that block.
  const size_t base = static_cast<size_t>(n - 1) * ndf;
  double p = unk2[base + q.iordpl - 1];
  if (rd.opts.ioptpc == 1) {
    if (rd.opts.ioptpg == 1) p += unk2[base + q.iordpg - 1];
    else if (rd.opts.ioptpg == 0) p += rd.info.pgcons;
  }
  // Without a density slot rho is 0, which the next test turns into a head of 0.
  const double rho = q.iordrhol > 0 ? depvn(2, q.iordrhol, n) : 0.0;
  if (!(rho > 0.0)) return 0.0;
  if (g > 0.0) return (p + rho * z) / (rho * g);
  return p / (9.8e-6 * rho);
}

}  // namespace porvane
