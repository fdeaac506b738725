// Element flux vectors, the element gravity vector and the dispersion tensor.
#include <cmath>

#include "elements/flow_kernels.hpp"

namespace porvane {

namespace {

// none leaves the flux as the function set it; mean averages the first k columns; centre uses
// column k alone; joint and wedge use their own difference formulas.
enum class Rule { none, mean, centre, joint, wedge };
struct PointSet {
  Rule rule;
  int k;  // points averaged (mean), or the centre column (centre)
};

// Points whose gradients give the element-mean gradient of gravity_flux_terms and
// gravity_flux_terms_post.
PointSet flux_points(int ndim, int ltype) {
  // The 1-D bar has one column.
  if (ndim == 1) return {Rule::mean, 1};
  if (ndim == 2) {
    switch (ltype) {
      case 4: case 6: return {Rule::mean, 2};
      case 2: case 5: return {Rule::mean, 4};
      case 12: return {Rule::mean, 3};
      // Type 7 gets no flux from these kernels.
      case 7: return {Rule::none, 0};
      case 16: return {Rule::joint, 0};
      default: return {Rule::mean, 1};
    }
  }
  if (ndim == 3) {
    switch (ltype) {
      case 1: case 8: return {Rule::mean, 1};
      case 2: return {Rule::mean, 2};
      case 3: return {Rule::mean, 8};
      case 25: return {Rule::mean, 3};
      case 26: return {Rule::mean, 6};
      case 33: return {Rule::mean, 4};
      case 23: return {Rule::wedge, 0};
      default: return {Rule::none, 0};
    }
  }
  return {Rule::none, 0};
}

// flux_terms_post: the same points, but the centre column where an element keeps one.
PointSet post_points(int ndim, int ltype) {
  // These are the centre columns that the gradn layout places after the points.
  if (ndim == 2 && ltype == 5) return {Rule::centre, 5};
  if (ndim == 3 && ltype == 3) return {Rule::centre, 9};
  return flux_points(ndim, ltype);
}

// d = sum over j of G_j u_j with G_j the mean gradient of node j over the point set.
void mean_gradient(int ndim, int n, FView<const double, 2> g, PointSet ps,
                   FView<const double, 1> u, double* d) {
  for (int c = 0; c < ndim; ++c) d[c] = 0.0;
  // For centre the loop runs over column k only.
  const int first = ps.rule == Rule::centre ? ps.k : 1;
  for (int p = first; p <= ps.k; ++p)
    for (int j = 1; j <= n; ++j)
      for (int c = 0; c < ndim; ++c) d[c] += g((j - 1) * ndim + c + 1, p) * u(j);
  // Four points are summed and then divided by 4; a single point needs no division.
  if (ps.rule == Rule::mean && ps.k > 1)
    for (int c = 0; c < ndim; ++c) d[c] /= ps.k;
}

// Joint element: axial difference between the ends 1-2 and 3-4 over the joint length, and
// transverse difference between the faces 1-4 and 2-3.
void joint_differences(FView<const double, 2> g, FView<const double, 1> u, double& dax,
                       double& dtra) {
  // With u = (1, 1, 0, 0) this gives dax = 1/g(7,1); with u = (1, 0, 0, 1) it gives dtra = 1.
  dax = ((u(1) + u(2)) - (u(3) + u(4))) * 0.5 / g(7, 1);
  dtra = ((u(1) + u(4)) - (u(2) + u(3))) * 0.5;
}

// Joint wedge: in-plane gradient of the face means and the difference across the thickness.
void wedge_gradient(FView<const double, 2> g, FView<const double, 1> u, double* d) {
  d[0] = d[1] = 0.0;
  for (int k = 1; k <= 3; ++k) {
    // Nodes k and k+3 face each other across the thickness, so their mean gives the in-plane
    // value.
    const double um = (u(k) + u(k + 3)) / 2;
    d[0] += g(2 * k - 1, 1) * um;
    d[1] += g(2 * k, 1) * um;
  }
  // The face sums are divided by 3 to give face means, and by the thickness g(8,1).
  d[2] = (u(4) + u(5) + u(6) - u(1) - u(2) - u(3)) / (3 * g(8, 1));
}

void tensor_times(int ndim, double f, FView<const double, 2> K, const double* d,
                  FView<double, 1> q) {
  for (int c = 1; c <= ndim; ++c) {
    double s = 0.0;
    for (int e = 1; e <= ndim; ++e) s += K(c, e) * d[e - 1];
    q(c) = f * s;
  }
}

}  // namespace

void gravity_flux_terms(int ndim, int n, FView<const double, 2> gradn_e, int ltype, double kappa,
                        double mu, double rho, FView<const double, 2> K,
                        FView<const double, 1> grav, FView<const double, 1> u,
                        FView<double, 1> q) {
  for (int c = 1; c <= ndim; ++c) q(c) = 0.0;
  const PointSet ps = flux_points(ndim, ltype);
  // The minus sign gives q = -(kappa/mu) K (grad u - rho grav).
  const double f = -(kappa / mu);
  double d[3];
  switch (ps.rule) {
    case Rule::none:
      return;
    case Rule::joint: {
      double dax, dtra;
      joint_differences(gradn_e, u, dax, dtra);
      q(1) = f * K(1, 1) * (dax - rho * grav(1));
      // Only the axial term carries gravity; the transverse term uses K(2,2) and dtra alone.
      q(2) = (kappa / mu) * K(2, 2) * dtra;
      return;
    }
    case Rule::wedge:
      wedge_gradient(gradn_e, u, d);
      break;
    default:
      mean_gradient(ndim, n, gradn_e, ps, u, d);
      break;
  }
  // Gravity is subtracted from every component before the tensor product.
  for (int c = 0; c < ndim; ++c) d[c] -= rho * grav(c + 1);
  tensor_times(ndim, f, K, d, q);
}

void gravity_flux_terms_post(int ndim, int n, FView<const double, 2> gradn_e, int ltype,
                             double s, FView<const double, 1> u, FView<double, 1> q) {
  // q is not zeroed, so Rule::none leaves the caller's values in place.
  const PointSet ps = flux_points(ndim, ltype);
  double d[3];
  switch (ps.rule) {
    case Rule::none:
      return;
    case Rule::joint: {
      double dax, dtra;
      joint_differences(gradn_e, u, dax, dtra);
      q(1) = -s * dax;
      q(2) = -s * dtra;
      return;
    }
    case Rule::wedge:
      wedge_gradient(gradn_e, u, d);
      break;
    default:
      mean_gradient(ndim, n, gradn_e, ps, u, d);
      break;
  }
  // s is a scalar, so no tensor is applied here.
  for (int c = 1; c <= ndim; ++c) q(c) = -s * d[c - 1];
}

void flux_terms_post(int ndim, int n, FView<const double, 2> gradn_e, int ltype,
                     FView<const double, 2> K, FView<const double, 1> u, FView<double, 1> q) {
  for (int c = 1; c <= ndim; ++c) q(c) = 0.0;
  const PointSet ps = post_points(ndim, ltype);
  double d[3];
  switch (ps.rule) {
    case Rule::none:
      return;
    case Rule::joint: {
      double dax, dtra;
      joint_differences(gradn_e, u, dax, dtra);
      q(1) = -K(1, 1) * dax;
      q(2) = K(2, 2) * dtra;
      return;
    }
    case Rule::wedge:
      wedge_gradient(gradn_e, u, d);
      break;
    default:
      mean_gradient(ndim, n, gradn_e, ps, u, d);
      break;
  }
  // The factor -1 gives q = -K grad u.
  tensor_times(ndim, -1.0, K, d, q);
}

void gravity_vector(int ndim, int n, FView<const double, 2> gradn_e, int ltype,
                    FView<const double, 1> volgp_e, FView<const double, 2> K,
                    FView<const double, 1> grav, FView<double, 1> G, int npts) {
  for (int i = 1; i <= n; ++i) G(i) = 0.0;
  bool any = false;
  for (int c = 1; c <= ndim; ++c)
    if (std::abs(grav(c)) >= 1e-15) any = true;
  if (!any) return;
  double a[3] = {0, 0, 0};
  // a = -K grav, the vector that the gradients are dotted with below.
  for (int c = 1; c <= ndim; ++c)
    for (int b = 1; b <= ndim; ++b) a[c - 1] -= K(c, b) * grav(b);

  if (ndim == 1) {
    // Every 1-D element is the two-node bar: its first point.
    for (int i = 1; i <= n; ++i) G(i) = gradn_e(i, 1) * (-K(1, 1) * grav(1) * volgp_e(1));
    return;
  }
  if (ndim == 2 && ltype == 16) {
    // Half of K(1,1) grav(1) goes to nodes 1 and 2 and its negative to nodes 3 and 4, so the
    // entries sum to zero.
    const double v = 0.5 * K(1, 1) * grav(1);
    G(1) = v;
    G(2) = v;
    G(3) = -v;
    G(4) = -v;
    return;
  }
  if (ndim == 3 && ltype == 23) {
    // w is the volume and t the thickness; the out-of-plane part w*a[2]/3 goes negative to nodes
    // 1-3 and positive to 4-6, and each pair k, k+3 shares the in-plane part f.
    const double w = volgp_e(1), t = gradn_e(8, 1);
    for (int k = 1; k <= 3; ++k) {
      const double f = 0.5 * t * (gradn_e(2 * k - 1, 1) * a[0] + gradn_e(2 * k, 1) * a[1]);
      G(k) = -w * a[2] / 3 + f;
      G(k + 3) = w * a[2] / 3 + f;
    }
    return;
  }
  // The general rule sums w_p grad N_i . a over the first npts columns.
  for (int p = 1; p <= npts; ++p) {
    const double w = volgp_e(p);
    for (int i = 1; i <= n; ++i) {
      double s = 0.0;
      for (int c = 1; c <= ndim; ++c) s += gradn_e((i - 1) * ndim + c, p) * a[c - 1];
      G(i) += w * s;
    }
  }
}

void dispersion_tensor(int ndim, double dl, double dt, FView<double, 2> D,
                       FView<const double, 1> q, double& qn) {
  double s = 0.0;
  for (int c = 1; c <= ndim; ++c) s += q(c) * q(c);
  // Below the threshold qn receives the squared magnitude, not the magnitude.
  if (s < 1e-15) {
    qn = s;
    return;
  }
  const double qm = std::sqrt(s);
  qn = qm;
  for (int b = 1; b <= ndim; ++b)
    for (int a = 1; a <= ndim; ++a)
      D(a, b) = (dl - dt) * q(a) * q(b) / qm + (a == b ? dt * qm : 0.0);
}

}  // namespace porvane
