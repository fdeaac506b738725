// A small flow and heat problem for the tests of the balance equations: a mesh with its
// geometry, one material, the nodal unknowns at both levels, the dependent variables and a
// band matrix, with an assembly that forms the element means as the element loop does and
// calls the element preparation and the flow and heat element for every element.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "elements/element_dims.hpp"
#include "elements/element_geometry.hpp"
#include "elements/flow_kernels.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/flow_laws.hpp"
#include "input/general_data_input.hpp"
#include "system/band_solvers.hpp"
#include "system/global_matrix.hpp"
#include "channels_fixture.hpp"

namespace porvane::flow::test {

// Switches and constants for building a FlowProblem; the constructor copies the switches into
// rd.opts, and plcons, pgcons and tcons stand in for the liquid pressure, gas pressure and
// temperature whenever that unknown is switched off.
struct FlowOptions {
  int ioptdispl = 0, ioptpl = 0, ioptpg = 0, iopttemp = 0, ioptxws = 0, ioptxhl = 0, ioptpc = 0;
  int ioptxwg = 1, ioptxal = 1;  // vapour and dissolved air off unless asked for
  double epsilon = 1.0, theta = 1.0, dtime = 1.0;
  double plcons = -1e20, pgcons = 0.1, tcons = 20.0;
};

class FlowProblem {
 public:
  // nodes: coordinates node after node; elements: (ltype, node list).
  FlowProblem(int ndim, const std::vector<std::vector<double>>& nodes,
              const std::vector<std::pair<int, std::vector<int>>>& elements, const FlowOptions& o)
      : opt(o) {
    // mnnel and mnval are maxima over all elements; mnval starts at 1, so it is at least 1 even
    // when the element list is empty.
    int mnnel = 0, mnval = 1;
    for (auto& el : elements) {
      mnnel = std::max<int>(mnnel, static_cast<int>(el.second.size()));
      mnval = std::max(mnval, element_points(ndim, el.first));
    }
    ed = make_element_dims(ndim, 0, static_cast<int>(nodes.size()), static_cast<int>(elements.size()),
                           mnnel, mnval, 1);
    Dimensions& d = rd.dims;
    d.ndim = ndim;
    d.numnp = ed.numnp;
    d.numel = ed.numel;
    d.mnnel = mnnel;
    d.mnval = ed.mnval;
    d.nummat = 1;
    d.nhv = 10;
    d.nshp = ed.ngradn1;
    d.nshpip = ed.ngradn2;
    d.nnpair = ed.npairs;
    d.nstrel = ed.nbrows;
    Options& op = rd.opts;
    op.ioptdispl = o.ioptdispl;
    op.ioptpl = o.ioptpl;
    op.ioptpg = o.ioptpg;
    op.iopttemp = o.iopttemp;
    op.ioptxws = o.ioptxws;
    op.ioptxhl = o.ioptxhl;
    op.ioptpc = o.ioptpc;
    op.ioptxwg = o.ioptxwg;
    op.ioptxal = o.ioptxal;
    // Unknowns are numbered per node in a fixed order: the ndim displacements first (if on), then
    // pl, pg, t and xws, each active one taking the next position. With ndim = 2, ioptdispl = 1,
    // ioptpl = 1 and iopttemp = 1 this gives iordpl = 3, iordt = 4 and ndf = 4.
    int f = o.ioptdispl == 1 ? ndim : 0;
    if (o.ioptpl == 1) rd.seq.iordpl = ++f;
    if (o.ioptpg == 1 || o.ioptpg == 2) rd.seq.iordpg = ++f;
    if (o.iopttemp == 1) rd.seq.iordt = ++f;
    if (o.ioptxws == 1 || o.ioptxws == 2) rd.seq.iordxws = ++f;
    // ndf is at least 1, so numnu and the vectors sized from it are never empty, even with every
    // unknown off.
    d.ndf = std::max(f, 1);
    d.numnu = static_cast<long long>(d.numnp) * d.ndf;
    // The rd.seq sizes and positions read below (nvdvn, ndvn, ndve, iordpor, ...) are read only
    // after this call, which receives the dims and the unknown order set above.
    input::compute_storage_positions(rd);
    rd.info.theta = o.theta;
    rd.info.plcons = o.plcons;
    rd.info.pgcons = o.pgcons;
    rd.info.tcons = o.tcons;
    rd.ts.epsilon = o.epsilon;
    rd.ts.dtime = o.dtime;
    rd.ts.nstep = 2;
    rd.ts.iter = 2;

    for (auto& p : nodes)
      for (int x = 0; x < ndim; ++x) coord.push_back(p[static_cast<std::size_t>(x)]);
    for (auto& el : elements) {
      ltype.push_back(el.first);
      nnel.push_back(static_cast<int>(el.second.size()));
      nvalel.push_back(element_points(ndim, el.first));
      // Each element takes mnnel slots in lnods; an element with fewer nodes is padded with node
      // 0.
      for (int k = 0; k < mnnel; ++k)
        lnods.push_back(k < static_cast<int>(el.second.size()) ? el.second[static_cast<std::size_t>(k)] : 0);
    }
    const auto nn = static_cast<std::size_t>(ed.numnp), ne = static_cast<std::size_t>(ed.numel);
    gradn.assign(static_cast<std::size_t>(ed.ngradn1) * ed.ngradn2 * ne, 0.0);
    volgp.assign(static_cast<std::size_t>(ed.mnval) * ne, 0.0);
    nodwidth.assign(nn, 1.0);
    section.assign(ne, 1.0);
    gradprod.assign(static_cast<std::size_t>(ndim * ndim) * std::max(ed.npairs, 1) * ed.mnval, 0.0);
    bmat.assign(static_cast<std::size_t>(ed.nbrows) * ndim * mnnel * ed.mnval, 0.0);
    // 200 law slots of one material, each with 10 parameters; every slot type starts at 1, and the
    // law defaults then fill the parameters that start at zero.
    itycl.assign(200, 1);
    parcl.assign(2000, 0.0);
    apply_law_defaults(FView<double, 3>(parcl.data(), 10, 200, 1));
    const auto nu = static_cast<std::size_t>(d.numnu);
    // unk and unk2 hold three blocks of numnu values and unkinc two; only the first block is
    // addressed through eq() by u_old and u_new.
    unk.assign(3 * nu, 0.0);
    unk2.assign(3 * nu, 0.0);
    unkinc.assign(2 * nu, 0.0);
    grhs.assign(nu, 0.0);
    depvn.assign(static_cast<std::size_t>(rd.seq.nvdvn) * rd.seq.ndvn * nn, 0.0);
    depve.assign(static_cast<std::size_t>(rd.seq.ndve) * ne, 0.0);
    hysnode.assign(4 * nn, 0.0);
    hyselem.assign(4 * ne, 0.0);
    elfactor.assign(static_cast<std::size_t>(ndim + 3) * ne, 0.0);
    hvar.assign(static_cast<std::size_t>(d.nhv) * ed.mnval * ne, 0.0);
    salt_acc.assign(nn, 0.0);
    ihysmat.assign(1, 0);
    grav.assign(static_cast<std::size_t>(2 * ndim), 0.0);
    // The band half-width is the largest difference of node numbers within one element. For
    // element {1, 2, 5, 4} it is 4; it is at least 1.
    int mxdifn = 0;
    for (auto& el : elements)
      for (int a : el.second)
        for (int b : el.second) mxdifn = std::max(mxdifn, std::abs(a - b));
    ss = SystemSizes::band_storage(ed.numnp, d.ndf, ndim, mnnel, std::max(mxdifn, 1));
    gmat.assign(static_cast<std::size_t>(ss.gmat_size()), 0.0);
    emat.assign(static_cast<std::size_t>(ss.emat_size()), 0.0);
    ipiv.assign(nu, 0);
  }

