// A small problem for the tests of the element loop: the run data and the work arrays of a
// mesh (element geometry computed), one or two materials with the default laws, band or
// block-sparse storage, and the element loop of the run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/work_arrays.hpp"
#include "elements/element_dims.hpp"
#include "elements/element_geometry.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/law_defaults.hpp"
#include "input/general_data_input.hpp"
#include "assembly/element_loop.hpp"
#include "mechanics/stress_point_mechanics.hpp"
#include "system/global_matrix.hpp"
#include "system/sparse_pattern.hpp"

namespace porvane::testing {

struct LoopOptions {
  int ioptdispl = 0, ioptpl = 0, ioptpg = 0, iopttemp = 0, ioptpc = 0;
  int ioptxhl = 0;  // 1: salt in the liquid
  int iopthys = 0;  // 1: hysteretic retention states of the nodes and elements
  int atm_rows = 0;  // > 0: an atmospheric table of atm_rows rows and 14 columns
  int isolve = isolve_band_lu;
  int nummat = 1;
  int nfluxtype = 0;  // flux boundary-condition types (40 parameters each)
  int iaxisym = 0;    // 2-D: 1 x is the radius, 2 y is the radius
  // The mechanics of a run that solves displacements (stress points and element terms) in
  // place of the held one.
  bool element_terms = false;
  int nhv = 0;            // history variables of every stress point
  mech::ModelSet models;  // the advanced models of the element terms (none by default)
  double epsilon = 1.0, theta = 1.0, dtime = 1.0;
  double plcons = -1e20, pgcons = 0.1, tcons = 20.0;
};

class LoopProblem {
 public:
  // nodes: coordinates node after node; elements: (ltype, node list, material).
  struct Element {
    int ltype;
    std::vector<int> nodes;
    int imat = 1;
  };
  LoopProblem(int ndim, const std::vector<std::vector<double>>& nodes,
              const std::vector<Element>& elements, const LoopOptions& o)
      : dir_(std::filesystem::temp_directory_path() /
             ("porvane-eloop-" + std::to_string(::getpid()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
    std::filesystem::create_directories(dir_);
    ch = std::make_unique<Channels>(dir_.string());
    Dimensions& d = rd.dims;
    d.ndim = ndim;
    d.numnp = static_cast<int>(nodes.size());
    d.numel = static_cast<int>(elements.size());
    d.nummat = o.nummat;
    d.mnnel = 0;
    d.mnval = 1;
    for (const auto& e : elements) {
      d.mnnel = std::max<int>(d.mnnel, static_cast<int>(e.nodes.size()));
      d.mnval = std::max(d.mnval, element_points(ndim, e.ltype));
    }
    Options& op = rd.opts;
    op.ioptdispl = o.ioptdispl;
    op.ioptpl = o.ioptpl;
    op.ioptpg = o.ioptpg;
    op.iopttemp = o.iopttemp;
    op.ioptpc = o.ioptpc;
    op.ioptxhl = o.ioptxhl;
    op.iopthys = o.iopthys;
    if (o.iopthys == 1) d.nhys = {4, d.numnp, d.nummat, 4, d.numel, d.numel};
    op.ioptxwg = 1;
    op.ioptxal = 1;
    int f = o.ioptdispl == 1 ? ndim : 0;
    if (o.ioptpl == 1) rd.seq.iordpl = ++f;
    if (o.ioptpg != 0) rd.seq.iordpg = ++f;
    if (o.iopttemp == 1) rd.seq.iordt = ++f;
    d.ndf = std::max(f, 1);
    d.numnu = 1LL * d.numnp * d.ndf;
    d.isolve = o.isolve;
    d.nstress = o.ioptdispl == 1 ? 6 : 1;
    d.nelstr = o.ioptdispl == 1 ? d.numel : 1;
    d.ndim2 = ndim * ndim;
    d.nnpair = d.mnnel * (d.mnnel - 1) / 2;
    d.nstrel = ndim == 2 ? 4 : ndim * (ndim + 1) / 2;
    d.iaxisym = o.iaxisym;
    d.nshp = ndim == 2 ? 21 + (o.iaxisym > 0 ? 1 : 0) : (d.mnval < 2 ? 4 * ndim : 10 * ndim + 10);
    d.nshpip = d.mnval + (d.mnval >= 2 ? 1 : 0);
    d.nmatflag = d.nummat;
    d.nhv = o.nhv;
    d.ntep = o.nhv < 6 ? 1 : 80;
    if (o.nfluxtype > 0) {
      d.nfluxtype = o.nfluxtype;
      d.npflux = 40;
    }
    input::compute_storage_positions(rd);
    if (o.atm_rows > 0) {
      rd.seq.nrowatm = o.atm_rows;
      rd.seq.ncolatm = 14;
      rd.units.atm_unit = 103;
    }
    rd.info.theta = o.theta;
    rd.info.plcons = o.plcons;
    rd.info.pgcons = o.pgcons;
    rd.info.tcons = o.tcons;
    rd.ts.epsilon = o.epsilon;
    rd.ts.dtime = o.dtime;
    rd.ts.time = 0.0;
    rd.ts.timei = 0.0;
    rd.ts.timef = 10.0 * o.dtime;
    rd.ts.nstep = 2;
    rd.ts.iter = 2;

    // Connectivity and the storage of the global matrix.
    mesh_lnods.assign(static_cast<std::size_t>(d.mnnel * d.numel), 0);
    int mxdifn = 1;
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const auto& nd = elements[e].nodes;
      for (std::size_t k = 0; k < nd.size(); ++k) {
        mesh_lnods[e * static_cast<std::size_t>(d.mnnel) + k] = nd[k];
        for (int b : nd) mxdifn = std::max(mxdifn, std::abs(nd[k] - b));
      }
    }
    if (o.isolve == isolve_band_lu) {
      ss = SystemSizes::band_storage(d.numnp, d.ndf, ndim, d.mnnel, mxdifn);
      d.mxdifn = mxdifn;
      d.mbandt = ss.mbandt;
    } else {
      ss = SystemSizes::block_sparse_storage(d.numnp, d.ndf, ndim, d.mnnel, d.numnp * d.numnp);
      d.nz = ss.nz;
    }
    d.mbndg = ss.mbndg;
    d.mbndh = ss.mbndh;
    d.mbndl = d.mbndoff = ss.mbndl;
    d.ldgmat = ss.ldgmat;
    d.ncgmat = ss.ncgmat;
    d.ncgsvec = ss.ncgsvec;

    wa.allocate(array_extents(rd));
    wa.zero_arrays();
    std::copy(mesh_lnods.begin(), mesh_lnods.end(), wa.lnods.begin());
    for (std::size_t e = 0; e < elements.size(); ++e) {
      wa.imatel[e] = elements[e].imat;
      wa.ltype[e] = elements[e].ltype;
      wa.nnel[e] = static_cast<int>(elements[e].nodes.size());
      wa.nvalel[e] = element_points(ndim, elements[e].ltype);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
      for (int a = 0; a < ndim; ++a) wa.coord[i * static_cast<std::size_t>(ndim) + static_cast<std::size_t>(a)] = nodes[i][static_cast<std::size_t>(a)];
    // Law variants as the material reader defaults them.
    std::fill(wa.itycl.begin(), wa.itycl.end(), 1);
    for (int m = 1; m <= d.nummat; ++m) {
      for (int icl : {21, 33, 34, 70, 71, 72, 73, 75, 77, 78, 81, 83, 86, 90}) wa.itycl_view(rd)(icl, m) = 0;
      wa.itycl_view(rd)(25, m) = wa.itycl_view(rd)(26, m) = 3;
      for (int icl : {3, 4, 32, 33, 34, 35, 36, 73}) wa.itycl_view(rd)(icl, m) = 0;
    }
    flow::apply_law_defaults(wa.parcl_view(rd));
    std::fill(wa.node_activity.begin(), wa.node_activity.end(), 1000);

    if (o.isolve == isolve_cgs_sparse) {
      // Node-element incidence and the block pattern.
      int mx = 1;
      std::vector<std::vector<int>> of(static_cast<std::size_t>(d.numnp));
      for (int e = 1; e <= d.numel; ++e)
        for (int k = 1; k <= wa.nnel[static_cast<std::size_t>(e - 1)]; ++k)
          of[static_cast<std::size_t>(wa.lnods[static_cast<std::size_t>((e - 1) * d.mnnel + k - 1)] - 1)].push_back(e);
      for (auto& v : of) mx = std::max<int>(mx, static_cast<int>(v.size()));
      nodelem.assign(static_cast<std::size_t>(mx * d.numnp), 0);
      for (std::size_t n = 0; n < of.size(); ++n)
        for (std::size_t k = 0; k < of[n].size(); ++k) nodelem[n * static_cast<std::size_t>(mx) + k] = of[n][k];
      sparse_structure(FView<const int, 2>(wa.lnods_view(rd)), FView<const int, 2>(nodelem.data(), mx, d.numnp),
                       wa.nnel, wa.iasp, wa.jasp, ss, *ch, rd.units.genout_unit);
    }
    geometry();
    params = flow::FlowParams::from(rd);
    read_models();
    if (o.element_terms) {
      stress_points = std::make_unique<mechanics::StressPointMechanics>(laws.retention, o.models);
      stress_points->start(rd);
    }
    mechanics::MechanicsService& m = stress_points ? *stress_points : static_cast<mechanics::MechanicsService&>(mech);
    loop = std::make_unique<assembly::ElementLoop>(*ch, rd, params, models, laws, atm,
                                                   assembly::Services{m, chem});
  }
  ~LoopProblem() {
    loop.reset();
    stress_points.reset();
    ch.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void geometry() {
    const ElementDims ed = element_dims(rd);
    section.assign(static_cast<std::size_t>(rd.dims.numel), 1.0);
    nodwidth.assign(static_cast<std::size_t>(rd.dims.numnp), 1.0);
    GeometryArrays g;
    g.coord = view<2>(std::as_const(wa.coord), rd.dims.ndim, rd.dims.numnp);
    g.lnods = wa.lnods_view(rd);
    g.ltype = view<1>(std::as_const(wa.ltype), rd.dims.numel);
    g.gradn = view<3>(wa.shpdat, ed.ngradn1, ed.ngradn2, rd.dims.numel);
    g.volgp = view<2>(wa.ipvol, ed.mnval, rd.dims.numel);
    g.nodwidth = view<1>(std::as_const(nodwidth), rd.dims.numnp);
    g.itycl = FView<const int, 2>(wa.itycl_view(rd));
    g.parcl = FView<const double, 3>(wa.parcl_view(rd));
    g.section = view<1>(std::as_const(section), rd.dims.numel);
    element_geometry(ed, *ch, g);
  }

  double& par(int i, int icl_number, int imat = 1) { return wa.parcl_view(rd)(i, icl_number, imat); }
  // The models of the materials from the table as it stands, as the run builds them after a
  // material reading.
  void read_models() {
    models = flow::MaterialModelSet::read(
        {FView<const int, 2>(wa.itycl_view(rd)), FView<const double, 3>(wa.parcl_view(rd))});
  }
  int eq(int node, int dof) const { return (node - 1) * rd.dims.ndf + dof; }
  double& u_old(int node, int dof) { return wa.unk[static_cast<std::size_t>(eq(node, dof) - 1)]; }
  double& u_new(int node, int dof) { return wa.unk2[static_cast<std::size_t>(eq(node, dof) - 1)]; }
  // Porosity, isotropic permeability and conductivities of every element.
  void set_elements(double perm, double por, double lam_dry = 0.0, double lam_sat = 0.0) {
    auto dv = wa.depve_view(rd);
    const auto& q = rd.seq;
    for (int e = 1; e <= rd.dims.numel; ++e) {
      dv(q.iordpor, e) = por;
      if (q.iordperm > 0) {
        dv(q.iordperm, e) = perm;
        if (rd.dims.ndim >= 2) dv(q.iordperm + 2, e) = perm;
        if (rd.dims.ndim == 3) dv(q.iordperm + 5, e) = perm;
      }
      if (q.iordtherm > 0) {
        dv(q.iordtherm, e) = lam_dry;
        dv(q.iordtherm + 1, e) = lam_sat;
      }
    }
  }

  // One assembly with gmat and grhs zeroed first, after the nodal dependent variables of the
  // current iterate (as the time loop has them computed before every assembly).
  // The settings and the models are taken again from the general data and the material table,
  // as the run does after a time card (a test may change them between assemblies).
  int assemble(assembly::LoopInputs in = {}) {
    params = flow::FlowParams::from(rd);
    read_models();
    flow::nodal_depvar_start(params, 2, 2, std::span<const double>(wa.unk2.data(), static_cast<std::size_t>(rd.dims.numnu)),
                             wa.depvn_view(rd), models.shared(), 0, loop->flow_work());
    std::fill(wa.grhs.begin(), wa.grhs.end(), 0.0);
    std::fill(wa.gmat.begin(), wa.gmat.end(), 0.0);
    if (in.nodwidth.empty()) in.nodwidth = nodwidth;
    return loop->element_loop(*ch, rd, wa, in);
  }

  // The assembled matrix as a dense one (numnu x numnu, by rows).
  std::vector<double> dense() {
    GlobalMatrix gm(ss, wa.gmat, wa.emat, wa.iasp, wa.jasp);
    const int nu = ss.numnu;
    std::vector<double> a(static_cast<std::size_t>(nu * nu));
    for (int i = 1; i <= nu; ++i)
      for (int j = 1; j <= nu; ++j) a[static_cast<std::size_t>((i - 1) * nu + j - 1)] = gm.entry(i, j);
    return a;
  }
  // Everything written on a channel without a file of its own (fort.<unit>).
  std::string text(int unit) {
    ch->flush_all();
    std::ifstream f(dir_ / ("fort." + std::to_string(unit)));
    std::stringstream t;
    t << f.rdbuf();
    return t.str();
  }
  double entry(int i, int j) {
    GlobalMatrix gm(ss, wa.gmat, wa.emat, wa.iasp, wa.jasp);
    return gm.entry(i, j);
  }

  RunData rd;
  WorkArrays wa;
  SystemSizes ss;
  std::unique_ptr<Channels> ch;
  flow::FlowParams params;
  flow::MaterialModelSet models;
  flow::LawMemory laws;
  boundary::AtmModelState atm;
  mechanics::HeldMechanics mech;
  std::unique_ptr<mechanics::StressPointMechanics> stress_points;
  chemistry::NoChemistry chem;
  std::unique_ptr<assembly::ElementLoop> loop;
  std::vector<int> mesh_lnods, nodelem;
  std::vector<double> section, nodwidth;

 private:
  std::filesystem::path dir_;
};

// A bar of n two-node elements of length len along x, in one dimension.
inline std::unique_ptr<LoopProblem> bar_1d(int n, double len, const LoopOptions& o,
                                           const std::vector<int>& materials = {}) {
  std::vector<std::vector<double>> nodes;
  std::vector<LoopProblem::Element> els;
  for (int i = 0; i <= n; ++i) nodes.push_back({len * i / n});
  for (int e = 1; e <= n; ++e)
    els.push_back({1, {e, e + 1}, materials.empty() ? 1 : materials[static_cast<std::size_t>(e - 1)]});
  return std::make_unique<LoopProblem>(1, nodes, els, o);
}

// A 2-D mesh of nx x ny four-node elements (ltype 2) on the unit square; element (i, j) of
// material material(i, j) (all of material 1 by default).
inline std::unique_ptr<LoopProblem> quads_2d(int nx, int ny, const LoopOptions& o,
                                             const std::function<int(int, int)>& material = {}) {
  std::vector<std::vector<double>> nodes;
  std::vector<LoopProblem::Element> els;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) nodes.push_back({1.0 * i / nx, 1.0 * j / ny});
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      els.push_back({2, {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)},
                     material ? material(i, j) : 1});
  return std::make_unique<LoopProblem>(2, nodes, els, o);
}

}  // namespace porvane::testing
