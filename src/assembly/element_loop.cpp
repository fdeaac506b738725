// The element loop: element state, construction law, ice pressure, the choice of the
// mechanical routine and the fixed order of the element terms.
#include "assembly/element_loop.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "boundary/flux_bc.hpp"
#include "elements/flow_kernels.hpp"
#include "flow/vapour_gas_laws.hpp"
#include "system/global_matrix.hpp"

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

GasValues ice_pressure(double pl_old, double pl_new, double pl_th, double t_old, double t_new,
                       double epsilon, double sl, bool blend) {
  // Pressure of the ice phase from the Clausius-Clapeyron relation of the freezing front.
  const double pi_new = 0.91 * pl_new - 306.0 * t_new / (t_new + 273.0);
  const double pi_old = 0.91 * pl_old - 306.0 * t_old / (t_old + 273.0);
  const double pi_th = epsilon * pi_new + (1.0 - epsilon) * pi_old;
  if (!blend) return {pi_old, pi_new, pi_th};
  const double w = (sl - 0.91) / (1.0 - 0.91);
  return {pi_old + (pl_old - pi_old) * w, pi_new + (pl_new - pi_new) * w,
          pi_th + (pl_th - pi_th) * w};
}

MechChoice mech_choice(FView<const int, 2> itycl, FView<const double, 3> parcl, int imat,
                       int step_repeat) {
  MechChoice c;
  auto used = [&](int k) { return itycl(k, imat) > 0; };
  c.advanced = used(70) || used(21) || used(71) || used(81) || used(90);
  c.tangent = used(81) || used(90) || used(71) || used(70) ||
              (parcl(5, 27, imat) < 0.0 && step_repeat == 0 && used(21));
  c.elastic = parcl(1, 1, imat) + parcl(2, 2, imat) + parcl(1, 3, imat) > 1e-20;
  return c;
}

// ---- the loop ---------------------------------------------------------------------------

namespace {

std::size_t sz(long long v) { return static_cast<std::size_t>(std::max(v, 0LL)); }

}  // namespace

ElementLoop::ElementLoop(Channels& ch, const RunData& rd, const flow::FlowParams& params,
                         flow::LawMemory& laws, boundary::AtmModelState& atm, Services services)
    : svc_(services),
      p_(params),
      ed_(element_dims(rd)),
      work_(params, ch, laws),
      strain_(ed_),
      bst_(laws, atm) {
  const Dimensions& d = rd.dims;
  // The boundary waters carry the components of the chemistry when one is coupled.
  if (rd.opts.ioptxws == 3 || rd.opts.ioptxws == 4) bst_.chemistry = &svc_.chemistry;
  if (rd.opts.ioptdispl == 1) {
    epsip_.assign(sz(1LL * d.nstress * d.mnval * d.nelstr), 0.0);
    epsinv_.assign(sz(2LL * d.mnval * d.nelstr), 0.0);
  }
  epsvel_.assign(sz(d.numel), 0.0);
  epsqel_.assign(sz(d.numel), 0.0);
  nodal_sl_.assign(sz(std::max(d.mnnel, 1)), 0.0);
  const int ns = std::max(d.nstress, 3);
  dwork_.assign(sz(1LL * ns * ns), 0.0);
  grav0_.assign(sz(d.ndim), 0.0);
  zero_stress_.assign(sz(6LL * std::max(d.mnval, 1)), 0.0);
}

