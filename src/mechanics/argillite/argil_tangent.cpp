#include "mechanics/argillite/argil_tangent.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "mechanics/argillite/damage_integration.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "mechanics/argillite/return_mapping.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"

namespace porvane::mechanics::argillite {

namespace {

// The elastic matrix of the elastic law at the current stress, suction and total strain.
Mat6 current_elastic(const Vec6& sig, double suction, const Records& rec,
                     FView<const double, 1> state, int ndim) {
  Vec6 eps_total;
  for (int i = 1; i <= mech::nstress; ++i) eps_total(i) = state(17 + i);
  ElasticLaw l = argil_elastic_law(rec.ctrl.iela, rec.par, sig, suction, eps_total, rec.el);
  double beta = rec.par(36);
  Mat6 D;
  argil_elastic_matrix(ndim, D, l.e, l.n, l.nu, l.nu_axis, l.g_axis, rec.par(35), beta);
  return D;
}

// The stress of the damage law, produced by straining since the reference state: state 6..11
// less the reference vector 12..17.
Vec6 damage_law_stress(FView<const double, 1> state) {
  Vec6 x;
  for (int i = 1; i <= mech::nstress; ++i) x(i) = state(5 + i) - state(11 + i);
  return x;
}

// The stress that the strain of a step gave the damage law: its stress at the end less
// exp(-dd) times that at the start, dd the growth of the damage (state 5) over the step.
Vec6 damage_strained(FView<const double, 1> start, FView<const double, 1> end) {
  const Vec6 x_start = damage_law_stress(start), x_end = damage_law_stress(end);
  const double shrink = std::exp(start(5) - end(5));
  Vec6 xs;
  for (int i = 1; i <= mech::nstress; ++i) xs(i) = x_end(i) - shrink * x_start(i);
  return xs;
}

// The growth of the damage threshold with the damage at the point's threshold (state 2) and
// damage (state 5), with e1 at the suction.
double point_threshold_slope(const Records& rec, FView<const double, 1> state, double suction) {
  return threshold_slope(rec.ctrl.idam, rec.par(5) + rec.par(21) * suction, state(2), state(5));
}

// Damage-only material: the elastic matrix of the damaged rock, and after a damaging step the
// exact derivative of the damage step's stress (damage_correction with g = x: the stress x of
// the damage law shrinks by x per unit of damage); the energy release is that of x at the
// total strain (state 18..23).
void damage_tangent(double suction, const Records& rec, FView<const double, 1> state, int ndim,
                    Mat6& D, const TangentStep& step) {
  const Params& par = rec.par;
  D = damaged_stiffness(ndim, par, std::exp(-state(5)));
  const int status = static_cast<int>(state(3));
  if (status != -1 && status != -2) return;
  Vec6 eps;
  for (int i = 1; i <= mech::nstress; ++i) eps(i) = state(17 + i);
  const Vec6 x = damage_law_stress(state);
  const double j = damage_viscous(par, step.dt) + point_threshold_slope(rec, state, suction) +
                   damage_energy(x, eps);
  damage_correction(D, x, x, eps, j);
}

// The rate factor o and the rate term c of the overstress equation at the yield value fy:
// those of the consistency row above the surface; on and inside it o = 1 and c = 0, or with
// c_at_zero and N = 0 the term -eta/dt that the power law gives for any yield value.
struct RateTerms {
  double o = 1.0, c = 0.0;
};
RateTerms rate_terms(const Params& par, double fy, const TangentStep& step, bool c_at_zero) {
  RateTerms t;
  const ConsistencyRow row = consistency_row(par, fy, step.dlambda, step.dt);
  if (row.overstress) {
    t.o = row.gradient;
    t.c = row.multiplier;
  } else if (c_at_zero && par(12) != 0.0 && par(51) == 0.0) {
    t.c = -par(12) / step.dt;
  }
  return t;
}

// Damage with plasticity: the damage branch (the damaged elastic matrix, with the exact
// correction -g v^T/J of damage_correction after a damaging step) and the plastic branch (the
// elastic matrix of the plastic law, with the plastic correction at the branch stress
// sigma~ = (sigma - b x)/(1 + b) after a plastic step) added with the weights of the coupling:
// D = (L b/(1 + b)) D_damage + (1 + b) D_plastic.  x = state 6..11 less 12..17 is the stress of
// the damage branch, exp(-dd) times its start plus the stress x_s that the step's strain gave
// it through the stiffness exp(-d) L/(1 + b) of the end.  Per unit of damage the coupling b
// falls by k3 b, the start's share by itself and that stiffness by (1 + k3/(1 + b)) of itself,
// so that x loses x + k3/(1 + b) x_s and the point's stress (1 + b) sigma~ + b x loses
// b (k3 sigma~ + (1 + k3) x + k3/(1 + b) x_s) = b g.  The energy release of x, taken at its
// strain exp(d) C0 x, then falls by Y + k3/(1 + b) (Y(x, x_s) + Y(x_s, x)), Y(p, q) the release
// of p at the strain of q, which J takes.  A correction whose denominator is 0 is skipped.
void coupled_tangent(const Vec6& sig, double suction, const Records& rec,
                     FView<const double, 1> state, int ndim, Mat6& D, const TangentStep& step) {
  const Params& par = rec.par;
  const double dmg = state(5);
  const int status = static_cast<int>(state(3));
  const Vec6 x = damage_law_stress(state);
  const double k1 = par(6), k3 = par(45), k4 = par(40);
  const double l = k1 * std::exp(-k3 * dmg), b = k4 * l;
  Vec6 sig_p;
  for (int i = 1; i <= mech::nstress; ++i) sig_p(i) = (sig(i) - b * x(i)) / (1.0 + b);

  // Plastic branch.
  Mat6 Dp = current_elastic(sig, suction, rec, state, ndim);
  if (status == -2 || status == -3 || status == -5 || status == -6) {
    MechanismPoint at;
    at.sig = sig_p;
    at.suction = suction;
    at.temperature = step.temperature;
    at.dt = step.dt;
    at.mode = -status / 4 + 1;
    double kappa = state(1);
    MechanismResult m;
    CriterionMechanism{rec, ndim, step.nonlocal}(at, kappa, m);
    const RateTerms t = rate_terms(par, m.f, step, false);
    Vec6 np;
    for (int i = 1; i <= mech::nstress; ++i) np(i) = t.o * m.df_dsig(i);
    const double hh = m.h * t.o * m.df_dk + t.c;
    const Vec6 u = mech::product(Dp, np), w = mech::product(Dp, m.n);
    double h = 0.0;
    for (int i = 1; i <= mech::nstress; ++i) h += np(i) * w(i);
    if (hh - h != 0.0)
      for (int j = 1; j <= mech::nstress; ++j)
        for (int i = 1; i <= mech::nstress; ++i) Dp(i, j) += w(i) * u(j) / (hh - h);
  }

  // Damage branch.
  D = damaged_stiffness(ndim, par, std::exp(-dmg));
  if (status == -1 || status == -3 || status == -4 || status == -6) {
    const Mat6 C0 = undamaged_compliance(ndim, par);
    const Vec6& xs = step.damage_strained;
    const Vec6 eps = damaged_strain(C0, x, dmg), eps_s = damaged_strain(C0, xs, dmg);
    const double shed = k3 / (1.0 + b);
    Vec6 g;
    for (int i = 1; i <= mech::nstress; ++i)
      g(i) = k3 * sig_p(i) + (1.0 + k3) * x(i) + shed * xs(i);
    const double j = damage_viscous(par, step.dt) + point_threshold_slope(rec, state, suction) +
                     damage_energy(x, eps) +
                     shed * (damage_energy(x, eps_s) + damage_energy(xs, eps));
    damage_correction(D, g, x, eps, j);
  }
  for (int c = 1; c <= mech::nstress; ++c)
    for (int i = 1; i <= mech::nstress; ++i)
      D(i, c) = l * b / (1.0 + b) * D(i, c) + (1.0 + b) * Dp(i, c);
}

}  // namespace

TangentOutcome argil_tangent(const Vec6& sig, double suction, const Records& rec,
                             FView<const double, 1> state, int ndim, Mat6& D,
                             const TangentStep& step, Vec6* yield_suction) {
  if (yield_suction != nullptr) *yield_suction = Vec6{};
  const Control& k = rec.ctrl;
  if (k.iela == 0) {
    if (k.idam <= 0) return TangentOutcome::untouched;
    damage_tangent(suction, rec, state, ndim, D, step);
    return TangentOutcome::written;
  }
  if (k.iela < 0 || k.idam < 0) return TangentOutcome::untouched;
  if (k.idam > 0) {
    coupled_tangent(sig, suction, rec, state, ndim, D, step);
    return TangentOutcome::written;
  }
  if (k.iint == 2) {
    D = argil_tangent2(sig, suction, step.temperature, state(1), rec, ndim,
                       static_cast<int>(state(3)), step.dt);
    return TangentOutcome::written;
  }
  if (k.iint != 1) return TangentOutcome::untouched;
  if (k.icrit != 0 && k.icrit != 6 && !has_mechanism(k.icrit))
    return TangentOutcome::not_available;
  // The elastic matrix is the tangent after an elastic step, whenever the status does not
  // ask for the corrections, and without a yield criterion.
  const int status = static_cast<int>(state(3));
  D = current_elastic(sig, suction, rec, state, ndim);
  if (status >= 0 || k.icrit == 0) return TangentOutcome::written;

  // Yield value, its gradient, its change with the suction, the flow direction and the
  // hardening term of the mechanism.
  double fy = 0.0, hardening = 0.0, df_ds = 0.0;
  Vec6 df, flow;
  if (k.icrit == 6) {
    Vec6 eps_p;
    for (int i = 1; i <= mech::nstress; ++i) eps_p(i) = state(23 + i);
    C6Result m;
    argil_crit_c6(sig, eps_p, rec, ndim, -status, step.nonlocal, m);
    fy = m.f;
    df = m.df_dsig;
    flow = m.m;
    for (int i = 1; i <= mech::nstress; ++i) hardening += m.df_deps(i) * m.m(i);
  } else {
    MechanismPoint at;
    at.sig = sig;
    at.suction = suction;
    at.temperature = step.temperature;
    at.dt = step.dt;
    at.mode = -status;
    double kappa = state(1);
    MechanismResult m;
    CriterionMechanism{rec, ndim, step.nonlocal}(at, kappa, m);
    fy = m.f;
    df = m.df_dsig;
    flow = m.n;
    hardening = m.h * m.df_dk;
    // dF/ds by a central difference (one-sided at s = 0: the suction is never negative).
    const double ds = 1e-6 * std::max(1.0, suction), s_low = std::max(suction - ds, 0.0);
    auto yield_at = [&](double s) {
      MechanismPoint q = at;
      q.suction = s;
      q.elastic_cut = false;  // the value below the surface too
      double k = state(1);
      MechanismResult r;
      CriterionMechanism{rec, ndim, step.nonlocal}(q, k, r);
      return r.f;
    };
    df_ds = (yield_at(suction + ds) - yield_at(s_low)) / (suction + ds - s_low);
  }

  const RateTerms t = rate_terms(rec.par, fy, step, true);
  const double o = t.o, c = t.c;
  Vec6 np;
  for (int i = 1; i <= mech::nstress; ++i) np(i) = o * df(i);
  const double hh = o * hardening + c;
  const Vec6 u = mech::product(D, np), w = mech::product(D, flow);
  double h = 0.0;
  for (int i = 1; i <= mech::nstress; ++i) h += np(i) * w(i);
  if (hh - h < 0.0) {
    for (int j = 1; j <= mech::nstress; ++j)
      for (int i = 1; i <= mech::nstress; ++i) D(i, j) += w(i) * u(j) / (hh - h);
    if (yield_suction != nullptr)
      for (int i = 1; i <= mech::nstress; ++i) (*yield_suction)(i) = w(i) * o * df_ds / (hh - h);
  }
  return TangentOutcome::written;
}

PointTangent tangent_argil(const Vec6& sig_stored, double pl, double pg, double sl,
                           const Records& rec, FView<const double, 1> hv, int ndim,
                           double temperature, double dt, const NonLocal& nonlocal,
                           const RunPressure& run) {
  PointTangent out;
  const double c = effective_shift(rec, pl, pg, sl);
  Vec6 sig = sig_stored;
  for (int i = 1; i <= mech::nnormal; ++i) sig(i) += c;
  const double suction = std::max(pg - pl, 0.0);

  std::array<double, nstate> buf{};
  FView<double, 1> state(buf.data(), nstate);
  const int npairs = std::min(static_cast<int>(hv.extent(1)) / 2, nstate);
  for (int i = 1; i <= npairs; ++i) state(i) = hv(2 * i);
  if (rec.ctrl.iela >= 1 && rec.ctrl.icrit == 3 && state(1) <= 0.0) state(1) = rec.par(18);

  TangentStep step;
  step.temperature = temperature;
  step.dt = dt;
  step.nonlocal = nonlocal;
  if (npairs >= 4) step.dlambda = hv(8) - hv(7);
  // The coupled rock's damage correction (elastic law and damage) alone reads the stress that
  // the step's strain gave its damage branch.
  if (npairs >= 17 && rec.ctrl.iela > 0 && rec.ctrl.idam > 0) {
    std::array<double, nstate> start_buf{};
    FView<double, 1> start(start_buf.data(), nstate);
    for (int i = 1; i <= npairs; ++i) start(i) = hv(2 * i - 1);
    step.damage_strained = damage_strained(start, state);
  }
  Vec6 yield_suction;
  out.outcome = argil_tangent(sig, suction, rec, state, ndim, out.D, step, &yield_suction);

  // The suction strain -ds/(3 C) and the thermal strain per degree, as the integration of the
  // point takes them: the return mapping on the normals with its own suction modulus, the
  // general scheme (and the damage with plasticity) with that of the elastic law.
  const Params& par = rec.par;
  Vec6 suction_strain, thermal_strain = thermal_expansion(par, ndim);
  if (rec.ctrl.iint == 2 && rec.ctrl.idam == 0 && rec.ctrl.iela >= 1) {
    thermal_strain = Vec6{};
    for (int i = 1; i <= mech::nnormal; ++i) {
      thermal_strain(i) = par(28);
      suction_strain(i) = return2_suction_strain(rec, suction, -1.0);
    }
  } else if (rec.ctrl.iela >= 1) {
    Vec6 eps_total;
    for (int i = 1; i <= mech::nstress; ++i) eps_total(i) = state(17 + i);
    const double modulus =
        argil_elastic_law(rec.ctrl.iela, par, sig, suction, eps_total, rec.el).suction_modulus;
    for (int i = 1; i <= mech::nnormal; ++i) suction_strain(i) = -1.0 / (3.0 * modulus);
  }
  out.suction = mech::product(out.D, suction_strain);
  for (int i = 1; i <= mech::nstress; ++i) out.suction(i) += yield_suction(i);
  out.thermal = mech::product(out.D, thermal_strain);

  // The pore pressure p of the run and the shift c of the model, by Pl and Pg.
  const double b = par(44);
  const bool unsaturated = pg > pl;
  double dp_dpl = unsaturated ? 0.0 : 1.0, dp_dpg = unsaturated ? 1.0 : 0.0;
  if (run.effective) {
    dp_dpl = sl - (pg - pl) * run.dsl_dpl;
    dp_dpg = 1.0 - sl - (pg - pl) * run.dsl_dpg;
  }
  double dc_dpl = pl >= pg ? 1.0 - b : 0.0, dc_dpg = 0.0;
  if (rec.ctrl.ieff == 1) {
    dc_dpl = (1.0 - b) * (sl + (pl - pg) * run.dsl_dpl);
    dc_dpg = (1.0 - b) * (-sl + (pl - pg) * run.dsl_dpg);
  }
  const double ds = unsaturated ? 1.0 : 0.0;
  for (int i = 1; i <= mech::nstress; ++i) {
    out.liquid(i) = -ds * out.suction(i);
    out.gas(i) = ds * out.suction(i);
    if (i > mech::nnormal) continue;
    out.liquid(i) += run.alpha * dp_dpl - dc_dpl;
    out.gas(i) += run.alpha * dp_dpg - dc_dpg;
  }
  if (run.ice) {
    for (int i = 1; i <= mech::nstress; ++i) {
      out.liquid(i) += run.dpg_dpl * out.gas(i);
      out.thermal(i) += run.dpg_dt * out.gas(i);
      out.gas(i) = 0.0;
    }
  }
  return out;
}

}  // namespace porvane::mechanics::argillite
