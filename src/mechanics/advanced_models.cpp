/*
 * Adapts four stress models, TP, CASM, BExM and ARGILLITE, to the mech::StressModel contract and
 * exposes them as one table. On each update and tangent call, an adapter reads its parameters from
 * the material columns again. It then copies the driver's point into the model's own load or step
 * record, calls the model routine, and maps the stress, status, tangent columns and message lines
 * back into ModelUpdate or ModelTangent. The adapters are file-scope constants collected in
 * product_set in the order TP, ARGILLITE, BExM, CASM. check_advanced_models walks any such set and
 * gathers the refusals of each model the material selects.
 */
#include "mechanics/advanced_models.hpp"

#include <algorithm>
#include <cmath>

#include "flow/ice_pressure.hpp"
#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/argil_tangent.hpp"
#include "mechanics/argillite/argil_update.hpp"
#include "mechanics/bexm/bexm_integration.hpp"
#include "mechanics/bexm/bexm_params.hpp"
#include "mechanics/casm/casm_integration.hpp"
#include "mechanics/casm/casm_params.hpp"
#include "mechanics/tp/tp_integration.hpp"
#include "mechanics/tp/tp_params.hpp"

namespace porvane::mechanics {

namespace {

using mech::MaterialColumns;
using mech::ModelTangent;
using mech::ModelUpdate;
using mech::Vec6;
namespace icl = mech::icl;


// ---- TP: BBM and VUNT ----

class TpModel final : public mech::StressModel {
 public:
  // A material selects TP only when its TP variant code is positive; zero or negative leaves it to
  // the other models.
  bool selected(const MaterialColumns& m) const override { return m.variant(icl::tp) > 0; }
  std::vector<std::string> check(const MaterialColumns& m, int imat, int) const override {
    return tp::check_tp_params(tp::read_tp_params(m), imat);
  }
  ModelUpdate update(const mech::ModelPoint& p) const override {
    const tp::TpParams prm = tp::read_tp_params(p.mat);
    tp::TpStep s;
    s.sig0 = p.sig_start;
    s.deps = p.deps;
    s.s_old = p.suc_start;
    s.s_new = p.suc_end;
    s.t_old = p.temp_start;
    s.t_new = p.temp_end;
    // The extra strain input goes in only when tp_flag is exactly 1, and the same flag tells the
    // caller through deps_law_written whether deps_law carries the model's value back.
    s.with_extra = p.tp_flag == 1;
    s.extra = p.deps_law;
    s.q_mean = p.elem_inv2;
    s.sw = switches(p.ioptpl, p.iopttemp);
    s.iel = p.iel;
    s.igp = p.igp;
    tp::TpResult r = tp::upd_stress_tp(prm, s, p.hv);
    ModelUpdate u;
    u.sig_end = r.sig;
    u.status = r.status;
    u.iter_e = r.iter_e;
    u.iter_p = r.iter_p;
    u.lines = std::move(r.lines);
    u.deps_law_written = s.with_extra;
    u.deps_law = r.extra;
    return u;
  }
  // A point whose last update ended plastic (history slot 3 negative) gets the elasto-plastic
  // tangent and columns, any other the elastic ones (slot 3 = 0 included); the elastic tangent
  // is asked for explicitly while the step is repeated or when the material wants it.
  ModelTangent tangent(const mech::TangentPoint& p) const override {
    const tp::TpParams prm = tp::read_tp_params(p.mat);
    const tp::TpPoint pt = tp::point_of(p.hv);
    const tp::TpSwitches sw = switches(p.ioptpl, p.iopttemp);
    // A history view shorter than three slots reads as 1.0, which is not negative, so such a point
    // always takes the elastic branch.
    const double hv3 = p.hv.extent(1) >= 3 ? p.hv(3) : 1.0;
    // p.elastic overrides the history: even a point whose last update ended plastic gets the
    // elastic tangent when the caller asks for it.
    const bool plastic = !p.elastic && hv3 < 0.0;
    ModelTangent t;
    // The mean stress is only used by the elastic branch; the plastic routines take the full
    // stress vector.
    const double mean = tp::stress_p(p.sig);
    if (plastic) {
      t.d = tp::elastoplastic_matrix_tp(prm, pt, p.sig, p.suc, p.temp).d;
      t.dsig_ds = tp::dstress_dsuction_tp(prm, pt, p.sig, p.suc, p.temp, sw).b;
      t.dsig_dt = tp::dstress_dtemp_tp(prm, pt, p.sig, p.suc, p.temp, sw).b;
    } else {
      t.d = tp::elastic_moduli_tp(prm, pt, mean, p.suc, p.elem_inv2);
      t.dsig_ds = tp::suction_modulus_tp(prm, pt, mean, p.suc);
      t.dsig_dt = tp::thermal_modulus_tp(prm, pt, mean, p.suc, p.temp);
    }
    // full_product is set for plastic points only, so elastic points keep whatever default
    // ModelTangent gives it.
    t.full_product = plastic;
    // The weight chi of the suction column (unsaturated) and of the pore-pressure column
    // (saturated, after a plastic end, with P9 > 0).
    const double p9 = p.mat.p(9, icl::tp_control), p10 = p.mat.p(10, icl::tp_control);
    // chi reduces to s / (s + P10): with P10 = 1 and suction 3 it is ((3 - 1) / (3 + 1) + 1) / 2 =
    // 0.75, and at zero suction it is 0. Because this needs P9 <= 0 and the next test needs P9 >
    // 0, at most one of chi and chi_saturated is set per call.
    if (p10 > 0.0 && p9 <= 0.0) t.chi = ((p.suc - p10) / (p.suc + p10) + 1.0) * 0.5;
    // Only the exact history value -1 qualifies, and only while the liquid pressure is at least
    // the gas pressure, so x = pl - pg is never negative and chi_saturated = x / (x + P9) lies in
    // 0 to 1, for instance 0.5 when x equals P9.
    if (!p.elastic && p9 > 0.0 && hv3 == -1.0 && p.pg <= p.pl) {
      const double x = p.pl - p.pg;
      t.chi_saturated = ((x - p9) / (x + p9) + 1.0) * 0.5;
    }
    return t;
  }

