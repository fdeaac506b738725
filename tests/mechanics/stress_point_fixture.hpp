// A mesh of mechanical elements with the run's arrays as the stress-point loop reads them:
// displacements only (ndf = ndim), liquid and gas pressure and temperature held at their
// constants, one or two materials.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "../elements/kernel_fixture.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "mechanics/stress_point_mechanics.hpp"

namespace porvane::mechanics::test {

using porvane::test::Patch;

struct StressMesh {
  RunData rd;
  WorkArrays wa;
  std::filesystem::path dir;
  std::unique_ptr<Channels> ch;
  Patch patch;

  StressMesh(const Patch& p, int nhv, int nummat = 1) : patch(p) {
    // The geometry of the elements, as the preparation forms it.
    porvane::test::KernelMesh km(p);
    dir = porvane::test::scratch_dir();
    ch = std::make_unique<Channels>(dir.string());
    const ElementDims& ed = km.d;
    Dimensions& d = rd.dims;
    d.ndim = ed.ndim;
    d.numnp = ed.numnp;
    d.numel = ed.numel;
    d.mnnel = ed.mnnel;
    d.mnval = ed.mnval;
    d.nummat = nummat;
    d.nhv = nhv;
    d.ndf = ed.ndim;
    d.numnu = static_cast<long long>(d.numnp) * d.ndf;
    d.nstress = 6;
    d.ntep = nhv < 6 ? 1 : 80;  // as the dimension cards set it
    d.nelstr = d.numel;
    d.nshp = ed.ngradn1;
    d.nshpip = ed.ngradn2;
    d.nnpair = ed.npairs;
    d.nstrel = ed.nbrows;
    rd.seq.ndve = 1;
    rd.seq.iordpor = 1;
    rd.seq.nvdvn = 2;
    rd.seq.ndvn = 1;
    rd.opts.ioptdispl = 1;
    rd.info.plcons = -1e11;  // no degree of saturation
    rd.info.pgcons = 0.1;
    rd.info.tcons = 20.0;
    rd.info.theta = 1.0;
    rd.info.nthreads = 1;
    rd.ts.epsilon = 1.0;
    rd.ts.dtime = 1.0;
    rd.ts.time = 0.0;
    rd.ts.nstep_int0 = 1;
    auto sz = [](long long n) { return static_cast<std::size_t>(std::max(n, 0LL)); };
    wa.ltype = km.ltype;
    wa.lnods = km.lnods;
    wa.imatel.assign(sz(d.numel), 1);
    wa.nnel.assign(sz(d.numel), 0);
    wa.nvalel.assign(sz(d.numel), 0);
    for (int e = 1; e <= d.numel; ++e) {
      wa.nnel[sz(e - 1)] = km.n(e);
      wa.nvalel[sz(e - 1)] = km.npts(e);
    }
    wa.shpdat = km.gradn;
    wa.itycl.assign(sz(1LL * d.nicl * nummat), 0);
    wa.parcl.assign(sz(1LL * d.mpar * d.nicl * nummat), 0.0);
    wa.depve.assign(sz(d.numel), 0.3);
    wa.depvn.assign(sz(2LL * d.numnp), 0.0);
    wa.orient.assign(sz(1LL * d.ndim * d.numel), 0.0);
    wa.unk.assign(sz(3 * d.numnu), 0.0);
    wa.unk2.assign(sz(3 * d.numnu), 0.0);
    wa.grhs.assign(sz(d.numnu), 0.0);
    wa.porrate.assign(sz(d.numel), 0.0);
    wa.matflag.assign(sz(nummat), 0);
    wa.stress.assign(sz(6LL * d.mnval * d.numel * 2), 0.0);
    wa.stress_new.assign(sz(6LL * d.mnval * d.numel), 0.0);
    wa.hvar.assign(sz(1LL * std::max(nhv, 1) * d.mnval * d.numel), 0.0);
  }
  ~StressMesh() {
    ch.reset();
    std::filesystem::remove_all(dir);
  }

  // Law card of material m: variant and P1, P2, ...
  void law(int m, int icl_number, int variant, std::initializer_list<double> p) {
    wa.itycl_view(rd)(icl_number, m) = variant;
    int k = 1;
    for (double x : p) wa.parcl_view(rd)(k++, icl_number, m) = x;
  }
  // Displacement field u(x) of the current iterate (unk2), the start of the step at 0.
  void displace(const std::function<std::array<double, 3>(const std::vector<double>&)>& u) {
    const auto unk2 = wa.unk2_view(rd);
    for (int n = 1; n <= rd.dims.numnp; ++n) {
      const auto v = u(patch.nodes[static_cast<std::size_t>(n - 1)]);
      for (int c = 1; c <= rd.dims.ndim; ++c) {
        const idx_t i = static_cast<idx_t>(n - 1) * rd.dims.ndf + c;
        unk2(i, 1) = v[static_cast<std::size_t>(c - 1)];
        unk2(i, 3) = v[static_cast<std::size_t>(c - 1)];
      }
    }
  }
  // One call of the loop at iteration iter of step nstep.
  StressStatus call(MechanicsService& mech, int nstep, int iter, int stepcut = 0) {
    rd.ts.nstep = nstep;
    rd.ts.iter = iter;
    return mech.stress_update_loop(*ch, rd, wa, StressLoopInputs{stepcut});
  }
  FView<double, 3> stress_new() { return view<3>(wa.stress_new, 6, rd.dims.mnval, rd.dims.numel); }
  FView<double, 4> stress() { return wa.stress_view(rd); }
  FView<double, 3> hvar() { return wa.hvar_view(rd); }
  int npts(int e) const { return wa.nvalel[static_cast<std::size_t>(e - 1)]; }
  std::string listing() {
    ch->flush_all();
    return porvane::test::slurp(dir / "fort.111");
  }
};

// Isotropic elasticity: D eps for the engineering strain eps (xx, yy, zz, xy, yz, zx).
inline std::array<double, 6> isotropic_stress(double e, double nu, const std::array<double, 6>& eps) {
  const double lam = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
  const double tr = eps[0] + eps[1] + eps[2];
  std::array<double, 6> s{};
  for (int i = 0; i < 3; ++i) s[static_cast<std::size_t>(i)] = lam * tr + 2 * mu * eps[static_cast<std::size_t>(i)];
  for (int i = 3; i < 6; ++i) s[static_cast<std::size_t>(i)] = mu * eps[static_cast<std::size_t>(i)];
  return s;
}

}  // namespace porvane::mechanics::test
