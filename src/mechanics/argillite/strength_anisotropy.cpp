#include "mechanics/argillite/strength_anisotropy.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "flow/jacobi_eigen.hpp"

namespace porvane::mechanics::argillite {

namespace {

using std::numbers::pi;
constexpr double bedding_step = 6.055454452393343e-6;

using Axes = std::array<std::array<double, 3>, 3>;  // m1, m2, m3

Axes material_axes(double alpha, double beta, int ndim) {
  const double b = ndim == 3 ? beta : 0.0;
  const double ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(b), sb = std::sin(b);
  return {{{ca * cb, sa * cb, -sb}, {-sa, ca, 0.0}, {ca * sb, sa * sb, cb}}};
}

// Scale factors in the system's order: normals in the plane of isotropy divided by a1, the
// one along the axis of symmetry multiplied by a1, shears of the planes holding the axis
// multiplied by a2 (yz and zx about m3; xy and yz about m2).
Vec6 scale_factors(double a1, double a2, int ndim) {
  Vec6 s;
  if (ndim == 3) {
    s.a = {1.0 / a1, 1.0 / a1, a1, 1.0, a2, a2};
  } else {
    s.a = {1.0 / a1, a1, 1.0 / a1, a2, a2, 1.0};
  }
  return s;
}

}  // namespace

Mat6 aniso_transf_matrix(double a1, double a2, double alpha, double beta, int ndim) {
  Mat6 m;
  for (int i = 1; i <= 6; ++i) m(i, i) = 1.0;
  if (a1 == 1.0 && a2 == 1.0) return m;
  if (alpha != 0.0 || (ndim == 3 && beta != 0.0)) {
    const Axes ax = material_axes(alpha, beta, ndim);
    // sigma'_ab = m_a . Sigma m_b with the tensor shears xy, yz, zx.
    constexpr int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {0, 2}};
    for (int r = 0; r < 6; ++r) {
      const auto& u = ax[pairs[r][0]];
      const auto& v = ax[pairs[r][1]];
      for (int c = 0; c < 6; ++c) {
        const int k = pairs[c][0], l = pairs[c][1];
        m(r + 1, c + 1) = k == l ? u[k] * v[k] : u[k] * v[l] + u[l] * v[k];
      }
    }
  }
  const Vec6 s = scale_factors(a1, a2, ndim);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) m(i, j) *= s(i);
  return m;
}

void aniso_stress(Vec6& sig, double a1, double a2, double alpha, double beta, int ndim, Vec6& f) {
  if (a1 == 1.0 && a2 == 1.0) return;
  sig = mech::product(aniso_transf_matrix(a1, a2, alpha, beta, ndim), sig);
  f = scale_factors(a1, a2, ndim);
}

BeddingFactor bedding_factor(double e, double f, double steep, double transition) {
  BeddingFactor h;
  h.active = e != 0.0 || f != 0.0 || steep != 0.0 || transition != 0.0;
  if (!h.active) return h;
  h.steep = steep;
  h.transition = transition;
  const double u = std::exp(steep * (transition - 90.0)), v = std::exp(steep * transition);
  h.c2 = 2.0 * (1.0 + u) * (1.0 + v) *
         ((e + v - e * v) * u + 2.0 * (v - u) * f + (u - 1.0 - v + e - e * v)) /
         ((u - v) * (u - 1.0) * (v - 1.0));
  h.c1 = (e - 1.0 - u * h.c2 / ((1.0 + u) * (1.0 + u)) + v * h.c2 / ((1.0 + v) * (1.0 + v))) /
         (1.0 / (1.0 + u) - 1.0 / (1.0 + v));
  h.c0 = 1.0 - v * h.c2 / ((1.0 + v) * (1.0 + v)) - h.c1 / (1.0 + v);
  return h;
}

