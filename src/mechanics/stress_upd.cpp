/*
 * Turns a point's total stress into the compression-positive form the advanced models work in,
 * runs each model the material selects on it, and turns the result back into a total stress.
 * stress_path, pressure_factor and model_gas decide which pore pressure is removed and how
 * strongly; model_form gathers these, with suctions and saturations, for both time levels.
 * stress_upd builds the model's point record from them, passes it to each wanted model in table
 * order, and reports the largest stress change. element_saturation evaluates the element's
 * retention curve, with the salt and hysteresis options the run and material set.
 */
#include "mechanics/stress_upd.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "elements/strains.hpp"
#include "flow/hysteresis.hpp"
#include "flow/ice_pressure.hpp"
#include "flow/phase_properties.hpp"
#include "mechanics/point_terms.hpp"

namespace porvane::mechanics {

namespace {

using mech::Vec6;
namespace icl = mech::icl;

// Law columns that choose the conversion.
constexpr int icl_tp_thermal = 22;     // TP: P6 the factor of the pore pressure removed
constexpr int icl_tp_lc = 23;          // TP: loading-collapse variant
constexpr int icl_tp_critical = 24;    // TP: critical-state variant
constexpr int icl_rock_effective = 72; // rock model: P5 selects the effective stress
constexpr int icl_retention_extra = 66; // temperature factor and hysteresis of the retention law

// Only the integer part counts: 1.0 and 1.7 select, 0.9 and 2.0 do not.
bool selects(double parameter) { return std::trunc(parameter) == 1.0; }

}  // namespace

// The freezing retention variant wins over the effective-stress switches; otherwise any one of the
// three switches makes the path effective, and the net path is the fallback.
mech::StressPath stress_path(const mech::MaterialColumns& m) {
  if (m.variant(icl::retention) == freezing_retention) return mech::StressPath::freezing;
  if ((m.variant(icl_rock_effective) < 4 && selects(m.p(5, icl_rock_effective))) ||
      (m.variant(icl::casm) == 2 && selects(m.p(6, icl::casm_variant))) ||
      (m.variant(icl::tp) == 1 && selects(m.p(10, icl::tp_control))))
    return mech::StressPath::effective;
  return mech::StressPath::net;
}

// A factor of zero or below means the whole pore pressure is removed, so it becomes 1.
double pressure_factor(const mech::MaterialColumns& m) {
  const double f = m.p(6, icl_tp_thermal);
  return f > 0.0 ? f : 1.0;
}

// All three variants must match; then the suctions come from the history slots 7 and 8 rather than
// from the pressures.
bool history_suction(const mech::MaterialColumns& m) {
  return m.variant(icl_tp_lc) == 3 && m.variant(icl_tp_critical) == 3 &&
         m.variant(icl::state_surface) == 4;
}

// On the freezing path the ice pressure, from the liquid pressure and temperature of each level,
// stands in for the gas pressure.
ModelGas model_gas(const mech::MaterialColumns& m, const ElementInputs& e) {
  if (stress_path(m) == mech::StressPath::freezing)
    return {flow::ice_pressure(e.pl_end, e.temp_end), flow::ice_pressure(e.pl_start, e.temp_start)};
  return {e.pg_end, e.pg_start};
}

bool saturation_evaluated(const RunData& rd) { return rd.opts.ioptpl == 1 || rd.info.plcons > -1e10; }

flow::LawValue element_saturation(Channels& ch, const RunData& rd, const RetentionTables& tab,
                                  flow::RetentionMemory& mem, int iel, int imat, double pl,
                                  double pg, double t, double por) {
  const Options& o = rd.opts;
  flow::SaltInput salt;
  if (o.ioptxhl == 1) {
    const flow::LawValue w =
        flow::salt_solubility(t, o.iflag4, flow::LawRequest::from_options(o.ioptpl, 0, o.iopttemp));
    salt = {w.value, w.dpl, w.dt};
  }
  // Hysteresis is used only when the material is flagged 1 and the element states exist; otherwise
  // a null set is passed.
  const int h = tab.mat_hyst.size() > 0 ? tab.mat_hyst(imat) : 0;
  flow::HystSet set;
  if (h == 1 && tab.hyst_state.size() > 0) set = flow::HystSet::from(tab.hyst_state.column(iel));
  std::array<double, flow::mpar> p6buf{};
  // The material's retention column, adjusted by the element factors, is written into the local
  // buffer, which must outlive the call below.
  const flow::LawParams p6 =
      flow::element_retention_column(flow::LawParams{tab.parcl.column(icl::retention, imat)},
                                     tab.elfactor, rd.dims.ndim, iel, p6buf);
  return flow::retention_curve(ch, h, tab.itycl(icl::retention, imat), p6,
                               flow::LawParams{tab.parcl.column(icl_retention_extra, imat)},
                               flow::RetentionInput{pl, pg, t, por, salt},
                               flow::LawRequest::from_options(o.ioptpl, o.ioptpg, o.iopttemp),
                               o.ioptpc, mem, h == 1 ? &set : nullptr);
}

ModelForm model_form(const mech::MaterialColumns& m, const ElementInputs& e,
                     FView<const double, 1> hv) {
  ModelForm f;
  f.path = stress_path(m);
  f.pfactor = pressure_factor(m);
  const ModelGas gas = model_gas(m, e);
  f.pg_end = gas.end;
  f.pg_start = gas.start;
  f.sl_end = e.sl_end;
  f.sl_start = e.sl_start;
  // Suction is clipped at zero, so a liquid pressure above the gas pressure gives no suction.
  f.suc_end = std::max(f.pg_end - e.pl_end, 0.0);
  f.suc_start = std::max(f.pg_start - e.pl_start, 0.0);
  if (f.path == mech::StressPath::effective) {
    // Saturation-weighted pressure: pg 0.1, pl -0.5, sl 0.8 give 0.1 - 0.8 * 0.6 = -0.38.
    f.p_end = f.pg_end - f.sl_end * (f.pg_end - e.pl_end);
    f.p_start = f.pg_start - f.sl_start * (f.pg_start - e.pl_start);
  } else {
    // The net path removes the larger of the two pressures: pg 0.1, pl -0.5 give 0.1.
    f.p_end = std::max(f.pg_end, e.pl_end);
    f.p_start = std::max(f.pg_start, e.pl_start);
  }
  // Slot 7 is the end value and slot 8 the start, matching the state-surface-4 pairs of the time
  // levels; the eight-slot check keeps the reads in range.
  if (f.path != mech::StressPath::freezing && history_suction(m) && hv.extent(1) >= 8) {
    f.suc_end = std::max(hv(7), 0.0);
    f.suc_start = std::max(hv(8), 0.0);
  }
  return f;
}

// Normal components lose pfactor * p after the sign change: sig -2, pfactor 1, p 0.5 give 1.5.
Vec6 to_model(FView<const double, 1> sig, double pfactor, double p) {
  Vec6 sm;
  for (int k = 1; k <= mech::nstress; ++k) sm(k) = -sig(k);
  for (int k = 1; k <= mech::nnormal; ++k) sm(k) -= pfactor * p;
  return sm;
}

// Exact inverse of to_model: 1.5 with pfactor 1 and p 0.5 returns -(1.5 + 0.5) = -2.
void from_model(const Vec6& sm, double pfactor, double p, FView<double, 1> sig) {
  for (int k = 1; k <= mech::nstress; ++k) sig(k) = -sm(k);
  for (int k = 1; k <= mech::nnormal; ++k) sig(k) = -(sm(k) + pfactor * p);
}

AdvancedOutcome stress_upd(const ElementDims& d, const mech::ModelSet& set, const AdvancedPoint& p) {
  AdvancedOutcome out;
  out.deps_in = p.deps_law;
  const mech::MaterialColumns& m = p.mat;
  ElementInputs& e = *p.element;
  const Dimensions& dims = *p.dims;
  const BasicStep& step = *p.step;

  Vec6 stress_prev;
  // Kept to measure the change of this update against the incoming end stress.
  for (int k = 1; k <= mech::nstress; ++k) stress_prev(k) = p.stress_new(k);

  // Strain increment of the step, model form.
  Vec6 dstrain;
  calc_strain(d, p.nnode, p.column, p.ltype, p.ue_inc, dstrain.view(), p.b_point);
  for (int k = 1; k <= mech::nstress; ++k) dstrain(k) = -dstrain(k);

  const ModelForm f = model_form(m, e, p.hv);
  // A freezing material: the following points of the element see the pure ice pressures.
  if (f.path == mech::StressPath::freezing) {
    e.pg_end = f.pg_end;
    e.pg_start = f.pg_start;
  }

  mech::ModelPoint mp;
  mp.iel = p.iel;
  mp.igp = p.igp;
  mp.imat = p.imat;
  mp.ltype = p.ltype;
  mp.nnode = p.nnode;
  mp.ndim = dims.ndim;
  mp.mat = m;
  mp.time = step.law.time;
  mp.dtime = step.law.dtime;
  mp.nstep = step.nstep;
  mp.iter = step.iter;
  mp.ioptpl = step.law.ioptpl;
  mp.ioptpg = step.law.ioptpg;
  mp.iopttemp = step.law.iopttemp;
  mp.path = f.path;
  mp.pfactor = f.pfactor;
  // The start stress uses the start pressure, and the end stress below uses the end pressure, so
  // each level removes its own pore pressure.
  mp.sig_start = to_model(p.stress, f.pfactor, f.p_start);
  mp.deps = dstrain;
  mp.pl_end = e.pl_end;
  mp.pl_start = e.pl_start;
  mp.pg_end = f.pg_end;
  mp.pg_start = f.pg_start;
  mp.temp_end = e.temp_end;
  mp.temp_start = e.temp_start;
  mp.suc_end = f.suc_end;
  mp.suc_start = f.suc_start;
  mp.sl_end = f.sl_end;
  mp.sl_start = f.sl_start;
  mp.por = e.por;
  mp.hv = p.hv;
  mp.orient = p.orient;
  mp.z_mean = p.z_mean;
  mp.nl_flag = p.nl_flag;
  mp.nl_value = p.nl_value;
  mp.tp_flag = p.tp_flag;
  mp.deps_law = p.deps_law;
  mp.elem_inv1 = p.elem_inv1;
  mp.elem_inv2 = p.elem_inv2;
  mp.work = p.work;

  // The end stress as it stands, in model form: a model that fails leaves it.
  Vec6 sig_end = to_model(FView<const double, 1>(p.stress_new), f.pfactor, f.p_end);
  static constexpr const char* names[4] = {"ICL 21 (TP model)", "ICL 70 or 71 (ARGILLITE model)",
                                           "ICL 81 (BExM model)", "ICL 90 (CASM model)"};
  for (std::size_t k = 0; k < set.table.size(); ++k) {
    const mech::StressModel* model = set.table[k];
    const bool wanted = k == 0   ? m.variant(icl::tp) > 0
                        : k == 1 ? m.variant(icl::argillite_a) > 0 || m.variant(icl::argillite) > 0
                        : k == 2 ? m.variant(icl::bexm) > 0
                                 : m.variant(icl::casm) > 0;
    // Index 0 is TP, 1 ARGILLITE, 2 BExM, and any later index is tested as CASM.
    if (!wanted) continue;
    // A wanted model that is absent or refuses the material stops the update before the stress is
    // written back.
    if (model == nullptr || !model->selected(m)) {
      out.status = mech::LawStatus::not_available;
      out.law = names[k];
      return out;
    }
    // The TP model's work area holds two blocks of nhv values.
    if (k == 0 && 2LL * dims.nhv > 1LL * dims.nstress * dims.ntep) {
      out.work_size = true;
      return out;
    }
    mech::ModelUpdate u = model->update(mp);
    if (u.status != mech::model_ok) out.ifail = u.status;
    // A failed model leaves the previous end stress; any other status, including warnings, takes
    // the model's result.
    if (u.status != mech::model_failed) sig_end = u.sig_end;
    if (u.deps_law_written) out.deps_in = u.deps_law;
    // Iteration counts come from the last model that ran.
    out.iter_e = u.iter_e;
    out.iter_p = u.iter_p;
    if (u.forced) out.argil_flag = 1;
    for (std::string& line : u.lines) out.lines.push_back(std::move(line));
    if (!u.model_lines.empty()) {
      // The output unit and latest record come from the last model that produced model lines.
      out.model_unit = u.model_unit;
      out.model_latest = u.model_latest;
      for (std::string& line : u.model_lines) out.model_lines.push_back(std::move(line));
    }
  }

  // Back to a total stress with the end-of-step pressure.
  from_model(sig_end, f.pfactor, f.p_end, p.stress_new);
  // dsig is the largest absolute change of any component between the incoming and the new end
  // stress.
  for (int k = 1; k <= mech::nstress; ++k) {
    const double dk = std::fabs(stress_prev(k) - p.stress_new(k));
    if (dk > out.dsig) out.dsig = dk;
  }
  return out;
}

}  // namespace porvane::mechanics
