#include "mechanics/argillite/argil_tangent.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "mechanics/argillite/damage_integration.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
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

// Damage-only material: the elastic matrix of the damaged rock, and after a damaging step
// the correction sigma sigma^T / h with h = -(eta_d/dt + e1 + Y), Y the energy release of
// the stress at the total strain (state 18..23); none where h = 0.
void damage_tangent(const Vec6& sig, double suction, const Records& rec,
                    FView<const double, 1> state, int ndim, Mat6& D, const TangentStep& step) {
  const Params& par = rec.par;
  const double f = std::exp(-state(5));
  double n = par(41), nu = par(4), nu_axis = par(33), g_axis = par(37) * f, beta = par(36);
  argil_elastic_matrix(ndim, D, par(3) * f, n, nu, nu_axis, g_axis, par(35), beta);
  const int status = static_cast<int>(state(3));
  if (status != -1 && status != -2) return;
  Vec6 eps;
  for (int i = 1; i <= mech::nstress; ++i) eps(i) = state(17 + i);
  const double eta = par(13);
  const double h = -((eta == 0.0 ? 0.0 : eta / step.dt) + par(5) + par(21) * suction +
                     damage_energy(sig, eps));
  if (h == 0.0) return;
  for (int j = 1; j <= mech::nstress; ++j)
    for (int i = 1; i <= mech::nstress; ++i) D(i, j) += sig(i) * sig(j) / h;
}

}  // namespace

TangentOutcome argil_tangent(const Vec6& sig, double suction, const Records& rec,
                             FView<const double, 1> state, int ndim, Mat6& D,
                             const TangentStep& step) {
  const Control& k = rec.ctrl;
  if (k.iela == 0) {
    if (k.idam <= 0) return TangentOutcome::untouched;
    damage_tangent(sig, suction, rec, state, ndim, D, step);
    return TangentOutcome::written;
  }
  if (k.iela < 0 || k.idam < 0) return TangentOutcome::untouched;
  if (k.idam > 0) return TangentOutcome::not_available;  // damage with plasticity
  if (k.iint == 2) return TangentOutcome::not_available;
  if (k.iint != 1) return TangentOutcome::untouched;
  if (k.icrit != 0 && k.icrit != 6 && !has_mechanism(k.icrit))
    return TangentOutcome::not_available;
  // The elastic matrix is the tangent after an elastic step, whenever the status does not
  // ask for the corrections, and without a yield criterion.
  const int status = static_cast<int>(state(3));
  D = current_elastic(sig, suction, rec, state, ndim);
  if (status >= 0 || k.icrit == 0) return TangentOutcome::written;

  // Yield value, its gradient, the flow direction and the hardening term of the mechanism.
  double fy = 0.0, hardening = 0.0;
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
  }

  const double eta = rec.par(12), pref = rec.par(50), n = rec.par(51);
  const double f = std::max(fy, 0.0);
  double o = 1.0, c = 0.0;
  if (eta != 0.0) {
    if (f > 0.0) o = 1.0 + step.dlambda * eta * n / (step.dt * pref * std::pow(f / pref, 1.0 + n));
    if (n == 0.0)
      c = -eta / step.dt;
    else if (f > 0.0)
      c = -(eta / step.dt) / std::pow(f / pref, n);
  }
  Vec6 np;
  for (int i = 1; i <= mech::nstress; ++i) np(i) = o * df(i);
  const double hh = o * hardening + c;
  const Vec6 u = mech::product(D, np), w = mech::product(D, flow);
  double h = 0.0;
  for (int i = 1; i <= mech::nstress; ++i) h += np(i) * w(i);
  if (hh - h < 0.0)
    for (int j = 1; j <= mech::nstress; ++j)
      for (int i = 1; i <= mech::nstress; ++i) D(i, j) += w(i) * u(j) / (hh - h);
  return TangentOutcome::written;
}

PointTangent tangent_argil(const Vec6& sig_stored, double pl, double pg, double sl,
                           const Records& rec, FView<const double, 1> hv, int ndim,
                           double temperature, double dt, const NonLocal& nonlocal) {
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
  out.outcome = argil_tangent(sig, suction, rec, state, ndim, out.D, step);

  const double b = rec.par(44);
  for (int i = 1; i <= mech::nnormal; ++i) {
    out.liquid(i) = rec.ctrl.ieff == 1 ? b * sl : b;
    out.gas(i) = rec.ctrl.ieff == 1 ? b * (1.0 - sl) : 1.0 - sl;
  }
  out.thermal = mech::product(out.D, thermal_expansion(rec.par, ndim));
  return out;
}

}  // namespace porvane::mechanics::argillite
