// A small problem for the flux boundary conditions: nodes, their unknowns and dependent
// variables, parameter sets and a band matrix, with BcArrays over them.
#pragma once

#include <vector>

#include "boundary/flux_bc.hpp"
#include "system/global_matrix.hpp"
#include "system/system_sizes.hpp"

namespace porvane::boundary::test {

// Holds every array the flux boundary conditions read, sized from the constructor's options, and
// hands them out as views through arrays() and matrix().
struct FluxProblem {
  RunData rd;
  int numnp, ndf, ntypes;
  std::vector<int> ifluxnode;
  std::vector<double> coord, pflux, depvn, depve, nodvol, unk, unk2, grhs, dist, parcl;
  std::vector<double> tbcf, pl_interval, salt, gmat, hys;
  std::vector<double> elfactor;  // (ndim + 3, 4): element data, all 0 (no retention factors)
  std::vector<int> itycl, ihysmat;
  flow::MaterialModelSet models;
  SystemSizes sizes;
  std::vector<double> emat;

  // numnp nodes in ndim dimensions with the unknowns Pl, Pg, T as the options ask (in this
  // order) and the nodal dependent variables of the gas and liquid phases.
  FluxProblem(int nodes, int types, int ndim, int ioptpl, int ioptpg, int iopttemp,
              int mnnel = 4, int mxdifn = 3)
      : numnp(nodes), ntypes(types) {
    Options& o = rd.opts;
    o.ioptpl = ioptpl;
    o.ioptpg = ioptpg;
    o.iopttemp = iopttemp;
    StoragePositions& q = rd.seq;
    // Unknown positions are numbered in the order Pl, Pg, T, skipping any that are off, so ndf
    // counts the active ones: with Pl and T only, iordpl = 1, iordt = 2 and ndf = 2.
    int p = 0;
    if (ioptpl == 1) q.iordpl = ++p;
    if (ioptpg == 1) q.iordpg = ++p;
    if (iopttemp == 1) q.iordt = ++p;
    ndf = p;
    int c = 0;
    // Nodal values 1 and 2 are the old and new levels, and each active unknown adds one derivative
    // slot after them: with all three, idvnpl = 3, idvnpg = 4, idvnt = 5 and nvdvn = 5.
    q.idvnpl = ioptpl == 1 ? 3 : 0;
    if (ioptpl == 1) ++c;
    if (ioptpg == 1) q.idvnpg = ++c + 2;
    if (iopttemp == 1) q.idvnt = ++c + 2;
    q.nvdvn = c + 2;
    if (ioptpl == 1) {
      q.iordxwg = 1;
      q.iordrhog = 2;
      q.iordxal = ioptpg == 1 ? 3 : 0;
      // Without gas pressure there is no dissolved-air variable, so the liquid density moves up to
      // variable 3.
      q.iordrhol = ioptpg == 1 ? 4 : 3;
      q.ndvn = ioptpg == 1 ? 4 : 3;
    }
    q.ndve = 4;
    q.iordsl = 1;
    Dimensions& d = rd.dims;
    d.numnp = numnp;
    d.ndim = ndim;
    d.ndf = ndf;
    d.numnu = numnp * ndf;
    d.nfluxtype = types;
    d.nfdtype = 1;
    d.npflux = 40;
    d.nummat = 1;
    rd.info.theta = 1.0;
    rd.ts.epsilon = 1.0;
    rd.ts.timei = 0.0;
    rd.ts.timef = 100.0;
    rd.ts.time = 0.0;
    rd.ts.dtime = 10.0;
    ifluxnode.assign(3 * numnp, 0);
    coord.assign(ndim * numnp, 0.0);
    pflux.assign(40 * types, 0.0);
    depvn.assign(q.nvdvn * q.ndvn * numnp, 0.0);
    depve.assign(4 * 4, 0.0);
    elfactor.assign(static_cast<std::size_t>(ndim + 3) * 4, 0.0);
    nodvol.assign(numnp, 1.0);
    unk.assign(3 * d.numnu, 0.0);
    unk2.assign(3 * d.numnu, 0.0);
    grhs.assign(d.numnu, 0.0);
    dist.assign((1 + types) * numnp, 0.0);
    parcl.assign(10 * 200, 0.0);
    itycl.assign(200, 0);
    ihysmat.assign(1, 0);
    pl_interval.assign(numnp, 0.0);
    salt.assign(numnp, 0.0);
    sizes = SystemSizes::band_storage(numnp, ndf, ndim, mnnel, mxdifn);
    gmat.assign(sizes.gmat_size(), 0.0);
  }
  // Adds nc component unknowns after the others (chemistry).
  void add_components(int nc) {
    ndf += nc;
    rd.dims.ndf = ndf;
    rd.dims.numnu = numnp * ndf;
    unk.assign(3 * rd.dims.numnu, 0.0);
    unk2.assign(3 * rd.dims.numnu, 0.0);
    grhs.assign(rd.dims.numnu, 0.0);
    // Reuses the element sizes from the constructor, and zeroes the unknowns, right-hand side and
    // matrix, so call it before setting any of them.
    sizes = SystemSizes::band_storage(numnp, ndf, rd.dims.ndim, sizes.mnnel, sizes.mxdifn);
    gmat.assign(sizes.gmat_size(), 0.0);
  }
  // One-based accessors: pflux holds 40 parameters per type, the unknowns and the right-hand side
  // hold ndf entries per node, and depvn runs value fastest, then variable, then node.
  double& P(int k, int type) { return pflux[40 * (type - 1) + k - 1]; }
  double& u2(int n, int p) { return unk2[(n - 1) * ndf + p - 1]; }
  double& u(int n, int p) { return unk[(n - 1) * ndf + p - 1]; }
  double& dv(int value, int var, int n) {
    return depvn[(static_cast<std::size_t>(n - 1) * rd.seq.ndvn + var - 1) * rd.seq.nvdvn + value - 1];
  }
  double rhs(int n, int p) const { return grhs[(n - 1) * ndf + p - 1]; }

