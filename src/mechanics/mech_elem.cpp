#include "mechanics/mech_elem.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "elements/mech_kernels.hpp"
#include "elements/strains.hpp"
#include "flow/element_state.hpp"
#include "flow/ice_pressure.hpp"
#include "mechanics/point_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::mechanics {

namespace {

using mech::Mat6;
using mech::Vec6;
namespace icl = mech::icl;


// Law column that holds the pressure form of the Biot term (material 1).
constexpr int icl_biot_form = 50;

// m = (1, 1, 1, 0, 0, 0) times a.
Vec6 normals(double a) {
  Vec6 v;
  for (int k = 1; k <= mech::nnormal; ++k) v(k) = a;
  return v;
}

Vec6 plus(Vec6 a, const Vec6& b) {
  for (int k = 1; k <= mech::nstress; ++k) a(k) += b(k);
  return a;
}

}  // namespace

void add_nodal_force(const MechArrays& a, FView<double, 2> reac, std::size_t eq, int node, int c,
                     double v) {
  if (a.rhs_journal != nullptr)
    a.rhs_journal->add(eq, v);
  else
    a.grhs[eq] += v;
  if (a.reactions.empty()) return;
  if (a.shared_writes != nullptr)
    a.shared_writes->add(reac(node, c), -v);
  else
    reac(node, c) -= v;
}

void MechElemWork::size(const ElementDims& d) {
  const std::size_t nu = usize(1LL * d.ndim * std::max(d.mnnel, 1));
  ue.assign(nu, 0.0);
  K.assign(nu * nu, 0.0);
  C.assign(nu * usize(std::max(d.mnnel, 1)), 0.0);
  f.assign(nu, 0.0);
  r.assign(nu, 0.0);
  iel = 0;
}

// The element values of the element loop as the stress point reads them.
ElementInputs element_inputs_of(const flow::ElementState& st) {
  ElementInputs e;
  e.pl_end = st.pl_new;
  e.pl_start = st.pl_old;
  e.pl_theta = st.pl_th;
  e.pg_end = st.pg_new;
  e.pg_start = st.pg_old;
  e.pg_theta = st.pg_th;
  e.temp_end = st.t_new;
  e.temp_start = st.t_old;
  e.temp_theta = st.t_th;
  e.por = st.por;
  e.sl = st.sl;
  e.dsl_dpl = st.dsl_dpl;
  e.dsl_dpg = st.dsl_dpg;
  return e;
}

double bulk_density(const flow::ElementState& st, const MechArrays& a, double por) {
  return (1.0 - por) * st.rhos.rho + por * a.elprop(2, 1) * a.elprop(8, 1);
}

int biot_pressure_form(FView<const double, 3> parcl) {
  if (parcl.extent(2) < icl_biot_form || parcl.extent(1) < 10 || parcl.extent(3) < 1) return 0;
  return static_cast<int>(std::trunc(parcl(10, icl_biot_form, 1)));
}

