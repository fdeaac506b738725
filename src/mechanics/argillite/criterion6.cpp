#include "mechanics/argillite/criterion6.hpp"

#include <array>
#include <cmath>

#include "mechanics/argillite/invariant_derivatives.hpp"
#include "mechanics/argillite/strength_anisotropy.hpp"

namespace porvane::mechanics::argillite {

namespace {

using mech::nnormal;
using mech::nstress;

// The variables the surface is written in.
enum Var { vp, vj, vx, vs, vh, nvar };

// A value with its first and second derivatives in the variables (p, J, x, S, hb).
struct Jet {
  double v = 0.0;
  std::array<double, nvar> d{};
  std::array<double, nvar * nvar> dd{};
  double d2(int a, int b) const { return dd[a * nvar + b]; }
};

Jet constant(double v) { return Jet{v}; }
Jet variable(Var k, double v) {
  Jet j{v};
  j.d[k] = 1.0;
  return j;
}

// f(a) with f' and f'' at a.v.
Jet apply(const Jet& a, double f, double f1, double f2) {
  Jet r{f};
  for (int i = 0; i < nvar; ++i) r.d[i] = f1 * a.d[i];
  for (int i = 0; i < nvar; ++i)
    for (int k = 0; k < nvar; ++k)
      r.dd[i * nvar + k] = f1 * a.dd[i * nvar + k] + f2 * a.d[i] * a.d[k];
  return r;
}

Jet operator+(const Jet& a, const Jet& b) {
  Jet r{a.v + b.v};
  for (int i = 0; i < nvar; ++i) r.d[i] = a.d[i] + b.d[i];
  for (int i = 0; i < nvar * nvar; ++i) r.dd[i] = a.dd[i] + b.dd[i];
  return r;
}
Jet operator*(double s, const Jet& a) { return apply(a, s * a.v, s, 0.0); }
Jet operator+(double s, const Jet& a) { return apply(a, s + a.v, 1.0, 0.0); }
Jet operator-(const Jet& a, const Jet& b) { return a + (-1.0) * b; }
Jet operator*(const Jet& a, const Jet& b) {
  Jet r{a.v * b.v};
  for (int i = 0; i < nvar; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
  for (int i = 0; i < nvar; ++i)
    for (int k = 0; k < nvar; ++k)
      r.dd[i * nvar + k] = a.dd[i * nvar + k] * b.v + a.v * b.dd[i * nvar + k] +
                           a.d[i] * b.d[k] + b.d[i] * a.d[k];
  return r;
}
Jet inverse(const Jet& a) { return apply(a, 1.0 / a.v, -1.0 / (a.v * a.v), 2.0 / (a.v * a.v * a.v)); }
Jet operator/(const Jet& a, const Jet& b) { return a * inverse(b); }
Jet exp(const Jet& a) {
  const double e = std::exp(a.v);
  return apply(a, e, e, e);
}
Jet sqrt(const Jet& a) {
  const double s = std::sqrt(a.v);
  return apply(a, s, 0.5 / s, -0.25 / (s * a.v));
}
Jet pow(const Jet& a, double n) {
  return apply(a, std::pow(a.v, n), n * std::pow(a.v, n - 1.0),
               n * (n - 1.0) * std::pow(a.v, n - 2.0));
}

// The parameters of the criterion (angles turned into friction coefficients).
struct C6Params {
  double t0, tp, tr, c0, w0, as, bs, ns, dil, xi_peak, kh, rf, r1, r2, wc, ww, kp;
  double alpha, beta;
  BeddingFactor bedding;
  // Code 6 hardens the friction when tp and t0 differ by 1e-10 or more, code 7 whenever
  // they differ.
  double harden_gap;
};

C6Params c6_params(const Params& par, int icrit) {
  C6Params c;
  c.t0 = std::tan(par(60));
  c.tp = std::tan(par(61));
  c.tr = std::tan(par(62));
  c.c0 = par(63);
  c.w0 = par(64);
  c.as = par(65);
  c.bs = par(66);
  c.ns = par(67);
  c.dil = par(68);
  c.xi_peak = par(69);
  c.kh = par(70);
  c.rf = par(71);
  c.r1 = par(72);
  c.r2 = par(73);
  c.wc = par(74);
  c.kp = par(75);
  c.ww = par(80);
  c.alpha = par(35);
  c.beta = par(36);
  c.bedding = bedding_factor(par(76), par(77), par(78), par(79));
  c.harden_gap = icrit == 7 ? 0.0 : 1e-10;
  return c;
}

// F and G of the surface, as jets in (p, J, x, S, hb); the measure S is held constant (no
// derivatives) when the non-local value stands in for it.
struct Surface {
  Jet f, g;
};

Surface surface(const C6Params& c, double p, double j, double x, double s, double hb,
                const NonLocal& nl) {
  const Jet P = variable(vp, p), J = variable(vj, j), X = variable(vx, x), Hb = variable(vh, hb);
  Jet S = variable(vs, s);

  // Hardening variable: reduced by the confinement before the peak; past the peak the
  // non-local value replaces the local measure.
  Jet xi;
  if (c.kp > 0.0) {
    const Jet k = p > 0.0 ? pow((c.kp / 0.1) * P, 2.0) : constant(0.0);
    Jet sr = S / (1.0 + k);
    if (nl.flag == 1 && sr.v >= c.xi_peak) {
      S = constant(nl.value);
      sr = S / (1.0 + k);
    }
    xi = sr.v < c.xi_peak ? sr : S - c.xi_peak * k;
  } else {
    if (nl.flag == 1 && s >= c.xi_peak) S = constant(nl.value);
    xi = S;
  }

  // Friction coefficient: hyperbolic hardening from t0 to tp at the peak, then an
  // exponential softening to tr.  kh = 0 is the limit of a step to tp at once.
  Jet d = constant(c.tp), a = constant(c.c0), w = constant(c.w0);
  const Jet beyond = xi - constant(c.xi_peak);
  if (xi.v >= c.xi_peak) {
    d = c.tr + (c.tp - c.tr) * exp((-c.rf) * beyond);
    const Jet x1 = exp((-c.r1) * beyond), x2 = exp((-c.r2) * beyond);
    a = c.c0 * ((1.0 - c.wc) * x2 + c.wc * x1);
    w = c.w0 * ((1.0 - c.ww) * x2 + c.ww * x1);
  } else if (std::fabs(c.tp - c.t0) > c.harden_gap && c.kh != 0.0) {
    // H = kh + xi/cf with 1/cf = (xi_p/(tp - t0) - kh)/xi_p.
    const double inv_cf = (c.xi_peak / (c.tp - c.t0) - c.kh) / c.xi_peak;
    d = c.t0 + xi / (c.kh + inv_cf * xi);
  }

  const Jet y = c.as * pow(1.0 + c.bs * X, c.ns);
  const Jet jy = J * J / y;
  const Jet ww = a + d * w;
  const Jet xx = Hb * ww;
  Surface out;
  out.f = sqrt(xx * xx + jy) - (d * P + a * Hb);
  out.g = sqrt(ww * ww + jy) - (d * P + a);
  return out;
}

// The stress point: invariants, their derivatives, x = sin 3 theta and the bedding factor.
struct C6Point {
  LodeInvariants inv;
  InvariantGradients g;
  InvariantHessians hs;
  LodeSine ls;
  double hb = 1.0;
  Vec6 dhb;
};

C6Point c6_point(const Vec6& sig, const C6Params& c, int ndim, bool second) {
  C6Point pt;
  pt.inv = argil_invariants(sig.view());
  invariant_gradients(pt.inv, pt.g);
  if (second) invariant_hessians(pt.inv, pt.g, pt.hs);
  pt.ls = lode_sine(pt.inv, pt.g, pt.hs, second);
  if (c.bedding.active) {
    pt.hb = c.bedding(bedding_angle(sig, c.alpha, c.beta, ndim));
    pt.dhb = bedding_factor_gradient(c.bedding, sig, c.alpha, c.beta, ndim);
  }
  return pt;
}

// d/dsigma of a function of (p, J, x): ap dp + aj dJ + ax dx.
Vec6 stress_gradient(const C6Point& pt, double ap, double aj, double ax) {
  Vec6 out;
  for (int i = 1; i <= nstress; ++i)
    out(i) = ap * pt.g.dp(i) + aj * pt.g.dj(i) + ax * pt.ls.dx(i);
  return out;
}

// The flow direction: dG/dsigma with its volumetric part scaled.
Vec6 flow(const C6Point& pt, const Jet& g, double dil) {
  return stress_gradient(pt, dil * g.d[vp], g.d[vj], g.d[vx]);
}

// dm/dsigma.
Mat6 flow_stress_derivative(const C6Point& pt, const Jet& g, double dil) {
  const std::array<const Vec6*, 3> grad{&pt.g.dp, &pt.g.dj, &pt.ls.dx};
  const std::array<double, 3> scale{dil, 1.0, 1.0};
  Mat6 out;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const double gab = scale[a] * g.d2(a, b);
      if (gab == 0.0) continue;
      for (int j = 1; j <= nstress; ++j)
        for (int i = 1; i <= nstress; ++i) out(i, j) += gab * (*grad[a])(i) * (*grad[b])(j);
    }
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i)
      out(i, j) += g.d[vj] * pt.hs.d2j(i, j) + g.d[vx] * pt.ls.d2x(i, j);
  return out;
}

// dm/dS.
Vec6 flow_measure_derivative(const C6Point& pt, const Jet& g, double dil) {
  return stress_gradient(pt, dil * g.d2(vp, vs), g.d2(vj, vs), g.d2(vx, vs));
}

}  // namespace

