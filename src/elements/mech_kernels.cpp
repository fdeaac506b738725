// Stiffness, coupling, internal force and equivalent nodal vector of one integration point.
#include "elements/mech_kernels.hpp"

#include <array>
#include <cmath>

namespace porvane {

namespace {

// Stress row of the product of gradient component c of a node with its displacement
// component a in the plain strain-displacement columns (both counted from 1).
constexpr int stress_row(int ndim, int a, int c) {
  if (ndim == 1) return 1;
  if (ndim == 2) {
    constexpr int t[2][2] = {{1, 4}, {4, 2}};
    return t[a - 1][c - 1];
  }
  constexpr int t[3][3] = {{1, 4, 6}, {4, 2, 5}, {6, 5, 3}};
  return t[a - 1][c - 1];
}

int hoop_row(int ndim) { return ndim == 1 ? 2 : 3; }

bool stored_b_stiffness(int ndim, int ltype) {
  if (ndim == 2) return ltype == 2 || ltype == 5 || ltype == 9 || ltype == 12 || ltype == 14;
  if (ndim == 3) return ltype == 3 || ltype == 33;
  return false;
}

// Hoop data of the gradient-product types: the weight N̄ with which every node's radial
// displacement enters the hoop strain of the point.  The strain takes the mean nodal radial
// displacement over the radius of the point (calc_strain), so the hoop row of B is N̄/r for
// every node and the hoop-hoop term is N̄²/r²: the stiffness is then exactly the derivative of
// the internal force of the strain's stress, and a linear problem converges in one correction.
struct Hoop {
  bool on = false;
  double nbar = 0;
};
Hoop stiffness_hoop(const ElementDims& d, int ltype) {
  if (d.iaxisym < 1) return {};
  if (d.ndim == 1) return {true, 0.5};
  if (d.ndim != 2) return {};
  switch (ltype) {
    case 1: return {true, 1.0 / 3};
    case 3: return {true, 0.25};
    // Two-point quadrilaterals: the hoop strain is the mean nodal radial displacement over r.
    case 4: case 6: return {true, 0.25};
    default: return {};
  }
}

// K = w B^T (D B) with the stored matrix of NB rows; insym = 0 mirrors the upper triangle.
// B is copied by rows into local fixed-size storage, so that each column of K is a sum of NB
// contiguous rows.
template <int NB>
void stiffness_stored(int nc, FView<const double, 2> dmat, FView<const double, 2> b, double w,
                      FView<double, 2> K, int insym) {
  constexpr int max_cols = 30;
  alignas(32) double bt[NB][max_cols];  // B by rows
  double dl[NB][NB];
  for (int q = 0; q < NB; ++q)
    for (int p = 0; p < NB; ++p) dl[p][q] = dmat(p + 1, q + 1);
  for (int c = 0; c < nc; ++c)
    for (int p = 0; p < NB; ++p) bt[p][c] = b(p + 1, c + 1);
  for (int beta = 0; beta < nc; ++beta) {
    // (D B)(:, beta), times w.
    double db[NB];
    for (int p = 0; p < NB; ++p) {
      double s = 0.0;
      for (int q = 0; q < NB; ++q) s += dl[p][q] * bt[q][beta];
      db[p] = w * s;
    }
    alignas(32) double kcol[max_cols] = {};
    const int rows = insym != 0 ? nc : beta + 1;
    for (int p = 0; p < NB; ++p) {
      const double f = db[p];
      if (f == 0.0) continue;
      for (int alpha = 0; alpha < rows; ++alpha) kcol[alpha] += bt[p][alpha] * f;
    }
    double* kc = &K(1, beta + 1);
    for (int alpha = 0; alpha < rows; ++alpha) kc[alpha] = kcol[alpha];
  }
  if (insym == 0)
    for (int beta = 1; beta <= nc; ++beta)
      for (int alpha = beta + 1; alpha <= nc; ++alpha) K(alpha, beta) = K(beta, alpha);
}

// Off-diagonal blocks K_ij = B_i^T D B_j from the stored products G_ij, then the diagonal
// blocks from the zero row sums.  The entries of D that meet the plain columns are gathered
// once: E[a][b][c][e] = D(row of (a, c), row of (b, e)).
template <int ND>
void product_blocks(int n, FView<const double, 2> dmat, FView<const double, 2> gp,
                    FView<double, 2> K) {
  double E[ND][ND][ND][ND];
  for (int a = 0; a < ND; ++a)
    for (int b = 0; b < ND; ++b)
      for (int c = 0; c < ND; ++c)
        for (int e = 0; e < ND; ++e)
          E[a][b][c][e] = dmat(stress_row(ND, a + 1, c + 1), stress_row(ND, b + 1, e + 1));
  const int nc = ND * n;
  for (int b = 1; b <= nc; ++b)
    for (int a = 1; a <= nc; ++a) K(a, b) = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const int s = pair_slot(i, j, n);
      double g[ND][ND];
      for (int c = 0; c < ND; ++c)
        for (int e = 0; e < ND; ++e) g[c][e] = gp(c * ND + e + 1, s);
      for (int a = 0; a < ND; ++a)
        for (int b = 0; b < ND; ++b) {
          double k = 0.0;
          for (int c = 0; c < ND; ++c)
            for (int e = 0; e < ND; ++e) k += g[c][e] * E[a][b][c][e];
          K((i - 1) * ND + a + 1, (j - 1) * ND + b + 1) = k;
          K((j - 1) * ND + b + 1, (i - 1) * ND + a + 1) = k;
        }
    }
  for (int i = 1; i <= n; ++i) {
    double s[ND][ND] = {};
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      for (int b = 0; b < ND; ++b)
        for (int a = 0; a < ND; ++a) s[a][b] += K((i - 1) * ND + a + 1, (j - 1) * ND + b + 1);
    }
    for (int b = 0; b < ND; ++b)
      for (int a = 0; a < ND; ++a) K((i - 1) * ND + a + 1, (i - 1) * ND + b + 1) = -s[a][b];
  }
}