double BeddingFactor::operator()(double psi) const {
  if (!active) return 1.0;
  const double u = std::exp(steep * (transition - psi));
  return c0 + c1 / (1.0 + u) + c2 * u / ((1.0 + u) * (1.0 + u));
}

namespace {

// Principal values (descending) and the direction of the one of largest magnitude.
struct Principal {
  std::array<double, 3> value{};
  std::array<double, 3> major{};
};

Principal principal(const Vec6& sig) {
  std::array<double, 9> a{}, v{};
  std::array<double, 3> d{};
  FView<double, 2> A(a.data(), 3, 3), V(v.data(), 3, 3);
  FView<double, 1> D(d.data(), 3);
  A(1, 1) = sig(1);
  A(2, 2) = sig(2);
  A(3, 3) = sig(3);
  A(1, 2) = sig(4);
  A(2, 3) = sig(5);
  A(1, 3) = sig(6);
  int nrot = 0;
  Principal p;
  if (!flow::jacobi_eigen_try(A, 3, D, V, nrot)) {
    // No principal directions after 50 sweeps (a stress that is not finite): the values are
    // not finite either, so that the point fails as with any such value.
    p.value.fill(std::numeric_limits<double>::quiet_NaN());
    p.major.fill(std::numeric_limits<double>::quiet_NaN());
    return p;
  }
  flow::sort_eigen(D, V, 3);
  const int k = std::fabs(D(1)) > std::fabs(D(3)) ? 1 : 3;
  for (int i = 1; i <= 3; ++i) {
    p.value[i - 1] = D(i);
    p.major[i - 1] = V(i, k);
  }
  return p;
}

double angle_to_normal(const std::array<double, 3>& dir, double alpha, double beta, int ndim) {
  std::array<double, 3> n;
  if (ndim == 2) {
    n = {-std::sin(alpha), std::cos(alpha), 0.0};
  } else {
    n = {std::cos(alpha) * std::sin(beta), std::sin(alpha) * std::sin(beta), std::cos(beta)};
  }
  double dot = 0.0, nn = 0.0, vv = 0.0;
  for (int i = 0; i < 3; ++i) {
    dot += n[i] * dir[i];
    nn += n[i] * n[i];
    vv += dir[i] * dir[i];
  }
  // Rounding may carry the ratio of parallel directions past 1 (a ratio that is not a number
  // stays one).
  const double r = std::fabs(dot) / (std::sqrt(nn) * std::sqrt(vv));
  const double c = r > 1.0 ? 1.0 : r;
  return std::acos(c) * 180.0 / pi;
}

}  // namespace

double bedding_angle(const Vec6& sig, double alpha, double beta, int ndim) {
  return angle_to_normal(principal(sig).major, alpha, beta, ndim);
}

double aniso_strength_factor(double e, double f, double steep, double transition,
                             const Vec6& sig, double alpha, double beta, int ndim) {
  return bedding_factor(e, f, steep, transition)(bedding_angle(sig, alpha, beta, ndim));
}

Vec6 bedding_factor_gradient(const BeddingFactor& h, const Vec6& sig, double alpha, double beta,
                             int ndim) {
  Vec6 g;
  if (!h.active) return g;
  const Principal p = principal(sig);
  const double scale = std::max({std::fabs(p.value[0]), std::fabs(p.value[2]), 1e-300});
  // The major direction is not defined where the two candidates of largest magnitude meet.
  const int k = std::fabs(p.value[0]) > std::fabs(p.value[2]) ? 0 : 2;
  if (std::fabs(p.value[1] - p.value[k]) <= 1e-6 * scale) return g;
  for (int i = 1; i <= 6; ++i) {
    Vec6 up = sig, down = sig;
    up(i) += bedding_step;
    down(i) -= bedding_step;
    g(i) = (h(bedding_angle(up, alpha, beta, ndim)) - h(bedding_angle(down, alpha, beta, ndim))) *
           0.5 / bedding_step;
  }
  return g;
}

}  // namespace porvane::mechanics::argillite
