// The element terms of a point of a material served by an advanced model: the tangent of the
// models in model form, its coupling columns for the liquid pressure, the gas pressure and the
// temperature, the series combination with the tangent of the material's elastic and creep
// laws, and the internal and body forces of the point.
//
// The residual of such a point is the body force less B^T sigma_new, with sigma_new the
// stress of the models at the current iterate.  Its derivatives:
//
//   stiffness          B^T D B, D the model tangent (the same in both frames, since the
//                      model frame reverses stresses and strains alike);
//   coupling column    c_x = -d sigma/d x of the system stress for x = Pl, Pg, T, whose block
//                      the assembly subtracts.  With sigma = -(sigma_m + pfactor p) on the
//                      normals: c_x = d sigma_m/d x + pfactor (dp/dx) m, m = (1, 1, 1, 0, 0, 0),
//                      and the model's suction derivative enters through ds/dx.
//
// Laws in series (the material also has elastic or creep parameters): the strains of the model
// and of the laws add up, D = (D_model^-1 + D_laws^-1)^-1, and the inelastic strain of the laws
// enters every column as D deps_x.  A singular matrix there fails the point: one message line
// naming element and material, and the next pass of the stress integration fails, so that the
// step is cut.
#include <algorithm>
#include <array>
#include <string>

#include "base/fatal.hpp"
#include "base/lapack.hpp"
#include "elements/mech_kernels.hpp"
#include "flow/element_state.hpp"
#include "flow/ice_pressure.hpp"
#include "mechanics/point_terms.hpp"
#include "mechanics/stress_point_mechanics.hpp"
#include "mechanics/stress_upd.hpp"
#include "system/global_matrix.hpp"