 private:
  // Each option turns its switch on only when it equals 1; any other value, including 2 or a
  // negative code, leaves it off.
  static tp::TpSwitches switches(int ioptpl, int iopttemp) {
    tp::TpSwitches sw;
    sw.suction = ioptpl == 1;
    sw.temperature = iopttemp == 1;
    return sw;
  }
};

// ---- CASM ----

class CasmModel final : public mech::StressModel {
 public:
  // A material selects CASM when its CASM variant code is positive.
  bool selected(const MaterialColumns& m) const override { return m.variant(icl::casm) > 0; }
  std::vector<std::string> check(const MaterialColumns& m, int imat, int) const override {
    return casm::check_casm_params(m, imat);
  }
  // Point 1's state from its initial effective stress, given to every point of the element.
  std::vector<std::string> initial_state(const mech::ModelElementStart& s) const override {
    const casm::CasmParams prm = casm::read_casm_params(s.mat);
    // The larger of the liquid and gas end pressures is taken as the single pore pressure shifting
    // the stress.
    const double pore = std::max(s.pl_end, s.pg_end);
    Vec6 sig;
    // The element's stored stress of point 1 is negated into the model's sign convention, then the
    // pore pressure is added to the normal components only; the shear components keep the negated
    // value.
    for (int k = 1; k <= mech::nstress; ++k) sig(k) = -s.stress_e(k, 1);
    for (int k = 1; k <= mech::nnormal; ++k) sig(k) += pore;
    // The history view covers column 1 of the element's history array, so casm_initial_state
    // writes the state of point 1 in place.
    const int nhv = static_cast<int>(s.hv_e.extent(1));
    const std::string refusal =
        casm::casm_initial_state(prm, sig, s.por, s.imat, FView<double, 1>(&s.hv_e(1, 1), nhv));
    // On a refusal the other points are left untouched and the single message is returned.
    if (!refusal.empty()) return {refusal};
    // Points 2 to npg receive a copy of point 1's history; with one point the loop does nothing.
    for (int p = 2; p <= s.npg; ++p)
      for (int k = 1; k <= nhv; ++k) s.hv_e(k, p) = s.hv_e(k, 1);
    return {};
  }
  ModelUpdate update(const mech::ModelPoint& p) const override {
    const casm::CasmParams prm = casm::read_casm_params(p.mat);
    casm::CasmLoad load;
    load.sig = p.sig_start;
    load.de = p.deps;
    load.porosity = p.por;
    load.s_start = p.suc_start;
    load.s_end = p.suc_end;
    ModelUpdate u;
    // The end stress is written straight into u.sig_end through the output argument.
    casm::CasmStep r = casm::upd_stress_casm(prm, load, p.hv, u.sig_end);
    // Any code other than ok becomes model_failed; the message and its channel are set only when
    // the model supplied a non-empty message.
    if (r.code != casm::code::ok) {
      u.status = mech::model_failed;
      if (!r.message.empty()) {
        u.model_lines.push_back(std::move(r.message));
        u.model_unit = model_message_unit;
      }
    }
    return u;
  }
  ModelTangent tangent(const mech::TangentPoint& p) const override {
    const casm::CasmParams prm = casm::read_casm_params(p.mat);
    ModelTangent t;
    // CASM supplies no temperature column and no chi weight, so those fields keep their
    // ModelTangent defaults.
    t.d = casm::tangent_casm(prm, p.sig, p.hv);
    t.dsig_ds = casm::casm_tangent_suction(prm, p.sig, p.suc, p.hv);
    return t;
  }
};

// ---- BExM ----

class BexmModel final : public mech::StressModel {
 public:
  // A material selects BExM when its BExM variant code is positive.
  bool selected(const MaterialColumns& m) const override { return m.variant(icl::bexm) > 0; }
  std::vector<std::string> check(const MaterialColumns& m, int imat, int) const override {
    return bexm::check_bexm_params(m, imat);
  }
  // The driver has written the initial values; the model refuses a point it cannot start from.
  std::vector<std::string> initial_state(const mech::ModelElementStart& s) const override {
    const bexm::BexmParams prm = bexm::read_bexm_params(s.mat);
    bexm::BexmInitial in;
    // Unlike CASM, the stored stress goes in unchanged, and the liquid and gas pressures are
    // passed separately instead of being folded into the stress.
    for (int k = 1; k <= mech::nstress; ++k) in.sig(k) = s.stress_e(k, 1);
    in.pl = s.pl_end;
    in.pg = s.pg_end;
    in.porosity = s.por;
    in.element = s.iel;
    in.imat = s.imat;
    const int nhv = static_cast<int>(s.hv_e.extent(1));
    std::vector<std::string> refusals =
        bexm::bexm_initial_state(prm, in, FView<double, 1>(&s.hv_e(1, 1), nhv));
    // The history of point 1 is copied to every other point even when bexm_initial_state returned
    // refusals; the refusals are returned afterwards.
    for (int p = 2; p <= s.npg; ++p)
      for (int k = 1; k <= nhv; ++k) s.hv_e(k, p) = s.hv_e(k, 1);
    return refusals;
  }
  ModelUpdate update(const mech::ModelPoint& p) const override {
    const bexm::BexmParams prm = bexm::read_bexm_params(p.mat);
    bexm::BexmLoad load;
    load.sig = p.sig_start;
    load.de = p.deps;
    // Suction is gas pressure minus liquid pressure at both ends of the step.
    load.s_start = p.pg_start - p.pl_start;
    load.s_end = p.pg_end - p.pl_end;
    load.porosity = p.por;
    load.dtime = p.dtime;
    bexm::BexmStep r = bexm::upd_stress_bexm(prm, load, p.hv);
    ModelUpdate u;
    u.sig_end = r.sig;
    // Any BExM status other than bexm_ok maps to model_failed.
    u.status = r.status == bexm::bexm_ok ? mech::model_ok : mech::model_failed;
    // The lines and the message channel are handed over on every update, also when the list is
    // empty.
    u.model_lines = std::move(r.lines);
    u.model_unit = model_message_unit;
    return u;
  }
  // A singular tangent stops the run with a message naming element and material.
  ModelTangent tangent(const mech::TangentPoint& p) const override {
    const bexm::BexmParams prm = bexm::read_bexm_params(p.mat);
    const bexm::BexmTangent b = bexm::tangent_bexm(prm, p.sig, p.pl, p.pg, p.hv, p.por, p.dtime);
    ModelTangent t;
    t.d = b.d;
    // The suction column is the sum of the macro and micro coupling vectors the model returns.
    for (int k = 1; k <= mech::nstress; ++k) t.dsig_ds(k) = b.v_macro(k) + b.v_micro(k);
    // On a singular tangent the matrix and column are still filled, but status, stop and the
    // message tell the caller to end the run.
    if (b.status != bexm::tangent_ok) {
      t.status = mech::model_failed;
      t.stop = true;
      t.message = " Element " + std::to_string(p.iel) + ", material " + std::to_string(p.imat) +
                  ": the BExM tangent is singular";
    }
    return t;
  }
};

// ---- ARGILLITE ----

class ArgilliteModel final : public mech::StressModel {
 public:
  // Selection and checking are delegated to the argillite module, which reads several columns, not
  // a single variant code.
  bool selected(const MaterialColumns& m) const override { return argillite::argillite_selected(m); }
  std::vector<std::string> check(const MaterialColumns& m, int imat, int ndim) const override {
    return argillite::check_argillite(m, imat, ndim);
  }
  ModelUpdate update(const mech::ModelPoint& p) const override {
    // The records are rebuilt on each update from the columns plus the point's step and pass
    // count, which argil_control copies into the control record.
    const argillite::Records rec = records(p.mat, p.iel, p.igp, p.imat, p.nstep, p.iter,
                                           p.orient, p.por, p.z_mean);
    argillite::PointStep s;
    s.deps = p.deps;
    s.sig_start = p.sig_start;
    s.pl_end = p.pl_end;
    s.pl_start = p.pl_start;
    s.pg_end = p.pg_end;
    s.pg_start = p.pg_start;
    s.sl_end = p.sl_end;
    s.sl_start = p.sl_start;
    s.t_end = p.temp_end;
    s.t_start = p.temp_start;
    s.dtime = p.dtime;
    s.time = p.time;
    s.nonlocal_flag = p.nl_flag;
    s.nonlocal_value = p.nl_value;
    argillite::PivotNote pivot;
    // The driver records a null-pivot line in pivot when a local solve hits one; the update result
    // carries stress, failure and the forced flag.
    const argillite::UpdateResult r = argillite::upd_stress_argil(s, rec, p.ndim, p.hv, &pivot);
    ModelUpdate u;
    u.sig_end = r.sig_end;
    u.status = r.failed ? mech::model_failed : mech::model_ok;
    // forced marks a step whose sub-step reductions ran out and whose remainder was accepted
    // without convergence.
    u.forced = r.forced;
    // The null-pivot line of the local solves, for the model's channel, which keeps only the
    // latest.
    if (!pivot.line.empty()) {
      u.model_lines.push_back(std::move(pivot.line));
      u.model_unit = argillite::null_pivot_unit;
      u.model_latest = true;
    }
    return u;
  }
  // The model gives its own coupling columns.
  ModelTangent tangent(const mech::TangentPoint& p) const override {
    // The tangent passes step and pass count 0, so control values that depend on them see a
    // restarted pass.
    const argillite::Records rec =
        records(p.mat, p.iel, p.igp, p.imat, 0, 0, p.orient, p.por, p.z_mean);
    argillite::RunPressure run;
    run.effective = p.path == mech::StressPath::effective;
    run.alpha = p.pfactor;
    run.dsl_dpl = p.dsl_dpl;
    run.dsl_dpg = p.dsl_dpg;
    // On the freezing path the gas-pressure slopes come from the ice-pressure relation at the
    // point's temperature; run.ice is set only on this path.
    if (p.path == mech::StressPath::freezing) {
      const flow::IceSlopes ice = flow::ice_pressure_slopes(p.temp);
      run.ice = true;
      run.dpg_dpl = ice.dpl;
      run.dpg_dt = ice.dt;
    }
    const argillite::PointTangent a =
        argillite::tangent_argil(p.sig, p.pl, p.pg, p.sl, rec, p.hv, p.ndim, p.temp, p.dtime,
                                 argillite::NonLocal{p.nl_flag, p.nl_value}, run);
    ModelTangent t;
    t.d = a.D;
    // own_columns tells the caller to use the liquid, gas and thermal columns given here instead
    // of building them from dsig_ds and chi.
    t.own_columns = true;
    t.col_pl = a.liquid;
    t.col_pg = a.gas;
    t.col_t = a.thermal;
    return t;
  }

