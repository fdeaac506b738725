// Geometry of every element of the mesh: shape-function gradients and values at the
// integration points, point volumes, radii, and the data of line, finite-volume and joint
// elements.  See element_dims.hpp for the array layouts.
#pragma once

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "elements/element_dims.hpp"

namespace porvane {

// The arrays element_geometry reads and writes.
struct GeometryArrays {
  FView<const double, 2> coord;     // (ndim, numnp): current coordinates (first set)
  FView<int, 2> lnods;              // (mnnel, numel): rewritten for 2-D joint elements
  FView<const int, 1> ltype;        // (numel)
  FView<double, 3> gradn;           // (ngradn1, ngradn2, numel): written
  FView<double, 2> volgp;           // (mnval, numel): written
  FView<const double, 1> nodwidth;  // (numnp): node-card value, read for 2-D ltype 7
  FView<const int, 2> itycl;        // (nicl, nummat): law variants, read for 2-D ltype 16
  FView<const double, 3> parcl;     // (mpar, nicl, nummat): parameters, read for 2-D ltype 16
  // (numel): the element-data value of every element as the grid reader gives it (the
  // cross-section of line elements, the thickness of triangles in space).  It is kept apart
  // from volgp so that every recomputation applies the section again; an exact 0 is taken as
  // 0.001.  See save_element_sections.
  FView<const double, 1> section;
};

// Copies volgp(1, e), where the grid reader stores the element-data value of every element,
// into section(e).  The run calls it once, after the element data are read and before the
// first element_geometry.
void save_element_sections(FView<const double, 2> volgp, FView<double, 1> section);

// Computes gradn and volgp of every element from the current coordinates.  gradn is cleared
// first; volgp entries beyond an element's points are left as they are (0 from the zeroing of
// the work arrays), except for the six-node triangle and the ten-node tetrahedron, which clear
// all mnval entries of their element.  Stops the run (message on d.genout_unit) on an element
// of non-positive volume or with a non-positive Jacobian at any of its points, on a joint
// wedge of non-positive thickness, on a finite-volume triangle with ngradn1 < 21 or in an
// axisymmetric problem, and on an element whose type needs more points or columns than the
// dimensions give.  Writes three debug records per finite-volume triangle on the debug channel
// ChannelNumbers::fv_debug_unit.
void element_geometry(const ElementDims& d, Channels& ch, const GeometryArrays& a);

}  // namespace porvane