  // Element geometry from the coordinates.
  void geometry() {
    GeometryArrays g;
    g.coord = FView<const double, 2>(coord.data(), ed.ndim, ed.numnp);
    g.lnods = FView<int, 2>(lnods.data(), ed.mnnel, ed.numel);
    g.ltype = FView<const int, 1>(ltype.data(), ed.numel);
    g.gradn = gradn_v();
    g.volgp = FView<double, 2>(volgp.data(), ed.mnval, ed.numel);
    g.nodwidth = FView<const double, 1>(nodwidth.data(), ed.numnp);
    g.itycl = FView<const int, 2>(itycl.data(), 200, 1);
    g.parcl = FView<const double, 3>(parcl.data(), 10, 200, 1);
    g.section = FView<const double, 1>(section.data(), ed.numel);
    element_geometry(ed, tc->ch(), g);
  }

  // Views are rebuilt on every call over the owning vectors, so they stay valid only as long as
  // those vectors are not resized.
  FView<double, 3> gradn_v() { return FView<double, 3>(gradn.data(), ed.ngradn1, ed.ngradn2, ed.numel); }
  FView<double, 3> parcl_v() { return FView<double, 3>(parcl.data(), 10, 200, 1); }
  FView<int, 2> itycl_v() { return FView<int, 2>(itycl.data(), 200, 1); }
  FView<double, 3> depvn_v() { return FView<double, 3>(depvn.data(), rd.seq.nvdvn, rd.seq.ndvn, ed.numnp); }
  FView<double, 2> depve_v() { return FView<double, 2>(depve.data(), rd.seq.ndve, ed.numel); }
  // Parameter i of law slot icl_number for the single material; tests write law parameters through
  // this reference.
  double& par(int i, int icl_number) { return parcl_v()(i, icl_number, 1); }

