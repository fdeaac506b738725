#include "mechanics/argillite/yield_mechanisms.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mechanics/argillite/invariant_derivatives.hpp"
#include "mechanics/argillite/strength_anisotropy.hpp"

namespace porvane::mechanics::argillite {

namespace {

using mech::nnormal;
using mech::nstress;

using std::numbers::pi;
constexpr double sqrt3 = 1.7320508075688772;
constexpr double sqrt2_3 = 0.8164965809277261;  // sqrt(2/3)

// The stress with its invariants, their derivatives and the Lode variable L the Lode
// functions are differentiated in: theta inside the rounding angle, x = sin 3 theta beyond.
struct LodePoint {
  LodeInvariants inv;
  InvariantGradients g;
  InvariantHessians hs;
  bool rounded = false;
  double theta0 = 0.0;  // +-thetaT on the rounded side
  double x = 0.0;       // sin 3 theta
  Vec6 dl;
  Mat6 d2l;
};

// exact: the slope of the Lode angle exact at every angle (not held near the meridians).
LodePoint lode_point(const Vec6& sig, double theta_t, bool second, bool exact = false) {
  LodePoint lp;
  lp.inv = argil_invariants(sig.view());
  if (exact)
    argil_invariants_d1_nocut(lp.inv, lp.g);
  else
    invariant_gradients(lp.inv, lp.g);
  if (second) invariant_hessians(lp.inv, lp.g, lp.hs);
  if (lp.inv.j < argil_j_floor) return lp;
  const LodeSine ls = lode_sine(lp.inv, lp.g, lp.hs, second);
  lp.x = ls.x;
  lp.rounded = std::fabs(lp.inv.theta) >= theta_t;
  if (!lp.rounded) {
    lp.dl = lp.g.dtheta;
    if (second) lp.d2l = lp.hs.d2theta;
    return lp;
  }
  lp.theta0 = lp.inv.theta > 0.0 ? theta_t : -theta_t;
  lp.dl = ls.dx;
  if (second) lp.d2l = ls.d2x;
  return lp;
}

// A Lode function with its first and second derivatives in L.
struct LodeFn {
  double v = 0.0, d = 0.0, dd = 0.0;
};

LodeFn operator*(double a, const LodeFn& f) { return {a * f.v, a * f.d, a * f.dd}; }
LodeFn operator+(const LodeFn& f, const LodeFn& g) { return {f.v + g.v, f.d + g.d, f.dd + g.dd}; }

// The Lode functions the surfaces are combined from.
enum class Basis { cosine, sine, cosine_shifted, cosine_squared };

LodeFn basis(Basis b, double t) {
  switch (b) {
    case Basis::cosine:
      return {std::cos(t), -std::sin(t), -std::cos(t)};
    case Basis::sine:
      return {std::sin(t), std::cos(t), -std::sin(t)};
    case Basis::cosine_shifted:  // cos(theta - pi/6)
      return {std::cos(t - pi / 6.0), -std::sin(t - pi / 6.0), -std::cos(t - pi / 6.0)};
    case Basis::cosine_squared:
      return {std::cos(t) * std::cos(t), -std::sin(2.0 * t), -2.0 * std::cos(2.0 * t)};
  }
  return {};
}

// The function of the point: as it is inside the rounding angle, A - B x beyond, with
// B = -g'(theta0)/(3 cos 3 theta0) and A = g(theta0) + B sin 3 theta0.
LodeFn lode_fn(const LodePoint& lp, Basis b) {
  if (!lp.rounded) return basis(b, lp.inv.theta);
  const LodeFn g0 = basis(b, lp.theta0);
  const double bb = -g0.d / (3.0 * std::cos(3.0 * lp.theta0));
  const double a = g0.v + bb * std::sin(3.0 * lp.theta0);
  return {a - bb * lp.x, -bb, 0.0};
}

// fp dp + fj dJ + fl dL.
Vec6 chain(const LodePoint& lp, double fp, double fj, double fl) {
  Vec6 out;
  for (int i = 1; i <= nstress; ++i) out(i) = fp * lp.g.dp(i) + fj * lp.g.dj(i) + fl * lp.dl(i);
  return out;
}

// Second derivative of a function linear in p: gj d2J + gl d2L + gjj dJ dJ
// + gjl (dJ dL + dL dJ) + gll dL dL.
Mat6 chain2(const LodePoint& lp, double gj, double gl, double gjj, double gjl, double gll) {
  Mat6 out;
  const Vec6 &dj = lp.g.dj, &dl = lp.dl;
  for (int b = 1; b <= nstress; ++b)
    for (int a = 1; a <= nstress; ++a)
      out(a, b) = gj * lp.hs.d2j(a, b) + gl * lp.d2l(a, b) + gjj * dj(a) * dj(b) +
                  gjl * (dj(a) * dl(b) + dl(a) * dj(b)) + gll * dl(a) * dl(b);
  return out;
}

// The result of an elastic point.
void elastic(MechanismResult& r) {
  r = MechanismResult{};
  r.vf = 1.0;
}

double viscous_factor(const Params& par, double dt) {
  const double eta = par(12);
  return eta == 0.0 ? 0.0 : -eta / dt;
}

bool all_outputs(int mode) { return mode != 1; }

// Friction angle and cohesion of codes 1 and 5 with their slopes in kappa.
struct Strength {
  double phi = 0.0, dphi = 0.0, c = 0.0, dc = 0.0;
};

// Piecewise-linear ramp from v0 at k1 to r v0 at k2.
void ramp(double kappa, double v0, double r, double k1, double k2, double& v, double& dv) {
  if (kappa <= k1) {
    v = v0;
    dv = 0.0;
  } else if (kappa <= k2) {
    v = v0 * (1.0 - (1.0 - r) * (kappa - k1) / (k2 - k1));
    dv = (r - 1.0) * v0 / (k2 - k1);
  } else {
    v = v0 * r;
    dv = 0.0;
  }
}

Strength mc_strength(const Params& par, int ihard, double kappa) {
  Strength s;
  const double phi0 = par(7), c0 = par(8);
  if (ihard != 5) {
    ramp(kappa, c0, par(10), par(25), par(11), s.c, s.dc);
    ramp(kappa, phi0, par(22), par(23), par(24), s.phi, s.dphi);
    return s;
  }
  // Hyperbolic hardening to the peak at k1, plateau to k2, hyperbolic softening to k3.
  s.c = c0;
  const double r1 = par(10), rr = par(25), ah = par(11), as = par(22);
  const double k1 = par(23), k2 = par(24), k3 = par(43);
  s.phi = phi0;
  if (kappa <= k1) {
    if (r1 != 1.0) {
      const double b1 = k1 / (k1 / ((1.0 - r1) * phi0) - ah);
      const double x = ah + kappa / b1;
      s.phi = r1 * phi0 + kappa / x;
      s.dphi = 1.0 / x - (kappa / b1) / (x * x);
    }
  } else if (kappa <= k2) {
  } else if (kappa <= k3) {
    if (rr != 1.0) {
      const double b2 = (k3 - k2) / ((k3 - k2) / ((1.0 - rr) * phi0) - as);
      const double y = as + (kappa - k2) / b2;
      s.phi = phi0 - (kappa - k2) / y;
      s.dphi = ((kappa - k2) / b2) / (y * y) - 1.0 / y;
    }
  } else {
    s.phi = rr * phi0;
  }
  return s;
}

Vec6 transposed(const Mat6& m, const Vec6& v) { return mech::transposed_product(m, v); }

// The forms of the Mohr-Coulomb surface of codes 1 and 5.
struct McForm {
  int ihard = 1;             // 1 ramps, 5 the hyperbolic friction law
  bool suction = true;       // s tan(phi_b) adds to the cohesion
  bool bedding = true;       // the stress turned to the bedding axes and scaled there
  bool exact_lode = false;   // the slope of the Lode angle exact at every angle
};

void mohr_coulomb(const MechanismPoint& at, double kappa, const Records& rec, int ndim,
                  const McForm& form, MechanismResult& r) {
  const Params& par = rec.par;
  const int ihard = form.ihard;
  const double beta = par(14), theta_t = par(9), tol = rec.tol.local;
  const bool second = all_outputs(at.mode);

  // The criterion is evaluated on the stress turned to the bedding axes and scaled there.
  const double bx = par(18), ag = par(19);
  const bool scaled = form.bedding && (bx != 1.0 || ag != 1.0);
  Mat6 M;
  Vec6 sig = at.sig;
  if (scaled) {
    M = aniso_transf_matrix(bx, ag, par(35), par(36), ndim);
    sig = mech::product(M, sig);
  }
  const LodePoint lp = lode_point(sig, theta_t, second, form.exact_lode);
  const Strength st = mc_strength(par, ihard, kappa);
  const double sphi = std::sin(st.phi), cphi = std::cos(st.phi);
  const LodeFn kc = lode_fn(lp, Basis::cosine), ks = lode_fn(lp, Basis::sine);
  const LodeFn k = kc + (sphi / sqrt3) * ks;        // K(theta)
  const LodeFn k_phi = (cphi / sqrt3) * ks;          // dK/dphi
  // Suction adds to the cohesion.
  const double m = st.c + (form.suction ? at.suction * par(16) : 0.0);
  const double p = lp.inv.p, j = lp.inv.j;

  double f, f_phi;
  if (ihard == 5) {
    const double a = m / std::tan(par(7));
    f = j * k.v - (p + a) * sphi;
    f_phi = j * k_phi.v - (p + a) * cphi;
  } else {
    f = j * k.v - p * sphi - m * cphi;
    f_phi = j * k_phi.v - p * cphi + m * sphi;
  }
  if (at.elastic_cut && f < -tol) return elastic(r);

  r.f = f;
  r.vf = viscous_factor(par, at.dt);
  r.df_dsig = chain(lp, -sphi, k.v, j * k.d);
  r.n = chain(lp, -beta * sphi, k.v, j * k.d);
  r.df_dk = f_phi * st.dphi + (ihard == 5 ? 0.0 : -cphi * st.dc);
  r.h = 2.0 / 3.0 * k.v;
  if (second) {
    r.d2g_dsig2 = chain2(lp, k.v, j * k.d, 0.0, k.d, j * k.dd);
    for (int i = 1; i <= nstress; ++i) r.dh_dsig(i) = 2.0 / 3.0 * k.d * lp.dl(i);
    r.dh_dk = 2.0 / 3.0 * k_phi.v * st.dphi;
    r.d2g_dsig_dk = chain(lp, -beta * cphi * st.dphi, k_phi.v * st.dphi, j * k_phi.d * st.dphi);
  }
  if (scaled) {
    r.df_dsig = transposed(M, r.df_dsig);
    r.n = transposed(M, r.n);
    if (second) {
      r.dh_dsig = transposed(M, r.dh_dsig);
      r.d2g_dsig_dk = transposed(M, r.d2g_dsig_dk);
      r.d2g_dsig2 = mech::congruence(M, r.d2g_dsig2);
    }
  }
}

}  // namespace

void argil_crit_mc(const MechanismPoint& at, double& kappa, const Records& rec, int ndim,
                   MechanismResult& r) {
  McForm form;
  form.ihard = rec.ctrl.ihard;
  mohr_coulomb(at, kappa, rec, ndim, form, r);
}

void argil_crit_mc1(const MechanismPoint& at, double& kappa, const Records& rec,
                    MechanismResult& r, bool exact_lode) {
  McForm form;
  form.suction = false;
  form.bedding = false;
  form.exact_lode = exact_lode;
  mohr_coulomb(at, kappa, rec, 3, form, r);
}

void argil_crit_hb(const MechanismPoint& at, double& kappa, const Records& rec, int,
                   MechanismResult& r) {
  const Params& par = rec.par;
  const double mm = par(7), sc0 = par(8), theta_t = par(9), beta = par(14);
  const double rs = par(16), bs = par(17), at_coef = par(29), t0 = par(30);
  const double bb = par(10), eps_r = par(11), tol = rec.tol.local;
  const bool second = all_outputs(at.mode);

  const double sc =
      (sc0 - at_coef * (at.temperature - t0)) * (rs + (1.0 - rs) * std::exp(-bs * at.suction));
  const LodePoint lp = lode_point(at.sig, theta_t, second);
  const LodeFn g1 = (2.0 * mm / sqrt3) * lode_fn(lp, Basis::cosine_shifted);
  const LodeFn g2 = (4.0 / sc) * lode_fn(lp, Basis::cosine_squared);
  const double p = lp.inv.p, j = lp.inv.j;
  const double f = j * j * g2.v + j * g1.v - mm * (p + kappa);
  if (at.elastic_cut && f < -tol) return elastic(r);

  r.f = f;
  r.vf = viscous_factor(par, at.dt);
  const double gj = g1.v + 2.0 * j * g2.v, gl = j * g1.d + j * j * g2.d;
  r.df_dsig = chain(lp, -mm, gj, gl);
  r.n = chain(lp, -beta * mm, gj, gl);
  r.df_dk = -mm;
  if (second)
    r.d2g_dsig2 = chain2(lp, gj, gl, 2.0 * g2.v, g1.d + 2.0 * j * g2.d, j * g1.dd + j * j * g2.dd);

  // Softening of kappa with the major plastic strain: sqrt(kappa m/sigma_c) falls by 1 - B
  // for every eps_r of it, and never below B.
  const double floor = bb * bb * sc / mm;
  if (kappa > tol + floor) {
    const double kk = 2.0 * (1.0 - bb) * std::sqrt(sc * kappa / mm) / (-eps_r);
    int imax = 1;
    for (int i = 2; i <= nnormal; ++i)
      if (r.n(i) > r.n(imax)) imax = i;
    r.h = kk * r.n(imax);
    if (second) {
      for (int i = 1; i <= nstress; ++i) r.dh_dsig(i) = kk * r.d2g_dsig2(imax, i);
      r.dh_dk = r.h / (2.0 * kappa);
    }
  } else {
    kappa = floor;
  }
}

void argil_crit_cc(const MechanismPoint& at, double& kappa, const Records& rec, int,
                   MechanismResult& r) {
  const Params& par = rec.par;
  const double mm = par(7), lambda0 = par(8), kappa_e = par(1), rs = par(16), bs = par(17);
  const double pc = par(18), ks = par(19), beta = par(14), tol = rec.tol.local;
  const double s = at.suction, e = rec.el.void_ratio;
  const bool second = all_outputs(at.mode);

  const double lambda_s = lambda0 * ((1.0 - rs) * std::exp(-bs * s) + rs);
  const double expo = (lambda0 - kappa_e) / (lambda_s - kappa_e);
  const double p0 = pc * std::pow(kappa / pc, expo);
  const double t = mm * mm / 3.0;

  const LodeInvariants inv = argil_invariants(at.sig.view());
  const double p = inv.p;
  double j2 = 0.0;
  for (int i = 1; i <= nnormal; ++i) j2 += 0.5 * inv.s(i) * inv.s(i);
  for (int i = nnormal + 1; i <= nstress; ++i) j2 += at.sig(i) * at.sig(i);
  const double f = j2 - t * (p0 - p) * (p + ks * s);
  if (at.elastic_cut && f < -tol) return elastic(r);

  // dJ2/dsigma: the deviator on the normal components, twice the shears.
  const double fp = t * (2.0 * p - p0 + ks * s);
  for (int i = 1; i <= nstress; ++i) {
    const double dj2 = i <= nnormal ? inv.s(i) : 2.0 * at.sig(i);
    const double dp = i <= nnormal ? 1.0 / 3.0 : 0.0;
    r.df_dsig(i) = fp * dp + dj2;
    r.n(i) = beta * fp * dp + dj2;
  }
  r.f = f;
  const double dp0 = expo * p0 / kappa;  // dp0/dkappa
  r.df_dk = -t * (p + ks * s) * dp0;
  const double k0 = (1.0 + e) * kappa / (lambda0 - kappa_e);
  r.h = (r.n(1) + r.n(2) + r.n(3)) * k0;
  r.vf = r.df_dk * r.h + viscous_factor(par, at.dt);
  if (second) {
    const double tau = 2.0 * beta * t / 9.0;
    for (int b = 1; b <= nnormal; ++b)
      for (int a = 1; a <= nnormal; ++a) r.d2g_dsig2(a, b) = (a == b ? 2.0 / 3.0 : -1.0 / 3.0) + tau;
    for (int a = nnormal + 1; a <= nstress; ++a) r.d2g_dsig2(a, a) = 2.0;
    for (int i = 1; i <= nstress; ++i)
      r.dh_dsig(i) = k0 * (r.d2g_dsig2(1, i) + r.d2g_dsig2(2, i) + r.d2g_dsig2(3, i));
    // h grows with kappa directly and falls with it through p0 in the volumetric flow.
    r.dh_dk = r.h / kappa - k0 * beta * t * dp0;
    for (int i = 1; i <= nnormal; ++i) r.d2g_dsig_dk(i) = -beta * t * dp0 / 3.0;
  }
}

void argil_crit_dp(const MechanismPoint& at, double& kappa, const Records& rec, int,
                   MechanismResult& r) {
  const Params& par = rec.par;
  const double phi0 = par(7), c0 = par(8), phif = par(10) * pi / 180.0, bphi = par(25);
  const double cf = par(11), bc = par(22), beta = par(14), tol = rec.tol.local;
  const bool second = all_outputs(at.mode);

  // A = sqrt(2/3) |kappa|; its slope counts kappa = 0 on the side kappa grows to.
  const double a_k = std::fabs(kappa) * sqrt2_3;
  const double da_k = kappa < 0.0 ? -sqrt2_3 : sqrt2_3;
  double phi = phi0, hphi = 0.0, c = c0, hc = 0.0;
  if (phif != 0.0) {
    phi = phi0 + a_k * (phif - phi0) / (bphi + a_k);
    hphi = bphi * (phif - phi0) / ((bphi + a_k) * (bphi + a_k));
  }
  if (cf != 0.0) {
    c = c0 + a_k * (cf - c0) / (a_k + bc);
    hc = (cf - c0) * bc / ((a_k + bc) * (a_k + bc));
  }
  const double sphi = std::sin(phi), cphi = std::cos(phi), den = 3.0 - sphi;
  const double a = 6.0 * sphi / (sqrt3 * den), b = 6.0 * cphi / (sqrt3 * den);

  const LodeInvariants inv = argil_invariants(at.sig.view());
  InvariantGradients g;
  invariant_gradients(inv, g);
  const double p = inv.p;
  const double f = inv.j - a * p - b * c;
  if (at.elastic_cut && f < -tol) return elastic(r);

  r.f = f;
  r.vf = viscous_factor(par, at.dt);
  for (int i = 1; i <= nstress; ++i) {
    r.df_dsig(i) = -a * g.dp(i) + g.dj(i);
    r.n(i) = -beta * a * g.dp(i) + g.dj(i);
  }
  // dF/dphi and dF/dc = -b, carried to kappa through dphi/dA, dc/dA and dA/dkappa.
  const double f_phi =
      -(2.0 * sqrt3 / (den * den)) * (3.0 * p * cphi + c * (cphi * cphi - sphi * den));
  r.df_dk = (hphi * f_phi - b * hc) * da_k;
  r.h = sqrt2_3;
  if (second) {
    InvariantHessians hs;
    invariant_hessians(inv, g, hs);
    r.d2g_dsig2 = hs.d2j;
    const double da_dphi = 6.0 * sqrt3 * cphi / (den * den);
    for (int i = 1; i <= nstress; ++i) r.d2g_dsig_dk(i) = -beta * da_dphi * hphi * da_k * g.dp(i);
  }
}

bool has_mechanism(int icrit) { return (icrit >= 1 && icrit <= 5) || icrit == 7; }

void CriterionMechanism::operator()(const MechanismPoint& at, double& kappa,
                                    MechanismResult& r) const {
  switch (rec.ctrl.icrit) {
    case 1:
    case 5:
      return argil_crit_mc(at, kappa, rec, ndim, r);
    case 2:
      return argil_crit_hb(at, kappa, rec, ndim, r);
    case 3:
      return argil_crit_cc(at, kappa, rec, ndim, r);
    case 4:
      return argil_crit_dp(at, kappa, rec, ndim, r);
    case 7:
      return argil_crit_bedding(at, kappa, rec, ndim, nonlocal, r);
    default:
      return;
  }
}

}  // namespace porvane::mechanics::argillite
