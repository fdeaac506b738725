// The stress-point loop: time levels, element inputs, the parallel pass over the elements and
// the end of the pass.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/fatal.hpp"
#include "base/lapack.hpp"
#include "elements/mech_kernels.hpp"
#include "elements/strains.hpp"
#include "flow/hysteresis.hpp"
#include "flow/ice_pressure.hpp"
#include "flow/phase_properties.hpp"
#include "flow/vapour_gas_laws.hpp"
#include "mechanics/laws/law_checks.hpp"
#include "mechanics/point_terms.hpp"
#include "mechanics/stress_point_mechanics.hpp"
#include "mechanics/stress_time_levels.hpp"

namespace porvane::mechanics {

namespace {

using mech::LawStatus;
using mech::MaterialColumns;
namespace icl = mech::icl;

constexpr int icl_construction = 50;    // construction and excavation switch


// Elements that carry no stresses: switched off by the construction law (its mode, the
// integer part of P1 of column 50, -1 or below for an excavated element, 2 for one whose laws
// are switched off), and the types without stress points.
bool switched_off(double p1_construction) {
  const double mode = std::trunc(p1_construction);
  return mode <= -1.0 || mode == 2.0;
}
bool type_without_stress(int ndim, int ltype) {
  if (ndim == 2 || ndim == 3) return ltype == 7 || ltype == 8;
  return ltype == 7;
}
// Types whose strain-displacement matrices are stored for the points.
bool stored_matrices(int ndim, int ltype) {
  if (ndim == 2) return ltype == 2 || ltype == 5 || ltype == 9 || ltype == 12 || ltype == 16;
  if (ndim == 3) return ltype == 3 || ltype == 33;
  return false;
}

MaterialColumns material(const StressPointArrays& a, int imat) {
  return MaterialColumns::of(a.parcl, a.itycl, imat);
}

// The element's start-of-step (level 1) or end-of-step (level 2) salt values of node n for the
// vapour pressure: the salt mass fraction and, with the salt kept apart (ioptxhl = 2), the
// lowering factor that follows it.
struct SaltValues {
  double w = 0.0, factor = 0.0;
};
SaltValues node_salt(const RunData& rd, const StressPointArrays& a, int node, int level) {
  const StoragePositions& q = rd.seq;
  if (q.iordxhl < 1) return {};
  SaltValues s;
  s.w = a.depvn(level, q.iordxhl, node);
  if (rd.opts.ioptxhl == 2) s.factor = a.depvn(level, q.iordxhl + 1, node);
  return s;
}

// The pore pressures and the temperature of an element at both levels, weighted in time, and
// the means of the last correction (from the second iteration on), before any freezing
// replacement.
void element_levels(const RunData& rd, const StressPointArrays& a, int iel, ElementInputs& e) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int ndf = rd.dims.ndf, nnode = a.nnel(iel);
  const double eps = rd.ts.epsilon;
  const bool corrections = rd.ts.iter > 1;
  auto row = [&](int node, int f) { return static_cast<idx_t>(node - 1) * ndf + f; };
  auto correction = [&](int node, int f) {
    return f >= 1 ? a.correction[usize(row(node, f) - 1)] : 0.0;
  };
  // End, start and correction means of unknown f.
  auto means = [&](int f, double& end, double& start, double& change) {
    end = start = change = 0.0;
    for (int k = 1; k <= nnode; ++k) {
      const int node = a.lnods(k, iel);
      end += a.unk2(row(node, f), 1);
      start += a.unk(row(node, f), 1);
      if (corrections) change += correction(node, f);
    }
    end /= nnode;
    start /= nnode;
    change /= nnode;
  };

  if (o.ioptpl == 1) {
    means(q.iordpl, e.pl_end, e.pl_start, e.dpl);
  } else {
    e.pl_end = e.pl_start = rd.info.plcons;
    e.dpl = 0.0;
  }
  e.pl_theta = e.pl_start * (1.0 - eps) + e.pl_end * eps;
  if (o.iopttemp == 1) {
    means(q.iordt, e.temp_end, e.temp_start, e.dtemp);
  } else {
    e.temp_end = e.temp_start = rd.info.tcons;
    e.dtemp = 0.0;
  }
  e.temp_theta = e.temp_start * (1.0 - eps) + e.temp_end * eps;

