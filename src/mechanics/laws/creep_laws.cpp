// Creep laws of ICL 2 (viscous variants 1 to 7, and the call of the viscoelastic variants 11
// to 16) and the second creep mechanism of ICL 3.
//
// The viscous laws of ICL 2 are linear in the stress: bulk and shear viscosities Kv, Gv and a
// saturation factor f give the strain rate f C(Kv, Gv) sigma.  Variant 1 is the creep of rock
// salt by pressure solution at the grain contacts (fluid-assisted creep), with viscosities that
// fall as the porosity measure e grows; variants 3 and 5 add a Drucker-Prager stress threshold
// and a factor that slows creep as the material dries; variant 6 is an aging viscosity.
//
// ICL 3 is non-linear: variant 1 a power law (Norton) on an elliptic equivalent stress whose
// volumetric weight follows the ratio of the viscosities of the salt aggregate; variant 3 a
// creep law with a stress exponent that depends on temperature and a strength that grows with
// the creep work.
#include "mechanics/laws/creep_laws.hpp"

#include <algorithm>
#include <cmath>

#include "mechanics/laws/cross_anisotropy.hpp"
#include "mechanics/laws/law_checks.hpp"
#include "mechanics/laws/law_steps.hpp"
#include "mechanics/laws/stress_measures.hpp"

