// The element loop: element state, construction law, ice pressure, the choice of the
// mechanical routine and the fixed order of the element terms.
#include "assembly/element_loop.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <omp.h>
#include <utility>

#include "boundary/flux_bc.hpp"
#include "elements/flow_kernels.hpp"
#include "flow/ice_pressure.hpp"
#include "flow/vapour_gas_laws.hpp"
#include "mechanics/laws/law_columns.hpp"
#include "system/global_matrix.hpp"
#include "system/team_barrier.hpp"

namespace porvane::assembly {

// ---- laws of the element loop ---------------------------------------------------------

int construction_mode(double p1) { return static_cast<int>(std::trunc(p1)); }

double construction_factor(int mode, double p3, double p4, double p5, double trel) {
  auto par = [](double x) { return x <= 1e-10 ? 1.0 : x; };
  p3 = par(p3);
  p4 = par(p4);
  p5 = par(p5);
  if (mode == 1) return trel > 0.0 ? std::pow(trel, p3) : 0.0;
  if (mode == 2) return trel > 0.0 ? p4 - p5 * std::pow(trel, p3) : 1.0;
  return 1.0;
}

MechChoice mech_choice(FView<const int, 2> itycl, FView<const double, 3> parcl, int imat,
                       int step_repeat) {
  MechChoice c;
  auto used = [&](int k) { return itycl(k, imat) > 0; };
  c.advanced = used(70) || used(21) || used(71) || used(81) || used(90);
  c.tangent = used(81) || used(90) || used(71) || used(70) ||
              (parcl(5, 27, imat) < 0.0 && step_repeat == 0 && used(21));
  c.elastic = mech::elastic_or_creep_parameters(mech::MaterialColumns::of(parcl, itycl, imat));
  return c;
}

// ---- the loop ---------------------------------------------------------------------------

namespace {


}  // namespace

ElementLoop::Lane::Lane(const flow::FlowParams& params, Channels& ch, flow::LawMemory& laws,
                        boundary::AtmModelState& atm, int mnnel)
    : work(params, ch, laws), bst(laws, atm), nodal_sl(usize(std::max(mnnel, 1)), 0.0) {}

ElementLoop::WorkerLane::WorkerLane(const flow::FlowParams& params, boundary::AtmModelState& atm,
                                    int mnnel)
    : ch(std::string{}, Channels::Writes::refused), lane(params, ch, laws, atm, mnnel) {}

ElementLoop::ElementLoop(Channels& ch, const RunData& rd, const flow::FlowParams& params,
                         const flow::MaterialModelSet& models, flow::LawMemory& laws,
                         boundary::AtmModelState& atm, Services services)
    : svc_(services),
      p_(params),
      models_(models),
      ed_(element_dims(rd)),
      atm_(atm),
      run_lane_(params, ch, laws, atm, rd.dims.mnnel),
      strain_(ed_) {
  const Dimensions& d = rd.dims;
  // The boundary waters carry the components of the chemistry when one is coupled.
  if (rd.opts.ioptxws == 3 || rd.opts.ioptxws == 4) run_lane_.bst.chemistry = &svc_.chemistry;
  if (rd.opts.ioptdispl == 1) {
    epsip_.assign(usize(1LL * d.nstress * d.mnval * d.nelstr), 0.0);
    epsinv_.assign(usize(2LL * d.mnval * d.nelstr), 0.0);
  }
  epsvel_.assign(usize(d.numel), 0.0);
  epsqel_.assign(usize(d.numel), 0.0);
  const int ns = std::max(d.nstress, 3);
  dwork_.assign(usize(1LL * ns * ns), 0.0);
  grav0_.assign(usize(d.ndim), 0.0);
  zero_stress_.assign(usize(6LL * std::max(d.mnval, 1)), 0.0);
}

ElementLoop::Views ElementLoop::views(const RunData& rd, WorkArrays& wa, const LoopInputs& in) {
  const Dimensions& d = rd.dims;
  const int ndim = d.ndim, numnp = d.numnp, numel = d.numel;
  const long long numnu = d.numnu;
  Views v;
  v.lnods = FView<const int, 2>(wa.lnods_view(rd));
  v.itycl = FView<const int, 2>(wa.itycl_view(rd));
  v.parcl = FView<const double, 3>(wa.parcl_view(rd));
  v.gradn = view<3>(std::as_const(wa.shpdat), ed_.ngradn1, ed_.ngradn2, numel);
  v.volgp = view<2>(std::as_const(wa.ipvol), ed_.mnval, numel);
  v.gradprod = view<3>(wa.wk39, ndim * ndim, ed_.npairs, ed_.mnval);
  v.bmat = view<3>(wa.wk40, ed_.nbrows, ndim * d.mnnel, ed_.mnval);
  v.stress = wa.stress_view(rd);
  v.stress_new = view<3>(wa.stress_new, d.nstress, d.mnval, d.nelstr);
  v.hvar = wa.hvar_view(rd);
  v.depve = wa.depve_view(rd);
  v.depvn = wa.depvn_view(rd);
  v.inodact = view<1>(std::as_const(wa.node_activity), numnp);
  v.grav = view<1>(wa.grav, 2 * ndim);
  v.unk = std::span<const double>(wa.unk.data(), usize(numnu));
  v.unk2 = std::span<const double>(wa.unk2.data(), usize(numnu));
  if (wa.unk.size() >= usize(2 * numnu)) v.unk_rate = std::span<const double>(wa.unk.data() + numnu, usize(numnu));
  if (wa.orient.size() >= usize(1LL * ndim * numel)) v.orient = view<2>(std::as_const(wa.orient), ndim, numel);
  if (wa.porrate.size() >= usize(numel)) v.elem_rate = view<1>(std::as_const(wa.porrate), numel);
  v.unkinc = std::span<double>(wa.unkaux.data(), usize(2 * numnu));
  v.grhs = std::span<double>(wa.grhs.data(), usize(numnu));
  v.nodes = std::span<int>(wa.wk06.data(), usize(d.mnnel));
  flow_views(rd, wa, v);
  term_views(rd, v);
  // The boundary arrays: the liquid pressures of the interval start and the salt accumulator
  // shared with the flow and heat element.
  v.bc = boundary::make_bc_arrays(rd, wa, models_, in.plfix, v.flow.salt_acc);
  return v;
}

void ElementLoop::flow_views(const RunData& rd, WorkArrays& wa, Views& v) {
  const Dimensions& d = rd.dims;
  const int ndim = d.ndim, numnp = d.numnp, numel = d.numel;
  flow::FlowArrays& fa = v.flow;
  fa.models = &models_;
  fa.ihysmat = view<1>(std::as_const(wa.matflag), d.nummat);
  fa.gradn = v.gradn;
  fa.volgp = v.volgp;
  fa.gradprod = v.gradprod;
  fa.bmat = FView<const double, 3>(v.bmat);
  fa.grav = std::span<const double>(wa.grav.data(), usize(2 * ndim));
  fa.unk = v.unk;
  fa.unk2 = v.unk2;
  fa.unkinc = v.unkinc;
  fa.depvn = v.depvn;
  fa.depve = v.depve;
  if (rd.opts.iopthys == 1) {
    fa.hysnode = view<3>(wa.hysnod, 4, numnp, d.nummat);
    fa.hyselem = view<2>(wa.hysel, 4, numel);
  }
  fa.elfactor = wa.elfactor_view(rd);
  fa.hvar = v.hvar;
  fa.salt_acc = std::span<double>(wa.poresrc.data(), usize(numnp));
  fa.grhs = v.grhs;
}

void ElementLoop::term_views(const RunData& rd, Views& v) {
  mechanics::MechArrays& ma = v.mech;
  ma.stress = v.stress;
  ma.stress_new = v.stress_new;
  ma.hvar = v.hvar;
  ma.itycl = v.itycl;
  ma.parcl = v.parcl;
  ma.ihysmat = v.flow.ihysmat;
  ma.hyst_state = FView<const double, 2>(v.flow.hyselem);
  ma.elfactor = v.flow.elfactor;
  ma.gradprod = FView<const double, 3>(v.gradprod);
  ma.bmat = FView<const double, 3>(v.bmat);
  ma.unk = v.unk;
  ma.unk2 = v.unk2;
  ma.unk_rate = v.unk_rate;
  ma.grhs = v.grhs;
  ma.grav = v.flow.grav;
  ma.orient = v.orient;
  ma.elem_rate = v.elem_rate;
  ma.elprop = FView<const double, 2>(run_lane_.work.elprop());
  ma.depve = FView<const double, 2>(v.depve);
  ma.depvn = FView<const double, 3>(v.depvn);
  ma.reactions = svc_.mechanics.reactions();
  const int ns = std::max(rd.dims.nstress, 3);
  ma.dwork = view<2>(dwork_, ns, ns);

  chemistry::TransportArrays& ta = v.transport;
  ta.gradprod = FView<const double, 3>(v.gradprod);
  ta.unk2 = v.unk2;
  ta.grhs = v.grhs;
}

void ElementLoop::start_assembly(Channels& ch, const RunData& rd, WorkArrays& wa, const Views& v) {
  const Dimensions& d = rd.dims;
  const StoragePositions& q = rd.seq;
  const int ndim = d.ndim, ndf = d.ndf, numnp = d.numnp, numel = d.numel;
  const long long numnu = d.numnu;
  // Second half of unkinc: velocities and storage rates of this assembly.
  auto zero_rate = [&](int f) {
    for (int node = 1; node <= numnp; ++node) v.unkinc[usize(numnu + 1LL * (node - 1) * ndf + f - 1)] = 0.0;
  };
  if (rd.opts.ioptdispl == 1)
    for (int a = 1; a <= ndim; ++a) zero_rate(a);
  for (int f : {q.iordpl, q.iordpg, q.iordt, q.iordxws})
    if (f > 0) zero_rate(f);
  if (rd.opts.iflag4 == 77) ch.write_list(ChannelNumbers::fv_debug_unit, {rd.ts.time});
  const std::span<double> reactions = svc_.mechanics.reactions();
  std::fill(reactions.begin(), reactions.end(), 0.0);
  if (rd.opts.ioptdispl == 1) {
    // Strains of every point from the old displacements, and their element means.
    const auto ep = view<3>(epsip_, d.nstress, d.mnval, d.nelstr);
    const auto ei = view<3>(epsinv_, 2, d.mnval, d.nelstr);
    const auto nvalel = view<1>(std::as_const(wa.nvalel), numel);
    strains_all_points(ed_, ch, ndf, FView<const double, 1>(v.unk.data(), static_cast<idx_t>(numnu)),
                       nvalel, view<1>(std::as_const(wa.nnel), numel), v.lnods,
                       view<1>(std::as_const(wa.ltype), numel), v.gradn, ep, strain_);
    stress_invariants(FView<const double, 3>(ep), nvalel, ei);
    for (int e = 1; e <= std::min<int>(numel, d.nelstr); ++e) {
      double s1 = 0.0, s2 = 0.0;
      for (int pt = 1; pt <= d.mnval; ++pt) {
        s1 += ei(1, pt, e);
        s2 += ei(2, pt, e);
      }
      // An element without points has no invariants to average.
      const int np = nvalel(e);
      epsvel_[usize(e - 1)] = np >= 1 ? s1 / np : 0.0;
      epsqel_[usize(e - 1)] = np >= 1 ? s2 / np : 0.0;
    }
  }
  // The working gravity of the step, as the time loop set it (ramped in a loading interval).
  for (int a = 1; a <= ndim; ++a) grav0_[usize(a - 1)] = v.grav(a);
}

bool ElementLoop::begin_element(const RunData& rd, WorkArrays& wa, Lane& ln, const Views& v,
                                const LoopInputs& in, int iel, double trel, GlobalMatrix& gm) {
  const Dimensions& d = rd.dims;
  const int mnnel = d.mnnel;
  const int imat = wa.imatel[usize(iel - 1)], lt = wa.ltype[usize(iel - 1)];
  const int n = wa.nnel[usize(iel - 1)], ngp = wa.nvalel[usize(iel - 1)];
  for (int k = 1; k <= mnnel; ++k) v.nodes[usize(k - 1)] = v.lnods(k, iel);
  const std::span<const int> enodes(v.nodes.data(), usize(n));
  double ve = 0.0;
  for (int pt = 1; pt <= ngp; ++pt) {
    double w = v.volgp(pt, iel);
    if (lt == 7 && pt <= mnnel && !in.nodwidth.empty()) w *= in.nodwidth[usize(v.lnods(pt, iel) - 1)];
    ve += w;
  }
  if (d.isolve == isolve_cgs_sparse) gm.zero_emat();

  // Construction law.
  const flow::ConstructionModel& con = models_.material(imat).construction;
  const int mode = construction_mode(con.switch_value);
  if (mode <= -1) {
    // Excavated element: unit diagonals at its inactive nodes, nothing else.
    for (int k = 1; k <= mnnel; ++k) {
      const int node = v.nodes[usize(k - 1)];
      if (node > 0 && v.inodact(node) < 0) gm.assemble_unit_diagonal(k, std::span<const int>(v.nodes));
    }
    return false;
  }
  flow::FlowElement& st = ln.st;
  st = flow::FlowElement{};
  st.iel = iel;
  st.imat = imat;
  st.ltype = lt;
  st.n = n;
  st.npts = ngp;
  st.nodes = enodes;
  st.ve = ve;
  st.nstep0 = in.nstep0;
  st.mode = mode;
  st.gfactor = construction_factor(mode, con.ramp_exponent, con.release_start,
                                   con.release_slope, trel);
  if (mode == 2 && rd.opts.ioptdispl == 1) {
    // Gradual release of the element's stresses from those of the interval start.
    if (rd.ts.iter == 1 && rd.ts.nstep == in.nstep0)
      for (int pt = 1; pt <= ngp; ++pt)
        for (int c = 1; c <= d.nstress; ++c) v.stress(c, pt, iel, 2) = v.stress(c, pt, iel, 1);
    for (int pt = 1; pt <= ngp; ++pt)
      for (int c = 1; c <= d.nstress; ++c) {
        const double s = st.gfactor * v.stress(c, pt, iel, 2);
        v.stress_new(c, pt, iel) = s;
        v.stress(c, pt, iel, 1) = s;
      }
  }
  for (int a = 1; a <= d.ndim; ++a) v.grav(a) = st.gfactor * grav0_[usize(a - 1)];
  st.epsvel = epsvel_[usize(iel - 1)];
  st.epsqel = epsqel_[usize(iel - 1)];
  return true;
}

bool ElementLoop::element_means(const RunData& rd, Lane& ln, const Views& v) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int ndf = rd.dims.ndf;
  const double eps = rd.ts.epsilon;
  flow::FlowElement& st = ln.st;
  const int iel = st.iel, ngp = st.npts;
  if (o.ioptdispl == 1 && ngp >= 1) {
    for (int pt = 1; pt <= ngp; ++pt) {
      st.sm_old += (v.stress(1, pt, iel, 1) + v.stress(2, pt, iel, 1) + v.stress(3, pt, iel, 1)) / 3.0;
      st.sm_new += (v.stress_new(1, pt, iel) + v.stress_new(2, pt, iel) + v.stress_new(3, pt, iel)) / 3.0;
    }
    st.sm_old /= ngp;
    st.sm_new /= ngp;
  }
  auto mean = [&](std::span<const double> u, int f) {
    double s = 0.0;
    for (int node : st.nodes) s += u[usize(1LL * (node - 1) * ndf + f - 1)];
    return s / st.n;
  };
  auto levels = [&](int f, double& old_, double& new_, double& th) {
    old_ = mean(v.unk, f);
    new_ = mean(v.unk2, f);
    th = (1.0 - eps) * old_ + eps * new_;
  };
  bool defined = true;
  if (o.ioptpl == 1) {
    levels(q.iordpl, st.pl_old, st.pl_new, st.pl_th);
    // The unknown tanh(Pl): its time-weighted mean must lie within (-1, 1).
    if (o.ioptpc == 2 && !flow::pl_from_tanh(st.pl_th, st.pl_th)) defined = false;
  } else {
    st.pl_old = st.pl_new = st.pl_th = rd.info.plcons;
  }
  if (o.ioptpg == 1) {
    levels(q.iordpg, st.pg_old, st.pg_new, st.pg_th);
  } else if (o.ioptpg == 2) {
    // Gas pressure above the vapour pressure of every node.
    auto level_mean = [&](std::span<const double> u, int level) {
      double s = 0.0;
      for (int node : st.nodes) {
        const long long b = 1LL * (node - 1) * ndf - 1;
        double pl = o.ioptpl == 1 ? u[usize(b + q.iordpl)] : rd.info.plcons;
        if (o.ioptpl == 1 && o.ioptpc == 2 && !flow::pl_from_tanh(pl, pl)) defined = false;
        const double t = o.iopttemp == 1 ? u[usize(b + q.iordt)] : rd.info.tcons;
        const double w = q.iordxhl > 0 ? v.depvn(level, q.iordxhl, node) : 0.0;
        const double r = o.ioptxhl == 2 ? v.depvn(level, q.iordxhl + 1, node) : 0.0;
        s += u[usize(b + q.iordpg)] + flow::vapour_pressure_p(pl, t, w, r);
      }
      return s / st.n;
    };
    st.pg_old = level_mean(v.unk, 1);
    st.pg_new = level_mean(v.unk2, 2);
    st.pg_th = (1.0 - eps) * st.pg_old + eps * st.pg_new;
  } else {
    st.pg_old = st.pg_new = st.pg_th = rd.info.pgcons;
  }
  if (o.ioptpc == 1) st.pl_th += st.pg_th;
  if (o.iopttemp == 1)
    levels(q.iordt, st.t_old, st.t_new, st.t_th);
  else
    st.t_old = st.t_new = st.t_th = rd.info.tcons;
  if (o.ioptxws == 1 || o.ioptxws == 2) levels(q.iordxws, st.xws_old, st.xws_new, st.xws_th);
  return defined;
}