double strain_norm(const Vec6& e) {
  return std::sqrt(e(1) * e(1) + e(2) * e(2) + e(3) * e(3) +
                   0.5 * (e(4) * e(4) + e(5) * e(5) + e(6) * e(6)));
}

void argil_crit_c6(const Vec6& sig, const Vec6& eps_p, const Records& rec, int ndim, int mode,
                   const NonLocal& nl, C6Result& r) {
  r = C6Result{};
  const C6Params c = c6_params(rec.par, 6);
  const bool second = mode != 1;
  const C6Point pt = c6_point(sig, c, ndim, second);
  const double s = strain_norm(eps_p);
  const Surface sf = surface(c, pt.inv.p, pt.inv.j, pt.ls.x, s, pt.hb, nl);
  if (sf.f.v < -rec.tol.local) return;

  r.f = sf.f.v;
  r.df_dsig = stress_gradient(pt, sf.f.d[vp], sf.f.d[vj], sf.f.d[vx]);
  for (int i = 1; i <= nstress; ++i) r.df_dsig(i) += sf.f.d[vh] * pt.dhb(i);
  // dS/deps_p.
  Vec6 ds;
  if (s >= 1e-10)
    for (int i = 1; i <= nstress; ++i) ds(i) = (i <= nnormal ? 1.0 : 0.5) * eps_p(i) / s;
  for (int i = 1; i <= nstress; ++i) r.df_deps(i) = sf.f.d[vs] * ds(i);
  r.m = flow(pt, sf.g, c.dil);
  if (!second) return;
  r.dm_dsig = flow_stress_derivative(pt, sf.g, c.dil);
  const Vec6 dms = flow_measure_derivative(pt, sf.g, c.dil);
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i) r.dm_deps(i, j) = dms(i) * ds(j);
}

