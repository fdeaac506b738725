// Elasto-viscoplastic law (ICL 33): an overstress law of Perzyna type.  Where the yield value
// F of the point is positive the viscoplastic strain rate is
//
//     d eps_vp/dt = Phi dg/dsigma,   Phi = f^n/eta,  f = sqrt(F),  g = sqrt(G),
//     1/eta = Gamma exp(-Q/(R T)) r^n,
//
// with r = 1/(1 - D) the damage factor.  Invariants here are compression positive:
// p = -(s1 + s2 + s3)/3 and q = sqrt(3 J2) of the stress the laws are evaluated at.
//
//   1 to 3   modified Cam-clay type ellipses in (p + sigma_t, q), sigma_t the tensile shift of
//            the elastic law, with a preconsolidation p0 and slope M hardening with the
//            viscoplastic strains kept in the history (p0 in hv(5)/hv(6), M in hv(7)/hv(8));
//   4, 5     Drucker-Prager cone q = M p + k c with a dilatancy factor e on the potential;
//            in 4 the cohesion grows with suction and vanishes at a porosity phi*;
//   6        cone with a cap (p0 and M of hv(5), hv(7));
//   7 to 10  cone P6 q = a p with the slope a and the dilatancy factor e following the
//            equivalent viscoplastic strain (7, 8) or the plastic work (9, 10).
//
// In 4 to 10 F and G are signed squares f0 |f0|.  Variants 11 to 29 are the mechanisms of
// evp_mechanisms.hpp.  R = 8.3143 J/(mol K), T in degrees Celsius.
#include <algorithm>
#include <cmath>

#include "mechanics/laws/creep_laws.hpp"
#include "mechanics/laws/evp_mechanisms.hpp"
#include "mechanics/laws/law_checks.hpp"
#include "mechanics/laws/law_steps.hpp"
#include "mechanics/laws/stress_measures.hpp"