void ElementLoop::prepare_element(Channels& ch, const RunData& rd, Lane& ln, Views& v) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  flow::FlowElement& st = ln.st;
  const int iel = st.iel;
  const flow::MaterialModels& mm = models_.material(st.imat);
  const int v4 = mm.internal_storage.variant;
  if (o.ioptxws == 2 && o.ioptdispl == 1 && (v4 == 2 || v4 == 3) && v.hvar.extent(1) >= 4)
    for (int pt = 1; pt <= st.npts; ++pt) {
      v.hvar(3, pt, iel) = st.xws_old;
      v.hvar(4, pt, iel) = st.xws_new;
    }

  st.xws_solid = st.xws_th;
  flow::flow_elem_prep(*pass_, v.flow, st, ln.work);
  const auto elprop = ln.work.elprop();
  st.por = q.iordpor > 0 ? v.depve(q.iordpor, iel) : 0.0;
  st.sl = elprop(8, 1);
  st.dsl_dpl = elprop(8, 2);
  st.dsl_dpg = elprop(8, 3);

  // Solid density at the start of the step, for the mechanics.
  st.rhos = flow::solid_density(
      mm.solid.p,
      flow::SolidInput{st.t_old, st.sm_old, o.ioptxws == 1 ? st.xws_old : 0.0, st.pg_old,
                       st.pl_old, st.por},
      flow::SolidRequest{0, 0, 0, false});

  // Gradient products and strain-displacement matrices of the element.
  const auto gradn_e = element_gradn(v.gradn, iel);
  const auto volgp_e = element_volgp(v.volgp, iel);
  shape_functions_ip(ed_, ch, st.n, st.npts, gradn_e, volgp_e, st.ltype, v.gradprod, v.bmat);
  v.mech.gradn_e = v.transport.gradn_e = gradn_e;
  v.mech.volgp_e = v.transport.volgp_e = volgp_e;
  if (q.ndve > 0) v.transport.depve_e = FView<double, 1>(&v.depve(1, iel), q.ndve);
}

