// Per-type geometry operations, called by element_geometry once per element with the
// element's coordinates, its gradn columns (ngradn1 x ngradn2) and its volgp entries (mnval).
// Each writes only that element's data.  Those returning bool return false when the Jacobian
// determinant is not positive at one of the element's points (the element is then refused).
#pragma once

#include <array>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "elements/element_dims.hpp"

namespace porvane::geometry {

// Nodal coordinates of one element in node order, counted from 1: x(k), y(k), z(k).
struct ElemCoords {
  std::array<std::array<double, 3>, 10> p{};
  double x(int k) const { return p[k - 1][0]; }
  double y(int k) const { return p[k - 1][1]; }
  double z(int k) const { return p[k - 1][2]; }
  // The radial coordinate: y when iaxisym = 2, x otherwise.
  double r(int k, int iaxisym) const { return iaxisym == 2 ? y(k) : x(k); }
};

using Cols = FView<double, 2>;
using Vols = FView<double, 1>;

// Section (or thickness) of an element as the volume uses it: an exact 0 is taken as 0.001.
inline double effective_section(double s) { return s == 0.0 ? 0.001 : s; }

// 1-D
void bar(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);

// 2-D
void linear_triangle(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);
void line_element_2d(const ElementDims& d, const ElemCoords& c, double section, Cols g, Vols v);
bool quad_gauss(const ElementDims& d, const ElemCoords& c, int ltype, double h1, double h2,
                Cols g, Vols v);
bool quad_averaged(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);
bool six_node_triangle(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);
// Finite-volume stage of 2-D ltype 14, after linear_triangle; stops the run on its errors.
void finite_volume_triangle(const ElementDims& d, Channels& ch, const ElemCoords& c, Cols g,
                            Vols v);
// Joint element (2-D ltype 16): reorders nodes (writes them back into lnods_e, mnnel entries)
// and the coordinates, then its quantities.
void joint_element(const ElementDims& d, FView<int, 1> lnods_e, ElemCoords& c,
                   FView<const int, 2> itycl, FView<const double, 3> parcl, Cols g, Vols v);

// 3-D
void tetrahedron(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);
void triangle_in_space(const ElementDims& d, const ElemCoords& c, double thickness, Cols g,
                       Vols v);
void line_element_3d(const ElementDims& d, const ElemCoords& c, double section, Cols g, Vols v);
bool prism(const ElementDims& d, const ElemCoords& c, int ltype, Cols g, Vols v);
bool hexahedron(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);
bool tetrahedron10(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);
// Joint wedge (3-D ltype 23); returns the thickness h = z4 - z1 (the caller checks it).
double joint_wedge(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);

// Variants that no caller uses: the one-point hexahedron and the one-point six-node triangle.
bool hexahedron_one_point(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);
bool six_node_triangle_one_point(const ElementDims& d, const ElemCoords& c, Cols g, Vols v);

}  // namespace porvane::geometry