void mech_elem(const ElementDims& d, const RunData& rd, const MechArrays& a, const MechPoint& pt,
               GlobalMatrix& gm, MechElemWork& w) {
  const flow::ElementState& st = *pt.element;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const TimeState& ts = rd.ts;
  const int iel = st.iel, ip = pt.ip, n = st.n, lt = st.ltype, ndim = d.ndim;
  const int ndf = rd.dims.ndf, nhv = rd.dims.nhv;
  const mech::MaterialColumns m = mech::MaterialColumns::of(a.parcl, a.itycl, st.imat);
  const bool joint_2d = ndim == 2 && lt == 16;
  if (w.iel != iel || ip == 1) {
    w.iel = iel;
    w.e = element_inputs_of(st);
  }
  ElementInputs& e = w.e;

  const FView<const double, 1> s_start(&a.stress(1, ip, iel, 1), mech::nstress);
  const FView<const double, 1> s_new(&a.stress_new(1, ip, iel), mech::nstress);
  const FView<const double, 1> column = gradn_column(a.gradn_e, ip);
  const FView<const double, 2> b_point = bmat_point(a.bmat, ip);
  const double weight = a.volgp_e(ip);

  // Net stress at the weighted time, at which the laws are evaluated.
  const double eps = ts.epsilon;
  const double biot = biot_coefficient(m);
  Vec6 sig_law;
  for (int k = 1; k <= mech::nstress; ++k) sig_law(k) = (1.0 - eps) * s_start(k) + eps * s_new(k);
  const double pore =
      biot * law_pore_pressure(m.variant(icl::retention) == freezing_retention, e);
  for (int k = 1; k <= mech::nnormal; ++k) sig_law(k) += pore;

  // Strain of the start-of-step displacements.
  const FView<double, 1> ue(w.ue.data(), ndim * n);
  auto row = [&](int node, int f) { return usize(1LL * (node - 1) * ndf + f - 1); };
  for (int k = 1; k <= n; ++k)
    for (int c = 1; c <= ndim; ++c) ue((k - 1) * ndim + c) = a.unk[row(st.nodes[usize(k - 1)], c)];
  Vec6 strain;
  calc_strain(d, n, column, lt, FView<const double, 1>(ue), strain.view(), b_point);

  // The law driver: tangent, compliance and inelastic strain, the stresses left as they are.
  mech::LawStep step;
  step.time = ts.time;
  step.dtime = ts.dtime;
  step.epsilon = eps;
  step.theta = rd.info.theta;
  step.ndim = ndim;
  step.ioptpl = o.ioptpl;
  step.ioptpg = o.ioptpg;
  step.iopttemp = o.iopttemp;
  mech::LawPoint lp;
  set_element_values(lp, e);
  lp.sig_end = s_new;
  lp.sig_start = s_start;
  lp.sig_law = sig_law.view();
  lp.eps = strain.view();
  if (a.orient.size() > 0) lp.orient = FView<const double, 1>(&a.orient(1, iel), a.orient.extent(1));
  if (nhv >= 1) lp.hv = FView<double, 1>(&a.hvar(1, ip, iel), nhv);
  lp.derflag = 1;
  lp.hvupd = 0;
  lp.igp = ip;
  lp.iel = iel;
  mech::LawResult& lr = w.lr;
  mech::upd_stress_evp(m, step, lp, lr);
  // The tangent stays for the element loop (the mean of its normal block).
  for (idx_t j = 1; j <= std::min<idx_t>(a.dwork.extent(2), mech::nstress); ++j)
    for (idx_t i = 1; i <= std::min<idx_t>(a.dwork.extent(1), mech::nstress); ++i)
      a.dwork(i, j) = lr.dmat(static_cast<int>(i), static_cast<int>(j));
  if (pt.flag == 1 || m.variant(icl::tp) > 0) return;
  // A point whose laws cannot be evaluated adds nothing: the caller stops the run for input
  // the laws refuse, and a failed evaluation fails the stress integration of the point.
  if (lr.status != mech::LawStatus::ok) return;

  const FView<double, 1> r(w.r.data(), ndim * n);
  for (int k = 1; k <= ndim * n; ++k) r(k) = 0.0;
  const FView<double, 1> f(w.f.data(), ndim * n);
  auto force_of = [&](const Vec6& v) {
    for (int k = 1; k <= ndim * n; ++k) f(k) = 0.0;
    internal_force_vector(d, n, lt, v.view(), column, b_point, weight, f);
  };

  // Tangent stiffness.
  const FView<double, 2> K(w.K.data(), ndim * n, ndim * n);
  for (idx_t k = 0; k < K.size(); ++k) K.data()[k] = 0.0;
  const FView<const double, 2> gp_block = gradprod_block(a.gradprod, ip);
  stiffness_matrix(d, n, lt, lr.dmat.view(), gp_block, b_point, column, weight, K, lr.nonsym);
  gm.assemble_disp_block(n, st.nodes, FView<const double, 2>(K));
  // The linearised stress increment D (strain of the displacement increment), with the strain
  // formed as the stress update forms it: the residual then holds the strains of the reported
  // stresses whatever the stiffness kernel integrates, and the stiffness only steers the
  // iterations (for the solid and axisymmetric types it is exactly the derivative of this
  // term, so a linear problem converges in one correction).
  for (int k = 1; k <= n; ++k)
    for (int c = 1; c <= ndim; ++c) {
      const std::size_t eq = row(st.nodes[usize(k - 1)], c);
      ue((k - 1) * ndim + c) = a.unk2[eq] - a.unk[eq];
    }
  Vec6 dstrain;
  calc_strain(d, n, column, lt, FView<const double, 1>(ue), dstrain.view(), b_point);
  force_of(mech::product(lr.dmat, dstrain));
  for (int k = 1; k <= ndim * n; ++k) r(k) -= f(k);

  // Internal force of the current stresses.
  Vec6 sn;
  for (int k = 1; k <= mech::nstress; ++k) sn(k) = s_new(k);
  force_of(sn);
  for (int k = 1; k <= ndim * n; ++k) r(k) -= f(k);

  // Body force of the solid and the liquid in its pores.
  if (!joint_2d) {
    const double rho = bulk_density(st, a, e.por);
    std::array<double, 3> b{};
    for (int c = 1; c <= ndim; ++c) b[usize(c - 1)] = rho * a.grav[usize(c - 1)];
    for (int k = 1; k <= ndim * n; ++k) f(k) = 0.0;
    elem_nodal_vector(ndim, n, lt, FView<const double, 1>(b.data(), ndim), column, weight, f);
    for (int k = 1; k <= ndim * n; ++k) r(k) += f(k);
  }

  // Inelastic force: the stress change through DCe and the inelastic strains through D, with
  // the creep, stress-factor and deviatoric strains of law column 5.
  Vec6 ds;
  for (int k = 1; k <= mech::nstress; ++k) ds(k) = s_new(k) - s_start(k);
  Vec6 deps_in = lr.deps_in;
  deps_in(1) += arrhenius_strain(m, ts.time, ts.dtime, e.temp_start);
  stress_factor_strain(m, sig_law.view(), a.elem_rate.size() > 0 ? a.elem_rate(iel) : 0.0,
                       ts.dtime, ndim, o.iupdpor, ts.nstep, deps_in.view());
  const double qs = q_strain(m, s_new, s_start);
  for (int k = 1; k <= mech::nnormal; ++k) deps_in(k) += qs;
  force_of(plus(mech::product(lr.dce, ds), mech::product(lr.dmat, deps_in)));
  for (int k = 1; k <= ndim * n; ++k) r(k) += f(k);

  // Coupling with liquid pressure, gas pressure and temperature.
  const FView<double, 2> C(w.C.data(), ndim * n, n);
  auto coupling = [&](const Vec6& v) {
    for (idx_t k = 0; k < C.size(); ++k) C.data()[k] = 0.0;
    coupling_matrix(d, n, lt, v.view(), column, b_point, weight, C);
  };
  auto block = [&](int f_unknown) { gm.assemble_disp_coupling(n, st.nodes, FView<const double, 2>(C), f_unknown); };
  // Right-hand side C delta with delta_j the change of unknown f of node j.
  auto rhs = [&](auto delta) {
    for (int j = 1; j <= n; ++j) {
      const double dj = delta(st.nodes[usize(j - 1)]);
      for (int k = 1; k <= ndim * n; ++k) r(k) += C(k, j) * dj;
    }
  };
  auto change = [&](int f_unknown) {
    return [&, f_unknown](int node) { return a.unk2[row(node, f_unknown)] - a.unk[row(node, f_unknown)]; };
  };
  auto rate_times_step = [&](int f_unknown) {
    return [&, f_unknown](int node) {
      const std::size_t i = row(node, f_unknown);
      return i < a.unk_rate.size() ? a.unk_rate[i] * ts.dtime : 0.0;
    };
  };
  const FreeStrainCoefficients fc = free_strain_coefficients(m, e);

  // Free strains of law column 5 and the pressure derivatives of the inelastic strain.
  if (!joint_2d) {
    if (o.ioptpl == 1) {
      coupling(mech::product(lr.dmat, plus(lr.deps_pl, normals(fc.liquid))));
      block(q.iordpl);
      coupling(mech::product(lr.dmat, normals(fc.liquid)));
      rhs(change(q.iordpl));
    }
    if (o.ioptpg == 1) {
      coupling(mech::product(lr.dmat, plus(lr.deps_pg, normals(fc.gas))));
      block(q.iordpg);
      coupling(mech::product(lr.dmat, normals(fc.gas)));
      rhs(change(q.iordpg));
    }
  }

  // Biot term of the dominant pore pressure.
  const int pcform = biot_pressure_form(a.parcl);
  auto biot_term = [&](int f_unknown) {
    coupling(mech::product(lr.dce, normals(biot)));
    if (pcform == 0) {
      block(f_unknown);
      rhs(change(f_unknown));
    } else if (pcform == 1) {
      rhs(rate_times_step(f_unknown));
    }
  };
  if (e.pl_theta >= e.pg_theta && o.ioptpl == 1)
    biot_term(q.iordpl);
  else if (e.pg_theta > e.pl_theta && o.ioptpg == 1)
    biot_term(q.iordpg);

  // Ice pressure of a freezing material above the liquid pressure: the derivatives of the
  // pore pressure with respect to liquid pressure and temperature.
  bool temperature_terms = o.iopttemp == 1;
  if (m.variant(icl::retention) == freezing_retention && o.ioptpl == 1) {
    if (o.iopttemp != 1) {
      temperature_terms = false;
    } else if (e.pg_theta > e.pl_theta) {
      const bool blended = std::trunc(m.p(10, icl::retention)) != 0.0;
      const flow::IceSlopes ice = flow::freezing_gas_slopes(e.temp_theta, a.elprop(8, 1), blended);
      coupling(mech::product(lr.dce, normals(ice.dpl)));
      block(q.iordpl);
      rhs(change(q.iordpl));
      coupling(mech::product(lr.dce, normals(ice.dt)));
      block(q.iordt);
      rhs(change(q.iordt));
    }
  }

  // Thermal strain and the temperature derivative of the inelastic strain.
  if (temperature_terms) {
    coupling(mech::product(lr.dmat, plus(lr.deps_t, normals(fc.temp))));
    block(q.iordt);
    coupling(mech::product(lr.dmat, normals(fc.temp)));
    rhs(change(q.iordt));
  }

  // Into the displacement rows, and with the opposite sign into the nodal reactions.
  const FView<double, 2> reac(a.reactions.data(), rd.dims.numnp, ndf);
  for (int k = 1; k <= n; ++k) {
    const int node = st.nodes[usize(k - 1)];
    for (int c = 1; c <= ndim; ++c) {
      const double v = r((k - 1) * ndim + c);
      add_nodal_force(a, reac, row(node, c), node, c, v);
    }
  }
}

}  // namespace porvane::mechanics