void ElementLoop::mechanics_terms(Channels& ch, const RunData& rd, Lane& ln, Views& v,
                                  const LoopInputs& in, GlobalMatrix& gm) {
  flow::FlowElement& st = ln.st;
  const int imat = st.imat;
  const flow::RetentionModel& ret = models_.material(imat).retention;
  if (ret.freezing()) {
    // Freezing retention law: the gas values of the element are those of the ice.
    const flow::IceGas g = flow::freezing_gas_values(
        {st.pl_old, st.pl_new, st.pl_th, st.t_old, st.t_new, rd.ts.epsilon}, st.sl, ret.ice_blend);
    st.pg_old = g.start;
    st.pg_new = g.end;
    st.pg_th = g.theta;
  }
  if (st.ltype == 7 || st.ltype == 9) return;
  std::fill_n(v.mech.dwork.data(), v.mech.dwork.size(), 0.0);
  mechanics::MechanicsService& mech = svc_.mechanics;
  const mechanics::NonlocalValues nonlocal = mech.nonlocal();
  const MechChoice mc = mech_choice(v.itycl, v.parcl, imat, in.step_repeat);
  mechanics::MechPoint mp;
  mp.element = &st;
  for (int ip = 1; ip <= st.npts; ++ip) {
    mp.ip = ip;
    if (!mc.advanced) {
      mp.flag = 0;
      mech.mech_elem(ch, rd, v.mech, mp, gm);
      continue;
    }
    mp.flag = 1;
    if (mc.elastic) mech.mech_elem(ch, rd, v.mech, mp, gm);
    if (mc.tangent) {
      double value = 0.0;
      const bool nl = nonlocal.at(st.iel, ip, value);
      mp.nonlocal_flag = nl ? 1 : 0;
      mp.nonlocal_value = nl ? value : 0.0;
      mech.mech_elem_tangent(ch, rd, v.mech, mp, gm);
    } else {
      mech.mech_elem_tangent_el(ch, rd, v.mech, mp, gm);
    }
  }
  double k3 = 0.0;
  for (int b = 1; b <= 3; ++b)
    for (int a = 1; a <= 3; ++a) k3 += v.mech.dwork(a, b);
  st.k3 = k3 / 9.0;
}

