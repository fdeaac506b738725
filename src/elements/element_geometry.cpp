// Driver of the element geometry: clears gradn, dispatches every element to the operation of
// its type and refuses elements of non-positive size and, in axisymmetry, elements with a node
// on the negative side of the axis.
#include "elements/element_geometry.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "elements/geometry_ops.hpp"

namespace porvane {

namespace {

[[noreturn]] void refuse_volume(Channels& ch, int unit, int e) {
  fatal_stop_records(ch, unit, "(' Element ',I5,' has volume <=0, stop. Mesh should be improved')",
                     {e});
}

// Axisymmetry: the radial coordinate of every node of an element must be non-negative.  With
// the volume check after it (the point volumes carry 2 pi r), every radius stored at a point
// is then positive, and the hoop strains may divide by it.
void refuse_negative_radius(const ElementDims& d, Channels& ch, const geometry::ElemCoords& c,
                            FView<const int, 1> nodes, int n, int e) {
  if (d.iaxisym <= 0 || d.ndim > 2) return;
  const int rc = d.ndim == 2 && d.iaxisym == 2 ? 1 : 0;
  for (int k = 0; k < n; ++k)
    if (c.p[k][rc] < 0.0)
      fatal_stop_records(
          ch, d.genout_unit,
          "(' Element ',I5,' has node ',I8,' at a radius <0 in an axisymmetric mesh, stop')",
          {e, nodes(k + 1)});
}

// Values per column, columns and points that a type needs (radius slot excluded).
struct Needs {
  int slots, columns, points;
};
Needs type_needs(int ndim, int ltype) {
  if (ndim == 1) return {2, 1, 1};
  if (ndim == 2) {
    switch (ltype) {
      case 2: case 7: case 9: return {12, 4, 4};
      case 5: return {12, 5, 4};
      case 4: case 6: return {12, 2, 2};
      case 12: return {18, 3, 3};
      case 14: return {21, 1, 1};
      default: return {8, 1, 1};
    }
  }
  switch (ltype) {
    case 2: return {24, 2, 2};
    case 25: return {24, 3, 3};
    case 26: return {24, 6, 6};
    case 3: return {32, 9, 8};
    case 33: return {40, 4, 4};
    case 23: return {8, 1, 1};
    default: return {12, 1, 1};
  }
}

}  // namespace

void save_element_sections(FView<const double, 2> volgp, FView<double, 1> section) {
  for (idx_t e = 1; e <= section.extent(1); ++e) section(e) = volgp(1, e);
}

void element_geometry(const ElementDims& d, Channels& ch, const GeometryArrays& a) {
  using namespace geometry;
  std::fill_n(a.gradn.data(), a.gradn.size(), 0.0);
  if (d.numel < 1) return;

  const int unit = d.genout_unit;
  for (int e = 1; e <= d.numel; ++e) {
    const int lt = a.ltype(e);
    const int n = std::min(element_nodes(d.ndim, lt), d.mnnel);
    const Needs need = type_needs(d.ndim, lt);
    if (need.points > d.mnval || need.columns > d.ngradn2 ||
        (need.slots > d.ngradn1 && !(d.ndim == 2 && lt == 14)) || n < element_nodes(d.ndim, lt)) {
      fatal_stop_records(ch, unit,
                         "(' Element ',I5,' of type ',I3,' does not fit mnval or mnnel, stop')",
                         {e, lt});
    }

    FView<int, 1> lnods_e(&a.lnods(1, e), d.mnnel);
    ElemCoords c;
    for (int k = 1; k <= n; ++k) {
      const int node = lnods_e(k);
      for (int x = 1; x <= d.ndim; ++x) c.p[k - 1][x - 1] = a.coord(x, node);
    }
    refuse_negative_radius(d, ch, c, FView<const int, 1>(&a.lnods(1, e), d.mnnel), n, e);
    Cols g = element_gradn(a.gradn, e);
    Vols v = element_volgp(a.volgp, e);

    bool ok = true;          // Jacobian positive at every point
    double volume = 0.0;     // the element volume that is checked
    auto sum_points = [&](int npts) {
      double s = 0.0;
      for (int j = 1; j <= npts; ++j) {
        s += v(j);
        if (!(v(j) > 0.0)) ok = false;
      }
      return s;
    };

    if (d.ndim == 1) {
      // Every 1-D element is a two-node bar.
      bar(d, c, g, v);
      volume = v(1);
    } else if (d.ndim == 2) {
      switch (lt) {
        case 1:
        case 14:
          if (lnods_e(3) == lnods_e(2)) {
            line_element_2d(d, c, a.section(e), g, v);
          } else {
            linear_triangle(d, c, g, v);
            if (lt == 14) finite_volume_triangle(d, ch, c, g, v);
          }
          volume = v(1);
          break;
        case 8:
          line_element_2d(d, c, a.section(e), g, v);
          volume = v(1);
          break;
        case 12:
          ok = six_node_triangle(d, c, g, v);
          volume = sum_points(3);
          break;
        case 3:
          ok = quad_averaged(d, c, g, v);
          volume = v(1);
          break;
        case 2: case 4: case 5: case 6: case 7: case 9: {
          double h1 = 0.0, h2 = 0.0;
          if (lt == 7) {
            h1 = a.nodwidth(lnods_e(1));
            h2 = a.nodwidth(lnods_e(2));
          }
          ok = quad_gauss(d, c, lt, h1, h2, g, v);
          volume = sum_points(element_points(2, lt));
          break;
        }
        case 16:
          joint_element(d, lnods_e, c, a.itycl, a.parcl, g, v);
          volume = v(1);
          break;
        default:
          continue;  // the grid reader admits no other type
      }
    } else if (d.ndim == 3) {
      switch (lt) {
        case 1:
          if (lnods_e(4) == lnods_e(3))
            triangle_in_space(d, c, a.section(e), g, v);
          else
            tetrahedron(d, c, g, v);
          volume = v(1);
          break;
        case 23: {
          const double h = joint_wedge(d, c, g, v);
          if (h <= 0.0)
            fatal_stop_records(ch, unit, "(' Element ',I5,' has length <=0, stop')", {e});
          volume = v(1);
          break;
        }
        case 2: case 25: case 26:
          ok = prism(d, c, lt, g, v);
          volume = sum_points(element_points(3, lt));
          break;
        case 3:
          ok = hexahedron(d, c, g, v);
          volume = sum_points(8);
          break;
        case 8:
          line_element_3d(d, c, a.section(e), g, v);
          volume = v(1);
          break;
        case 33:
          ok = tetrahedron10(d, c, g, v);
          volume = sum_points(4);
          break;
        default:
          continue;
      }
    }
    if (!(volume > 0.0) || !ok) refuse_volume(ch, unit, e);
  }
}

}  // namespace porvane