// Gradient-product form: the blocks above, then the hoop terms.
void stiffness_products(const ElementDims& d, int n, int ltype, FView<const double, 2> dmat,
                        FView<const double, 2> gp, FView<const double, 1> col, double w,
                        FView<double, 2> K) {
  const int nd = d.ndim;
  if (nd == 1) product_blocks<1>(n, dmat, gp, K);
  else if (nd == 2) product_blocks<2>(n, dmat, gp, K);
  else product_blocks<3>(n, dmat, gp, K);

  const Hoop hp = stiffness_hoop(d, ltype);
  if (!hp.on) return;
  const double r = col(d.ngradn1);
  const int h = hoop_row(nd);
  const double f = hp.nbar / r;
  if (nd == 1) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        K(i, j) += w * (dmat(1, 2) * col(i) * f + dmat(2, 1) * f * col(j) + dmat(2, 2) * f * f);
    return;
  }
  const int rc = radial_component(d);
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      double A[2][2] = {};
      for (int a = 1; a <= 2; ++a) {
        double s = 0.0;
        for (int c = 1; c <= 2; ++c) s += col(2 * (i - 1) + c) * dmat(stress_row(2, a, c), h);
        A[a - 1][rc - 1] += w * f * s;
      }
      for (int b = 1; b <= 2; ++b) {
        double s = 0.0;
        for (int e = 1; e <= 2; ++e) s += dmat(h, stress_row(2, b, e)) * col(2 * (j - 1) + e);
        A[rc - 1][b - 1] += w * f * s;
      }
      A[rc - 1][rc - 1] += w * dmat(h, h) * f * f;
      for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 2; ++b) {
          K(2 * (i - 1) + a, 2 * (j - 1) + b) += A[a - 1][b - 1];
          if (i < j) K(2 * (j - 1) + b, 2 * (i - 1) + a) += A[a - 1][b - 1];
        }
    }
}