void ElementLoop::internal_storage_terms(const RunData& rd, Lane& ln, const Views& v,
                                         GlobalMatrix& gm) {
  const Dimensions& d = rd.dims;
  const flow::FlowElement& st = ln.st;
  const int iel = st.iel;
  const auto elprop = ln.work.elprop();
  flow::InternalStorageElement is;
  static_cast<flow::ElementState&>(is) = st;
  is.rhol = elprop(2, 1);
  is.xwl = 1.0 - elprop(7, 1) - elprop(1, 1);
  // The stress-point arrays hold every element only when displacements are solved.
  if (rd.opts.ioptdispl == 1 && d.nstress >= 3)
    is.stress_e = FView<const double, 2>(&v.stress_new(1, 1, iel), d.nstress, d.mnval);
  else
    is.stress_e = FView<const double, 2>(zero_stress_.data(), 6, std::max(d.mnval, 1));
  if (v.hvar.size() > 0 && iel <= v.hvar.extent(3))
    is.hvar_e = FView<double, 2>(&v.hvar(1, 1, iel), v.hvar.extent(1), v.hvar.extent(2));
  const flow::InternalStorageModel& storage = models_.material(st.imat).internal_storage;
  const int v4 = storage.variant;
  if (v4 == 2 || v4 == 3) {
    is.pl = st.pl_th;
    is.pg = st.pg_th;
    is.cbar = rd.opts.ioptxws == 2 ? st.xws_new : 0.0;
    flow::flow_elem_hv_term1(*pass_, v.flow, gm, is, ln.work);
  }
  is.pl = st.pl_new;
  is.pg = st.pg_new;
  is.cbar = 0.0;
  if (v4 == 4) flow::flow_elem_hv_term2(*pass_, v.flow, gm, is, ln.work);
  if (storage.variant_86 == 1) flow::flow_elem_hv_term3(*pass_, v.flow, gm, is, ln.work);
}