  // The views point into the vectors, so call this again after add_components. The material models
  // are read again from itycl and parcl on each call.
  BcArrays arrays() {
    BcArrays a;
    a.ifluxnode = {ifluxnode.data(), numnp, 3};
    a.coord = {coord.data(), rd.dims.ndim, numnp};
    a.pflux = {pflux.data(), 40, ntypes};
    // A boundary-condition table counts as read only when tbcf has entries, three per row.
    a.bcf.read = !tbcf.empty();
    a.bcf.tbcf = {tbcf.data(), 3, static_cast<int>(tbcf.size() / 3)};
    a.bcf.ncolbcf = 2;
    a.bcf.nrowbcf = static_cast<int>(tbcf.size() / 3);
    a.bcf.facttime = 1.0;
    a.depvn = {depvn.data(), rd.seq.nvdvn, rd.seq.ndvn, numnp};
    a.depve = {depve.data(), 4, 4};
    a.elfactor = {elfactor.data(), rd.dims.ndim + 3, 4};
    a.nodvol = nodvol;
    a.unk = {unk.data(), static_cast<int>(rd.dims.numnu), 3};
    a.unk2 = {unk2.data(), static_cast<int>(rd.dims.numnu), 3};
    a.pl_interval = pl_interval;
    a.salt_flow = salt;
    a.grhs = grhs;
    a.dist = {dist.data(), 1 + ntypes, numnp};
    // The models of the material, read from the table as it stands.
    models = flow::MaterialModelSet::read(
        {FView<const int, 2>(itycl.data(), 200, 1), FView<const double, 3>(parcl.data(), 10, 200, 1)});
    a.models = &models;
    a.ihysmat = ihysmat;
    return a;
  }
  GlobalMatrix matrix() { return GlobalMatrix(sizes, gmat, emat); }
  // Only the right-hand side and the matrix are zeroed, so a later assembly starts from nothing
  // while the unknowns stay as set.
  void clear() {
    std::fill(grhs.begin(), grhs.end(), 0.0);
    std::fill(gmat.begin(), gmat.end(), 0.0);
  }
};

}  // namespace porvane::boundary::test
