// Element-by-element work over a mesh: geometry, gradient products and strain-displacement
// matrices, as the element loop forms them.
#pragma once

#include <algorithm>

#include "elements/flow_kernels.hpp"
#include "elements/mech_kernels.hpp"
#include "mesh_fixture.hpp"
#include "patches.hpp"

namespace porvane::test {

// Largest number of integration points over the patch's element types, never below 1; the mesh
// sizes its per-point arrays (mnval) with it.
inline int max_points(const Patch& p) {
  int m = 1;
  for (auto& e : p.elements) m = std::max(m, element_points(p.ndim, e.first));
  return m;
}

struct KernelMesh : Mesh {
  std::vector<double> gradprod, bmat;
  Channels ch;
  KernelMesh(const Patch& p, int iaxisym = 0)
      : Mesh(p.ndim, iaxisym, max_points(p), p.nodes, p.elements),
        ch(scratch_dir().string()) {
    geometry(ch);
    // One ndim x ndim block per node pair and per point; npairs is raised to 1 so a mesh with no
    // pairs still gets a block.
    gradprod.assign(static_cast<size_t>(d.ndim * d.ndim) * std::max(d.npairs, 1) * d.mnval, 0.0);
    // nbrows rows by ndim*mnnel columns for each point, enough for the element with the most
    // nodes.
    bmat.assign(static_cast<size_t>(d.nbrows) * d.ndim * d.mnnel * d.mnval, 0.0);
  }
  FView<double, 3> gp() { return view<3>(gradprod, d.ndim * d.ndim, std::max(d.npairs, 1), d.mnval); }
  FView<double, 3> bm() { return view<3>(bmat, d.nbrows, d.ndim * d.mnnel, d.mnval); }
  FView<const double, 2> ge(int e) { return element_gradn(FView<const double, 3>(g()), e); }
  FView<const double, 1> ve(int e) { return element_volgp(FView<const double, 2>(v()), e); }
  int n(int e) { return element_nodes(d.ndim, ltype[e - 1]); }
  int npts(int e) { return element_points(d.ndim, ltype[e - 1]); }
  // Products and matrices of element e.
  void prepare(int e) {
    // Overwrites gradprod and bmat for element e alone from its gradn and volgp, so geometry must
    // have run first (the constructor does it).
    shape_functions_ip(d, ch, n(e), npts(e), ge(e), ve(e), ltype[e - 1], gp(), bm());
  }
};

}  // namespace porvane::test
