// The geometry of the mesh for the run: element geometry and nodal volumes from the current
// coordinates, and the update of the coordinates by the displacements (iupdc 1 and 2) with
// everything that depends on them.
#pragma once

#include <span>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "mechanics/mechanics_service.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

struct LoopArrays;

// Shape-function data and integration-point volumes of every element from coordinate set 1.
void compute_element_geometry(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
// Element volumes and the volumes associated with the nodes (first column of array 26).
void compute_nodal_volumes(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);

// Coordinate set 1 := reference (set 2) + displacement since the old level; the mid-side
// nodes of six-node triangles (2-D type 12) and ten-node tetrahedra (3-D type 33) are put
// back on the midpoints of their edges.
void update_coords(const RunData& rd, WorkArrays& wa);

// The mesh update sequence (only with displacements): coordinates, element geometry, nodal
// volumes, boundary distribution, non-local neighbourhoods.
void mesh_update(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc, LoopArrays& la,
                 mechanics::MechanicsService& mech);

}  // namespace porvane::run