// Joint element: K = A^T M A with A the relative-displacement matrix of point 1 and M the
// integral along the joint of the jump stiffness, linear between the two ends.
void stiffness_joint(FView<const double, 2> dmat, FView<const double, 2> A,
                     FView<const double, 1> col, FView<double, 2> K) {
  const double a = col(3), b = col(4), len = col(7);
  const double f = a * a + b * b;
  const double R[3][2] = {{-a * f, 0.0}, {0.0, b * f}, {b * f, -a * f}};
  constexpr int comp[3] = {1, 2, 4};
  double G[2][2] = {};
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) G[x][y] += R[p][x] * dmat(comp[p], comp[q]) * R[q][y];
  double M[4][4];
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) M[x][y] = len / 6 * (x / 2 == y / 2 ? 2.0 : 1.0) * G[x % 2][y % 2];
  double MA[4][8];
  for (int x = 0; x < 4; ++x)
    for (int c = 1; c <= 8; ++c) {
      double s = 0.0;
      for (int y = 0; y < 4; ++y) s += M[x][y] * A(y + 1, c);
      MA[x][c - 1] = s;
    }
  for (int beta = 1; beta <= 8; ++beta)
    for (int alpha = 1; alpha <= 8; ++alpha) {
      double s = 0.0;
      for (int x = 0; x < 4; ++x) s += A(x + 1, alpha) * MA[x][beta - 1];
      K(alpha, beta) = s;
    }
}

// (B^T v) of displacement component a of node k, plain columns.
double plain_bt(int ndim, FView<const double, 1> col, int k, int a, FView<const double, 1> v) {
  double s = 0.0;
  for (int c = 1; c <= ndim; ++c) s += col((k - 1) * ndim + c) * v(stress_row(ndim, a, c));
  return s;
}
// (B^T v) of column alpha of the stored matrix.
double stored_bt(int nbrows, FView<const double, 2> b, int alpha, FView<const double, 1> v) {
  double s = 0.0;
  for (int p = 1; p <= nbrows; ++p) s += b(p, alpha) * v(p);
  return s;
}

// Joint wedge: in-plane vector b of corner k and the node's layer sign.
void wedge_vectors(FView<const double, 1> col, FView<const double, 1> v, int p, double* b,
                   double* c, double& sp) {
  const int k = p <= 3 ? p : p - 3;
  const double gx = col(2 * k - 1), gy = col(2 * k);
  b[0] = gx * v(1) + gy * v(4);
  b[1] = gx * v(4) + gy * v(2);
  b[2] = gx * v(6) + gy * v(5);
  c[0] = v(6);
  c[1] = v(5);
  c[2] = v(3);
  sp = p <= 3 ? -1.0 : 1.0;
}

}  // namespace

void stiffness_matrix(const ElementDims& d, int n, int ltype, FView<const double, 2> dmat,
                      FView<const double, 2> gp_block, FView<const double, 2> b_point,
                      FView<const double, 1> column, double w, FView<double, 2> K, int insym) {
  if (d.ndim == 2 && ltype == 16) {
    stiffness_joint(dmat, b_point, column, K);
  } else if (stored_b_stiffness(d.ndim, ltype)) {
    if (d.nbrows == 4)
      stiffness_stored<4>(d.ndim * n, dmat, b_point, w, K, insym);
    else
      stiffness_stored<6>(d.ndim * n, dmat, b_point, w, K, insym);
  } else {
    // Every 1-D element is the two-node bar.
    stiffness_products(d, d.ndim == 1 ? 2 : n, ltype, dmat, gp_block, column, w, K);
  }
}