  if (o.ioptpg == 1) {
    means(q.iordpg, e.pg_end, e.pg_start, e.dpg);
  } else if (o.ioptpg == 2) {
    // The gas pressure of a node: its unknown plus the vapour pressure at its own liquid
    // pressure and temperature.
    auto node_value = [&](FView<const double, 2> u, int node, int f, double constant) {
      return f >= 1 ? u(row(node, f), 1) : constant;
    };
    const int ipl = o.ioptpl == 1 ? q.iordpl : 0, it = o.iopttemp == 1 ? q.iordt : 0;
    e.pg_end = e.pg_start = e.dpg = 0.0;
    for (int k = 1; k <= nnode; ++k) {
      const int node = a.lnods(k, iel);
      const double pl2 = node_value(a.unk2, node, ipl, rd.info.plcons);
      const double t2 = node_value(a.unk2, node, it, rd.info.tcons);
      const SaltValues s2 = node_salt(rd, a, node, 2);
      const double pv2 = flow::vapour_pressure_p(pl2, t2, s2.w, s2.factor);
      e.pg_end += a.unk2(row(node, q.iordpg), 1) + pv2;
      const SaltValues s1 = node_salt(rd, a, node, 1);
      e.pg_start += a.unk(row(node, q.iordpg), 1) +
                    flow::vapour_pressure_p(node_value(a.unk, node, ipl, rd.info.plcons),
                                            node_value(a.unk, node, it, rd.info.tcons), s1.w,
                                            s1.factor);
      if (corrections)
        e.dpg += correction(node, q.iordpg) +
                 flow::vapour_pressure_p(pl2 + correction(node, ipl), t2 + correction(node, it),
                                         s2.w, s2.factor) -
                 pv2;
    }
    e.pg_end /= nnode;
    e.pg_start /= nnode;
    e.dpg /= nnode;
  } else {
    e.pg_end = e.pg_start = rd.info.pgcons;
    e.dpg = 0.0;
  }
  e.pg_theta = eps * e.pg_end + (1.0 - eps) * e.pg_start;
  e.por = rd.seq.iordpor >= 1 ? a.depve(rd.seq.iordpor, iel) : 0.0;
}

// The retention tables of the stress-point arrays.
RetentionTables retention_tables(const StressPointArrays& a) {
  return {a.itycl, a.parcl, a.mat_hyst, a.hyst_state, a.elfactor};
}

// The records with which the run stops for a status of the laws at element iel.
void stop_for_status(Channels& ch, const RunData& rd, LawStatus status, std::string_view law,
                     const std::array<std::string_view, 3>& lines, int nlines, int iel,
                     int imat) {
  mech::LawResult r;
  r.status = status;
  r.law = law;
  r.stop_lines = lines;
  r.nstop_lines = nlines;
  std::vector<std::string> records = mech::law_stop_records(r, iel, imat);
  for (const std::string& line : records) ch.write_line(rd.units.genout_unit, line);
  stop_after_message(ch, rd.units.genout_unit, std::move(records));
}

}  // namespace

bool in_tension(FView<const double, 1> s, double pl, double pg) {
  return -(s(1) + s(2) + s(3)) / 3.0 - std::max(pl, pg) < -0.001;
}

StressPointArrays StressPointArrays::of(const RunData& rd, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  const ElementDims ed = element_dims(rd);
  const int numel = d.numel;
  StressPointArrays a;
  a.ltype = view<1>(std::as_const(wa.ltype), numel);
  a.imatel = view<1>(std::as_const(wa.imatel), numel);
  a.nnel = view<1>(std::as_const(wa.nnel), numel);
  a.nvalel = view<1>(std::as_const(wa.nvalel), numel);
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.itycl = FView<const int, 2>(wa.itycl_view(rd));
  a.parcl = FView<const double, 3>(wa.parcl_view(rd));
  a.gradn = view<3>(std::as_const(wa.shpdat), ed.ngradn1, ed.ngradn2, numel);
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.orient = view<2>(std::as_const(wa.orient), d.ndim, numel);
  if (wa.coord.size() >= usize(1LL * d.ndim * d.numnp))
    a.coord = view<2>(std::as_const(wa.coord), d.ndim, d.numnp);
  a.unk = FView<const double, 2>(wa.unk_view(rd));
  a.unk2 = FView<const double, 2>(wa.unk2_view(rd));
  a.correction = std::span<const double>(wa.grhs.data(), usize(d.numnu));
  if (wa.porrate.size() >= usize(numel)) a.elem_rate = view<1>(std::as_const(wa.porrate), numel);
  if (wa.matflag.size() >= usize(d.nummat)) a.mat_hyst = view<1>(std::as_const(wa.matflag), d.nummat);
  if (rd.opts.iopthys == 1) a.hyst_state = view<2>(std::as_const(wa.hysel), 4, numel);
  a.elfactor = wa.elfactor_view(rd);
  a.stress = wa.stress_view(rd);
  a.stress_new = view<3>(wa.stress_new, d.nstress, d.mnval, d.nelstr);
  a.hvar = wa.hvar_view(rd);
  return a;
}

