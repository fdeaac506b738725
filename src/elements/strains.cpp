/*
 * Computes strains at each integration point from nodal displacements, builds the 6×6 matrix that
 * rotates a strain vector, and reduces six-component vectors to two invariants. strains_all_points
 * copies each element's displacements into the scratch buffers. For the types that read stored
 * matrices, it first fills those matrices with shape_ni_over_r. It then calls calc_strain at each
 * point, which picks its formula by ndim and ltype, and halves the shears. stress_invariants reads
 * arrays laid out like eps.
 */
#include "elements/strains.hpp"

#include <algorithm>
#include <cmath>

#include "elements/mech_kernels.hpp"

namespace porvane {

namespace {

// Writes only rows 1..rows of s as the product b·ue. In 2-D this fills xx, yy, zz and xy.
void strain_from_matrix(int rows, int cols, FView<const double, 2> b, FView<const double, 1> ue,
                        FView<double, 1> s) {
  for (int k = 1; k <= rows; ++k) {
    double v = 0.0;
    for (int c = 1; c <= cols; ++c) v += b(k, c) * ue(c);
    s(k) = v;
  }
}

}  // namespace

void calc_strain(const ElementDims& d, int n, FView<const double, 1> col, int ltype,
                 FView<const double, 1> ue, FView<double, 1> s, FView<const double, 2> b_point) {
  // Every component is cleared first because each branch writes only some of them; ltype 8 and the
  // unlisted 3-D types return all zeros.
  for (int k = 1; k <= nstress; ++k) s(k) = 0.0;
  if (d.ndim == 1) {
    // Every 1-D element is the two-node bar.
    s(1) = col(1) * ue(1) + col(2) * ue(2);
    // Mean of the two axial displacements over the radius in col(ngradn1); for ue = (0.1, 0.3) and
    // radius 2, s(2) = 0.25·0.4 = 0.1.
    if (d.iaxisym > 0) s(2) = 0.5 / col(d.ngradn1) * (ue(1) + ue(2));
    return;
  }
  if (d.ndim == 2) {
    switch (ltype) {
      case 2: case 5: case 12:
        strain_from_matrix(4, 2 * n, b_point, ue, s);
        return;
      case 8:
        return;
      case 16: {
        // Mean jump of the faces 2-3 against 1-4, turned to global axes.
        const double du = ((ue(3) + ue(5)) - (ue(1) + ue(7))) / 2;
        const double dv = ((ue(4) + ue(6)) - (ue(2) + ue(8))) / 2;
        const double sn = col(3), cs = col(4);
        const double a = cs * du + sn * dv;  // sliding
        const double b = cs * dv - sn * du;  // opening
        s(1) = (sn * b - cs * a) * sn;
        s(2) = (sn * a + cs * b) * cs;
        s(4) = (cs * cs - sn * sn) * a - 2 * sn * cs * b;
        return;
      }
      default: {
        double exx = 0, eyy = 0, gxy = 0, ur = 0;
        const int rc = radial_component(d);
        for (int i = 1; i <= n; ++i) {
          const double gx = col(2 * i - 1), gy = col(2 * i);
          const double ux = ue(2 * i - 1), uy = ue(2 * i);
          exx += gx * ux;
          eyy += gy * uy;
          gxy += gy * ux + gx * uy;
          // radial_component chooses x (1) or y as the radial direction, and ur sums that
          // displacement over the nodes.
          ur += rc == 1 ? ux : uy;
        }
        s(1) = exx;
        s(2) = eyy;
        s(4) = gxy;
        // Mean radial displacement over the radius; n = 4, ur = 0.4 and radius 2 give 0.05.
        if (d.iaxisym > 0) s(3) = ur / (col(d.ngradn1) * n);
        return;
      }
    }
  }
  if (d.ndim == 3) {
    switch (ltype) {
      case 1: case 2: case 25: case 26:
        for (int i = 1; i <= n; ++i) {
          const double gx = col(3 * i - 2), gy = col(3 * i - 1), gz = col(3 * i);
          const double ux = ue(3 * i - 2), uy = ue(3 * i - 1), uz = ue(3 * i);
          s(1) += gx * ux;
          s(2) += gy * uy;
          s(3) += gz * uz;
          s(4) += gy * ux + gx * uy;
          s(5) += gz * uy + gy * uz;
          s(6) += gz * ux + gx * uz;
        }
        return;
      case 3: case 33:
        strain_from_matrix(6, 3 * n, b_point, ue, s);
        return;
      case 23: {
        const double h = col(8);
        double dz[3] = {0, 0, 0};
        for (int k = 1; k <= 3; ++k) {
          const double a = col(2 * k - 1), b = col(2 * k);
          double um[3];
          for (int c = 0; c < 3; ++c) {
            um[c] = (ue(3 * (k - 1) + c + 1) + ue(3 * (k + 2) + c + 1)) / 2;
            dz[c] += ue(3 * (k + 2) + c + 1) - ue(3 * (k - 1) + c + 1);
          }
          s(1) += a * um[0];
          s(2) += b * um[1];
          s(4) += b * um[0] + a * um[1];
          s(5) += b * um[2];
          s(6) += a * um[2];
        }
        // dz[2] = 0.03 and h = 0.5 give 0.03/3/0.5 = 0.02.
        s(3) = dz[2] * (1.0 / 3) / h;
        s(5) += dz[1] * (1.0 / 3) / h;
        s(6) += dz[0] * (1.0 / 3) / h;
        return;
      }
      default:
        return;
    }
  }
}

void strains_all_points(const ElementDims& d, Channels& ch, int ndf, FView<const double, 1> u,
                        FView<const int, 1> nvalel, FView<const int, 1> nnel,
                        FView<const int, 2> lnods, FView<const int, 1> ltype,
                        FView<const double, 3> gradn, FView<double, 3> eps,
                        StrainScratch& scratch) {
  std::fill_n(eps.data(), eps.size(), 0.0);
  FView<double, 3> bmat(scratch.bmat.data(), d.nbrows, d.ndim * d.mnnel, d.mnval);
  FView<double, 1> ue(scratch.ue.data(), d.ndim * d.mnnel);
  // Only elements that have a slot in the strain array (all of them when nelstr = numel).
  const int nel = static_cast<int>(std::min<idx_t>(d.numel, eps.extent(3)));
  for (int e = 1; e <= nel; ++e) {
    // Points beyond the second extent of eps are skipped, so those slots stay 0.
    const int n = nnel(e), lt = ltype(e), npts = std::min<int>(nvalel(e), eps.extent(2));
    for (int k = 1; k <= n; ++k) {
      const int g = lnods(k, e);
      // Only the first ndim unknowns of each node, out of ndf, are read as displacements.
      for (int a = 1; a <= d.ndim; ++a) ue((k - 1) * d.ndim + a) = u((g - 1) * ndf + a);
    }
    const auto gradn_e = element_gradn(gradn, e);
    // Stored matrices are built once per element, before its point loop, and only for these types.
    if ((d.ndim == 3 && (lt == 3 || lt == 33)) ||
        (d.ndim == 2 && (lt == 2 || lt == 5 || lt == 9 || lt == 12)))
      shape_ni_over_r(d, ch, n, npts, gradn_e, lt, bmat);
    for (int p = 1; p <= npts; ++p) {
      FView<double, 1> s(&eps(1, p, e), nstress);
      calc_strain(d, n, gradn_column(gradn_e, p), lt, ue, s, bmat_point(FView<const double, 3>(bmat), p));
      // Components 4..nstress become tensor shears; an engineering gxy of 0.02 is stored as 0.01.
      for (int k = 4; k <= nstress; ++k) s(k) *= 0.5;
    }
  }
}

void rot_strain_matrix(FView<double, 2> T, double A, double B) {
  const double sa = std::sin(A), ca = std::cos(A), sb = std::sin(B), cb = std::cos(B);
  // a(p, k): component k of rotated axis p.
  const double a[3][3] = {{ca * cb, sa * cb, -sb}, {-sa, ca, 0.0}, {ca * sb, sa * sb, cb}};
  // Shear components 4, 5, 6 are the pairs (1, 2), (2, 3), (3, 1).
  constexpr int pair[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (int p = 0; p < 3; ++p) {
    const int q1 = pair[p][0], q2 = pair[p][1];
    for (int k = 0; k < 3; ++k) {
      // Normal rows take a_pk² on normal strains and a_pk1·a_pk2 on engineering shears. Shear rows
      // take 2·a_q1k·a_q2k on normals and the symmetric sum on shears.
      T(p + 1, k + 1) = a[p][k] * a[p][k];
      T(p + 4, k + 1) = 2.0 * a[q1][k] * a[q2][k];
      const int k1 = pair[k][0], k2 = pair[k][1];
      T(p + 1, k + 4) = a[p][k1] * a[p][k2];
      T(p + 4, k + 4) = a[q1][k1] * a[q2][k2] + a[q1][k2] * a[q2][k1];
    }
  }
}

void stress_invariants(FView<const double, 3> v, FView<const int, 1> nvalel,
                       FView<double, 3> out) {
  std::fill_n(out.data(), out.size(), 0.0);
  // Elements are limited by both the extent of out and the length of nvalel.
  const idx_t nel = std::min(out.extent(3), nvalel.extent(1));
  const idx_t ns = v.extent(1);
  for (idx_t e = 1; e <= nel; ++e) {
    const idx_t np = std::min<idx_t>(nvalel(e), out.extent(2));
    for (idx_t p = 1; p <= np; ++p) {
      double w[6] = {};
      // Components past ns stay 0. The sign flip counts compression as positive.
      for (idx_t c = 1; c <= std::min<idx_t>(ns, 6); ++c) w[c - 1] = -v(c, p, e);
      out(1, p, e) = w[0] + w[1] + w[2];
      // w = (1, 0, 0, 0, 0, 0) gives out1 = 1 and out2 = sqrt(4/3) ≈ 1.155.
      out(2, p, e) = std::sqrt(2.0 / 3.0 *
                                   ((w[0] - w[1]) * (w[0] - w[1]) + (w[1] - w[2]) * (w[1] - w[2]) +
                                    (w[2] - w[0]) * (w[2] - w[0])) +
                               w[3] * w[3] + w[4] * w[4] + w[5] * w[5]);
    }
  }
}

}  // namespace porvane
