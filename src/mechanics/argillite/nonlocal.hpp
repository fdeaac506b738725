// Non-local regularisation of the rock model: the hardening measure that drives the softening
// of a point (history value 2, the end value of the first state value) is replaced, past the
// peak, by a weighted average of the same measure over the neighbouring integration points of
// the same kind of material within twice the material's internal length l:
//
//   w_ij = (r_ij/l_i) exp(-(r_ij/l_i)^2),  normalised to a sum of 1 over the neighbours of i,
//
// largest at r = l/sqrt(2), 0 at r = 0; a point is never its own neighbour.  A point with no
// neighbour, or whose neighbours all lie on it, keeps its own value.
//
// Participating elements: two-dimensional types 1, 5, 12 and three-dimensional types 1, 3, 33
// of a material with the plastic elastic law (ICL 71 >= 1) and criterion code 1 with ICL 76
// variant 2 or 3, or code 6 or 7, an internal length P10 of ICL 77 > 0 and P1 of ICL 50 = 0.
// Their points are numbered from 1, element after element in ascending order, point after
// point within an element.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "mechanics/laws/law_columns.hpp"

namespace porvane::mechanics::argillite {

// What the averaging needs of one element (counted from 1 in the table's order).
struct NonlocalElement {
  int material = 0;  // index into the materials handed in (from 0)
  int ltype = 0;
  int npoints = 0;   // integration points
};

struct NonlocalTable {
  int npoints = 0;        // points that take part; 0: no averaging
  int max_neighbours = 0;
  std::vector<int> first;                 // per element: number of its first point, 0 for none
  std::vector<std::array<int, 2>> point;  // per point: (integration point, element), from 1
  std::vector<std::array<double, 3>> coord;
  std::vector<int> count;                 // neighbours of each point
  std::vector<double> value;              // averaged value of each point
  std::vector<int> neighbour;             // max_neighbours x npoints, by columns, ascending
  std::vector<double> weight;             // in the order of neighbour
  // The point's flag (1 when its element takes part) and value for integration point k of
  // element e (both from 1).
  bool at(int e, int k, double& v) const;
};

// Whether an element type of the problem's dimension can take part.
bool nonlocal_element_type(int ndim, int ltype);
// Whether a material takes part.
bool nonlocal_material(const mech::MaterialColumns& m);

// The participating elements and the numbering of their points (every other table cleared).
void nonlocal_select(NonlocalTable& t, int ndim, const std::vector<NonlocalElement>& elements,
                     const std::vector<mech::MaterialColumns>& materials);

// Coordinates of the points (by coords(e, k), third component 0 in two dimensions), the
// neighbours of each (same ICL 71, 73 and 76 variants, within twice the internal length of the
// point's material) and their normalised weights.
using PointCoordinates = std::function<std::array<double, 3>(int e, int k)>;
void nonlocal_points(NonlocalTable& t, const std::vector<NonlocalElement>& elements,
                     const std::vector<mech::MaterialColumns>& materials,
                     const PointCoordinates& coords);
void nonlocal_weights(NonlocalTable& t, const std::vector<NonlocalElement>& elements,
                      const std::vector<mech::MaterialColumns>& materials);

// The averaged values from the measure of every point, measure(e, k).
using PointMeasure = std::function<double(int e, int k)>;
void nonlocal_average(NonlocalTable& t, const PointMeasure& measure);

// The coordinates of integration point k from the element's nodal coordinates x(a) and its
// shape-function values n(a, k) (a = 1..nnode); the one-point triangle and tetrahedron (type
// 1) take their centroid.
std::array<double, 3> nonlocal_point_coordinates(int ltype, const std::vector<std::array<double, 3>>& x,
                                                 const std::vector<double>& n_at_point);

}  // namespace porvane::mechanics::argillite