StressPointMechanics::StressPointMechanics(flow::RetentionMemory& retention,
                                           const mech::ModelSet& models)
    : retention_(retention), models_(models) {}

void StressPointMechanics::start(const RunData& rd) {
  HeldMechanics::start(rd);
  const Dimensions& d = rd.dims;
  ed_ = element_dims(rd);
  st_ = StressLoopState{};
  slots_checked_ = false;
  strain_pt_.assign(usize(1LL * d.nstress * d.mnval * d.nelstr), 0.0);
  strain_inv_.assign(usize(2LL * d.mnval * d.nelstr), 0.0);
  elem_inv1_.assign(usize(d.numel), 0.0);
  elem_inv2_.assign(usize(d.numel), 0.0);
  inputs_.assign(usize(d.numel), ElementInputs{});
  plan_.assign(usize(d.numel), Plan::skip);
  outcome_.assign(usize(d.numel), ElementOutcome{});
  warned_.assign(usize(1LL * d.mnval * d.numel), 0);
  const std::size_t nb = usize(1LL * ed_.nbrows * ed_.ndim * ed_.mnnel * ed_.mnval);
  const std::size_t nu = usize(1LL * ed_.ndim * ed_.mnnel);
  scratch_.assign(usize(ThreadBudget::limit(rd.info.nthreads)), ThreadScratch{});
  for (ThreadScratch& w : scratch_) {
    w.bmat.assign(nb, 0.0);
    w.ue_start.assign(nu, 0.0);
    w.ue_inc.assign(nu, 0.0);
    w.tp_work.assign(usize(1LL * d.nstress * d.ntep), 0.0);
  }
  axis_bmat_.assign(nb, 0.0);
  elem_work_.size(ed_);
}

void StressPointMechanics::mech_elem(Channels& ch, const RunData& rd, const MechArrays& a,
                                     const MechPoint& pt, GlobalMatrix& gm) {
  MechElemWork& w = a.work != nullptr ? *a.work : elem_work_;
  mechanics::mech_elem(ed_, rd, a, pt, gm, w);
  // The laws' evaluation at the point leaves its trace record as the stress pass's do.
  mech::write_elastic_trace(ch, w.lr.trace);
  // Input that the laws cannot evaluate stops the run here, as in the stress integration,
  // with the laws' own message first: the point would otherwise be left out of the system.
  const mech::LawResult& lr = w.lr;
  if (lr.status != LawStatus::ok && lr.status != LawStatus::failed)
    stop_for_status(ch, rd, lr.status, lr.law, lr.stop_lines, lr.nstop_lines, pt.element->iel,
                    pt.element->imat);
}

StressStatus StressPointMechanics::status() const {
  return {st_.ifail, st_.argil_flag, st_.dsig_max, st_.iel_dsig_max};
}

void StressPointMechanics::check_history_slots(Channels& ch, const RunData& rd,
                                               const StressPointArrays& a) {
  for (int iel = 1; iel <= rd.dims.numel; ++iel) {
    const auto records = mech::history_slot_shortage(material(a, a.imatel(iel)), rd.dims.nhv);
    if (records.empty()) continue;
    for (std::string_view r : records) ch.write_list(rd.units.genout_unit, {r});
    stop_after_message(ch, rd.units.genout_unit, {records.begin(), records.end()});
  }
}