void ElementLoop::transport_terms(Channels& ch, const RunData& rd, Lane& ln, Views& v,
                                  GlobalMatrix& gm) {
  const Dimensions& d = rd.dims;
  const flow::FlowElement& st = ln.st;
  chemistry::TransportElement te;
  te.element = &st;
  te.ql = std::span<const double>(ln.work.out.ql.data(), usize(d.ndim));
  te.qg = std::span<const double>(ln.work.out.qg.data(), usize(d.ndim));
  te.models = &models_.material(st.imat);
  te.retention_memory = &ln.work.mem.retention;
  const int es = rd.opts.ioptdispl == 1 ? st.iel : 1;
  te.stress_old = FView<const double, 2>(&v.stress(1, 1, es, 1), d.nstress, d.mnval);
  if (v.stress_new.size() > 0)
    te.stress_new = FView<const double, 2>(&v.stress_new(1, 1, es), d.nstress, d.mnval);
  else
    te.stress_new = te.stress_old;
  if (v.flow.elfactor.size() > 0)
    te.elfactor_e = FView<const double, 1>(&v.flow.elfactor(1, st.iel), v.flow.elfactor.extent(1));
  svc_.chemistry.reactive_transport_matrix(ch, rd, v.transport, te, gm);
}

void ElementLoop::boundary_terms(Channels& ch, const RunData& rd, Lane& ln, const Views& v,
                                 GlobalMatrix& gm) {
  const flow::FlowElement& st = ln.st;
  const int q_sl = rd.seq.iordsl;
  if (q_sl > 0)
    for (int k = 1; k <= st.n; ++k) ln.nodal_sl[usize(k - 1)] = v.depve(q_sl + k - 1, st.iel);
  boundary::ElementBc eb;
  eb.iel = st.iel;
  eb.imat = st.imat;
  eb.nodes = st.nodes;
  eb.volume = st.ve;
  eb.sl = std::span<const double>(ln.nodal_sl.data(), usize(st.n));
  eb.coupling = boundary::SaltCoupling::from_shares(ln.work.out.shares);
  boundary::flux_bc(ch, rd, v.bc, eb, gm, ln.bst);
  boundary::atm_bc_nodes(ch, rd, v.bc, eb, gm, ln.bst);
  boundary::atm_bc_nodes_ext(ch, rd, v.bc, eb, gm, ln.bst);
}

void ElementLoop::end_assembly(const RunData& rd, const Views& v, const LoopInputs& in) {
  const Dimensions& d = rd.dims;
  const StoragePositions& q = rd.seq;
  const TimeState& ts = rd.ts;
  const int ndf = d.ndf;
  const long long numnu = d.numnu;
  for (int a = 1; a <= d.ndim; ++a) v.grav(a) = grav0_[usize(a - 1)];
  const auto active = [&](int node) { return v.inodact(node) > 0; };
  if (rd.opts.ioptdispl == 1 && ts.dtime > 0.0)
    for (int node = 1; node <= d.numnp; ++node) {
      if (!active(node)) continue;
      for (int a = 1; a <= d.ndim; ++a) {
        const std::size_t eq = usize(1LL * (node - 1) * ndf + a - 1);
        v.unkinc[usize(numnu) + eq] = (v.unk2[eq] - v.unk[eq]) / ts.dtime;
      }
    }
  if (pass_->second_order() && ts.nstep > in.nstep0)
    for (int f : {q.iordpl, q.iordpg, q.iordt, q.iordxws}) {
      if (f <= 0) continue;
      for (int node = 1; node <= d.numnp; ++node)
        if (active(node)) {
          const std::size_t eq = usize(1LL * (node - 1) * ndf + f - 1);
          v.grhs[eq] += v.unkinc[eq];
        }
    }
}

void ElementLoop::assemble_element(Channels& ch, const RunData& rd, WorkArrays& wa, Lane& ln,
                                   Views& v, const LoopInputs& in, int iel, double trel,
                                   GlobalMatrix& gm) {
  const Options& o = rd.opts;
  if (!begin_element(rd, wa, ln, v, in, iel, trel, gm)) return;
  if (!element_means(rd, ln, v)) {
    // No element term is defined at this state: the iteration fails and the step is
    // repeated with a smaller dtime.
    ln.work.failed = 1;
    return;
  }
  prepare_element(ch, rd, ln, v);
  const flow::FlowElement& st = ln.st;
  const bool flow_type = st.ltype != 7 && st.ltype != 9;
  if (o.ioptdispl == 1) mechanics_terms(ch, rd, ln, v, in, gm);
  if (o.ioptpl == 1 || o.ioptpg != 0 || o.iopttemp == 1) {
    if (flow_type) flow::flow_heat_element(*pass_, v.flow, gm, st, ln.work);
    if (o.ioptpl == 1) internal_storage_terms(rd, ln, v, gm);
    if (o.ioptxws == 3 || o.ioptxws == 4) transport_terms(ch, rd, ln, v, gm);
    if (!(st.ltype == 8 && o.iflag2 == 3)) boundary_terms(ch, rd, ln, v, gm);
  }
}