 private:
  static argillite::Records records(const MaterialColumns& m, int iel, int igp, int imat,
                                    int nstep, int iter, FView<const double, 1> orient,
                                    double por, double z) {
    argillite::PointSetting at;
    at.iel = iel;
    at.igp = igp;
    at.imat = imat;
    at.nstep = nstep;
    // The pass count of the step as the run keeps it: 1 at the first pass, 0 only at a pass
    // that the convergence control restarted.
    at.iter = iter;
    // Orientation angles are read only when the view holds them; otherwise alpha and beta keep
    // their PointSetting defaults.
    if (orient.extent(1) >= 1) at.alpha = orient(1);
    if (orient.extent(1) >= 2) at.beta = orient(2);
    at.porosity = por;
    at.z = z;
    return argillite::argil_control(m, at);
  }
};

// The four adapters live for the whole program, so product_set can hold plain pointers to them.
const TpModel tp_model;
const ArgilliteModel argillite_model;
const BexmModel bexm_model;
const CasmModel casm_model;
// The table order TP, ARGILLITE, BExM, CASM is also the order in which check_advanced_models
// reports refusals.
const mech::ModelSet product_set{{&tp_model, &argillite_model, &bexm_model, &casm_model}};

}  // namespace

const mech::ModelSet& product_models() { return product_set; }

std::vector<std::string> check_advanced_models(const mech::ModelSet& set,
                                               const mech::MaterialColumns& mat, int imat,
                                               int ndim) {
  std::vector<std::string> msgs;
  for (const mech::StressModel* model : set.table) {
    // Null entries and models the material does not select are skipped; the remaining models'
    // messages are appended in table order.
    if (model == nullptr || !model->selected(mat)) continue;
    for (std::string& m : model->check(mat, imat, ndim)) msgs.push_back(std::move(m));
  }
  return msgs;
}

}  // namespace porvane::mechanics