void StressPointMechanics::strain_measures(Channels& ch, const RunData& rd,
                                           const StressPointArrays& a) {
  const Dimensions& d = rd.dims;
  const FView<double, 3> eps(strain_pt_.data(), d.nstress, d.mnval, d.nelstr);
  const FView<double, 3> inv(strain_inv_.data(), 2, d.mnval, d.nelstr);
  StrainScratch scratch(ed_);
  strains_all_points(ed_, ch, d.ndf, FView<const double, 1>(&a.unk(1, 1), d.numnu), a.nvalel,
                     a.nnel, a.lnods, a.ltype, a.gradn, eps, scratch);
  stress_invariants(FView<const double, 3>(eps), a.nvalel, inv);
  for (int iel = 1; iel <= std::min<int>(d.numel, d.nelstr); ++iel) {
    const int npg = std::min<int>(a.nvalel(iel), d.mnval);
    double s1 = 0.0, s2 = 0.0;
    for (int igp = 1; igp <= npg; ++igp) {
      s1 += inv(1, igp, iel);
      s2 += inv(2, igp, iel);
    }
    elem_inv1_[usize(iel - 1)] = npg > 0 ? s1 / a.nvalel(iel) : 0.0;
    elem_inv2_[usize(iel - 1)] = npg > 0 ? s2 / a.nvalel(iel) : 0.0;
  }
}

void StressPointMechanics::initial_state(Channels& ch, const RunData& rd,
                                         const StressPointArrays& a) {
  const Dimensions& d = rd.dims;
  for (idx_t e = 1; e <= d.nelstr; ++e)
    for (idx_t p = 1; p <= d.mnval; ++p)
      for (idx_t c = 1; c <= d.nstress; ++c) a.stress_new(c, p, e) = a.stress(c, p, e, 1);
  if (d.nhv >= 1) {
    for (int iel = 1; iel <= d.numel; ++iel) {
      const int imat = a.imatel(iel);
      ElementInputs e;
      element_levels(rd, a, iel, e);
      InitialElement el;
      el.por = e.por;
      el.pl_end = e.pl_end;
      el.pg_end = e.pg_end;
      el.gradn_e = element_gradn(a.gradn, iel);
      const std::vector<std::string> refusals = initial_history(
          material(a, imat), FView<double, 2>(&a.hvar(1, 1, iel), d.nhv, d.mnval),
          FView<const double, 2>(&a.stress_new(1, 1, iel), d.nstress, d.mnval),
          std::min<int>(a.nvalel(iel), d.mnval), el, models_, iel, imat);
      if (!refusals.empty()) {
        for (const std::string& line : refusals) ch.write_line(rd.units.genout_unit, line);
        stop_after_message(ch, rd.units.genout_unit, refusals);
      }
    }
  }
  strain_measures(ch, rd, a);
}

void StressPointMechanics::accept(Channels& ch, const RunData& rd, const StressPointArrays& a) {
  const Dimensions& d = rd.dims;
  for (idx_t e = 1; e <= d.nelstr; ++e)
    for (idx_t p = 1; p <= d.mnval; ++p)
      for (idx_t c = 1; c <= d.nstress; ++c) a.stress(c, p, e, 1) = a.stress_new(c, p, e);
  if (d.nhv >= 1)
    for (int iel = 1; iel <= d.numel; ++iel) {
      const MaterialColumns m = material(a, a.imatel(iel));
      const double gradn_first = a.gradn(1, 1, iel);
      for (int igp = 1; igp <= std::min<int>(a.nvalel(iel), d.mnval); ++igp)
        accept_history(m, FView<double, 1>(&a.hvar(1, igp, iel), d.nhv), igp, gradn_first);
    }
  strain_measures(ch, rd, a);
}

void StressPointMechanics::restart_reset(const RunData& rd, const StressPointArrays& a) {
  const Dimensions& d = rd.dims;
  st_.argil_flag = 0;
  for (idx_t e = 1; e <= d.nelstr; ++e)
    for (idx_t p = 1; p <= d.mnval; ++p)
      for (idx_t c = 1; c <= d.nstress; ++c) a.stress_new(c, p, e) = a.stress(c, p, e, 1);
  if (d.nhv >= 1)
    for (int iel = 1; iel <= d.numel; ++iel) {
      const MaterialColumns m = material(a, a.imatel(iel));
      for (int igp = 1; igp <= std::min<int>(a.nvalel(iel), d.mnval); ++igp)
        reset_history(m, FView<double, 1>(&a.hvar(1, igp, iel), d.nhv), igp);
    }
}