bool ElementLoop::shares_elements(const RunData& rd, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  const Options& o = rd.opts;
  if (loop_threads(rd) <= 1 || d.isolve != isolve_cgs_sparse || d.numel < min_parallel_elements_)
    return false;
  if (o.ioptxws == 3 || o.ioptxws == 4) return false;
  // The gradual release of stresses rewrites the element's stresses from their own values at
  // the first pass of an interval; the trace records of elasticity variant 22 are a sequence
  // in element order.
  if (o.ioptdispl == 1)
    for (int m = 1; m <= d.nummat; ++m) {
      if (construction_mode(models_.material(m).construction.switch_value) == 2) return false;
      if (mech::elastic_trace_in_use(
              mech::MaterialColumns::of(wa.parcl_view(rd), wa.itycl_view(rd), m)))
        return false;
    }
  // The atmosphere keeps its model state from node to node; a liquid pressure ramped from
  // the start of the step or of the interval is rewritten in its flux type by the first node
  // that reaches the end of the ramp.
  const auto pflux = wa.pflux_view(rd);
  if (pflux.extent(1) >= 20)
    for (int f = 1; f <= pflux.extent(2); ++f) {
      const long kind = std::lround(pflux(20, f));
      if (kind == boundary::kind_atmosphere || kind == boundary::kind_vegetation) return false;
      if (pflux(10, f) == -998.0 || pflux(10, f) == -997.0) return false;
    }
  return true;
}

bool ElementLoop::rewrites_history(const RunData& rd, const Views& v) const {
  if (v.hvar.size() == 0 || rd.opts.ioptpl != 1) return false;
  for (int m = 1; m <= rd.dims.nummat; ++m) {
    const flow::InternalStorageModel& is = models_.material(m).internal_storage;
    if (is.variant == 4 || is.variant_86 == 1) return true;
  }
  return false;
}

ElementLoop::Views ElementLoop::worker_views(const RunData& rd, const Views& v, WorkerLane& w) {
  const Dimensions& d = rd.dims;
  Views u = v;
  w.grav.assign(v.flow.grav.begin(), v.flow.grav.end());
  w.gradprod.resize(usize(v.gradprod.size()));
  w.bmat.resize(usize(v.bmat.size()));
  w.nodes.resize(usize(d.mnnel));
  w.dwork.resize(usize(v.mech.dwork.size()));
  if (rd.opts.ioptdispl == 1 && w.mech.r.empty()) w.mech.size(ed_);
  u.grav = view<1>(w.grav, 2 * d.ndim);
  u.gradprod = FView<double, 3>(w.gradprod.data(), v.gradprod.extent(1), v.gradprod.extent(2),
                                v.gradprod.extent(3));
  u.bmat = FView<double, 3>(w.bmat.data(), v.bmat.extent(1), v.bmat.extent(2), v.bmat.extent(3));
  u.nodes = std::span<int>(w.nodes);
  u.flow.grav = std::span<const double>(w.grav);
  u.flow.gradprod = u.gradprod;
  u.flow.bmat = FView<const double, 3>(u.bmat);
  u.mech.gradprod = u.transport.gradprod = FView<const double, 3>(u.gradprod);
  u.mech.bmat = FView<const double, 3>(u.bmat);
  u.mech.grav = u.flow.grav;
  u.mech.elprop = FView<const double, 2>(w.lane.work.elprop());
  u.mech.dwork = FView<double, 2>(w.dwork.data(), v.mech.dwork.extent(1), v.mech.dwork.extent(2));
  u.mech.work = &w.mech;
  return u;
}

int ElementLoop::loop_threads(const RunData& rd) { return threads_now(rd); }

void ElementLoop::replay_rows(const RunData& rd, WorkArrays& wa, const Views& v,
                              const GlobalMatrix& gm, int first, int stop,
                              GlobalMatrix::RowRange rows) {
  if (rows.first > rows.last) return;
  const std::size_t ndf = usize(rd.dims.ndf);
  const std::size_t first_eq = usize(rows.first - 1) * ndf, end_eq = usize(rows.last) * ndf;
  for (int iel = first; iel <= stop; ++iel) {
    Slot& s = slots_[usize(iel - first)];
    const int n = wa.nnel[usize(iel - 1)];
    s.rhs.apply(v.grhs, first_eq, end_eq);
    GlobalMatrix(gm.sizes(), wa.gmat, s.emat, wa.iasp, wa.jasp)
        .scatter_emat_sparse(std::span<const int>(&v.lnods(1, iel), usize(n)), n, rows.first,
                             rows.last);
  }
}

