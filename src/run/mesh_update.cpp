// Element geometry of the run and the mesh coordinate update.
#include "run/mesh_update.hpp"

#include <utility>
#include <vector>

#include "elements/element_geometry.hpp"
#include "elements/nodal_volumes.hpp"
#include "run/boundary_services.hpp"
#include "flow/porosity_updates.hpp"
#include "run/time_loop.hpp"

namespace porvane::run {

namespace {

// Resizes nodwidth to numnp zeros only when its size differs, so earlier widths survive. The
// sections are saved from ipvol once (when their size is not numel), before element_geometry can
// overwrite ipvol.
void ensure_mesh_extras(const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  if (sc.nodwidth.size() != static_cast<std::size_t>(rd.dims.numnp))
    sc.nodwidth.assign(static_cast<std::size_t>(rd.dims.numnp), 0.0);
  if (sc.section.size() != static_cast<std::size_t>(rd.dims.numel)) {
    // The element-data value of every element, as the grid reader left it in the first
    // point volume, kept apart so that every recomputation applies it again.
    sc.section.assign(static_cast<std::size_t>(rd.dims.numel), 0.0);
    save_element_sections(view<2>(std::as_const(wa.ipvol), rd.dims.mnval, rd.dims.numel),
                          FView<double, 1>(sc.section.data(), rd.dims.numel));
  }
}

}  // namespace

void compute_element_geometry(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  ensure_mesh_extras(rd, wa, sc);
  const ElementDims d = element_dims(rd);
  const Dimensions& dm = rd.dims;
  GeometryArrays a;
  // The first ndim × numnp entries of coord, which is coordinate set 1.
  a.coord = FView<const double, 2>(wa.coord.data(), dm.ndim, dm.numnp);
  a.lnods = wa.lnods_view(rd);
  a.ltype = FView<const int, 1>(wa.ltype.data(), dm.numel);
  // gradn and volgp are the only non-const views passed in, over shpdat and ipvol.
  a.gradn = view<3>(wa.shpdat, dm.nshp, dm.nshpip, dm.numel);
  a.volgp = view<2>(wa.ipvol, dm.mnval, dm.numel);
  a.nodwidth = FView<const double, 1>(sc.nodwidth.data(), dm.numnp);
  a.itycl = FView<const int, 2>(wa.itycl_view(rd));
  a.parcl = FView<const double, 3>(wa.parcl_view(rd));
  a.section = FView<const double, 1>(sc.section.data(), dm.numel);
  element_geometry(d, ch, a);
}

void compute_nodal_volumes(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  ensure_mesh_extras(rd, wa, sc);
  const ElementDims d = element_dims(rd);
  const Dimensions& dm = rd.dims;
  NodalVolumeArrays a;
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.ltype = FView<const int, 1>(wa.ltype.data(), dm.numel);
  a.nnel = FView<const int, 1>(wa.nnel.data(), dm.numel);
  a.volgp = view<2>(wa.ipvol, dm.mnval, dm.numel);
  a.vnode = FView<double, 1>(wa.nodvol.data(), dm.numnp);
  a.nodwidth = FView<const double, 1>(sc.nodwidth.data(), dm.numnp);
  // One flag per material, with material m at index m - 1: 1 when its construction is removed, 0
  // otherwise.
  std::vector<int> removed(static_cast<std::size_t>(dm.nummat), 0);
  for (int m = 1; m <= dm.nummat; ++m)
    removed[static_cast<std::size_t>(m - 1)] = sc.models.material(m).construction.removed() ? 1 : 0;
  a.removed = removed;
  a.imatel = FView<const int, 1>(wa.imatel.data(), dm.numel);
  nodal_volumes(d, ch, rd.units.genout_unit, a, rd.opts.iflag2);
}

void update_coords(const RunData& rd, WorkArrays& wa) {
  const int ndim = rd.dims.ndim, ndf = rd.dims.ndf, numnp = rd.dims.numnp;
  const auto coord = wa.coord_view(rd);
  // Without a second coordinate set there is no reference to add displacements to, so the
  // coordinates stay as they are.
  if (coord.extent(3) < 2) return;
  // With iupdc 1, or at iteration 0, the reference set 2 takes the current coordinates before the
  // displacement is added to them.
  if (rd.opts.iupdc == 1 || rd.ts.iter == 0)
    for (int n = 1; n <= numnp; ++n)
      for (int k = 1; k <= ndim; ++k) coord(k, n, 2) = coord(k, n, 1);
  for (int n = 1; n <= numnp; ++n)
    for (int k = 1; k <= ndim; ++k) {
      // The unknowns hold ndf values per node, and the displacement components come first. For
      // example, with ndf = 3, node 2 and component 1 give index 3. The product is taken in long
      // long.
      const std::size_t i = static_cast<std::size_t>(static_cast<long long>(n - 1) * ndf + k - 1);
      // New position = reference + (unk2 − unk), the displacement since the old level.
      coord(k, n, 1) = coord(k, n, 2) + wa.unk2[i] - wa.unk[i];
    }
  const auto lnods = wa.lnods_view(rd);
  // Puts the mid-side node at the average of its two end nodes, using the already updated set 1.
  auto midpoint = [&](int e, int mid, int a, int b) {
    const int nm = lnods(mid, e), na = lnods(a, e), nb = lnods(b, e);
    for (int k = 1; k <= ndim; ++k) coord(k, nm, 1) = 0.5 * (coord(k, na, 1) + coord(k, nb, 1));
  };
  // Runs after every node has moved, so a mid-side node sits between the end nodes' new positions.
  for (int e = 1; e <= rd.dims.numel; ++e) {
    const int lt = wa.ltype[static_cast<std::size_t>(e - 1)];
    if (ndim == 2 && lt == 12) {
      midpoint(e, 4, 1, 2);
      midpoint(e, 5, 2, 3);
      midpoint(e, 6, 1, 3);
    } else if (ndim == 3 && lt == 33) {
      midpoint(e, 5, 1, 2);
      midpoint(e, 6, 2, 3);
      midpoint(e, 7, 1, 3);
      midpoint(e, 8, 1, 4);
      midpoint(e, 9, 2, 4);
      midpoint(e, 10, 3, 4);
    }
  }
}

void mesh_update(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc, LoopArrays& la,
                 mechanics::MechanicsService& mech) {
  // Only runs with displacements (ioptdispl 1) move the mesh.
  if (rd.opts.ioptdispl != 1) return;
  update_coords(rd, wa);
  compute_element_geometry(ch, rd, wa, sc);
  compute_nodal_volumes(ch, rd, wa, sc);
  // Boundary distribution comes after the nodal volumes. With iflag2 3, the element geometry is
  // computed once more afterwards.
  distribute_bc(ch, rd, wa, sc.models, la.active_flag);
  if (rd.opts.iflag2 == 3) compute_element_geometry(ch, rd, wa, sc);
  // The non-local neighbourhood is rebuilt in the order points, weights, then average, and only
  // when non-local points exist.
  if (mech.nonlocal().npoints > 0) {
    mech.nonlocal_points(rd, wa);
    mech.nonlocal_weights(rd, wa);
    mech.nonlocal_average(rd, wa);
  }
}

}  // namespace porvane::run