void StressPointMechanics::element_inputs(Channels& ch, const RunData& rd,
                                          const StressPointArrays& a) {
  const Dimensions& d = rd.dims;
  const bool saturation = saturation_evaluated(rd);
  const RetentionTables tables = retention_tables(a);
  for (int iel = 1; iel <= d.numel; ++iel) {
    Plan& plan = plan_[usize(iel - 1)];
    plan = Plan::skip;
    const int imat = a.imatel(iel), lt = a.ltype(iel), nnode = a.nnel(iel);
    const int npg = std::min<int>(a.nvalel(iel), d.mnval);
    if (switched_off(a.parcl(1, icl_construction, imat)) || type_without_stress(d.ndim, lt)) continue;
    // A point of an axisymmetric element on the axis stops the run here, before the pass.
    if (d.ndim == 2 && d.iaxisym > 0 && stored_matrices(d.ndim, lt))
      shape_ni_over_r(ed_, ch, nnode, npg, element_gradn(a.gradn, iel), lt,
                      FView<double, 3>(axis_bmat_.data(), ed_.nbrows, ed_.ndim * ed_.mnnel,
                                       ed_.mnval));

    ElementInputs& e = inputs_[usize(iel - 1)];
    e = ElementInputs{};
    element_levels(rd, a, iel, e);
    const MaterialColumns m = material(a, imat);

    // Freezing soil: the gas values are those of the ice, blended with the liquid values by
    // the share of unfrozen water when P10 of the retention law asks for it.
    if (m.variant(icl::retention) == freezing_retention) {
      const flow::FreezingLevels lv{e.pl_start, e.pl_end, e.pl_theta,
                                    e.temp_start, e.temp_end, rd.ts.epsilon};
      flow::IceGas g = flow::freezing_gas_values(lv, 0.0, false);
      double sl = 0.0;
      const bool blend = std::trunc(m.p(10, icl::retention)) != 0.0;
      if (blend) {
        const int slot = rd.seq.iordsl + nnode;
        if (rd.seq.iordsl >= 1 && slot <= a.depve.extent(1)) sl = a.depve(slot, iel);
        if (saturation)
          sl = element_saturation(ch, rd, tables, retention_, iel, imat, e.pl_theta, g.theta,
                                  e.temp_theta, e.por)
                   .value;
        g = flow::freezing_gas_values(lv, sl, true);
      }
      e.pg_end = g.end;
      e.pg_start = g.start;
      e.pg_theta = g.theta;
      e.dpg = flow::freezing_gas_change(e.dpl, e.dtemp, e.temp_theta, sl, blend);
    }

    // Points in tension before the update.
    for (int igp = 1; igp <= npg; ++igp)
      if (in_tension(FView<const double, 1>(&a.stress_new(1, igp, iel), 6), e.pl_end, e.pg_end))
        ++st_.n_tension;

    if (saturation) {
      const flow::LawValue sl = element_saturation(ch, rd, tables, retention_, iel, imat,
                                                   e.pl_theta, e.pg_theta, e.temp_theta, e.por);
      e.sl = sl.value;
      e.dsl_dpl = sl.dpl;
      e.dsl_dpg = sl.dpg;
      e.dsl_dt = sl.dt;
    }

    if (d.ndim == 2 && lt == 9)
      plan = Plan::inputs_only;
    else
      plan = mech::advanced_model(m) ? Plan::advanced : Plan::basic;

    // The advanced models read the degree of saturation at both levels, at the gas values of
    // their conversion (the pure ice pressures of a freezing material).
    if (plan == Plan::advanced && saturation) {
      const ModelGas gas = model_gas(m, e);
      e.sl_end = element_saturation(ch, rd, tables, retention_, iel, imat, e.pl_end, gas.end,
                                    e.temp_end, e.por)
                     .value;
      e.sl_start = element_saturation(ch, rd, tables, retention_, iel, imat, e.pl_start,
                                      gas.start, e.temp_start, e.por)
                       .value;
    }
  }
}

