// Nodal shares of the boundary length or area of every boundary-condition type.
#include "boundary/distribute_bc.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/channels.hpp"

namespace porvane::boundary {

namespace {

using std::numbers::pi;

// A face of a solid element: four local nodes (p4 = p3 for a triangle) and the weights that
// split its area among them, for the mechanical and for the flux types.
struct Face {
  // Local node numbers of the face, 1-based, to be read through lnods.
  std::array<int, 4> p;
  // The face area is divided by w1 for nodes p1 and p4 and by w2 for p2 and p3. A triangle uses
  // only p1 to p3, so w = 3 gives each node a third.
  double w1_mech, w2_mech, w1_flux, w2_flux;
};

constexpr Face tri(int a, int b, int c, double w1, double w2) { return {{a, b, c, c}, w1, w2, w1, w2}; }
// A quadrilateral gives each of its four nodes a quarter of its area.
constexpr Face quad(int a, int b, int c, int d) { return {{a, b, c, d}, 4, 4, 4, 4}; }
// Corner sub-triangle of the ten-node tetrahedron: the mechanical share goes to the mid-side
// nodes, the flux share two thirds to the corner and one sixth to each mid-side node.
constexpr Face corner(int a, int b, int c) { return {{a, b, c, c}, 1e10, 2, 1.5, 6}; }

constexpr std::array<Face, 4> tet_faces{tri(1, 2, 3, 3, 3), tri(2, 4, 3, 3, 3), tri(1, 4, 3, 3, 3),
                                        tri(1, 2, 4, 3, 3)};
constexpr std::array<Face, 6> hex_faces{quad(1, 2, 3, 4), quad(2, 6, 7, 3), quad(3, 7, 8, 4),
                                        quad(1, 5, 8, 4), quad(1, 2, 6, 5), quad(5, 6, 7, 8)};
constexpr std::array<Face, 5> prism_faces{tri(1, 2, 3, 3, 3), tri(4, 5, 6, 3, 3), quad(1, 2, 5, 4),
                                          quad(2, 3, 6, 5), quad(3, 1, 4, 6)};
// Each face of the ten-node tetrahedron is split into three corner sub-triangles and a central
// triangle of its mid-side nodes, which gives thirds.
constexpr std::array<Face, 16> tet10_faces{
    corner(1, 5, 7),     corner(2, 5, 6),  corner(3, 6, 7),  tri(5, 6, 7, 3, 3),
    corner(1, 5, 8),     corner(2, 5, 9),  corner(4, 8, 9),  tri(5, 8, 9, 3, 3),
    corner(1, 8, 7),     corner(3, 7, 10), corner(4, 8, 10), tri(7, 8, 10, 3, 3),
    corner(2, 6, 9),     corner(3, 6, 10), corner(4, 9, 10), tri(6, 9, 10, 3, 3)};

// Element types not listed have no faces, so the 3-D loop adds nothing for them.
std::span<const Face> faces_of(int ltype) {
  switch (ltype) {
    case 1: return tet_faces;
    case 3: return hex_faces;
    case 26: return prism_faces;
    case 33: return tet10_faces;
    default: return {};
  }
}

// This is only a quick filter: it checks whether any slot is set. Matching the same type across
// nodes is left to add_pair and add_face.
bool carries_type(const DistributeArrays& a, int n) {
  for (int s = 1; s <= 3; ++s)
    if (a.ifdnode(n, s) != 0 || a.ifluxnode(n, s) != 0) return true;
  return false;
}

// Half the length of the cross product of two edge vectors. It is 0 when c coincides with b, and
// add_face relies on that for triangles.
double triangle_area(const FView<const double, 2>& x, int a, int b, int c) {
  const double u[3] = {x(1, b) - x(1, a), x(2, b) - x(2, a), x(3, b) - x(3, a)};
  const double v[3] = {x(1, c) - x(1, a), x(2, c) - x(2, a), x(3, c) - x(3, a)};
  const double cx = u[1] * v[2] - u[2] * v[1];
  const double cy = u[2] * v[0] - u[0] * v[2];
  const double cz = u[0] * v[1] - u[1] * v[0];
  return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

}  // namespace

void distribute_bc(Channels& ch, const RunData& rd, const DistributeArrays& a, FView<double, 2> D) {
  const Dimensions& d = rd.dims;
  const Options& o = rd.opts;
  for (double& v : D.span()) v = 0.0;
  // Flux columns follow the mechanical ones only when displacements are solved. Otherwise flux
  // type f is column f.
  const int off = o.ioptdispl >= 1 ? d.nfdtype : 0;
  const bool mech = o.ioptdispl >= 1;
  const bool flux = o.ioptpl + o.ioptpg + o.iopttemp + o.ioptxws != 0;
  // A type index beyond its count names no parameter set and receives no share.
  auto counted = [&](int col0, int t) {
    // Column 0 means mechanical types while displacements are solved. Any other column, or no
    // displacements, counts against nfluxtype.
    return t >= 1 && t <= (col0 == 0 && mech ? d.nfdtype : d.nfluxtype);
  };
  // An element removed by its construction switch gets factor 0, which cancels its mechanical
  // shares. Its flux shares still use 0.5 when a node is inactive.
  auto material_counts = [&](int e) {
    return a.models->material(a.imatel[e - 1]).construction.removed() ? 0.0 : 1.0;
  };

  if (d.ndim == 1) {
    for (int n = 1; n <= d.numnp; ++n) {
      if (!carries_type(a, n)) continue;
      const double x = a.coord(1, n);
      // A 1-D bar is axisymmetric about x = 0 for every positive iaxisym (its element volumes
      // take 2 pi x alike): a boundary node is the whole ring of radius x.
      const double m = (d.iaxisym >= 1 && x > 0.0) ? 2.0 * pi * x : 1.0;
      for (int s = 1; s <= 3; ++s) {
        // Shares are assigned, not added, so a type repeated in a node's slots still gives the
        // node m.
        if (a.ifdnode(n, s) >= 1 && a.ifdnode(n, s) <= d.nfdtype) D(a.ifdnode(n, s), n) = m;
        if (counted(off, a.ifluxnode(n, s))) D(off + a.ifluxnode(n, s), n) = m;
      }
    }
  } else if (d.ndim == 2) {
    // Adds the shares s1 to node na and s2 to node nb for every pair of slots of the two
    // nodes that hold the same type.
    auto add_pair = [&](FView<const int, 2> types, int col0, int na, int nb, double s1, double s2) {
      // A type repeated in nb's slots adds the pair's shares once for each repetition.
      for (int i = 1; i <= 3; ++i) {
        const int t = types(na, i);
        if (!counted(col0, t)) continue;
        for (int j = 1; j <= 3; ++j) {
          if (types(nb, j) != t) continue;
          D(col0 + t, na) += s1;
          D(col0 + t, nb) += s2;
        }
      }
    };
    for (int e = 1; e <= d.numel; ++e) {
      const int lt = a.ltype[e - 1];
      const int nn = a.nnel[e - 1];
      if (lt == 8 || nn <= 0) continue;
      // Each side of the six-node triangle is split at its mid-side node into two half-edges.
      std::array<std::array<int, 2>, 6> tri6{{{1, 4}, {2, 5}, {3, 6}, {4, 2}, {5, 3}, {6, 1}}};
      // Other elements close their polygon: a quadrilateral gives edges 1-2, 2-3, 3-4 and 4-1.
      const int nedges = lt == 12 ? 6 : nn;
      const double m = material_counts(e);
      for (int k = 0; k < nedges; ++k) {
        const int la = lt == 12 ? tri6[k][0] : k + 1;
        const int lb = lt == 12 ? tri6[k][1] : (k + 1 == nn ? 1 : k + 2);
        const int na = a.lnods(la, e), nb = a.lnods(lb, e);
        if (na <= 0 || nb <= 0 || !carries_type(a, na) || !carries_type(a, nb)) continue;
        const double x1 = a.coord(1, na), y1 = a.coord(2, na);
        const double x2 = a.coord(1, nb), y2 = a.coord(2, nb);
        const double len = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
        double w1 = 2.0, w2 = 2.0;
        if (lt == 12) {
          // On a side of length L, each half-edge gives its corner (L/2)/3 = L/6 and the mid-side
          // node (L/2)/1.5 = L/3. Over both halves that is L/6, 2L/3, L/6, which sums to L.
          w1 = la <= 3 ? 3.0 : 1.5;
          w2 = la <= 3 ? 1.5 : 3.0;
        }
        const bool both_active = a.active[na - 1] == 1 && a.active[nb - 1] == 1;
        // Mechanical shares need both nodes active.
        const double g = (both_active ? 1.0 : 0.0) * m;
        // Flux shares with an inactive node fall to 0.5 whatever the material factor.
        const double h = both_active ? m : 0.5;
        const bool axi = d.iaxisym == 1;
        // pi(x1 + x2) is 2 pi times the radius at the middle of the edge. It applies only for
        // iaxisym = 1 here, unlike the 1-D branch.
        const double c = axi ? std::abs(pi * (x1 + x2)) : 1.0;
        const bool linear_axi = axi && (lt == 1 || lt == 2);
        // Axisymmetric linear edges: the exact shares of 2 pi int r N_i dl.
        const double s1_axi = pi * g * len * (2.0 * x1 + x2) / 3.0;
        const double s2_axi = pi * g * len * (x1 + 2.0 * x2) / 3.0;
        if (mech) {
          if (linear_axi)
            add_pair(a.ifdnode, 0, na, nb, s1_axi, s2_axi);
          else
            add_pair(a.ifdnode, 0, na, nb, g * len * c / w1, g * len * c / w2);
        }
        if (flux) {
          if (linear_axi)
            add_pair(a.ifluxnode, off, na, nb, s1_axi, s2_axi);
          else
            add_pair(a.ifluxnode, off, na, nb, h * len * c / w1, h * len * c / w2);
        }
      }
    }
  } else if (d.ndim == 3) {
    // The type must appear in a slot of all four nodes. A triangle's repeated third node matches
    // itself.
    auto add_face = [&](FView<const int, 2> types, int col0, const std::array<int, 4>& nd,
                        double s1, double s2) {
      for (int i1 = 1; i1 <= 3; ++i1) {
        const int t = types(nd[0], i1);
        if (!counted(col0, t)) continue;
        for (int i2 = 1; i2 <= 3; ++i2) {
          if (types(nd[1], i2) != t) continue;
          for (int i3 = 1; i3 <= 3; ++i3) {
            if (types(nd[2], i3) != t) continue;
            for (int i4 = 1; i4 <= 3; ++i4) {
              if (types(nd[3], i4) != t) continue;
              D(col0 + t, nd[0]) += s1;
              D(col0 + t, nd[1]) += s2;
              D(col0 + t, nd[2]) += s2;
              // Skipping a repeated fourth node keeps a triangle from giving p3 both shares.
              if (nd[3] != nd[2]) D(col0 + t, nd[3]) += s1;
            }
          }
        }
      }
    };
    for (int e = 1; e <= d.numel; ++e) {
      const int lt = a.ltype[e - 1];
      // Element types outside nfaces, or with a face count of 0, take no share.
      if (lt < 1 || static_cast<std::size_t>(lt) > a.nfaces.size() || a.nfaces[lt - 1] == 0)
        continue;
      const double m = material_counts(e);
      for (const Face& f : faces_of(lt)) {
        std::array<int, 4> nd{};
        bool ok = true;
        for (int k = 0; k < 4; ++k) {
          nd[k] = a.lnods(f.p[k], e);
          // A face counts only if every one of its nodes exists and carries some type.
          ok = ok && nd[k] > 0 && carries_type(a, nd[k]);
        }
        if (!ok) continue;
        const double area =
            triangle_area(a.coord, nd[0], nd[1], nd[2]) + triangle_area(a.coord, nd[0], nd[2], nd[3]);
        bool all_active = true;
        for (int k = 0; k < 4; ++k) all_active = all_active && a.active[nd[k] - 1] == 1;
        const double g = (all_active ? 1.0 : 0.0) * m;
        const double h = all_active ? m : 0.5;
        if (mech) add_face(a.ifdnode, 0, nd, g * area / f.w1_mech, g * area / f.w2_mech);
        if (flux) add_face(a.ifluxnode, off, nd, h * area / f.w1_flux, h * area / f.w2_flux);
      }
    }
  }

  if (o.iflag3 == 9) {
    const int ncol = d.nfdtype + d.nfluxtype;
    ch.claim(ChannelNumbers::bc_dump_unit, "boundary distribution dump");
    // The dump's header line holds the step and the iteration, followed by one line per node with
    // its full row of shares.
    ch.write_list(ChannelNumbers::bc_dump_unit, {rd.ts.nstep, rd.ts.iter});
    std::vector<double> row(static_cast<std::size_t>(ncol));
    for (int n = 1; n <= d.numnp; ++n) {
      for (int k = 1; k <= ncol; ++k) row[k - 1] = D(k, n);
      ch.write_list(ChannelNumbers::bc_dump_unit, {n, std::span<const double>(row)});
    }
  }
}

}  // namespace porvane::boundary