void coupling_matrix(const ElementDims& d, int n, int ltype, FView<const double, 1> v,
                     FView<const double, 1> column, FView<const double, 2> b_point, double w,
                     FView<double, 2> C) {
  const int nd = d.ndim;
  enum class Cols { plain, stored } cols = Cols::plain;
  double nconst = 0.0;  // Nbar_j when constant; 0: the shape-function values of the point
  if (nd == 1) {
    n = 2;
    nconst = 0.5;
  } else if (nd == 2) {
    switch (ltype) {
      case 1: case 14: nconst = 1.0 / 3; break;
      case 3: nconst = 0.25; break;
      case 4: case 6: break;
      case 2: case 5: case 9: case 12: cols = Cols::stored; break;
      case 8:
        for (int j = 1; j <= n; ++j)
          for (int r = 1; r <= nd * n; ++r) C(r, j) = 0.0;
        return;
      case 16: {
        // Normal jump of the joint against the pressure of each end.
        const double m[2] = {-column(3), column(4)}, len = column(7);
        for (int k = 1; k <= 4; ++k) {
          const double sk = (k == 1 || k == 4) ? -1.0 : 1.0;
          for (int j = 1; j <= 4; ++j) {
            const bool same_end = (k <= 2) == (j <= 2);
            for (int c = 1; c <= 2; ++c)
              C(2 * (k - 1) + c, j) = sk * m[c - 1] * len / (same_end ? 6.0 : 12.0);
          }
        }
        return;
      }
      default: return;
    }
  } else if (nd == 3) {
    switch (ltype) {
      case 1: nconst = 0.25; break;
      case 2: case 25: case 26: break;
      case 3: case 33: cols = Cols::stored; break;
      case 8:
        for (int j = 1; j <= n; ++j)
          for (int r = 1; r <= nd * n; ++r) C(r, j) = 0.0;
        return;
      case 23: {
        const double area = column(7);
        for (int p = 1; p <= 6; ++p) {
          double b[3], c[3], sp;
          wedge_vectors(column, v, p, b, c, sp);
          for (int j = 1; j <= 6; ++j) {
            const double lam = (p <= 3) == (j <= 3) ? 1.0 : 0.5;
            const double kap = (p - 1) % 3 == (j - 1) % 3 ? 1.0 : 0.5;
            for (int a = 1; a <= 3; ++a)
              C(3 * (p - 1) + a, j) = w / 9 * lam * b[a - 1] + sp * area / 12 * kap * c[a - 1];
          }
        }
        return;
      }
      default: return;
    }
  } else {
    return;
  }

  for (int k = 1; k <= n; ++k)
    for (int a = 1; a <= nd; ++a) {
      const int alpha = (k - 1) * nd + a;
      const double bt = cols == Cols::stored ? stored_bt(d.nbrows, b_point, alpha, v)
                                             : plain_bt(nd, column, k, a, v);
      for (int j = 1; j <= n; ++j) {
        const double nj = nconst > 0.0 ? nconst : column(nd * n + j);
        C(alpha, j) = w * bt * nj;
      }
    }

  // Hoop terms on the radial component: every node enters the hoop strain with 1/n (the mean
  // nodal radial displacement over r), so the hoop share of the internal force times the
  // scalar's weight Nbar_j; C times a scalar field is then the internal force of v times that
  // field's value at the point, as the stress of the point takes it.
  if (d.iaxisym < 1 || cols == Cols::stored) return;
  if (nd == 1) {
    const double r = column(d.ngradn1);
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) C(i, j) += w * v(2) * 0.5 * nconst / r;
    return;
  }
  if (nd != 2) return;
  const double r = column(d.ngradn1);
  const int rc = radial_component(d);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const double nj = nconst > 0.0 ? nconst : column(2 * n + j);
      C(2 * (i - 1) + rc, j) += w * v(3) * nj / (n * r);
    }
}