void StressPointMechanics::integrate_element(Channels& ch, const RunData& rd,
                                             const StressPointArrays& a, const BasicStep& step,
                                             const NonlocalValues& nonlocal, int iel,
                                             ThreadScratch& w, Channels* trace) {
  const Dimensions& d = rd.dims;
  const int ndim = d.ndim, ndf = d.ndf;
  const int imat = a.imatel(iel), lt = a.ltype(iel), nnode = a.nnel(iel);
  const int npg = std::min<int>(a.nvalel(iel), d.mnval);
  const MaterialColumns m = material(a, imat);
  ElementOutcome& out = outcome_[usize(iel - 1)];
  out = ElementOutcome{};

  const FView<double, 3> bmat(w.bmat.data(), ed_.nbrows, ndim * ed_.mnnel, ed_.mnval);
  const auto gradn_e = element_gradn(a.gradn, iel);
  if (stored_matrices(ndim, lt)) shape_ni_over_r(ed_, ch, nnode, npg, gradn_e, lt, bmat);
  const FView<double, 1> ue_start(w.ue_start.data(), ndim * ed_.mnnel);
  const FView<double, 1> ue_inc(w.ue_inc.data(), ndim * ed_.mnnel);
  for (int k = 1; k <= nnode; ++k) {
    const int node = a.lnods(k, iel);
    for (int c = 1; c <= ndim; ++c) {
      const idx_t i = static_cast<idx_t>(node - 1) * ndf + c;
      ue_start((k - 1) * ndim + c) = a.unk(i, 1);
      ue_inc((k - 1) * ndim + c) = a.unk2(i, 1) - a.unk(i, 1);
    }
  }

  // The element's inputs; a freezing material rewrites its gas values for the later points.
  ElementInputs e = inputs_[usize(iel - 1)];
  BasicPoint p;
  p.iel = iel;
  p.imat = imat;
  p.ltype = lt;
  p.nnode = nnode;
  p.mat = m;
  p.ue_start = ue_start;
  p.ue_inc = ue_inc;
  p.orient = FView<const double, 1>(&a.orient(1, iel), ndim);
  p.elem_rate = a.elem_rate.size() > 0 ? a.elem_rate(iel) : 0.0;
  BasicResult r;
  // Records what a call of the basic update reports; false when the element ends here.
  auto record_basic = [&](int igp) {
    out.itmax = std::max(out.itmax, r.npass);
    if (std::isfinite(r.dsig) && r.dsig > out.dsig) out.dsig = r.dsig;
    if (r.status != LawStatus::ok) {
      out.status = r.status;
      out.stop_igp = igp;
      out.law = r.law;
      out.stop_lines = r.stop_lines;
      out.nstop_lines = r.nstop_lines;
      return false;
    }
    if (r.nwarning_lines > 0 && igp <= 64) {
      out.warned |= std::uint64_t{1} << (igp - 1);
      out.warning_lines = r.warning_lines;
      out.nwarning_lines = r.nwarning_lines;
    }
    if (r.ifail == 1) {
      out.ifail = 1;
      out.failed_igp = igp;
      return false;
    }
    return true;
  };

  const bool advanced = plan_[usize(iel - 1)] == Plan::advanced;
  // Mean vertical coordinate of the element's nodes (y in two dimensions, z in three), which
  // the rock model reads.
  double z_mean = 0.0;
  if (advanced && a.coord.size() > 0) {
    for (int k = 1; k <= nnode; ++k) z_mean += a.coord(ndim, a.lnods(k, iel));
    z_mean /= nnode;
  }
  const int tp_flag = advanced && mech::elastic_or_creep_parameters(m) ? 1 : 0;
  for (int igp = 1; igp <= npg; ++igp) {
    p.igp = igp;
    p.stress_new = FView<double, 1>(&a.stress_new(1, igp, iel), 6);
    p.stress = FView<const double, 1>(&a.stress(1, igp, iel, 1), 6);
    if (d.nhv >= 1) p.hv = FView<double, 1>(&a.hvar(1, igp, iel), d.nhv);
    p.column = gradn_column(gradn_e, igp);
    p.b_point = bmat_point(FView<const double, 3>(bmat), igp);
    if (!advanced) {
      p.law_only = 0;
      stress_upd_basic(ed_, step, p, e, r, trace);
      if (!record_basic(igp)) return;
      continue;
    }
    if (tp_flag == 1) {
      p.law_only = 1;
      stress_upd_basic(ed_, step, p, e, r, trace);
      if (!record_basic(igp)) return;
    }
    AdvancedPoint ap;
    ap.iel = iel;
    ap.igp = igp;
    ap.imat = imat;
    ap.ltype = lt;
    ap.nnode = nnode;
    ap.dims = &d;
    ap.step = &step;
    ap.element = &e;
    ap.mat = m;
    ap.stress_new = p.stress_new;
    ap.stress = p.stress;
    ap.hv = p.hv;
    ap.column = p.column;
    ap.b_point = p.b_point;
    // The displacement increment of the step, as the basic update takes it: the current
    // iterate less the start of the step.
    ap.ue_inc = ue_inc;
    ap.orient = p.orient;
    ap.z_mean = z_mean;
    ap.elem_inv1 = elem_inv1_[usize(iel - 1)];
    ap.elem_inv2 = elem_inv2_[usize(iel - 1)];
    ap.tp_flag = tp_flag;
    if (tp_flag == 1) ap.deps_law = r.deps_in;
    double value = 0.0;
    ap.nl_flag = nonlocal.at(iel, igp, value) ? 1 : 0;
    ap.nl_value = ap.nl_flag == 1 ? value : 0.0;
    ap.work = w.tp_work;
    AdvancedOutcome o = mechanics::stress_upd(ed_, models_, ap);
    // The laws' inelastic strain as the models leave it (the TP model changes its sign).
    if (tp_flag == 1) r.deps_in = o.deps_in;
    out.itmax = std::max(out.itmax, o.iter_e + o.iter_p);
    if (std::isfinite(o.dsig) && o.dsig > out.dsig) out.dsig = o.dsig;
    if (o.argil_flag != 0) out.argil_flag = 1;
    for (std::string& line : o.lines) out.lines.push_back(std::move(line));
    if (!o.model_lines.empty()) {
      out.model_unit = o.model_unit;
      out.model_latest = o.model_latest;
      for (std::string& line : o.model_lines) out.model_lines.push_back(std::move(line));
    }
    if (o.work_size) {
      out.work_size = true;
      out.stop_igp = igp;
      return;
    }
    if (o.status != LawStatus::ok) {
      out.status = o.status;
      out.stop_igp = igp;
      out.law = o.law;
      return;
    }
    // A point that a model leaves with a stress or history value that is not finite failed.
    const bool finite_point =
        std::all_of(p.stress_new.span().begin(), p.stress_new.span().end(),
                    [](double x) { return std::isfinite(x); }) &&
        std::all_of(p.hv.span().begin(), p.hv.span().end(), [](double x) { return std::isfinite(x); });
    if (o.ifail == 1 || !finite_point) {
      out.ifail = 1;
      out.failed_igp = igp;
      return;
    }
    if (o.ifail == 2) out.ifail = 2;
  }
}