int ElementLoop::element_loop(Channels& ch, const RunData& rd, WorkArrays& wa,
                              const LoopInputs& in) {
  const Dimensions& d = rd.dims;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const TimeState& ts = rd.ts;
  const int ndim = d.ndim, ndf = d.ndf, numnp = d.numnp, numel = d.numel, mnnel = d.mnnel;
  const long long numnu = d.numnu;
  const double eps = ts.epsilon;

  if (in.ivalueonly == 1) {
    value_only_ = p_;
    value_only_.ivalueonly = 1;
  }
  const flow::FlowParams& p = in.ivalueonly == 1 ? value_only_ : p_;
  GlobalMatrix gm(SystemSizes::from(d), wa.gmat, wa.emat, wa.iasp, wa.jasp);
  gm.set_ivalueonly(in.ivalueonly);
  const bool sparse = d.isolve == isolve_cgs_sparse;
  work_.failed = 0;

  // Views of the run's arrays.
  const auto lnods = FView<const int, 2>(wa.lnods_view(rd));
  const auto itycl = FView<const int, 2>(wa.itycl_view(rd));
  const auto parcl = FView<const double, 3>(wa.parcl_view(rd));
  const auto gradn = view<3>(std::as_const(wa.shpdat), ed_.ngradn1, ed_.ngradn2, numel);
  const auto volgp = view<2>(std::as_const(wa.ipvol), ed_.mnval, numel);
  const auto gradprod = view<3>(wa.wk39, ndim * ndim, ed_.npairs, ed_.mnval);
  const auto bmat = view<3>(wa.wk40, ed_.nbrows, ndim * mnnel, ed_.mnval);
  const auto stress = wa.stress_view(rd);
  const auto strwk = view<3>(wa.strwk, d.nstress, d.mnval, d.nelstr);
  const auto hvar = wa.hvar_view(rd);
  const auto depve = wa.depve_view(rd);
  const auto depvn = wa.depvn_view(rd);
  const auto inodact = view<1>(std::as_const(wa.node_activity), numnp);
  const std::span<const double> unk(wa.unk.data(), sz(numnu)), unk2(wa.unk2.data(), sz(numnu));
  const std::span<double> unkinc(wa.unkaux.data(), sz(2 * numnu));
  const std::span<double> grhs(wa.grhs.data(), sz(numnu));
  const auto grav = view<1>(wa.grav, 2 * ndim);
  const std::span<int> nodes(wa.wk06.data(), sz(mnnel));

  flow::FlowArrays fa;
  fa.itycl = itycl;
  fa.parcl = parcl;
  fa.ihysmat = view<1>(std::as_const(wa.matflag), d.nummat);
  fa.gradn = gradn;
  fa.volgp = volgp;
  fa.gradprod = gradprod;
  fa.bmat = FView<const double, 3>(bmat);
  fa.grav = std::span<const double>(wa.grav.data(), sz(2 * ndim));
  fa.unk = unk;
  fa.unk2 = unk2;
  fa.unkinc = unkinc;
  fa.depvn = depvn;
  fa.depve = depve;
  if (o.iopthys == 1) {
    fa.hysnode = view<3>(wa.hysnod, 4, numnp, d.nummat);
    fa.hyselem = view<2>(wa.hysel, 4, numel);
  }
  fa.elfactor = view<2>(std::as_const(wa.elanis), ndim + 3, numel);
  fa.hvar = hvar;
  fa.salt_acc = std::span<double>(wa.poresrc.data(), sz(numnp));
  fa.grhs = grhs;
  // The boundary arrays: the liquid pressures of the interval start and the salt accumulator
  // shared with the flow and heat element.
  const boundary::BcArrays bc = boundary::make_bc_arrays(rd, wa, in.plfix, fa.salt_acc);

  // Start of the assembly.
  // Second half of unkinc: velocities and storage rates of this assembly.
  auto zero_rate = [&](int f) {
    for (int node = 1; node <= numnp; ++node) unkinc[sz(numnu + 1LL * (node - 1) * ndf + f - 1)] = 0.0;
  };
  if (o.ioptdispl == 1)
    for (int a = 1; a <= ndim; ++a) zero_rate(a);
  for (int f : {q.iordpl, q.iordpg, q.iordt, q.iordxws})
    if (f > 0) zero_rate(f);
  if (o.iflag4 == 77) ch.write_list(777, {ts.time});
  mechanics::MechanicsService& mech = svc_.mechanics;
  const std::span<double> reactions = mech.reactions();
  std::fill(reactions.begin(), reactions.end(), 0.0);
  const mechanics::NonlocalValues nonlocal = mech.nonlocal();
  if (o.ioptdispl == 1) {
    // Strains of every point from the old displacements, and their element means.
    const auto ep = view<3>(epsip_, d.nstress, d.mnval, d.nelstr);
    const auto ei = view<3>(epsinv_, 2, d.mnval, d.nelstr);
    const auto nvalel = view<1>(std::as_const(wa.nvalel), numel);
    strains_all_points(ed_, ch, ndf, FView<const double, 1>(unk.data(), static_cast<idx_t>(numnu)),
                       nvalel, view<1>(std::as_const(wa.nnel), numel), lnods,
                       view<1>(std::as_const(wa.ltype), numel), gradn, ep, strain_);
    mechanics::stress_invariants(FView<const double, 3>(ep), nvalel, ei);
    for (int e = 1; e <= std::min<int>(numel, d.nelstr); ++e) {
      double s1 = 0.0, s2 = 0.0;
      for (int pt = 1; pt <= d.mnval; ++pt) {
        s1 += ei(1, pt, e);
        s2 += ei(2, pt, e);
      }
      // An element without points has no invariants to average.
      const int np = nvalel(e);
      epsvel_[sz(e - 1)] = np >= 1 ? s1 / np : 0.0;
      epsqel_[sz(e - 1)] = np >= 1 ? s2 / np : 0.0;
    }
  }

  // The working gravity of the step, as the time loop set it (ramped in a loading interval).
  for (int a = 1; a <= ndim; ++a) grav0_[sz(a - 1)] = grav(a);
  const double span_t = ts.timef - ts.timei;
  // An interval of no length has reached its end.
  const double trel = span_t > 0.0 ? (ts.time + ts.dtime - ts.timei) / span_t : 1.0;

  ElementState& st = st_;
  for (int iel = 1; iel <= numel; ++iel) {
    // 1. The element, its node list and its volume.
    const int imat = wa.imatel[sz(iel - 1)], lt = wa.ltype[sz(iel - 1)];
    const int n = wa.nnel[sz(iel - 1)], ngp = wa.nvalel[sz(iel - 1)];
    for (int k = 1; k <= mnnel; ++k) nodes[sz(k - 1)] = lnods(k, iel);
    const std::span<const int> enodes(nodes.data(), sz(n));
    double ve = 0.0;
    for (int pt = 1; pt <= ngp; ++pt) {
      double w = volgp(pt, iel);
      if (lt == 7 && pt <= mnnel && !in.nodwidth.empty()) w *= in.nodwidth[sz(lnods(pt, iel) - 1)];
      ve += w;
    }

    // 2.
    if (sparse) gm.zero_emat();

    // 3. Construction law.
    const int mode = construction_mode(parcl(1, flow::icl::construction, imat));
    if (mode <= -1) {
      // Excavated element: unit diagonals at its inactive nodes, nothing else.
      for (int k = 1; k <= mnnel; ++k) {
        const int node = nodes[sz(k - 1)];
        if (node > 0 && inodact(node) < 0) gm.assemble_unit_diagonal(k, std::span<const int>(nodes));
      }
      if (sparse) gm.scatter_emat_sparse(enodes, n);
      continue;
    }
    st = ElementState{};
    st.iel = iel;
    st.imat = imat;
    st.ltype = lt;
    st.n = n;
    st.ngp = ngp;
    st.mode = mode;
    st.rn = n;
    st.ve = ve;
    const double p3 = parcl(3, flow::icl::construction, imat), p4 = parcl(4, flow::icl::construction, imat),
                 p5 = parcl(5, flow::icl::construction, imat);
    st.gfactor = construction_factor(mode, p3, p4, p5, trel);
    if (mode == 2 && o.ioptdispl == 1) {
      // Gradual release of the element's stresses from those of the interval start.
      if (ts.iter == 1 && ts.nstep == in.nstep0)
        for (int pt = 1; pt <= ngp; ++pt)
          for (int c = 1; c <= d.nstress; ++c) stress(c, pt, iel, 2) = stress(c, pt, iel, 1);
      for (int pt = 1; pt <= ngp; ++pt)
        for (int c = 1; c <= d.nstress; ++c) {
          const double s = st.gfactor * stress(c, pt, iel, 2);
          strwk(c, pt, iel) = s;
          stress(c, pt, iel, 1) = s;
        }
    }
    for (int a = 1; a <= ndim; ++a) grav(a) = st.gfactor * grav0_[sz(a - 1)];

    // 4. Element state.
    if (o.ioptdispl == 1 && ngp >= 1) {
      for (int pt = 1; pt <= ngp; ++pt) {
        st.sm1 += (stress(1, pt, iel, 1) + stress(2, pt, iel, 1) + stress(3, pt, iel, 1)) / 3.0;
        st.smw += (strwk(1, pt, iel) + strwk(2, pt, iel) + strwk(3, pt, iel)) / 3.0;
      }
      st.sm1 /= ngp;
      st.smw /= ngp;
    }
    auto mean = [&](std::span<const double> u, int f) {
      double s = 0.0;
      for (int node : enodes) s += u[sz(1LL * (node - 1) * ndf + f - 1)];
      return s / n;
    };
    bool defined = true;
    if (o.ioptpl == 1) {
      st.pl_old = mean(unk, q.iordpl);
      st.pl_new = mean(unk2, q.iordpl);
      st.pl_th = (1.0 - eps) * st.pl_old + eps * st.pl_new;
      // The unknown tanh(Pl): its time-weighted mean must lie within (-1, 1).
      if (o.ioptpc == 2 && !flow::pl_from_tanh(st.pl_th, st.pl_th)) defined = false;
    } else {
      st.pl_old = st.pl_new = st.pl_th = rd.info.plcons;
    }
    if (o.ioptpg == 1) {
      st.pg_old = mean(unk, q.iordpg);
      st.pg_new = mean(unk2, q.iordpg);
      st.pg_th = (1.0 - eps) * st.pg_old + eps * st.pg_new;
    } else if (o.ioptpg == 2) {
      // Gas pressure above the vapour pressure of every node.
      auto level_mean = [&](std::span<const double> u, int level) {
        double s = 0.0;
        for (int node : enodes) {
          const long long b = 1LL * (node - 1) * ndf - 1;
          double pl = o.ioptpl == 1 ? u[sz(b + q.iordpl)] : rd.info.plcons;
          if (o.ioptpl == 1 && o.ioptpc == 2 && !flow::pl_from_tanh(pl, pl)) defined = false;
          const double t = o.iopttemp == 1 ? u[sz(b + q.iordt)] : rd.info.tcons;
          const double w = q.iordxhl > 0 ? depvn(level, q.iordxhl, node) : 0.0;
          const double r = o.ioptxhl == 2 ? depvn(level, q.iordxhl + 1, node) : 0.0;
          s += u[sz(b + q.iordpg)] + flow::vapour_pressure_p(pl, t, w, r);
        }
        return s / n;
      };
      st.pg_old = level_mean(unk, 1);
      st.pg_new = level_mean(unk2, 2);
      st.pg_th = (1.0 - eps) * st.pg_old + eps * st.pg_new;
    } else {
      st.pg_old = st.pg_new = st.pg_th = rd.info.pgcons;
    }
    if (o.ioptpc == 1) st.pl_th += st.pg_th;
    if (o.iopttemp == 1) {
      st.t_old = mean(unk, q.iordt);
      st.t_new = mean(unk2, q.iordt);
      st.t_th = (1.0 - eps) * st.t_old + eps * st.t_new;
    } else {
      st.t_old = st.t_new = st.t_th = rd.info.tcons;
    }
    if (o.ioptxws == 1 || o.ioptxws == 2) {
      st.xws_old = mean(unk, q.iordxws);
      st.xws_new = mean(unk2, q.iordxws);
      st.xws_th = (1.0 - eps) * st.xws_old + eps * st.xws_new;
    }
    if (!defined) {
      // No element term is defined at this state: the iteration fails and the step is
      // repeated with a smaller dtime.
      work_.failed = 1;
      if (sparse) gm.scatter_emat_sparse(enodes, n);
      continue;
    }
    if (o.ioptxws == 2 && o.ioptdispl == 1 && (itycl(4, imat) == 2 || itycl(4, imat) == 3) &&
        hvar.extent(1) >= 4)
      for (int pt = 1; pt <= ngp; ++pt) {
        hvar(3, pt, iel) = st.xws_old;
        hvar(4, pt, iel) = st.xws_new;
      }

    // 5. Element preparation.
    flow::FlowElement fe;
    fe.iel = iel;
    fe.ltype = lt;
    fe.imat = imat;
    fe.n = n;
    fe.npts = ngp;
    fe.ve = ve;
    fe.nodes = enodes;
    fe.pl_th = st.pl_th;
    fe.pg_th = st.pg_th;
    fe.t_th = st.t_th;
    fe.xws_th = fe.xws_th2 = st.xws_th;
    fe.sm_old = st.sm1;
    fe.sm_new = st.smw;
    fe.nstep0 = in.nstep0;
    flow::flow_elem_prep(p, fa, fe, work_);

    // 6.
    const auto elprop = work_.elprop();
    st.por = q.iordpor > 0 ? depve(q.iordpor, iel) : 0.0;
    st.sl = elprop(8, 1);
    st.dsl_dpl = elprop(8, 2);
    st.dsl_dpg = elprop(8, 3);

    // 7. Solid density at the start of the step, for the mechanics.
    st.rhos = flow::solid_density(
        flow::law_column(parcl, flow::icl::solid_phase, imat),
        flow::SolidInput{st.t_old, st.sm1, o.ioptxws == 1 ? st.xws_old : 0.0, st.pg_old, st.pl_old,
                         st.por},
        flow::SolidRequest{0, 0, 0, false});

    // 8. Gradient products and strain-displacement matrices of the element.
    const auto gradn_e = element_gradn(gradn, iel);
    const auto volgp_e = element_volgp(volgp, iel);
    shape_functions_ip(ed_, ch, n, ngp, gradn_e, volgp_e, lt, gradprod, bmat);

    // 9. Ice pressure, then the mechanics.
    const bool flow_type = lt != 7 && lt != 9;
    if (o.ioptdispl == 1) {
      if (itycl(flow::icl::retention, imat) == 18) {
        const bool blend = static_cast<int>(parcl(10, flow::icl::retention, imat)) != 0;
        const GasValues g = ice_pressure(st.pl_old, st.pl_new, st.pl_th, st.t_old, st.t_new, eps,
                                         st.sl, blend);
        st.pg_old = g.old_;
        st.pg_new = g.new_;
        st.pg_th = g.th;
        fe.pg_th = g.th;
      }
      if (flow_type) {
        const auto dwork = view<2>(dwork_, std::max(d.nstress, 3), std::max(d.nstress, 3));
        std::fill(dwork_.begin(), dwork_.end(), 0.0);
        mechanics::MechArrays ma;
        ma.stress = stress;
        ma.strwk = strwk;
        ma.hvar = hvar;
        ma.itycl = itycl;
        ma.parcl = parcl;
        ma.ihysmat = fa.ihysmat;
        ma.gradn_e = gradn_e;
        ma.volgp_e = volgp_e;
        ma.gradprod = FView<const double, 3>(gradprod);
        ma.bmat = FView<const double, 3>(bmat);
        ma.unk = unk;
        ma.unk2 = unk2;
        ma.grhs = grhs;
        ma.grav = fa.grav;
        ma.elprop = FView<const double, 2>(elprop);
        ma.depve = FView<const double, 2>(depve);
        ma.depvn = FView<const double, 3>(depvn);
        ma.reactions = reactions;
        ma.dwork = dwork;
        mechanics::MechPoint mp;
        mp.iel = iel;
        mp.imat = imat;
        mp.ltype = lt;
        mp.n = n;
        mp.ngp = ngp;
        mp.nodes = enodes;
        mp.por = st.por;
        mp.pl_old = st.pl_old;
        mp.pl_new = st.pl_new;
        mp.pl_th = st.pl_th;
        mp.pg_old = st.pg_old;
        mp.pg_new = st.pg_new;
        mp.pg_th = st.pg_th;
        mp.t_old = st.t_old;
        mp.t_new = st.t_new;
        mp.t_th = st.t_th;
        mp.xws_old = st.xws_old;
        mp.xws_new = st.xws_new;
        mp.xws_th = st.xws_th;
        mp.sl = st.sl;
        mp.dsl_dpl = st.dsl_dpl;
        mp.dsl_dpg = st.dsl_dpg;
        mp.rhos = st.rhos;
        mp.epsvel = epsvel_[sz(iel - 1)];
        mp.epsqel = epsqel_[sz(iel - 1)];
        const MechChoice mc = mech_choice(itycl, parcl, imat, in.step_repeat);
        for (int ip = 1; ip <= ngp; ++ip) {
          mp.ip = ip;
          if (!mc.advanced) {
            mp.flag = 0;
            mech.mech_elem(ch, rd, ma, mp, gm);
            continue;
          }
          mp.flag = 1;
          if (mc.elastic) mech.mech_elem(ch, rd, ma, mp, gm);
          if (mc.tangent) {
            double v = 0.0;
            const bool nl = nonlocal.at(iel, ip, v);
            mp.nonlocal_flag = nl ? 1 : 0;
            mp.nonlocal_value = nl ? v : 0.0;
            mech.mech_elem_tangent(ch, rd, ma, mp, gm);
          } else {
            mech.mech_elem_tangent_el(ch, rd, ma, mp, gm);
          }
        }
        double k3 = 0.0;
        for (int b = 1; b <= 3; ++b)
          for (int a = 1; a <= 3; ++a) k3 += dwork(a, b);
        st.k3 = k3 / 9.0;
      }
    }

    // 10. Flow gate.
    if (o.ioptpl == 1 || o.ioptpg != 0 || o.iopttemp == 1) {
      // 11. Flow and heat terms.
      if (flow_type) flow::flow_heat_element(p, fa, gm, fe, work_);

      // 12. Water exchange with an internal storage.
      if (o.ioptpl == 1) {
        flow::InternalStorageElement is;
        is.iel = iel;
        is.ltype = lt;
        is.imat = imat;
        is.n = n;
        is.npts = ngp;
        is.ve = ve;
        is.nodes = enodes;
        is.rhol = elprop(2, 1);
        is.xwl = 1.0 - elprop(7, 1) - elprop(1, 1);
        is.por = st.por;
        // The stress-point arrays hold every element only when displacements are solved.
        if (o.ioptdispl == 1 && d.nstress >= 3)
          is.stress_e = FView<const double, 2>(&strwk(1, 1, iel), d.nstress, d.mnval);
        else
          is.stress_e = FView<const double, 2>(zero_stress_.data(), 6, std::max(d.mnval, 1));
        if (hvar.size() > 0 && iel <= hvar.extent(3))
          is.hvar_e = FView<double, 2>(&hvar(1, 1, iel), hvar.extent(1), hvar.extent(2));
        const int v4 = itycl(4, imat);
        if (v4 == 2 || v4 == 3) {
          is.pl = st.pl_th;
          is.pg = st.pg_th;
          is.pl_old = st.pl_old;
          is.pg_old = st.pg_old;
          is.cbar = o.ioptxws == 2 ? st.xws_new : 0.0;
          flow::flow_elem_hv_term1(p, fa, gm, is, work_);
        }
        is.pl = st.pl_new;
        is.pg = st.pg_new;
        is.pl_old = st.pl_old;
        is.pg_old = st.pg_old;
        is.cbar = 0.0;
        if (v4 == 4) flow::flow_elem_hv_term2(p, fa, gm, is, work_);
        if (itycl(86, imat) == 1) flow::flow_elem_hv_term3(p, fa, gm, is, work_);
      }

      // 13. Component transport.
      if (o.ioptxws == 3 || o.ioptxws == 4) {
        chemistry::TransportElement te;
        te.iel = iel;
        te.ltype = lt;
        te.imat = imat;
        te.n = n;
        te.ngp = ngp;
        te.ve = ve;
        te.nodes = enodes;
        te.pl_th = st.pl_th;
        te.pg_th = st.pg_th;
        te.t_th = st.t_th;
        te.nstep0 = in.nstep0;
        te.ql = std::span<const double>(work_.out.ql.data(), sz(ndim));
        te.qg = std::span<const double>(work_.out.qg.data(), sz(ndim));
        const int es = o.ioptdispl == 1 ? iel : 1;
        te.stress_e = FView<const double, 2>(&stress(1, 1, es, 1), d.nstress, d.mnval);
        if (hvar.size() > 0)
          te.hvar_e = FView<const double, 2>(&hvar(1, 1, es), hvar.extent(1), hvar.extent(2));
        chemistry::TransportArrays ta;
        ta.itycl = itycl;
        ta.parcl = parcl;
        ta.volgp_e = volgp_e;
        ta.gradn_e = gradn_e;
        ta.gradprod = FView<const double, 3>(gradprod);
        if (q.ndve > 0) ta.depve_e = FView<double, 1>(&depve(1, iel), q.ndve);
        ta.elprop = FView<const double, 2>(elprop);
        ta.unk = unk;
        ta.unk2 = unk2;
        ta.grhs = grhs;
        svc_.chemistry.reactive_transport_matrix(ch, rd, ta, te, gm);
      }

      // 14. Boundary terms of the element's nodes.
      if (!(lt == 8 && o.iflag2 == 3)) {
        if (q.iordsl > 0)
          for (int k = 1; k <= n; ++k) nodal_sl_[sz(k - 1)] = depve(q.iordsl + k - 1, iel);
        boundary::ElementBc eb;
        eb.iel = iel;
        eb.imat = imat;
        eb.nodes = enodes;
        eb.volume = ve;
        eb.sl = std::span<const double>(nodal_sl_.data(), sz(n));
        eb.coupling = boundary::SaltCoupling::from_shares(work_.out.shares);
        boundary::flux_bc(ch, rd, bc, eb, gm, bst_);
        boundary::atm_bc_nodes(ch, rd, bc, eb, gm, bst_);
        boundary::atm_bc_nodes_ext(ch, rd, bc, eb, gm, bst_);
      }
    }

    // 15. The element matrix into the blocks of gmat.
    if (sparse) gm.scatter_emat_sparse(enodes, n);
  }

  // End of the assembly.
  for (int a = 1; a <= ndim; ++a) grav(a) = grav0_[sz(a - 1)];
  const auto active = [&](int node) { return inodact(node) > 0; };
  if (o.ioptdispl == 1 && ts.dtime > 0.0)
    for (int node = 1; node <= numnp; ++node) {
      if (!active(node)) continue;
      for (int a = 1; a <= ndim; ++a) {
        const std::size_t eq = sz(1LL * (node - 1) * ndf + a - 1);
        unkinc[sz(numnu) + eq] = (unk2[eq] - unk[eq]) / ts.dtime;
      }
    }
  if (p.second_order() && ts.nstep > in.nstep0)
    for (int f : {q.iordpl, q.iordpg, q.iordt, q.iordxws}) {
      if (f <= 0) continue;
      for (int node = 1; node <= numnp; ++node)
        if (active(node)) {
          const std::size_t eq = sz(1LL * (node - 1) * ndf + f - 1);
          grhs[eq] += unkinc[eq];
        }
    }
  return work_.failed != 0 ? assembly_failed : assembly_ok;
}

}  // namespace porvane::assembly