void ElementLoop::parallel_elements(Channels& ch, const RunData& rd, WorkArrays& wa, Views& v,
                                    const LoopInputs& in, double trel, GlobalMatrix& gm) {
  const Dimensions& d = rd.dims;
  const int numel = d.numel;
  const int nt = loop_threads(rd);
  while (static_cast<int>(workers_.size()) < nt)
    workers_.push_back(std::make_unique<WorkerLane>(p_, atm_, d.mnnel));
  std::vector<Views> wv;
  wv.reserve(usize(nt));
  for (int t = 0; t < nt; ++t) wv.push_back(worker_views(rd, v, *workers_[usize(t)]));
  // Blocks of elements whose element matrices stay within a few MiB.
  const std::size_t emat_size = gm.emat().size();
  const int block = std::min(block_elements_, static_cast<int>(std::clamp<std::size_t>(
      (std::size_t{1} << 19) / std::max<std::size_t>(emat_size, 1), 64, 2048)));
  if (slots_.size() < usize(block)) slots_.resize(usize(block));
  for (Slot& s : slots_) s.emat.resize(emat_size);
  const SystemSizes sizes = gm.sizes();
  flow::LawMemory& laws = run_lane_.work.mem;
  // The history variables of an element's points (internal storages), kept before the workers
  // assemble it and put back before it is assembled again.
  const bool keep_history = rewrites_history(rd, v);
  const idx_t nhist = keep_history ? v.hvar.extent(1) * v.hvar.extent(2) : 0;
  auto history = [&](int iel) {
    return keep_history && iel <= v.hvar.extent(3) ? &v.hvar(1, 1, iel) : nullptr;
  };
  auto restore_history = [&](int from, int to, int first) {
    for (int iel = from; iel <= to; ++iel)
      if (double* h = history(iel)) {
        const std::vector<double>& kept = slots_[usize(iel - first)].hvar;
        std::copy(kept.begin(), kept.end(), h);
      }
  };
  const flow::FlowElement* last_state = nullptr;  // of the last element assembled

  // Blocks cut short because an element changed the law memory: when elements keep changing
  // it (a law that keeps a value of the state it was last called with), the rest of the
  // assembly runs on one thread rather than assembling blocks in vain.
  constexpr int max_cut_blocks = 4;
  int cut_blocks = 0;
  // Element iel assembled in its turn on the run's lane, from the state the last element left.
  auto assemble_on_run_lane = [&](int iel) {
    if (last_state != nullptr && last_state != &run_lane_.st) run_lane_.st = *last_state;
    last_state = &run_lane_.st;
    assemble_element(ch, rd, wa, run_lane_, v, in, iel, trel, gm);
    const int n = wa.nnel[usize(iel - 1)];
    gm.scatter_emat_sparse(std::span<const int>(v.nodes.data(), usize(n)), n);
  };
  // One element of the block assembled ahead of its turn by thread t into its slot.
  auto assemble_ahead = [&](int t, int iel, int first) {
    WorkerLane& w = *workers_[usize(t)];
    Views& u = wv[usize(t)];
    Slot& s = slots_[usize(iel - first)];
    // Every element of the block starts from the law memory the run holds at its start.
    w.laws = laws;
    w.lane.work.failed = 0;
    s.rhs.clear();
    s.writes.clear();
    u.flow.rhs_journal = u.bc.rhs_journal = &s.rhs;
    u.flow.shared_writes = u.bc.shared_writes = u.mech.shared_writes = &s.writes;
    u.mech.rhs_journal = &s.rhs;
    if (const double* h = history(iel)) s.hvar.assign(h, h + nhist);
    GlobalMatrix lgm(sizes, wa.gmat, s.emat, wa.iasp, wa.jasp);
    lgm.set_ivalueonly(in.ivalueonly);
    s.redo = false;
    s.assembled = false;
    w.lane.st.iel = 0;
    try {
      assemble_element(w.ch, rd, wa, w.lane, u, in, iel, trel, lgm);
      s.assembled = w.lane.st.iel == iel;
      if (s.assembled) s.st = w.lane.st;
    } catch (...) {
      s.redo = true;
    }
    s.failed = w.lane.work.failed != 0;
    s.laws_changed = std::memcmp(&w.laws, &laws, sizeof laws) != 0;
    if (s.laws_changed) s.laws = w.laws;
  };
  // Where the additions of block first..last stop: before an element that stopped (done again
  // in its turn, `redo`), or after one that changed the law memory (later elements must see
  // the change).
  struct BlockEnd {
    int stop;
    bool redo;
  };
  auto block_end = [&](int first, int last) {
    for (int iel = first; iel <= last; ++iel) {
      const Slot& s = slots_[usize(iel - first)];
      if (s.redo) return BlockEnd{iel - 1, true};
      if (s.laws_changed) return BlockEnd{iel, false};
    }
    return BlockEnd{last, false};
  };
  // The row nodes from the lowest to the highest node of elements first..stop.
  auto block_rows = [&](int first, int stop) {
    GlobalMatrix::RowRange r{d.numnp + 1, 0};
    for (int iel = first; iel <= stop; ++iel)
      for (int k = 1; k <= wa.nnel[usize(iel - 1)]; ++k) {
        r.first = std::min(r.first, v.lnods(k, iel));
        r.last = std::max(r.last, v.lnods(k, iel));
      }
    return r;
  };
  // What stays in element order on the run's thread once the block's end is known (writes
  // into shared nodal storage, the failure of an element, the state of the last one
  // assembled), the element done again in its turn (called only after every thread's
  // additions then), the law memory passed on.  Touches neither gmat nor grhs otherwise, so it
  // runs while the other threads still add their rows.  Returns the element after the block.
  auto finish_block = [&](int first, int last, BlockEnd e) {
    for (int iel = first; iel <= e.stop; ++iel) {
      const Slot& s = slots_[usize(iel - first)];
      s.writes.apply();
      if (s.failed) run_lane_.work.failed = 1;
      if (s.assembled) last_state = &s.st;
    }
    int after = e.stop + 1;
    if (e.redo) {
      // The element stopped ahead of its turn: it is done again with the run's channels and
      // law memory, and the next block starts after it.
      restore_history(after, last, first);
      assemble_on_run_lane(after);
      ++after;
    } else if (slots_[usize(e.stop - first)].laws_changed) {
      // Later elements see what this one left in the law memory.
      laws = slots_[usize(e.stop - first)].laws;
      restore_history(after, last, first);
      if (e.stop < last) ++cut_blocks;
    }
    if (last_state != nullptr && last_state != &run_lane_.st) {
      // The state of the last element assembled is the run's, as after the loop on one thread.
      run_lane_.st = *last_state;
      last_state = &run_lane_.st;
    }
    return after;
  };

  // The threads stay in one parallel region for the whole assembly.  Per block: they assemble
  // its elements into their slots, wait for one another, and add the block up to its end in
  // element order each into the rows it owns (every entry receives the same additions in the
  // same order as on one thread); meanwhile the run's thread (thread 0), once its own rows are
  // added, finishes the block and sets the next one, and all wait before the next block takes
  // the slots.  An element done again in its turn adds into every row: then thread 0 waits for
  // the others' additions first.
  int next = 1;
  int first = 1, last = 0;  // the block to assemble, set by thread 0 between the waits
  bool done = false;
  // The block is cut into one share of consecutive elements per thread, so that a thread's
  // elements share nodes with one another (its lane's nodal-law values serve them); a thread
  // done with its share takes elements from the others' (a thread held up by the machine
  // holds up no share).  taken: elements of the share handed out so far.
  struct alignas(64) Share {
    std::atomic<int> taken{0};
  };
  std::vector<Share> shares(usize(nt));
  std::exception_ptr fault;     // a fault of the run's thread or of a thread's additions
  std::atomic<bool> faulted{false};
  const auto keep_fault = [&] {
#pragma omp critical(porvane_element_loop_fault)
    if (!fault) fault = std::current_exception();
    faulted.store(true);
  };
  TeamBarrier barrier;
  auto set_block = [&] {
    done = faulted.load() || next > numel || cut_blocks >= max_cut_blocks;
    first = next;
    last = std::min(numel, first + block - 1);
    for (Share& s : shares) s.taken.store(0, std::memory_order_relaxed);
  };
  set_block();
  if (!done) {
#pragma omp parallel num_threads(nt)
    {
      const int t = omp_get_thread_num(), team = omp_get_num_threads();
      constexpr int chunk = 4;
      for (;;) {
        const int f = first, l = last;
        const long long len = l - f + 1;
        for (int s = 0; s < team; ++s) {
          const int owner = (t + s) % team;
          const int from = f + static_cast<int>(len * owner / team);
          const int to = f + static_cast<int>(len * (owner + 1) / team);  // one past the share
          std::atomic<int>& taken = shares[usize(owner)].taken;
          for (int k = taken.fetch_add(chunk, std::memory_order_relaxed); from + k < to;
               k = taken.fetch_add(chunk, std::memory_order_relaxed))
            for (int iel = from + k; iel < std::min(to, from + k + chunk); ++iel)
              assemble_ahead(t, iel, f);
        }
        barrier.wait(team);
        const BlockEnd e = block_end(f, l);
        // The rows of gmat and grhs the thread adds into: of the row nodes of the block's
        // elements, consecutive ones with about as many blocks as the other threads'; the
        // first and the last thread also take the rows before and after them.
        GlobalMatrix::RowRange rows = gm.row_part(block_rows(f, e.stop), t, team);
        if (t == 0) rows.first = 1;
        if (t == team - 1) rows.last = d.numnp;
        try {
          replay_rows(rd, wa, v, gm, f, e.stop, rows);
        } catch (...) {
          keep_fault();
        }
        if (e.redo) barrier.wait(team);
        if (t == 0) {
          if (!faulted.load()) {
            try {
              next = finish_block(f, l, e);
            } catch (...) {
              keep_fault();
            }
          }
          set_block();
        }
        barrier.wait(team);
        if (done || faulted.load()) break;
      }
    }
  }
  if (fault) std::rethrow_exception(fault);
  // The rest of the assembly on one thread, after blocks cut again and again.
  for (int iel = next; iel <= numel; ++iel) assemble_on_run_lane(iel);
  // The node list of the last element, as the loop on one thread leaves it.
  for (int k = 1; k <= d.mnnel; ++k) v.nodes[usize(k - 1)] = v.lnods(k, numel);
  if (run_lane_.st.n > 0) run_lane_.st.nodes = std::span<const int>(&v.lnods(1, run_lane_.st.iel), usize(run_lane_.st.n));
}

