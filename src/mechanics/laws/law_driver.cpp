#include "mechanics/laws/law_driver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/channels.hpp"
#include "base/lapack.hpp"
#include "mechanics/laws/law_checks.hpp"
#include "mechanics/laws/law_steps.hpp"
#include "mechanics/laws/stress_measures.hpp"

namespace porvane::mech {

// Liquid- or gas-pressure coupling of the inelastic compliance: the normal rows of the
// compliance, summed over the normal columns, go to the derivative with respect to the larger
// of the two pressures (liquid when they are equal), when that derivative is formed.
void pressure_coupling(const LawPoint& pt, const LawContext& ctx, LawResult& out) {
  const bool to_gas = pt.pl_theta < pt.pg_theta;
  if (to_gas ? !ctx.gas : !ctx.liquid) return;
  Vec6& target = to_gas ? out.deps_pg : out.deps_pl;
  for (int r = 1; r <= nnormal; ++r)
    for (int c = 1; c <= nnormal; ++c) target(r) += out.dmat(r, c);
}

// Rates become increments over the step: strains by dtime, compliance and derivatives by
// epsilon dtime.
void time_scaling(const LawStep& step, LawContext& ctx, LawResult& out) {
  const double weighted = step.epsilon * step.dtime;
  for (int i = 1; i <= nstress; ++i) {
    out.deps_in(i) *= step.dtime;
    ctx.visc_incr(i) *= step.dtime;
    if (ctx.liquid) out.deps_pl(i) *= weighted;
    if (ctx.gas) out.deps_pg(i) *= weighted;
    if (ctx.temperature) out.deps_t(i) *= weighted;
  }
  for (double& x : out.dmat.a) x *= weighted;
}

// End-of-step values of the inelastic strains kept in the history: volumetric strain
// (compression positive) in hv(2), equivalent strain in hv(4), both without the Kelvin part,
// and the Kelvin strain in hv(15..20).
void history_update(const LawPoint& pt, const LawContext& ctx, LawResult& out) {
  if (!ctx.evp_active || pt.hvupd != 1) return;
  if (pt.hv.extent(1) < 20) {
    law_stop(out, {nhv_records::at_least_20, nhv_records::mech_model, nhv_records::stops});
    return;
  }
  const double v = -(out.deps_in(1) + out.deps_in(2) + out.deps_in(3));
  const double vi = -(ctx.visc_incr(1) + ctx.visc_incr(2) + ctx.visc_incr(3));
  pt.hv(2) = pt.hv(1) + v - vi;
  pt.hv(4) = pt.hv(3) + equiv_stress(out.deps_in.view()) - equiv_stress(ctx.visc_incr.view());
  for (int k = 1; k <= nstress; ++k) pt.hv(14 + k) = pt.hv(8 + k) + ctx.visc_incr(k);
}

namespace {

// D := (Cvp + Ce)^-1 in out.dmat.  A sum whose LU factors have a pivot at the round-off
// level of its largest entry has no usable inverse.
void invert(LawResult& out) {
  for (std::size_t i = 0; i < out.dmat.a.size(); ++i) out.dmat.a[i] += out.ce.a[i];
  double largest = 0.0;
  for (double x : out.dmat.a) largest = std::max(largest, std::fabs(x));
  std::array<int, nstress> ipiv{};
  const int info = lapack::small_dgetrf(nstress, out.dmat.a.data(), nstress, ipiv.data());
  double smallest_pivot = std::numeric_limits<double>::infinity();
  for (int i = 1; i <= nstress; ++i) smallest_pivot = std::min(smallest_pivot, std::fabs(out.dmat(i, i)));
  if (info > 0 || smallest_pivot <= nstress * std::numeric_limits<double>::epsilon() * largest) {
    out.status = LawStatus::singular;
    return;
  }
  lapack::small_dgetri(nstress, out.dmat.a.data(), nstress, ipiv.data());
}

}  // namespace

LawContext start_context(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt) {
  LawContext ctx;
  const bool derivatives = step.value_only != 1 && pt.derflag != 0;
  ctx.liquid = derivatives && step.ioptpl == 1;
  ctx.gas = derivatives && (step.ioptpg == 1 || step.ioptpg == 2);
  ctx.temperature = derivatives && step.iopttemp == 1;

  const int v = mat.variant(icl::elasticity);
  const double phi0 = reference_porosity(mat);
  ctx.xpor = (pt.por - phi0) / ((phi0 + 1.0) - pt.por);
  ctx.sigma_t = v == 1 ? mat.p(10, icl::elasticity) : 0.0;
  if (mat.p(1, icl::elasticity) > 0.0 && (v == 1 || v == 3 || v == 4))
    ctx.phi_modulus = mat.p(4, icl::elasticity);
  return ctx;
}

void upd_stress_evp(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                    LawResult& out) {
  out = LawResult{};
  // A point whose stresses or strain are not finite has failed already.
  if (!finite(pt.sig_end) || !finite(pt.sig_start) || !finite(pt.sig_law) || !finite(pt.eps)) {
    out.status = LawStatus::failed;
    return;
  }
  LawContext ctx = start_context(mat, step, pt);
  auto ok = [&] { return out.status == LawStatus::ok; };

  damage_law(mat, pt, ctx, out);
  if (!ok()) return;
  if (orientation_elastic(mat)) {
    // The orientation-dependent law supplies the whole point; nothing else is evaluated.
    out.nonsym = 1;
    orientation_elastic_law(mat, step, pt, ctx, out);
    if (!ok()) return;
  } else {
    for (auto law : {elastic_law, creep_laws, second_creep_law, evp_law, vp_mechanisms}) {
      law(mat, step, pt, ctx, out);
      if (!ok()) return;
    }
    pressure_coupling(pt, ctx, out);
    time_scaling(step, ctx, out);
    history_update(pt, ctx, out);
    if (!ok()) return;
    state_surface_law(mat, step, pt, ctx, out);
    if (!ok()) return;
  }

  invert(out);
  if (!ok()) return;
  mat_mult_tail(nstress, out.dmat.view(), out.ce.view(), nstress, out.dce.view());

  if (!finite(out.dmat) || !finite(out.dce) || !finite(out.deps_in) || !finite(out.deps_pl) ||
      !finite(out.deps_pg) || !finite(out.deps_t) || !finite(pt.hv))
    out.status = LawStatus::failed;
}

std::vector<std::string> law_stop_records(const LawResult& r, int iel, int imat) {
  const std::string where = " Element " + std::to_string(iel) + ", material " + std::to_string(imat);
  switch (r.status) {
    case LawStatus::singular:
      return {where + ": the compliance of the mechanical laws is singular (no elastic law, or"
                      " Poisson's ratio 0.5)"};
    case LawStatus::not_available:
      return {where + ": law " + std::string(r.law) + " is not available in this build"};
    case LawStatus::stop: {
      std::vector<std::string> lines(r.stop_lines.begin(), r.stop_lines.begin() + r.nstop_lines);
      lines.push_back(where);
      return lines;
    }
    case LawStatus::ok:
    case LawStatus::failed:
      break;
  }
  return {};
}

void write_elastic_trace(Channels& ch, const ElasticTrace& t) {
  if (!t.present) return;
  ch.claim(elastic_trace_unit, "elasticity trace");
  ch.write_list(elastic_trace_unit, {t.iel, t.eps1, t.modulus});
}

}  // namespace porvane::mech
