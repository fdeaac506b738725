// The non-local averaging of the rock model as the stress-point mechanics keeps it: which points
// take part (from the elements' materials, types and point counts), where they lie (the
// element's shape values at each point over the current nodal coordinates), their neighbours
// and weights, and the averaged hardening measure of every point (history value 2, the end
// value of the model's first state value) after every stress integration.
#include <algorithm>

#include "mechanics/argillite/nonlocal.hpp"
#include "mechanics/stress_point_mechanics.hpp"

namespace porvane::mechanics {

namespace {

// What the averaging reads of the elements and the materials of the run.
struct NonlocalMesh {
  std::vector<argillite::NonlocalElement> elements;
  std::vector<mech::MaterialColumns> materials;
};

NonlocalMesh nonlocal_mesh(const RunData& rd, const StressPointArrays& a) {
  const Dimensions& d = rd.dims;
  NonlocalMesh m;
  m.materials.reserve(usize(d.nummat));
  for (int imat = 1; imat <= d.nummat; ++imat)
    m.materials.push_back(mech::MaterialColumns::of(a.parcl, a.itycl, imat));
  m.elements.reserve(usize(d.numel));
  for (int iel = 1; iel <= d.numel; ++iel)
    m.elements.push_back({a.imatel(iel) - 1, a.ltype(iel), std::min<int>(a.nvalel(iel), d.mnval)});
  return m;
}

}  // namespace

void StressPointMechanics::nonlocal_select(const RunData& rd, WorkArrays& wa) {
  const StressPointArrays a = StressPointArrays::of(rd, wa);
  const NonlocalMesh m = nonlocal_mesh(rd, a);
  argillite::nonlocal_select(nl_, rd.dims.ndim, m.elements, m.materials);
}

// The point coordinates: x = sum over the element's nodes of N_a(k) x_a, the shape values
// following the ndim x nnode gradients in the point's column of the element geometry.
void StressPointMechanics::nonlocal_points(const RunData& rd, WorkArrays& wa) {
  const StressPointArrays a = StressPointArrays::of(rd, wa);
  const NonlocalMesh m = nonlocal_mesh(rd, a);
  const int ndim = rd.dims.ndim;
  std::vector<std::array<double, 3>> x;
  std::vector<double> n;
  auto coords = [&](int e, int k) {
    const int nnode = a.nnel(e);
    x.assign(usize(nnode), {0.0, 0.0, 0.0});
    n.assign(usize(nnode), 0.0);
    for (int node = 1; node <= nnode; ++node) {
      for (int c = 1; c <= ndim; ++c) x[usize(node - 1)][usize(c - 1)] = a.coord(c, a.lnods(node, e));
      if (a.ltype(e) != 1) n[usize(node - 1)] = a.gradn(ndim * nnode + node, k, e);
    }
    return argillite::nonlocal_point_coordinates(a.ltype(e), x, n);
  };
  argillite::nonlocal_points(nl_, m.elements, m.materials, coords);
}

void StressPointMechanics::nonlocal_weights(const RunData& rd, WorkArrays& wa) {
  const StressPointArrays a = StressPointArrays::of(rd, wa);
  const NonlocalMesh m = nonlocal_mesh(rd, a);
  argillite::nonlocal_weights(nl_, m.elements, m.materials);
}

void StressPointMechanics::nonlocal_average(const RunData& rd, WorkArrays& wa) {
  average_nonlocal(rd, StressPointArrays::of(rd, wa));
}

void StressPointMechanics::average_nonlocal(const RunData& rd, const StressPointArrays& a) {
  if (nl_.npoints < 1) return;
  const Dimensions& d = rd.dims;
  argillite::nonlocal_average(nl_, [&](int e, int k) {
    return d.nhv >= 2 && e <= d.nelstr ? a.hvar(2, k, e) : 0.0;
  });
}

NonlocalValues StressPointMechanics::nonlocal() const {
  return {nl_.npoints, nl_.first, nl_.value};
}

}  // namespace porvane::mechanics