void argil_crit_bedding(const MechanismPoint& at, double kappa, const Records& rec, int ndim,
                        const NonLocal& nl, MechanismResult& r) {
  r = MechanismResult{};
  r.vf = 1.0;
  const C6Params c = c6_params(rec.par, 7);
  const bool second = at.mode != 1;
  const C6Point pt = c6_point(at.sig, c, ndim, second);
  const Surface sf = surface(c, pt.inv.p, pt.inv.j, pt.ls.x, kappa, pt.hb, nl);
  if (sf.f.v < -rec.tol.local) return;

  r.f = sf.f.v;
  r.vf = rec.par(12) == 0.0 ? 0.0 : -rec.par(12) / at.dt;
  r.df_dsig = stress_gradient(pt, sf.f.d[vp], sf.f.d[vj], sf.f.d[vx]);
  for (int i = 1; i <= nstress; ++i) r.df_dsig(i) += sf.f.d[vh] * pt.dhb(i);
  r.df_dk = sf.f.d[vs];
  r.n = flow(pt, sf.g, c.dil);
  r.h = sf.g.d[vj];
  if (!second) return;
  r.d2g_dsig2 = flow_stress_derivative(pt, sf.g, c.dil);
  r.d2g_dsig_dk = flow_measure_derivative(pt, sf.g, c.dil);
  r.dh_dsig = stress_gradient(pt, sf.g.d2(vj, vp), sf.g.d2(vj, vj), sf.g.d2(vj, vx));
  r.dh_dk = sf.g.d2(vj, vs);
}

}  // namespace porvane::mechanics::argillite