namespace porvane::mech {

namespace {

// F and G of the inline variants as functions of the mean stress p and of Q = q^2, with the
// derivatives the flow and its tangent need.  On the stress: dp/dsigma = -(1, 1, 1, 0, 0,
// 0)/3, dQ/dsigma = 3 (s1, s2, s3, 2 sigma4, 2 sigma5, 2 sigma6) and d2Q/dsigma2 = 3 on the
// deviatoric normal block (2/3 on the diagonal, -1/3 off it) and 6 on the shear diagonal.
struct InlineFlow {
  double f = 0.0, g = 0.0;
  double fp = 0.0, fq = 0.0;                  // dF/dp, dF/dQ
  double gp = 0.0, gq = 0.0;                  // dG/dp, dG/dQ
  double gpp = 0.0, gpq = 0.0, gqq = 0.0;     // second derivatives of G
  double e = 1.0;                             // dilatancy factor
  bool defined = false;                       // the surface is defined at the stress
  // Variants 1 to 3: dF/dp0 and d(dF/dp)/dp0 (G = F).
  double fp0 = 0.0, fpp0 = 0.0;
};

// A dilatancy factor is taken in (0, 1]: 1 when not positive.
double dilatancy(double e) { return e <= 0.0 ? 1.0 : std::min(e, 1.0); }

double sign(double x) { return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0; }

// The surfaces Q + h(p) of the ellipses and the cap, from h, h' and h''.
InlineFlow ellipse(double q, double h, double h1, double h2) {
  InlineFlow fl;
  fl.f = fl.g = q * q + h;
  fl.fp = fl.gp = h1;
  fl.fq = fl.gq = 1.0;
  fl.gpp = h2;
  fl.defined = true;
  return fl;
}

// Cone F = f0 |f0|, f0 = w q - slope p - intercept; G the same with the slope times the
// dilatancy factor e.  At the apex (q <= 1e-10) the direction of q is undefined and only the
// mean-stress terms remain.
InlineFlow cone(double w, double q, double p, double slope, double intercept, double e) {
  InlineFlow fl;
  fl.e = e;
  const double f0 = w * q - slope * p - intercept;
  const double g0 = w * q - slope * e * p - intercept;
  fl.f = f0 * std::fabs(f0);
  fl.g = g0 * std::fabs(g0);
  fl.fp = -2.0 * std::fabs(f0) * slope;
  fl.gp = -2.0 * std::fabs(g0) * slope * e;
  fl.gpp = 2.0 * sign(g0) * slope * e * slope * e;
  if (q > 1e-10) {
    // d q/dQ = 1/(2 q)
    fl.fq = std::fabs(f0) * w / q;
    fl.gq = std::fabs(g0) * w / q;
    fl.gpq = -sign(g0) * w * slope * e / q;
    fl.gqq = sign(g0) * w * w / (2.0 * q * q) - std::fabs(g0) * w / (2.0 * q * q * q);
  }
  fl.defined = true;
  return fl;
}

}  // namespace

InlineSurfaces evp_inline_surfaces(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                                   const LawContext& ctx, FView<const double, 1> sig) {
  auto P = [&](int k) { return mat.p(k, icl::evp); };
  const int variant = mat.variant(icl::evp);
  const FView<double, 1> hv = pt.hv;
  const double p = -vec_sum(nnormal, sig);
  const double q = std::sqrt(3.0 * calc_j2(sig));
  const double st = ctx.sigma_t;
  const double eps = step.epsilon;
  InlineSurfaces out;

  // Hardening of variants 1 to 3 from the viscoplastic strains of the step; dw is the
  // derivative of w with respect to the end-of-step volumetric strain hv(2).
  double p0_theta = hv(5), m_theta = hv(7), w = 0.0, dw = 0.0;
  const double b = P(4), mexp = P(6), c = P(7);
  if (variant <= 3) {
    const double dv = hv(2) - hv(1);
    w = hv(5);
    if (c > 0.0 && std::fabs(b) < 1e-15) {
      const double gc = (ctx.xpor + 1.0) / c;
      const double d = dv * 0.5;
      w = (hv(5) * d * gc + hv(5)) / (1.0 - d * gc);
      dw = hv(5) * gc / ((1.0 - d * gc) * (1.0 - d * gc));
    }
    if (b > 0.0 && hv(2) != 0.0) {
      const double a2 = std::fabs(hv(2));
      w += dv * b * mexp * std::pow(a2, mexp - 1.0);
      dw += b * mexp * std::pow(a2, mexp - 1.0) +
            dv * b * mexp * (mexp - 1.0) * std::pow(a2, mexp - 2.0) * std::copysign(1.0, hv(2));
    }
    double mt = hv(7);
    if (P(9) > 0.0 && hv(2) != 0.0)
      mt = std::max(0.01, dv * mexp * P(9) * std::pow(std::fabs(hv(2)), mexp - 1.0) + hv(7));
    else if (P(9) < 0.0 && hv(2) != 0.0 && hv(4) != 0.0)
      mt = std::max(0.01, (hv(4) - hv(3)) * mexp * P(9) * std::pow(std::fabs(hv(4)), mexp - 1.0) + hv(7));
    const double p0 = std::max(0.0, w);
    if (w <= 0.0) dw = 0.0;
    hv(6) = p0;
    hv(8) = mt;
    p0_theta = eps * p0 + (1.0 - eps) * hv(5);
    m_theta = eps * mt + (1.0 - eps) * hv(7);
    // p0_theta moves with hv(2) through p0 only.
    out.dp0 = eps * dw;
  }
  // Variant 6 has no hardening of its own: its cap and cone take p0 and M of the start of the
  // step.

  InlineFlow fl;
  const double ps = p + st;  // mean stress from the apex of the ellipses
  const double m2 = m_theta * m_theta;
  switch (variant) {
    case 1:
    case 2:
    case 3: {
      if (variant == 1 && !(p0_theta + st > 0.0)) {
        out.p0_not_positive = true;
        return out;
      }
      // The ellipses are defined for p + sigma_t > 0; beyond their apex there is no flow.
      if (!(ps > 0.0)) break;
      const double al = P(8), pc = p0_theta + st;
      const double pa = std::pow(ps, al), pa1 = std::pow(ps, al - 1.0), pa2 = std::pow(ps, al - 2.0);
      if (variant == 1) {
        fl = ellipse(q, m_theta * (ps * pa / pc - pa), m_theta * ((al + 1.0) * pa / pc - al * pa1),
                     m_theta * ((al + 1.0) * al * pa1 / pc - al * (al - 1.0) * pa2));
        fl.fp0 = -m_theta * ps * pa / (pc * pc);
        fl.fpp0 = -m_theta * (al + 1.0) * pa / (pc * pc);
      } else if (variant == 2) {
        fl = ellipse(q, m_theta * (ps * pa - pa * pc), m_theta * ((al + 1.0) * pa - al * pa1 * pc),
                     m_theta * ((al + 1.0) * al * pa1 - al * (al - 1.0) * pa2 * pc));
        fl.fp0 = -m_theta * pa;
        fl.fpp0 = -m_theta * al * pa1;
      } else {
        fl = ellipse(q, ps * (p - p0_theta) * m2, (2.0 * p + st - p0_theta) * m2, 2.0 * m2);
        fl.fp0 = -ps * m2;
        fl.fpp0 = -m2;
      }
      break;
    }
    case 4:
    case 5: {
      const double mm = P(10);
      const double phi_m = std::asin(3.0 * mm / (mm + 6.0));
      const double k = 6.0 * std::cos(phi_m) / (3.0 - std::sin(phi_m));
      double coh = P(5);
      if (variant == 4) {
        const double phi_star = P(8) == 0.0 ? ctx.phi_modulus : P(8);
        const double factor =
            pt.por <= 0.0 || phi_star <= 0.0 ? 1.0 : std::max(0.0, 1.0 - std::pow(pt.por / phi_star, P(6)));
        coh = ((pt.pg_start - pt.pl_start) * P(4) + P(5)) * factor;
        hv(6) = coh;
      }
      fl = cone(1.0, q, p, mm, coh * k, dilatancy(P(7)));
      break;
    }
    case 6:
      if (p < p0_theta / 2.0)
        fl = cone(1.0, q, p, m_theta, 0.0, 1.0);
      else if (ps > 0.0)
        fl = ellipse(q, ps * (p - p0_theta) * m2, (2.0 * p + st - p0_theta) * m2, 2.0 * m2);
      break;
    default: {  // 7 to 10: cone P6 q = a p
      double a, e;
      if (variant == 7) {
        const double x = (hv(4) - P(5)) / P(9);
        a = P(7) * std::exp(-x * x) + P(8);
        e = P(4) * hv(4) + P(10);
        hv(6) = a;
        hv(8) = e;
      } else {
        // Plastic work of 9 and 10; it starts from 0 at the first step (hv(3) = 0).
        if (variant >= 9) {
          if (hv(3) == 0.0) hv(5) = 0.0;
          w = hv(5) + (hv(4) - hv(3)) * q;
        }
        const double h = variant == 8 ? hv(4) : w;
        double ah = P(8);
        if (variant == 9) {
          if (h > 0.0 && h <= P(5)) ah = P(8) + P(7) * std::pow(h, 0.25);
          if (h > P(5)) ah = P(7) * std::pow(h, 0.25) + P(8) - P(9) * std::pow(h - P(5), 0.25);
          e = h > P(5) ? (h + (h - P(5)) * (h - P(5))) * P(4) + P(10) : h > 0.0 ? P(4) * h + P(10) : P(10);
        } else {
          if (h > 0.0 && h <= P(5)) ah = P(8) + P(7) * std::sqrt(h);
          if (h > P(5)) ah = P(8) + P(7) * std::sqrt(h) - P(9) * std::sqrt(h - P(5));
          e = P(4) * h + P(10);
        }
        a = std::max(P(8), ah);
        hv(6) = variant == 8 ? a : w;
        hv(8) = variant == 8 ? e : a;
      }
      fl = cone(P(6), q, p, a, 0.0, dilatancy(e));
    }
  }

  // On the stress: dp/dsigma = -(1, 1, 1, 0, 0, 0)/3, dQ/dsigma = 3 (s1, s2, s3, 2 sigma4,
  // 2 sigma5, 2 sigma6); d2Q/dsigma2 is 2 on the normal diagonal, -1 off it in the normal
  // block and 6 on the shear diagonal.
  MechanismSurfaces& sf = out.s;
  sf.acts = fl.defined;
  sf.f = fl.f;
  sf.g = fl.g;
  sf.nonsym = fl.e < 1.0 || std::fabs(fl.gp - fl.fp) > 1e-6;
  Vec6 dp, dq2;
  for (int i = 1; i <= nstress; ++i) {
    dp(i) = i <= nnormal ? -1.0 / 3.0 : 0.0;
    dq2(i) = i <= nnormal ? 3.0 * (sig(i) + p) : 6.0 * sig(i);
    sf.nf(i) = fl.fp * dp(i) + fl.fq * dq2(i);
    sf.ng(i) = fl.gp * dp(i) + fl.gq * dq2(i);
    out.dng_dp0(i) = fl.fpp0 * dp(i);
  }
  for (int col = 1; col <= nstress; ++col)
    for (int row = 1; row <= nstress; ++row) {
      double d2q = 0.0;
      if (row == col) d2q = row <= nnormal ? 2.0 : 6.0;
      else if (row <= nnormal && col <= nnormal) d2q = -1.0;
      sf.h(row, col) = fl.gpp * dp(row) * dp(col) + fl.gpq * (dp(row) * dq2(col) + dq2(row) * dp(col)) +
                       fl.gqq * dq2(row) * dq2(col) + fl.gq * d2q;
    }
  out.df_dp0 = fl.fp0;
  return out;
}

void evp_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt, LawContext& ctx,
             LawResult& out) {
  if (!evp_in_use(mat)) return;
  ctx.evp_active = true;
  if (pt.hv.extent(1) < 8) {
    law_stop(out, {nhv_records::at_least_20, nhv_records::mech_model, nhv_records::stops});
    return;
  }
  const int variant = mat.variant(icl::evp);
  if (variant >= 11 && variant <= 19) {
    visco_mc_yield(mat, step, pt, ctx, out);
    return;
  }
  if (variant >= 20 && variant <= 29) {
    visco_mc_yield2(mat, step, pt, ctx, out);
    return;
  }
  if (variant < 1 || variant > 10) return;  // refused when the material is read

  auto P = [&](int k) { return mat.p(k, icl::evp); };
  const double n = P(1);
  const double tk = pt.temp_theta + kelvin_offset;
  const double gamma_t = P(2) * std::exp(-P(3) / (gas_constant * tk));
  const double ht = P(3) / (gas_constant * tk * tk);
  double eta = 1.0 / (gamma_t * std::pow(ctx.dfactor, n));
  if (variant == 3 && P(8) > 0.0) {
    // The shear viscosity of the salt creep law of ICL 3 with its porosity limits at P8; the
    // porosity measure is lowered to emaxv when above it.
    const FView<const double, 1> salt_par(&mat.parcl(1, icl::second_creep), mat.parcl.extent(1));
    const CreepViscosities salt = salt_creep(salt_par, pt.temp_theta, ctx.xpor, P(8));
    if (salt.limits_exceeded) {
      law_stop(out, {salt_records::fatal, salt_records::inconsistent, salt_records::lesser});
      return;
    }
    eta = salt.eta_d / gamma_t * mat.p(1, icl::second_creep) *
          std::exp(-mat.p(2, icl::second_creep) / (gas_constant * tk));
  }

  const InlineSurfaces in = evp_inline_surfaces(mat, step, pt, ctx, pt.sig_law);
  if (in.p0_not_positive) {
    law_stop(out, {" Elasto-viscoplastic law ICL 33 variant 1: p0 + sigma_t is not positive",
                   " (P5 <= 0 and no positive initial mean stress, or p0 softened to 0)"});
    return;
  }
  const MechanismSurfaces& sf = in.s;
  if (!sf.acts || !(sf.f > 0.0)) return;
  if (sf.nonsym) out.nonsym = 1;

  // Rate Phi/(2 g) dG/dsigma, with f = sqrt(F), g = sqrt(|G|) (1 where G = 0) and
  // Phi = f^n/eta.
  const double f = std::sqrt(sf.f);
  const double g = sf.g == 0.0 ? 1.0 : std::sqrt(std::fabs(sf.g));
  const double phi = std::pow(f, n) / eta;
  const double phi2 = phi / (2.0 * g);
  for (int i = 1; i <= nstress; ++i) {
    out.deps_in(i) += phi2 * sf.ng(i);
    if (ctx.temperature) out.deps_t(i) += ht * phi2 * sf.ng(i);
  }
  // Its stress derivative: Phi/(2 g) d2G + d dG dF^T - Phi/(4 g^3) sign(G) dG dG^T, with
  // d = n f^(n-1)/(4 f g eta) the derivative of Phi/(2 g) with respect to F.
  const double d = (0.5 / g) * (0.5 / f) * n * std::pow(f, n - 1.0) / eta;
  const double dg = sf.g == 0.0 ? 0.0 : -phi / (4.0 * g * g * g) * sign(sf.g);
  for (int col = 1; col <= nstress; ++col)
    for (int row = 1; row <= nstress; ++row)
      out.dmat(row, col) += phi2 * sf.h(row, col) + d * sf.ng(row) * sf.nf(col) + dg * sf.ng(row) * sf.ng(col);

  // Hardening of variants 1 to 3: p0 follows the volumetric viscoplastic strain of the step,
  // hv(2) = hv(1) - dtime (rate1 + rate2 + rate3), so the rate depends on the stress also
  // through p0:  d rate_i/d sigma_j += (d rate_i/d p0_theta) (d p0_theta/d hv(2)) (-dtime)
  // sum over the normal rows k of d rate_k/d sigma_j.  The term makes the tangent
  // non-symmetric.
  if (variant <= 3 && in.dp0 != 0.0 && step.dtime != 0.0) {
    Vec6 drate;  // d rate/d p0_theta; G = F
    for (int i = 1; i <= nstress; ++i) drate(i) = (d + dg) * in.df_dp0 * sf.ng(i) + phi2 * in.dng_dp0(i);
    Vec6 vol;
    for (int col = 1; col <= nstress; ++col) vol(col) = out.dmat(1, col) + out.dmat(2, col) + out.dmat(3, col);
    const double scale = in.dp0 * (-step.dtime);
    for (int col = 1; col <= nstress; ++col)
      for (int row = 1; row <= nstress; ++row) out.dmat(row, col) += scale * drate(row) * vol(col);
    out.nonsym = 1;
  }
}