  int ndf() const { return rd.dims.ndf; }
  // One-based global equation number. With ndf = 4, node 3 and dof 2 give (3 - 1) * 4 + 2 = 10.
  int eq(int node, int dof) const { return (node - 1) * rd.dims.ndf + dof; }
  // Value of unknown dof of a node at the old (unk) and new (unk2) level.
  double& u_old(int node, int dof) { return unk[static_cast<std::size_t>(eq(node, dof) - 1)]; }
  double& u_new(int node, int dof) { return unk2[static_cast<std::size_t>(eq(node, dof) - 1)]; }
  // Axis a is one-based; coordinates are stored node after node, ndim values per node.
  double coord_of(int node, int a) const {
    return coord[static_cast<std::size_t>((node - 1) * ed.ndim + a - 1)];
  }
  // Sets a scalar property of every element: intrinsic permeability (isotropic), porosity,
  // dry and saturated conductivity.
  void set_elements(double perm, double por, double lam_dry = 0.0, double lam_sat = 0.0) {
    // Porosity is written for every element. Permeability is written only if the run stores it,
    // and thermal conductivity only if the run stores that.
    auto dv = depve_v();
    for (int e = 1; e <= ed.numel; ++e) {
      dv(rd.seq.iordpor, e) = por;
      if (rd.seq.iordperm > 0) {
        const int b = rd.seq.iordperm;
        dv(b, e) = perm;
        // Only the entries at offsets 0, 2 and 5 from iordperm receive the value, as many as ndim
        // allows; every other entry is left as it was.
        if (ed.ndim >= 2) dv(b + 2, e) = perm;
        if (ed.ndim == 3) dv(b + 5, e) = perm;
      }
      if (rd.seq.iordtherm > 0) {
        dv(rd.seq.iordtherm, e) = lam_dry;
        dv(rd.seq.iordtherm + 1, e) = lam_sat;
      }
    }
  }

  FlowParams params() const { return FlowParams::from(rd); }

  // The models of the material, read again from the table (a test may change it between
  // assemblies, as a new time card does).
  const MaterialModelSet& read_models() {
    // Each call replaces the models member, and arrays() stores a pointer to it, so the set seen
    // by the element work is the one read last.
    models = MaterialModelSet::read({FView<const int, 2>(itycl.data(), 200, 1),
                                     FView<const double, 3>(parcl.data(), 10, 200, 1)});
    return models;
  }

  FlowArrays arrays() {
    FlowArrays a;
    a.models = &read_models();
    a.ihysmat = FView<const int, 1>(ihysmat.data(), 1);
    a.gradn = FView<const double, 3>(gradn_v());
    a.volgp = FView<const double, 2>(volgp.data(), ed.mnval, ed.numel);
    // The pair extent is at least 1, so a mesh with npairs = 0 still gets a view with one slot.
    a.gradprod = FView<double, 3>(gradprod.data(), ed.ndim * ed.ndim, std::max(ed.npairs, 1), ed.mnval);
    a.bmat = FView<const double, 3>(bmat.data(), ed.nbrows, ed.ndim * ed.mnnel, ed.mnval);
    a.grav = grav;
    a.unk = unk;
    a.unk2 = unk2;
    a.unkinc = unkinc;
    a.depvn = depvn_v();
    a.depve = depve_v();
    a.hysnode = FView<double, 3>(hysnode.data(), 4, ed.numnp, 1);
    a.hyselem = FView<double, 2>(hyselem.data(), 4, ed.numel);
    a.elfactor = FView<const double, 2>(elfactor.data(), ed.ndim + 3, ed.numel);
    a.hvar = FView<double, 3>(hvar.data(), rd.dims.nhv, ed.mnval, ed.numel);
    a.salt_acc = salt_acc;
    a.grhs = grhs;
    return a;
  }