void internal_force_vector(const ElementDims& d, int n, int ltype, FView<const double, 1> sigma,
                           FView<const double, 1> column, FView<const double, 2> b_point,
                           double w, FView<double, 1> F) {
  const int nd = d.ndim;
  bool stored = false;
  double hoop_share = 0.0;
  if (nd == 1) {
    n = 2;
    hoop_share = 0.5;
  } else if (nd == 2) {
    switch (ltype) {
      case 2: case 5: case 9: case 12: stored = true; break;
      case 8:
        for (int r = 1; r <= nd * n; ++r) F(r) = 0.0;
        return;
      case 16: {
        const double th = column(1), nx = column(4), ny = column(3), len = column(7);
        const double s1 = std::sin(th), c1 = std::cos(th);
        const double s2 = std::sin(2 * th), c2 = std::cos(2 * th);
        const double sn = s1 * s1 * sigma(1) - s2 * sigma(4) + c1 * c1 * sigma(2);
        const double tau = c2 * sigma(4) + s2 / 2 * (sigma(2) - sigma(1));
        const double t[2] = {nx * tau - ny * sn, nx * sn + ny * tau};
        const double sign[4] = {-1, 1, 1, -1};
        for (int k = 1; k <= 4; ++k)
          for (int c = 1; c <= 2; ++c) F(2 * (k - 1) + c) = sign[k - 1] * len / 2 * t[c - 1];
        return;
      }
      case 4: case 6: hoop_share = 0.25; break;
      default: hoop_share = 1.0 / n; break;
    }
  } else if (nd == 3) {
    switch (ltype) {
      case 1: case 2: case 25: case 26: break;
      case 3: case 33: stored = true; break;
      case 8:
        for (int r = 1; r <= nd * n; ++r) F(r) = 0.0;
        return;
      case 23: {
        const double area = column(7);
        for (int p = 1; p <= 6; ++p) {
          double b[3], c[3], sp;
          wedge_vectors(column, sigma, p, b, c, sp);
          for (int a = 1; a <= 3; ++a) F(3 * (p - 1) + a) = w / 2 * b[a - 1] + sp * area / 3 * c[a - 1];
        }
        return;
      }
      default: return;
    }
  } else {
    return;
  }
  for (int k = 1; k <= n; ++k)
    for (int a = 1; a <= nd; ++a) {
      const int alpha = (k - 1) * nd + a;
      F(alpha) = w * (stored ? stored_bt(d.nbrows, b_point, alpha, sigma)
                             : plain_bt(nd, column, k, a, sigma));
    }
  if (d.iaxisym < 1 || stored || nd == 3) return;
  const double r = column(d.ngradn1);
  if (nd == 1) {
    for (int k = 1; k <= 2; ++k) F(k) += w * sigma(2) * hoop_share / r;
    return;
  }
  const int rc = radial_component(d);
  for (int k = 1; k <= n; ++k) F(2 * (k - 1) + rc) += w * sigma(3) * hoop_share / r;
}

void elem_nodal_vector(int ndim, int n, int ltype, FView<const double, 1> q,
                       FView<const double, 1> column, double w, FView<double, 1> Q) {
  double nconst = 0.0;
  if (ndim == 1) {
    n = 2;
    nconst = 0.5;
  } else if (ndim == 2) {
    switch (ltype) {
      case 1: case 14: nconst = 1.0 / 3; break;
      case 3: nconst = 0.25; break;
      case 2: case 4: case 5: case 6: case 9: case 12: break;
      case 8:
        for (int r = 1; r <= ndim * n; ++r) Q(r) = 0.0;
        return;
      default: return;
    }
  } else if (ndim == 3) {
    switch (ltype) {
      case 1: nconst = 0.25; break;
      case 23: nconst = 1.0 / 6; break;
      case 2: case 25: case 26: case 3: case 33: break;
      case 8:
        for (int r = 1; r <= ndim * n; ++r) Q(r) = 0.0;
        return;
      default: return;
    }
  } else {
    return;
  }
  for (int k = 1; k <= n; ++k) {
    const double nk = nconst > 0.0 ? nconst : column(ndim * n + k);
    for (int a = 1; a <= ndim; ++a) Q((k - 1) * ndim + a) = w * q(a) * nk;
  }
}

}  // namespace porvane
