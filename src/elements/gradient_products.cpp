// Weighted gradient products of the node pairs of an element, point by point.
#include "elements/flow_kernels.hpp"
#include "elements/mech_kernels.hpp"

namespace porvane {

namespace {

// General rule over nodes 1..n: P_ij(a, b) = w g_i(a) g_j(b).
void general_products(int ndim, int n, FView<const double, 1> col, double w,
                      FView<double, 2> block) {
  int slot = 0;
  for (int i = 1; i <= n; ++i) {
    const double* gi = &col((i - 1) * ndim + 1);
    for (int j = i + 1; j <= n; ++j) {
      const double* gj = &col((j - 1) * ndim + 1);
      ++slot;
      for (int a = 0; a < ndim; ++a) {
        const double wa = w * gi[a];
        for (int b = 0; b < ndim; ++b) block(a * ndim + b + 1, slot) = wa * gj[b];
      }
    }
  }
}

// Finite-volume triangle: c u (x) v per edge, from the edge data of the column.
void finite_volume_products(FView<const double, 1> col, FView<double, 2> block) {
  for (int m = 0; m < 3; ++m) {
    const int u = 7 + 4 * m, v = u + 2;
    const double c = col(19 + m);
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) block(a * 2 + b + 1, m + 1) = c * col(u + a) * col(v + b);
  }
}

// Joint element: flow along the joint (first component) and exchange across it (second).
void joint_products(FView<const double, 1> col, FView<double, 2> block) {
  const double q = col(7);
  const double e1[6] = {0.25 * q, -0.25 * q, -0.25 * q, -0.25 * q, -0.25 * q, 0.25 * q};
  const double e4[6] = {-q / 3, -q / 6, q / 6, q / 6, -q / 6, -q / 3};
  for (int s = 1; s <= 6; ++s) {
    block(1, s) = e1[s - 1];
    block(2, s) = 0.0;
    block(3, s) = 0.0;
    block(4, s) = e4[s - 1];
  }
}

// Joint wedge: exact integrals over the wedge of the products of N = L_k (1 - zeta) and
// L_k zeta (faces of nodes 1-3 and 4-6).
void wedge_products(FView<const double, 1> col, double w, FView<double, 2> block) {
  const double area = col(7), h = col(8);
  int slot = 0;
  for (int i = 1; i <= 6; ++i) {
    const int k = i <= 3 ? i : i - 3;
    const double si = i <= 3 ? -1.0 : 1.0;
    for (int j = i + 1; j <= 6; ++j) {
      const int l = j <= 3 ? j : j - 3;
      const double sj = j <= 3 ? -1.0 : 1.0;
      ++slot;
      const bool same_face = (i <= 3) == (j <= 3);
      const double f = same_face ? w / 3 : w / 6;
      const double gk[2] = {col(2 * k - 1), col(2 * k)};
      const double gl[2] = {col(2 * l - 1), col(2 * l)};
      for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) block(a * 3 + b + 1, slot) = f * gk[a] * gl[b];
        block(a * 3 + 3, slot) = sj * gk[a] * area / 6;  // (a, z)
        block(6 + a + 1, slot) = si * gl[a] * area / 6;  // (z, b)
      }
      block(9, slot) = k != l ? si * sj * area / (12 * h) : -area / (6 * h);
    }
  }
}

}  // namespace

void point_gradient_products(int ndim, int n, FView<const double, 1> column, double w,
                             int ltype, FView<double, 2> block) {
  if (ndim == 1) {
    // Every 1-D element is the two-node bar.
    block(1, 1) = w * column(1) * column(2);
    return;
  }
  if (ndim == 2) {
    switch (ltype) {
      case 1: general_products(2, 3, column, w, block); return;
      case 8: general_products(2, 2, column, w, block); return;
      case 12: general_products(2, 6, column, w, block); return;
      case 14: finite_volume_products(column, block); return;
      case 16: joint_products(column, block); return;
      default: general_products(2, 4, column, w, block); return;
    }
  }
  if (ndim == 3) {
    switch (ltype) {
      case 1: case 2: case 3: case 8: case 25: case 26: case 33:
        general_products(3, n, column, w, block);
        return;
      case 23: wedge_products(column, w, block); return;
      default: return;
    }
  }
}

void shape_functions_ip(const ElementDims& d, Channels& ch, int n, int npts,
                        FView<const double, 2> gradn_e, FView<const double, 1> volgp_e, int ltype,
                        FView<double, 3> gradprod, FView<double, 3> bmat) {
  for (int p = 1; p <= npts; ++p)
    point_gradient_products(d.ndim, n, gradn_column(gradn_e, p), volgp_e(p), ltype,
                            gradprod_block(gradprod, p));
  const bool keeps_b = (d.ndim == 2 && (ltype == 2 || ltype == 5 || ltype == 9 || ltype == 12 ||
                                        ltype == 14 || ltype == 16)) ||
                       (d.ndim == 3 && (ltype == 3 || ltype == 33));
  if (keeps_b) shape_ni_over_r(d, ch, n, npts, gradn_e, ltype, bmat);
}

void sum_gradprod_blocks(FView<double, 3> gradprod, int npts) {
  const idx_t len = gradprod.extent(1) * gradprod.extent(2);
  double* b1 = &gradprod(1, 1, 1);
  for (int p = 2; p <= npts; ++p) {
    const double* bp = &gradprod(1, 1, p);
    for (idx_t k = 0; k < len; ++k) b1[k] += bp[k];
  }
}

}  // namespace porvane