  // Element means of the unknowns at both levels, time-weighted, as the element loop forms them.
  FlowElement element(int iel, const FlowParams& p) {
    FlowElement e;
    e.iel = iel;
    e.ltype = ltype[static_cast<std::size_t>(iel - 1)];
    e.imat = 1;
    e.n = nnel[static_cast<std::size_t>(iel - 1)];
    e.npts = nvalel[static_cast<std::size_t>(iel - 1)];
    e.nodes = std::span<const int>(&lnods[static_cast<std::size_t>((iel - 1) * ed.mnnel)], static_cast<std::size_t>(e.n));
    // ve is the sum of the element's integration-point volumes.
    for (int pt = 1; pt <= e.npts; ++pt) e.ve += volgp[static_cast<std::size_t>((iel - 1) * ed.mnval + pt - 1)];
    auto mean = [&](std::vector<double>& u, int dof) {
      double s = 0.0;
      for (int k : e.nodes) s += u[static_cast<std::size_t>(eq(k, dof) - 1)];
      return s / e.n;
    };
    const double eps = p.epsilon;
    auto tw = [&](int dof) { return (1.0 - eps) * mean(unk, dof) + eps * mean(unk2, dof); };
    e.pl_th = p.ioptpl == 1 ? tw(p.iordpl) : p.plcons;
    // With ioptpc == 2 the unknown is a tanh of the liquid pressure, so atanh is applied to the
    // weighted mean, not to each node.
    if (p.ioptpl == 1 && p.ioptpc == 2) e.pl_th = std::atanh(e.pl_th);
    if (p.ioptpg == 1) {
      e.pg_th = tw(p.iordpg);
    } else if (p.ioptpg == 2) {
      auto dv = depvn_v();
      // With ioptpg == 2 the gas unknown of each node is added to the vapour pressure of that
      // node's own pl, t and depvn entry; depvn level 1 goes with unk and level 2 with unk2.
      auto pgl = [&](std::vector<double>& u, int level) {
        double s = 0.0;
        for (int k : e.nodes) {
          double pl = u[static_cast<std::size_t>(eq(k, p.iordpl) - 1)];
          if (p.ioptpc == 2) pl = std::atanh(pl);
          const double t = p.iopttemp == 1 ? u[static_cast<std::size_t>(eq(k, p.iordt) - 1)] : p.tcons;
          const double w = p.iordxhl >= 1 ? dv(level, p.iordxhl, k) : 0.0;
          s += u[static_cast<std::size_t>(eq(k, p.iordpg) - 1)] + vapour_pressure_p(pl, t, w, 0.0);
        }
        return s / e.n;
      };
      e.pg_th = (1.0 - eps) * pgl(unk, 1) + eps * pgl(unk2, 2);
    } else {
      e.pg_th = p.pgcons;
    }
    // With ioptpc == 1 the unknown is pl - pg, so pg_th must be known before this line adds it
    // back.
    if (p.ioptpl == 1 && p.ioptpc == 1) e.pl_th += e.pg_th;
    e.t_th = p.iopttemp == 1 ? tw(p.iordt) : p.tcons;
    if (p.ioptxws == 1 || p.ioptxws == 2) e.xws_solid = e.xws_th = tw(p.iordxws);
    e.nstep0 = 1;
    return e;
  }