namespace porvane::mech {

namespace {

constexpr double pi = 3.141592653589793;
// Largest porosity measure of the viscous salt law: e of a porosity 0.43 above the reference.
constexpr double xpor_cap = 0.7543859649122806;  // 0.43/0.57

FView<const double, 1> column(const MaterialColumns& mat, int icl_number) {
  return {&mat.parcl(1, icl_number), mat.parcl.extent(1)};
}

// The five numbers of a viscous law of ICL 2: bulk and shear viscosity, the saturation factor
// on the compliance with its liquid- and gas-pressure derivatives, and the relative
// temperature derivative of the rate.
struct ViscousLaw {
  double kv = 0.0, gv = 0.0;
  double f = 1.0, fpl = 0.0, fpg = 0.0;
  double ft = 0.0;
};

// Factor sqrt(Sl) of variants 1 and 2.
void root_saturation(const LawPoint& pt, ViscousLaw& law) {
  const double r = std::sqrt(pt.sl);
  law.f = r;
  law.fpl = 0.5 * pt.dsl_dpl / r;
  law.fpg = 0.5 * pt.dsl_dpg / r;
}

// Factor 1/(1 + ((1 - Sl) P4)^P3) of variants 3 and 5 (1 when P4 <= 0).  At full saturation
// the factor is 1 and its derivative is taken as that of the saturated side.
void unsaturated_factor(const LawPoint& pt, double p3, double p4, ViscousLaw& law) {
  if (!(p4 > 0.0)) return;
  const double y = std::max(0.0, (1.0 - pt.sl) * p4);
  law.f = 1.0 / (1.0 + std::pow(y, p3));
  double d = 0.0;  // df/dSl
  if (y > 0.0)
    d = p3 * p4 * std::pow(y, p3 - 1.0) * law.f * law.f;
  else if (p3 == 1.0)
    d = p4;
  law.fpl = pt.dsl_dpl * d;
  law.fpg = pt.dsl_dpg * d;
}

// Stress threshold of variants 3 and 5: F = q - alpha p - c beta, a Drucker-Prager surface of
// friction angle P6 (degrees) and cohesion P7, with exponent m = P8.  Returns the divisor g of
// the shear viscosity (1 without a threshold).
double threshold_factor(int variant, FView<const double, 1> p, FView<const double, 1> sig) {
  const double phi_deg = p(6), cohesion = p(7), m = p(8);
  if (!(phi_deg > 0.0) && !(cohesion > 0.0)) return 1.0;
  double alpha = 0.0, mean = 0.0, phi = phi_deg;
  if (phi_deg > 0.0) {
    phi = phi_deg * pi / 180.0;
    alpha = 6.0 * std::sin(phi) / (3.0 - std::sin(phi));
    mean = -vec_sum(nnormal, sig);  // compression positive
  }
  const double beta = cohesion > 0.0 ? 6.0 * std::cos(phi) / (3.0 - std::sin(phi)) : 0.0;
  const double q = std::sqrt(3.0 * calc_j2(sig));
  const double f = q - alpha * mean - cohesion * beta;
  const bool loaded = q > 0.001 && mean > 0.001;
  if (variant == 3) return loaded && f / q > 0.0 ? std::pow(f / q, m) : 1e-5;
  return loaded && f > 0.0 ? std::pow(f, m) / q : 1e-10;
}

// Fluid-assisted creep of rock salt (variant 1).  P1 grain size, P2 rate coefficient, Q = P3,
// P4 and P5 divisors of the shear and bulk viscosities, P7 emaxv, P8 emaxd, P9 enat (limits
// of the porosity measure e, which is lowered to emaxv).  False when e exceeds a limit.
bool salt_viscosities(FView<const double, 1> p, const LawPoint& pt, LawContext& ctx,
                      ViscousLaw& law) {
  const double e7 = p(7), e8 = p(8), e9 = p(9) < 1e-15 ? p(8) : p(9);
  double& x = ctx.xpor;
  if (e7 > 0.0 && e7 < x) x = e7;
  if (e7 + e8 + e9 > 0.0 && (e8 < x || e9 < x || e7 < x)) return false;
  double ev = x, ed = x;
  if (e7 > 0.0 && e8 > 0.0 && x < e7) {
    const double cube = x * x * x / (e7 * e7 * e7);
    ev = x + (e8 - e7) * cube;
    ed = x + (e9 - e7) * cube;
  }
  const double tk = pt.temp_theta + kelvin_offset;
  const double rt = gas_constant * tk;
  const double activation = p(3);
  const double c = (p(2) / (p(1) * p(1) * p(1))) * std::exp(-activation / rt) / rt;
  // Geometric factor of the grain contacts at porosity measure e.
  auto contact = [](double e) {
    const double b = std::sqrt(1.0 + e) - std::sqrt(2.0 * e / (3.0 * (1.0 - std::pow(e, 1.5))));
    return b * b * b * b;
  };
  law.kv = ev < 1e-10 ? 1e20
                      : 1.0 / (3.0 * std::pow(ev, 1.5) * 16.0 * (1.0 + ev) * c / contact(ev));
  law.gv = 1.0 / (2.0 * 16.0 * (1.0 + ed) * c / contact(ed));
  if (p(4) > 0.0) law.gv /= p(4);
  if (p(5) > 0.0) law.kv /= p(5);
  law.gv /= ctx.dfactor;
  root_saturation(pt, law);
  law.ft = (activation / rt - 1.0) / tk;
  return true;
}

// Aging viscosity (variant 6): no creep in the first P3 + 1 days; then a bulk viscosity that
// grows with the age and falls with the suction, and a shear viscosity P5 times it.
void aging_viscosities(FView<const double, 1> p, const LawStep& step, const LawPoint& pt,
                       ViscousLaw& law) {
  const double suction = std::max(0.0, pt.pg_start - pt.pl_start);
  const double t0 = p(3) * 86400.0;
  if (step.time + step.dtime <= t0 + 86400.0) {
    law.kv = 1e20;
  } else {
    const double eta = p(1) * (1.0 - p(2) * std::log((suction + 0.1) / 0.1)) /
                       ((step.time - t0) + step.dtime);
    law.kv = 1.0 / eta;
  }
  law.gv = p(5) * law.kv;
}

// Rate f C(Kv, Gv) sigma and its compliance, with the derivatives of the rate.
void add_viscous(const ViscousLaw& law, const LawPoint& pt, const LawContext& ctx,
                 LawResult& out) {
  Mat6 c = isotropic_compliance_kg(law.kv, law.gv);
  for (double& x : c.a) x *= law.f;
  Vec6 rate;
  for (int i = 1; i <= nstress; ++i)
    for (int j = 1; j <= nstress; ++j) rate(i) += c(i, j) * pt.sig_law(j);
  for (std::size_t k = 0; k < c.a.size(); ++k) out.dmat.a[k] += c.a[k];
  for (int i = 1; i <= nstress; ++i) {
    out.deps_in(i) += rate(i);
    if (ctx.temperature) out.deps_t(i) += law.ft * rate(i);
    if (ctx.liquid) out.deps_pl(i) += law.fpl / law.f * rate(i);
    if (ctx.gas) out.deps_pg(i) += law.fpg / law.f * rate(i);
  }
}

// ICL 3 variants 1 and 2: power law sigma_e^(n-1)/eta_d on the equivalent stress
// sigma_e^2 = p^2/a^2 + 3 J2, a^(n+1) = eta_v/eta_d; the rate is
// (sigma_e^(n-1)/eta_d) d(sigma_e^2/2)/d sigma.  Variant 2 only evaluates the coefficients.
void salt_power_law(const MaterialColumns& mat, const LawPoint& pt, LawContext& ctx,
                    LawResult& out) {
  const FView<const double, 1> par = column(mat, icl::second_creep);
  const double n = par(3);
  const CreepViscosities c = salt_creep(par, pt.temp_theta, ctx.xpor, 0.0);
  if (c.limits_exceeded) {
    law_stop(out, {salt_records::fatal, salt_records::inconsistent, salt_records::lesser});
    return;
  }
  const double eta_d = c.eta_d / std::pow(ctx.dfactor, n);
  const double a = std::pow(c.eta_v / eta_d, 1.0 / (n + 1.0));
  if (mat.variant(icl::second_creep) == 2) return;

  const FView<const double, 1> sig = pt.sig_law;
  const double mean = vec_sum(nnormal, sig);
  const double sig_e = std::sqrt(mean * mean / (a * a) + 3.0 * calc_j2(sig));
  const double r = std::pow(sig_e, n - 1.0) / eta_d;
  // M: d(sigma_e^2/2)/d sigma = M sigma.
  Mat6 m;
  for (int i = 1; i <= nnormal; ++i)
    for (int j = 1; j <= nnormal; ++j) m(i, j) = 1.5 * ((i == j ? 1.0 : 0.0) - 1.0 / 3.0) + 1.0 / (9.0 * a * a);
  for (int k = nnormal + 1; k <= nstress; ++k) m(k, k) = 3.0;
  Vec6 w;  // M sigma
  for (int i = 1; i <= nstress; ++i)
    for (int j = 1; j <= nstress; ++j) w(i) += m(i, j) * sig(j);
  for (int i = 1; i <= nstress; ++i) {
    out.deps_in(i) += r * w(i);
    if (ctx.temperature) out.deps_t(i) += c.tau * r * w(i);
    for (int j = 1; j <= nstress; ++j) out.dmat(i, j) += r * m(i, j);
  }
  // Derivative of sigma_e^(n-1): (n - 1) sigma_e^(n-3) w w^T, symmetric (both triangles).
  // It vanishes with the stress for n > 1.
  if (sig_e > 0.0) {
    const double d = (n - 1.0) * std::pow(sig_e, n - 3.0) / eta_d;
    for (int col = 1; col <= nstress; ++col)
      for (int row = 1; row <= nstress; ++row) out.dmat(row, col) += d * w(row) * w(col);
  }
}

// ICL 3 variant 3: creep rate phi s (engineering shears 2 phi tau) with
// phi = P1 exp(-k X^n)/sqrt(J2), X = R^2/(3 J2), k = (n + 1)/(2n), a stress exponent
// n = 5 + 835/T and a strength R = P3 + (P2 - P3) exp(-rho w) that follows the creep work w
// (rho = P4 + P5 exp(-P6 w)).  The work is kept in hv(1) (start) and hv(2) (end of the step).
// P10 chooses analytical (0) or difference (1) derivatives of phi.  The rate replaces the
// rate of the laws before it (ICL 2), whose compliance stays.
void work_hardening_creep(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                          const LawContext& ctx, LawResult& out) {
  auto p = [&](int k) { return mat.p(k, icl::second_creep); };
  const int sub = static_cast<int>(std::trunc(p(10)));
  if (sub != 0 && sub != 1) {
    law_stop(out, {" Creep law ICL 3 variant 3: this sub-variant is not defined"});
    return;
  }
  const double tk = pt.temp_theta + kelvin_offset;
  auto exponent = [](double t) { return (5.0 * t + 835.0) / t; };
  const double n = exponent(tk);
  const double work = (1.0 - step.epsilon) * pt.hv(1) + step.epsilon * pt.hv(2);
  const double rho = p(4) + p(5) * std::exp(-p(6) * work);
  const double strength = p(3) + (p(2) - p(3)) * std::exp(-rho * work);

  const FView<const double, 1> sig = pt.sig_law;
  const double mean = vec_sum(nnormal, sig);
  Vec6 s;  // deviator
  for (int i = 1; i <= nstress; ++i) s(i) = sig(i) - (i <= nnormal ? mean : 0.0);
  const double j2 = calc_j2(sig);
  const double r2 = strength * strength / 3.0;
  const double x = r2 / j2;
  const double k = (n + 1.0) / (2.0 * n);

  double phi = 0.0, phi_j = 0.0, phi_t = 0.0;
  if (j2 > 0.0) {
    phi = p(1) * std::exp(-k * std::pow(x, n)) / std::sqrt(j2);
    if (sub == 0) {
      // dphi/dJ2 = phi ((n + 1)/2 (R^2/3)^n J2^-(n+1) - 1/(2 J2)).
      const double xn = std::pow(x, n);
      phi_j = (0.5 * (n + 1.0) * std::pow(r2, n) * std::pow(j2, -(n + 1.0)) - 0.5 / j2) * phi;
      const double dn_dt = -835.0 / (tk * tk);
      const double xn_log = x > 0.0 ? std::log(x) * xn : 0.0;
      phi_t = -(k * dn_dt * xn_log - dn_dt / (2.0 * n * n) * xn) * phi;
    } else {
      const double dj = j2 / 100.0;
      phi_j = (p(1) * std::exp(-k * std::pow(r2 / (j2 + dj), n)) / std::sqrt(j2 + dj) - phi) / dj;
      const double dt = tk / 100.0;
      const double n2 = exponent(tk + dt), k2 = (n2 + 1.0) / (2.0 * n2);
      phi_t = (p(1) * std::exp(-k2 * std::pow(x, n2)) / std::sqrt(j2) - phi) / dt;
    }
    // Where exp(-k X^n) underflows the rate and its derivatives vanish together.
    if (phi == 0.0) phi_j = phi_t = 0.0;
  }

  // Flow direction v = dJ2/dsigma: the deviator on the normals, twice the shear stress on the
  // shears (engineering shear strain rates).
  Vec6 v;
  for (int i = 1; i <= nstress; ++i) v(i) = i <= nnormal ? s(i) : 2.0 * sig(i);
  double w_step = 0.0;
  for (int i = 1; i <= nstress; ++i) {
    out.deps_in(i) = phi * v(i);
    w_step += step.dtime * phi * v(i) * sig(i);
  }
  if (pt.hvupd == 1) pt.hv(2) = pt.hv(1) + w_step;
  // d(phi v)/dsigma = phi dv/dsigma + dphi/dJ2 v v^T.
  for (int i = 1; i <= nnormal; ++i)
    for (int j = 1; j <= nnormal; ++j) out.dmat(i, j) += ((i == j ? 1.0 : 0.0) - 1.0 / 3.0) * phi;
  for (int kk = nnormal + 1; kk <= nstress; ++kk) out.dmat(kk, kk) += 2.0 * phi;
  if (ctx.temperature)
    for (int i = 1; i <= nstress; ++i) out.deps_t(i) += phi_t * v(i);
  for (int col = 1; col <= nstress; ++col)
    for (int row = 1; row <= nstress; ++row) out.dmat(row, col) += phi_j * v(row) * v(col);
}

}  // namespace

CreepViscosities copy_creep_par(FView<const double, 1> par) {
  CreepViscosities c;
  c.eta_d = par(2);
  c.eta_v = par(1);
  c.tau = 0.0;
  return c;
}

namespace {

// Creep coefficients of a porous salt aggregate at porosity measure e: deviatoric from the
// contact geometry (g, d, B) and volumetric from the closure of the pores.  fraction is the
// factor of e^alpha in the pore term (1 with the limits, beta without).
struct Aggregate {
  double eta_d, eta_v;
};
Aggregate aggregate(double rate, double n, double ed, double ev, double alpha, double fraction) {
  auto shape = [&](double e, double& g, double& d, double& b) {
    g = std::sqrt(2.0 * e / (3.0 * (1.0 - fraction * std::pow(e, alpha))));
    d = std::sqrt(1.0 + e) - g;
    b = (1.0 + e) / (d * d);
    if (b < 1.0) b = 1.000000001;
  };
  double g, d, b;
  shape(ed, g, d, b);
  Aggregate out;
  out.eta_d = std::sqrt(1.0 + ed) /
              (rate * (d + g * (1.0 + 2.0 * b) / 3.0 *
                               std::pow(std::sqrt((b * b + b + 1.0) / 3.0), n - 1.0)));
  out.eta_v = 1e30;
  if (!(ev < 1e-10)) {
    shape(ev, g, d, b);
    const double m = 3.0 * rate * g * std::pow(b - 1.0, n) / std::sqrt(1.0 + ev);
    if (!(m < 1e-30)) out.eta_v = 1.0 / m;
  }
  return out;
}

}  // namespace

CreepViscosities salt_creep(FView<const double, 1> p, double temperature, double& e,
                            double limit) {
  CreepViscosities c;
  const double tk = temperature + kelvin_offset;
  const double rate = p(1) * std::exp(-p(2) / (gas_constant * tk));
  c.tau = (p(2) / (gas_constant * tk)) / tk;
  const double n = p(3);
  if (std::fabs(p(10) - 1.0) < 1e-10) {
    c.eta_d = 1.0 / (rate * std::exp(p(8) * std::pow(e, p(9))));
    c.eta_v = e < 1e-10 ? 1e30 : 1.0 / (rate * (std::exp(p(6) * std::pow(e, p(7))) - 1.0));
  } else if (std::fabs(p(10) - 2.0) < 1e-10) {
    const double alpha = p(6) < 1e-20 ? 0.5 : p(6);
    const double beta = p(7) < 1e-20 ? 0.36288 : p(7);
    const Aggregate a = aggregate(rate, n, e, e, alpha, beta);
    c.eta_d = a.eta_d;
    c.eta_v = a.eta_v;
  } else {
    const double emaxv = p(7);
    double emaxd = p(8), enat = p(9);
    if (limit > 0.0) emaxd = enat = limit;
    if (enat < 1e-15) enat = emaxd;
    if (emaxv > 0.0 && emaxv < e) e = emaxv;
    if (emaxv + emaxd + enat > 0.0 && (e > emaxd || e > enat || e > emaxv)) {
      c.limits_exceeded = true;
      return c;
    }
    double e1 = e, e2 = e;
    if (emaxv > 0.0 && emaxd > 0.0 && e < emaxv) {
      const double cube = (e / emaxv) * (e / emaxv) * (e / emaxv);
      e1 = e + (emaxd - emaxv) * cube;
      e2 = e + (enat - emaxv) * cube;
    }
    const double alpha = p(6) < 1e-20 ? 1.5 : p(6);
    const Aggregate a = aggregate(rate, n, e2, e1, alpha, 1.0);
    c.eta_d = a.eta_d;
    c.eta_v = a.eta_v;
  }
  if (p(4) > 0.0) c.eta_d /= p(4);
  if (p(5) > 0.0) c.eta_v /= p(5);
  return c;
}

// Creep and time-dependent laws of ICL 2.
void creep_laws(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                LawContext& ctx, LawResult& out) {
  const int v = mat.variant(icl::creep);
  const FView<const double, 1> p = column(mat, icl::creep);
  if (v > 10) {
    // The viscoelastic laws, whatever P1 and P2.
    ctx.evp_active = true;
    if (v > 16) return;
    if (pt.hv.extent(1) < 20) {
      law_stop(out, {nhv_records::at_least_20, nhv_records::mech_model, nhv_records::stops});
      return;
    }
    const double alpha = step.ndim >= 2 ? pt.orient(1) : 0.0;
    const double beta = step.ndim >= 2 ? pt.orient(2) : 0.0;
    visco_laws(v, p, pt.sig_law, out.deps_in, out.dmat, step.dtime, ctx.visc_incr, pt.hv, alpha,
               beta, step.ndim);
    return;
  }
  if (!(p(1) + p(2) > 0.0)) return;
  if (pt.sl <= 1e-12 && v < 3) return;  // variants 1 and 2 act on the liquid phase only
  if (v == 10) return;
  if (v < 1 || v > 7) {
    law_stop(out, {" Creep law ICL 2: this variant is not defined"});
    return;
  }
  if (pt.por - reference_porosity(mat) > 0.43) ctx.xpor = xpor_cap;

  ViscousLaw law;
  switch (v) {
    case 1:
      if (!salt_viscosities(p, pt, ctx, law)) {
        law_stop(out, {salt_records::fatal, salt_records::inconsistent, salt_records::lesser_icl2});
        return;
      }
      break;
    case 2:
    case 3:
    case 4:
    case 5: {
      const CreepViscosities c = copy_creep_par(p);
      law.kv = c.eta_v;
      law.gv = c.eta_d / ctx.dfactor;
      if (v == 2) root_saturation(pt, law);
      if (v == 3 || v == 5) {
        unsaturated_factor(pt, p(3), p(4), law);
        law.gv /= threshold_factor(v, p, pt.sig_law);
      }
      break;
    }
    case 6:
      aging_viscosities(p, step, pt, law);
      break;
    case 7: {
      const CreepViscosities c = copy_creep_par(p);
      law.kv = c.eta_v;
      law.gv = c.eta_d;
      ctx.dfactor = 1.0;
      break;
    }
  }
  add_viscous(law, pt, ctx, out);
}

// Second creep mechanism of ICL 3.
void second_creep_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                      LawContext& ctx, LawResult& out) {
  if (!second_creep_in_use(mat)) return;
  switch (mat.variant(icl::second_creep)) {
    case 1:
    case 2:
      salt_power_law(mat, pt, ctx, out);
      return;
    case 3:
      if (pt.hv.extent(1) < 2) {
        law_stop(out, {nhv_records::at_least_2, nhv_records::mech_model, nhv_records::stops});
        return;
      }
      work_hardening_creep(mat, step, pt, ctx, out);
      return;
    default:
      law_stop(out, {" Creep law ICL 3: this variant is not defined"});
  }
}

}  // namespace porvane::mech