void StressPointMechanics::write_warnings(Channels& ch, const RunData& rd, const ElementOutcome& o,
                                          int iel, int imat) {
  const int mnval = rd.dims.mnval;
  for (int igp = 1; igp <= std::min(mnval, 64); ++igp) {
    if ((o.warned >> (igp - 1) & 1U) == 0) continue;
    unsigned char& done = warned_[usize(1LL * (iel - 1) * mnval + igp - 1)];
    if (done != 0) continue;
    done = 1;
    for (int k = 0; k < o.nwarning_lines; ++k)
      ch.write_line(rd.units.genout_unit, o.warning_lines[usize(k)]);
    ch.write_line(rd.units.genout_unit, " Element " + std::to_string(iel) + ", material " +
                                            std::to_string(imat) + ", point " + std::to_string(igp));
  }
}

StressStatus StressPointMechanics::stress_update_loop(Channels& ch, const RunData& rd,
                                                      WorkArrays& wa, const StressLoopInputs& in) {
  const Dimensions& d = rd.dims;
  const TimeState& ts = rd.ts;
  const StressPointArrays a = StressPointArrays::of(rd, wa);
  st_.ifail = 0;
  tangent_retention_ = retention_;
  // The history variables must hold every slot the materials' laws and models use.
  if (!slots_checked_) {
    check_history_slots(ch, rd, a);
    slots_checked_ = true;
  }

  // Time levels.
  if (ts.iter == 1 && ts.nstep == 1) {
    initial_state(ch, rd, a);
    return status();
  }
  // A new step: the warnings of the laws may be written again.
  if (ts.iter == 1) std::fill(warned_.begin(), warned_.end(), 0);
  if (ts.iter == 1) {
    accept(ch, rd, a);
    if (ts.nstep == ts.nstep_int0) return status();
  }
  if (in.stepcut == 1) {
    restart_reset(rd, a);
    // The averages of the pass that failed came from its partly updated points.
    average_nonlocal(rd, a);
  }

  // A point of the last assembly whose tangent could not be formed fails this pass.
  if (tangent_failed_) {
    tangent_failed_ = false;
    st_.ifail = 1;
    return status();
  }

  // Integration pass.  The forced-acceptance flag of the rock model is that of this pass.
  st_.argil_flag = 0;
  st_.dsig_max_prev = st_.dsig_max;
  st_.iel_dsig_max_prev = st_.iel_dsig_max;
  st_.dsig_max = 0.0;
  st_.itmax = 0;
  st_.n_tension = 0;
  element_inputs(ch, rd, a);
  tangent_retention_ = retention_;

  BasicStep step;
  step.law.time = ts.time;
  step.law.dtime = ts.dtime;
  step.law.epsilon = ts.epsilon;
  step.law.theta = rd.info.theta;
  step.law.ndim = d.ndim;
  step.law.ioptpl = rd.opts.ioptpl;
  step.law.ioptpg = rd.opts.ioptpg;
  step.law.iopttemp = rd.opts.iopttemp;
  step.iter = ts.iter;
  step.nstep = ts.nstep;
  step.iupdpor = rd.opts.iupdpor;

  // The trace records of elasticity variant 22 are a sequence: a material that writes them
  // keeps the pass on one thread.
  bool traced = false;
  for (int imat = 1; imat <= d.nummat; ++imat)
    if (mech::elastic_trace_in_use(material(a, imat))) traced = true;
  const int nt = traced ? 1 : threads_now(rd);
  if (usize(nt) > scratch_.size()) {
    const ThreadScratch& first = scratch_.front();
    scratch_.resize(usize(nt), first);
  }
  const NonlocalValues nonlocal = this->nonlocal();
  auto element = [&](int iel, ThreadScratch& w) {
    const Plan plan = plan_[usize(iel - 1)];
    if (plan == Plan::basic || plan == Plan::advanced)
      integrate_element(ch, rd, a, step, nonlocal, iel, w, traced ? &ch : nullptr);
    else
      outcome_[usize(iel - 1)] = ElementOutcome{};
  };
  if (nt == 1) {
    for (int iel = 1; iel <= d.numel; ++iel) element(iel, scratch_.front());
  } else {
    // Some laws factorise their small matrices with the LAPACK library from these threads.
    const lapack::SerialCalls serial_library;
#pragma omp parallel for schedule(dynamic, 16) num_threads(nt)
    for (int iel = 1; iel <= d.numel; ++iel) element(iel, scratch_[usize(omp_get_thread_num())]);
  }

  // What the points reported, in element order: the first element with a failed point ends
  // the pass, a stop ends the run.
  for (int iel = 1; iel <= d.numel; ++iel) {
    const ElementOutcome& o = outcome_[usize(iel - 1)];
    if (o.dsig > st_.dsig_max) {
      st_.dsig_max = o.dsig;
      st_.iel_dsig_max = iel;
    }
    st_.itmax = std::max(st_.itmax, o.itmax);
    if (o.argil_flag != 0) st_.argil_flag = 1;
    if (o.warned != 0) write_warnings(ch, rd, o, iel, a.imatel(iel));
    for (const std::string& line : o.lines) ch.write_line(rd.units.genout_unit, line);
    for (const std::string& line : o.model_lines) {
      if (o.model_latest) ch.rewind(o.model_unit);
      ch.write_line(o.model_unit, line);
    }
    if (o.work_size) fatal_stop_list(ch, rd.units.genout_unit, {work_size_item, work_size_stop});
    if (o.status != LawStatus::ok)
      stop_for_status(ch, rd, o.status, o.law, o.stop_lines, o.nstop_lines, iel, a.imatel(iel));
    if (o.ifail == 1) {
      ch.write_list(rd.units.genout_unit, {"Convergence problems at element ", iel});
      st_.ifail = 1;
      return status();
    }
    if (o.ifail == 2) st_.ifail = 2;
  }

  // End of the pass.
  const int out = rd.units.genout_unit;
  if (st_.n_tension > 0 && ts.iter == 1 && rd.info.iowit == 2) {
    ch.write_list(out, {"WARNING: number of stress points with"});
    ch.write_list(out, {"p-dash in tension (p.gt.0.001):", st_.n_tension});
  }
  if (ts.iter > 1 && (rd.info.iowit == 2 || (rd.info.iowit == 1 && in.stepcut == 1))) {
    ch.write(out, "(' Stress          :',I5,1X,E9.3,I8,I5)",
             {ts.iter - 1, st_.dsig_max, st_.iel_dsig_max, st_.itmax});
  } else if (ts.iter == 1) {
    // The changes of the first iteration of a step do not count.
    st_.dsig_max = st_.dsig_max_prev;
    st_.iel_dsig_max = st_.iel_dsig_max_prev;
  }
  return status();
}

}  // namespace porvane::mechanics