namespace porvane::mechanics {

namespace {

using mech::Mat6;
using mech::Vec6;
namespace icl = mech::icl;


// Inverse of a 6 x 6 matrix in place; false when it is singular.
bool invert(Mat6& a) {
  std::array<int, mech::nstress> ipiv{};
  if (lapack::small_dgetrf(mech::nstress, a.a.data(), mech::nstress, ipiv.data()) != 0) return false;
  if (lapack::small_dgetri(mech::nstress, a.a.data(), mech::nstress, ipiv.data()) != 0) return false;
  return mech::finite(a);
}

// The coupling columns of the conversion from the model's stress derivatives.
void conversion_columns(const ModelForm& f, const ElementInputs& e, mech::ModelTangent& t) {
  if (t.own_columns) return;
  const double alpha = f.pfactor;
  const bool unsat = f.pg_end > e.pl_end;
  double dp_dpl = 0.0, dp_dpg = 0.0, dp_dt = 0.0, ds_dpl = 0.0, ds_dt = 0.0, ds_dpg = 0.0;
  switch (f.path) {
    case mech::StressPath::net:
      dp_dpl = unsat ? 0.0 : t.chi_saturated;
      dp_dpg = unsat ? 1.0 : 0.0;
      ds_dpl = unsat ? -t.chi : 0.0;
      ds_dpg = unsat ? 1.0 : 0.0;
      break;
    case mech::StressPath::effective: {
      // p* = Pg - Sl (Pg - Pl), Sl of the retention law.
      const double s = f.pg_end - e.pl_end;
      dp_dpl = f.sl_end - s * e.dsl_dpl;
      dp_dpg = 1.0 - f.sl_end - s * e.dsl_dpg;
      ds_dpl = unsat ? -t.chi : 0.0;
      ds_dpg = unsat ? 1.0 : 0.0;
      break;
    }
    case mech::StressPath::freezing: {
      // The ice pressure Pi(Pl, T) takes the place of the gas pressure.
      const flow::IceSlopes ice = flow::ice_pressure_slopes(e.temp_end);
      dp_dpl = unsat ? ice.dpl : 1.0;
      dp_dt = unsat ? ice.dt : 0.0;
      ds_dpl = unsat ? ice.dpl - 1.0 : 0.0;
      ds_dt = unsat ? ice.dt : 0.0;
      break;
    }
  }
  for (int k = 1; k <= mech::nstress; ++k) {
    const double m = k <= mech::nnormal ? alpha : 0.0;
    t.col_pl(k) = ds_dpl * t.dsig_ds(k) + m * dp_dpl;
    t.col_pg(k) = ds_dpg * t.dsig_ds(k) + m * dp_dpg;
    t.col_t(k) = t.dsig_dt(k) + ds_dt * t.dsig_ds(k) + m * dp_dt;
  }
}

// Shared by mech_elem_tangent and mech_elem_tangent_el: elastic = true asks the TP model for
// its elastic tangent and no other model.  retention is the memory of the retention laws as
// the stress integration of the iteration left it (a copy is used).
void advanced_terms(const ElementDims& d, const RunData& rd, const MechArrays& a,
                    const MechPoint& pt, GlobalMatrix& gm, MechElemWork& w,
                    const mech::ModelSet& models, const flow::RetentionMemory& retention,
                    bool elastic, Channels& ch, bool& failed) {
  const flow::ElementState& st = *pt.element;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int iel = st.iel, ip = pt.ip, n = st.n, lt = st.ltype, ndim = d.ndim;
  const int ndf = rd.dims.ndf, nhv = rd.dims.nhv;
  const mech::MaterialColumns m = mech::MaterialColumns::of(a.parcl, a.itycl, st.imat);
  if (w.iel != iel || ip == 1) {
    w.iel = iel;
    w.e = element_inputs_of(st);
  }
  ElementInputs e = w.e;
  const FView<const double, 1> hv =
      nhv >= 1 ? FView<const double, 1>(&a.hvar(1, ip, iel), nhv) : FView<const double, 1>();

  // The degree of saturation at the end of the step, as the stress integration converts the
  // point: the retention law at the pressures and temperature of the end of the step (and the
  // gas values of the conversion), with its derivatives.
  e.sl_end = e.dsl_dpl = e.dsl_dpg = 0.0;
  if (saturation_evaluated(rd)) {
    flow::RetentionMemory mem = retention;
    const RetentionTables tables{a.itycl, a.parcl, a.ihysmat, a.hyst_state, a.elfactor};
    const flow::LawValue sl = element_saturation(ch, rd, tables, mem, iel, st.imat, e.pl_end,
                                                 model_gas(m, e).end, e.temp_end, e.por);
    e.sl_end = sl.value;
    e.dsl_dpl = sl.dpl;
    e.dsl_dpg = sl.dpg;
  }
  e.sl_start = e.sl_end;

  const FView<const double, 1> s_new(&a.stress_new(1, ip, iel), mech::nstress);
  const FView<const double, 1> column = gradn_column(a.gradn_e, ip);
  const FView<const double, 2> b_point = bmat_point(a.bmat, ip);
  const double weight = a.volgp_e(ip);

  // The point in model form at the end of the step; the stresses themselves stay as they are.
  ModelForm f = model_form(m, e, hv);
  // The elastic tangent of the TP model works on the net stress.
  if (elastic && f.path == mech::StressPath::effective) {
    f.path = mech::StressPath::net;
    f.p_end = std::max(f.pg_end, e.pl_end);
  }
  mech::TangentPoint tp;
  tp.iel = iel;
  tp.igp = ip;
  tp.imat = st.imat;
  tp.ndim = ndim;
  tp.mat = m;
  tp.dtime = rd.ts.dtime;
  tp.ioptpl = o.ioptpl;
  tp.ioptpg = o.ioptpg;
  tp.iopttemp = o.iopttemp;
  tp.path = f.path;
  tp.pfactor = f.pfactor;
  tp.sig = to_model(s_new, f.pfactor, f.p_end);
  tp.pl = e.pl_end;
  tp.pg = f.pg_end;
  tp.temp = e.temp_end;
  tp.suc = f.suc_end;
  tp.sl = f.sl_end;
  tp.dsl_dpl = e.dsl_dpl;
  tp.dsl_dpg = e.dsl_dpg;
  tp.por = e.por;
  tp.hv = hv;
  if (a.orient.size() > 0) tp.orient = FView<const double, 1>(&a.orient(1, iel), a.orient.extent(1));
  tp.nl_flag = pt.nonlocal_flag;
  tp.nl_value = pt.nonlocal_value;
  tp.elem_inv1 = st.epsvel;
  tp.elem_inv2 = st.epsqel;
  tp.elastic = elastic;

  mech::ModelTangent t;
  bool any = false;
  for (std::size_t k = 0; k < models.table.size(); ++k) {
    const mech::StressModel* model = models.table[k];
    if (model == nullptr || !model->selected(m) || (elastic && k != 0)) continue;
    t = model->tangent(tp);
    any = true;
    if (t.status != mech::model_ok) {
      ch.write_line(rd.units.genout_unit, t.message);
      if (t.stop) stop_after_message(ch, rd.units.genout_unit, {t.message});
      failed = true;
      return;
    }
  }
  if (!any) return;
  conversion_columns(f, e, t);

  // The laws of the material in series with the model.
  if (mech::elastic_or_creep_parameters(m)) {
    const mech::LawResult& lr = w.lr;
    Mat6 dm = t.d, dl = lr.dmat;
    bool ok = invert(dm) && invert(dl);
    if (ok) {
      for (std::size_t k = 0; k < dm.a.size(); ++k) dm.a[k] += dl.a[k];
      ok = invert(dm);
    }
    if (!ok) {
      ch.write_line(rd.units.genout_unit,
                    " Element " + std::to_string(iel) + ", material " + std::to_string(st.imat) +
                        ": the tangent of the model and the mechanical laws in series is singular");
      failed = true;
      return;
    }
    t.d = dm;
    const Vec6 cpl = mech::product(t.d, lr.deps_pl), cpg = mech::product(t.d, lr.deps_pg),
               ct = mech::product(t.d, lr.deps_t);
    for (int k = 1; k <= mech::nstress; ++k) {
      t.col_pl(k) += cpl(k);
      t.col_pg(k) += cpg(k);
      t.col_t(k) += ct(k);
    }
    t.full_product = true;
  }
  // The tangent stays for the element loop (the mean of its normal block).
  for (idx_t j = 1; j <= std::min<idx_t>(a.dwork.extent(2), mech::nstress); ++j)
    for (idx_t i = 1; i <= std::min<idx_t>(a.dwork.extent(1), mech::nstress); ++i)
      a.dwork(i, j) = t.d(static_cast<int>(i), static_cast<int>(j));

  // Stiffness.
  const FView<double, 2> K(w.K.data(), ndim * n, ndim * n);
  for (idx_t k = 0; k < K.size(); ++k) K.data()[k] = 0.0;
  stiffness_matrix(d, n, lt, t.d.view(), gradprod_block(a.gradprod, ip), b_point, column, weight,
                   K, t.full_product ? 1 : 0);
  gm.assemble_disp_block(n, st.nodes, FView<const double, 2>(K));

  // Couplings, each subtracted by the assembly.
  const FView<double, 2> C(w.C.data(), ndim * n, n);
  auto coupling = [&](const Vec6& v, int f_unknown) {
    for (idx_t k = 0; k < C.size(); ++k) C.data()[k] = 0.0;
    coupling_matrix(d, n, lt, v.view(), column, b_point, weight, C);
    gm.assemble_disp_coupling(n, st.nodes, FView<const double, 2>(C), f_unknown);
  };
  if (o.ioptpl == 1) coupling(t.col_pl, q.iordpl);
  if (o.ioptpg == 1) coupling(t.col_pg, q.iordpg);
  if (o.iopttemp == 1) coupling(t.col_t, q.iordt);

  // Internal force of the current stresses and body force.
  const FView<double, 1> r(w.r.data(), ndim * n);
  const FView<double, 1> fv(w.f.data(), ndim * n);
  for (int k = 1; k <= ndim * n; ++k) r(k) = fv(k) = 0.0;
  internal_force_vector(d, n, lt, s_new, column, b_point, weight, fv);
  for (int k = 1; k <= ndim * n; ++k) r(k) -= fv(k);
  // The body force of every element type (the kernel gives none for the 2-D joint element).
  {
    const double rho = bulk_density(st, a, e.por);
    std::array<double, 3> b{};
    for (int c = 1; c <= ndim; ++c) b[usize(c - 1)] = rho * a.grav[usize(c - 1)];
    for (int k = 1; k <= ndim * n; ++k) fv(k) = 0.0;
    elem_nodal_vector(ndim, n, lt, FView<const double, 1>(b.data(), ndim), column, weight, fv);
    for (int k = 1; k <= ndim * n; ++k) r(k) += fv(k);
  }
  const FView<double, 2> reac(a.reactions.data(), rd.dims.numnp, ndf);
  for (int k = 1; k <= n; ++k) {
    const int node = st.nodes[usize(k - 1)];
    for (int c = 1; c <= ndim; ++c) {
      const double v = r((k - 1) * ndim + c);
      add_nodal_force(a, reac, usize(1LL * (node - 1) * ndf + c - 1), node, c, v);
    }
  }
}

}  // namespace

void StressPointMechanics::mech_elem_tangent(Channels& ch, const RunData& rd, const MechArrays& a,
                                             const MechPoint& pt, GlobalMatrix& gm) {
  advanced_terms(ed_, rd, a, pt, gm, a.work != nullptr ? *a.work : elem_work_, models_,
                 tangent_retention_, false, ch, tangent_failed_);
}

void StressPointMechanics::mech_elem_tangent_el(Channels& ch, const RunData& rd,
                                                const MechArrays& a, const MechPoint& pt,
                                                GlobalMatrix& gm) {
  advanced_terms(ed_, rd, a, pt, gm, a.work != nullptr ? *a.work : elem_work_, models_,
                 tangent_retention_, true, ch, tangent_failed_);
}

}  // namespace porvane::mechanics