namespace {

// Adds a mechanism's flow where F > 0 (Perzyna: Phi = Gamma exp(-Q/(R T)) (r F)^n).
void add_mechanism(const MaterialColumns& mat, const LawPoint& pt, const LawContext& ctx,
                   const MechanismSurfaces& s, LawResult& out) {
  if (!s.acts || !(s.f > 0.0)) return;
  auto P = [&](int k) { return mat.p(k, icl::evp); };
  const double n = P(1);
  const double tk = pt.temp_theta + kelvin_offset;
  const double rate = P(2) * std::exp(-P(3) / (gas_constant * tk));
  const double beta_t = P(3) / (gas_constant * tk * tk);
  const double phi0 = rate * std::pow(ctx.dfactor, n);
  const double phi = phi0 * std::pow(s.f, n);
  const double dphi = n * phi0 * std::pow(s.f, n - 1.0);
  for (int i = 1; i <= nstress; ++i) {
    out.deps_in(i) += phi * s.ng(i);
    if (ctx.temperature) out.deps_t(i) += beta_t * phi * s.ng(i);
  }
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i) out.dmat(i, j) += phi * s.h(i, j) + dphi * s.ng(i) * s.nf(j);
  if (s.nonsym) out.nonsym = 1;
}

MechanismPoint mechanism_point(const LawStep& step, const LawPoint& pt, const LawContext& ctx) {
  MechanismPoint m;
  m.kappa = pt.hv(3);
  m.por = pt.por;
  m.pg_start = pt.pg_start;
  m.pl_start = pt.pl_start;
  m.phi_ref = ctx.phi_modulus;
  if (pt.orient.extent(1) >= 1) m.alpha_o = pt.orient(1);
  if (pt.orient.extent(1) >= 2) m.beta_o = pt.orient(2);
  m.ndim = step.ndim;
  return m;
}

}  // namespace

void visco_mc_yield(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                    const LawContext& ctx, LawResult& out) {
  add_mechanism(mat, pt, ctx, mohr_coulomb_surfaces(mat, pt.sig_law, mechanism_point(step, pt, ctx), true), out);
}

void visco_mc_yield2(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                     const LawContext& ctx, LawResult& out) {
  add_mechanism(mat, pt, ctx, hoek_brown_surfaces(mat, pt.sig_law, mechanism_point(step, pt, ctx), true), out);
}

}  // namespace porvane::mech