int ElementLoop::element_loop(Channels& ch, const RunData& rd, WorkArrays& wa,
                              const LoopInputs& in) {
  const TimeState& ts = rd.ts;
  if (in.ivalueonly == 1) {
    value_only_ = p_;
    value_only_.ivalueonly = 1;
  }
  pass_ = in.ivalueonly == 1 ? &value_only_ : &p_;
  GlobalMatrix gm(SystemSizes::from(rd.dims), wa.gmat, wa.emat, wa.iasp, wa.jasp);
  gm.set_ivalueonly(in.ivalueonly);
  const bool sparse = rd.dims.isolve == isolve_cgs_sparse;
  run_lane_.work.failed = 0;

  Views v = views(rd, wa, in);
  start_assembly(ch, rd, wa, v);
  const double span_t = ts.timef - ts.timei;
  // An interval of no length has reached its end.
  const double trel = span_t > 0.0 ? (ts.time + ts.dtime - ts.timei) / span_t : 1.0;

  if (shares_elements(rd, wa)) {
    parallel_elements(ch, rd, wa, v, in, trel, gm);
  } else {
    for (int iel = 1; iel <= rd.dims.numel; ++iel) {
      assemble_element(ch, rd, wa, run_lane_, v, in, iel, trel, gm);
      // The element matrix into the blocks of gmat.
      if (sparse) {
        const int n = wa.nnel[usize(iel - 1)];
        gm.scatter_emat_sparse(std::span<const int>(v.nodes.data(), usize(n)), n);
      }
    }
  }
  end_assembly(rd, v, in);
  return run_lane_.work.failed != 0 ? assembly_failed : assembly_ok;
}

}  // namespace porvane::assembly