  // One assembly: grhs and gmat zeroed, nodal dependent variables at the current iterate, then
  // every element.  Returns the failure flag of the element work.
  int assemble() {
    const FlowParams p = params();
    // The work is built once, from the parameters of the first call, and kept for all later calls.
    if (!work) work = std::make_unique<FlowWork>(p, tc->ch(), *memp);
    std::fill(grhs.begin(), grhs.end(), 0.0);
    std::fill(gmat.begin(), gmat.end(), 0.0);
    std::fill(salt_acc.begin(), salt_acc.end(), 0.0);
    work->failed = 0;
    // Nodal dependent variables are evaluated from unk2, so a test that changes unk2 and
    // reassembles sees them updated.
    nodal_depvar_start(p, 2, 2, unk2, depvn_v(), read_models().shared(), 0, *work);
    GlobalMatrix gm(ss, gmat, emat);
    const FlowArrays a = arrays();
    for (int iel = 1; iel <= ed.numel; ++iel) {
      FlowElement e = element(iel, p);
      // gradprod and bmat are shared scratch, refilled for each element before its preparation and
      // element call read them.
      shape_functions_ip(ed, tc->ch(), e.n, e.npts, element_gradn(FView<const double, 3>(gradn_v()), iel),
                         element_volgp(FView<const double, 2>(a.volgp), iel), e.ltype, a.gradprod,
                         FView<double, 3>(bmat.data(), ed.nbrows, ed.ndim * ed.mnnel, ed.mnval));
      flow_elem_prep(p, a, e, *work);
      flow_heat_element(p, a, gm, e, *work);
      // shares1 keeps the shares of element 1 from the latest assembly only.
      if (iel == 1) shares1 = work->out.shares;
    }
    return work->failed;
  }

  // Start-of-step dependent variables and element-node saturations from the old unknowns.
  void start_of_step() {
    const FlowParams p = params();
    if (!work) work = std::make_unique<FlowWork>(p, tc->ch(), *memp);
    nodal_depvar_upd(p, unk, depvn_v(), read_models().shared(), *work);
    if (p.ioptpl == 1) {
      auto dv = depve_v();
      for (int iel = 1; iel <= ed.numel; ++iel)
        for (int k = 1; k <= nnel[static_cast<std::size_t>(iel - 1)]; ++k) {
          // The nodal pressure goes through the same conversions as in element(): atanh for ioptpc
          // == 2, and adding pg for ioptpc == 1.
          const int node = lnods[static_cast<std::size_t>((iel - 1) * ed.mnnel + k - 1)];
          double pl = u_old(node, p.iordpl);
          if (p.ioptpc == 2) pl = std::atanh(pl);
          const double pg = p.gas() ? u_old(node, p.iordpg) : p.pgcons;
          if (p.ioptpc == 1) pl += pg;
          const double t = p.iopttemp == 1 ? u_old(node, p.iordt) : p.tcons;
          const RetentionInput in{pl, pg, t, dv(p.iordpor, iel), {}};
          // The saturation of element node k goes to depve row iordsl + k - 1. It comes from the
          // retention law whose type is itycl[5], the type of slot 6, with the parameters of
          // columns 6 and 66 of material 1.
          dv(p.iordsl + k - 1, iel) =
              retention_curve(itycl[5], LawParams{FView<const double, 3>(parcl_v()).column(6, 1)},
                              LawParams{FView<const double, 3>(parcl_v()).column(66, 1)}, in,
                              LawRequest::values(), 0, memp->retention)
                  .value;
        }
    }
  }

  // Matrix entry A(J, M) as assembled.
  double entry(int J, int M) {
    // A GlobalMatrix is built over gmat and emat on every call, so the entry read is whatever the
    // last assembly or solve left there.
    GlobalMatrix gm(ss, gmat, emat);
    return gm.entry(J, M);
  }

  // Solves the assembled system in place (grhs receives the correction).
  int solve() { return band_lu_solve(ss, gmat, grhs, ipiv); }

  FlowOptions opt;
  RunData rd;
  ElementDims ed;
  // TempChannels and LawMemory live on the heap, so their addresses stay the same when a
  // FlowProblem is moved, as when a helper returns one by value.
  std::unique_ptr<TempChannels> tc = std::make_unique<TempChannels>();
  std::unique_ptr<LawMemory> memp = std::make_unique<LawMemory>();
  LawMemory& memr() { return *memp; }
  // Created lazily by assemble() or start_of_step(), whichever runs first.
  std::unique_ptr<FlowWork> work;
  MaterialModelSet models;
  std::array<double, 21> shares1{};
  SystemSizes ss;
  std::vector<double> coord, gradn, volgp, nodwidth, section, gradprod, bmat, parcl;
  std::vector<double> unk, unk2, unkinc, grhs, depvn, depve, hysnode, hyselem, elfactor, hvar,
      salt_acc, grav, gmat, emat;
  // lnods is element-major with mnnel slots per element; itycl and ihysmat cover the single
  // material.
  std::vector<int> lnods, ltype, nnel, nvalel, itycl, ihysmat, ipiv;
};

}  // namespace porvane::flow::test
