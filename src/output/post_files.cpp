/*
 * Opens the post-processing file pairs and writes each mesh file plus the header of its results
 * file. post_open_files asks for one pair or for one pair per result variable. post_mesh opens
 * both channels and writes all node coordinates under a first mesh block. It then writes element
 * records for each family of the run's dimension and, for each family found, that family's
 * GaussPoints sets into the results file. Only the mesh channel is closed at the end.
 */
#include "output/post_files.hpp"

#include <string_view>
#include <vector>

#include "base/channels.hpp"
#include "output/post_blocks.hpp"

namespace porvane {

namespace {

constexpr std::string_view results_owner = post_results_owner;
constexpr std::string_view mesh_owner = post_mesh_owner;

// Strips trailing blanks; an all-blank or empty name becomes the empty string.
std::string rtrim(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1));
}

// ivar 0 is the single pair; ivar k uses entry k-1 of the per-variable channel tables.
int results_unit(const RunData& rd, int ivar) {
  return ivar == 0 ? rd.units.postres_unit : rd.units.postres_units[ivar - 1];
}
int mesh_unit(const RunData& rd, int ivar) {
  return ivar == 0 ? post_mesh_unit : rd.units.postmsh_units[ivar - 1];
}

// For example rootname "run  " with result name "temp" gives "run_temp", and the single pair gives
// "run".
std::string pair_stem(const RunData& rd, const PostSelection& sel, int ivar) {
  std::string s = rtrim(rd.files.rootname);
  if (ivar > 0) {
    s += "_";
    s += rtrim(sel.namevar[ivar - 1]);
  }
  return s;
}

// Element families of the mesh file, in writing order, and their GaussPoints sets.
struct GaussSet {
  const char* name;
  int points;           // 0: 4 with iwrres 6, else 1 (ten-node tetrahedra)
  // When given is set, the natural coordinates are written after the set header; otherwise the set
  // is marked Internal.
  bool given;
  // When set, a "Nodes not included" line is added to the set; in the table only the line-element
  // families set it.
  bool nodes_not_included;
  int coords;           // 0 none; else index into the point tables below
};
struct MeshFamily {
  const char* name;
  int ndim;
  int ltype1, ltype2;
  const char* gid_type;
  GaussSet sets[2];
  int nsets;
};

// Given natural coordinates: one third, one sixth, two thirds, as stored.
constexpr double third = 0.3333333333, sixth = 0.1666666666, two_thirds = 0.6666666666;
constexpr double ga = 0.1381966, gb = 0.5854102;

// A Coords value is stored as an int in GaussSet::coords and cast back in write_gauss_set to
// choose the point list.
enum Coords { none, tri_centre, tri_points, quad_centre, tet_point, tet_points, hex_centre };

constexpr MeshFamily mesh_families[] = {
    {"1DLS", 1, 1, 1, "Linear", {{"GP_1DLS", 1, false, true, none}}, 1},
    {"2DLT", 2, 1, 1, "Triangle", {{"GP_2DLT", 1, false, false, none}}, 1},
    {"2DQT", 2, 12, 12, "Triangle",
     {{"EL_2DQT", 1, true, false, tri_centre}, {"GP_2DQT", 3, true, false, tri_points}}, 2},
    {"2DLQ", 2, 5, 16, "Quadrilateral",
     {{"EL_2DLQ", 1, true, false, quad_centre}, {"GP_2DLQ", 4, false, false, none}}, 2},
    {"2DLJ", 2, 16, 16, "Quadrilateral",
     {{"EL_2DLJ", 1, true, false, quad_centre}, {"GP_2DLJ", 1, false, false, none}}, 2},
    {"2DLS", 2, 8, 8, "Linear", {{"GP_2DLS", 1, false, true, none}}, 1},
    {"3DLT", 3, 1, 1, "Tetrahedra", {{"GP_3DLT", 1, true, false, tet_point}}, 1},
    {"3DLT", 3, 33, 33, "Tetrahedra", {{"GP_3DQT", 0, true, false, tet_points}}, 1},
    {"3DLH", 3, 3, 3, "Hexahedra",
     {{"EL_3DLH", 1, true, false, hex_centre}, {"GP_3DLH", 8, false, false, none}}, 2},
    {"3DLP", 3, 26, 26, "Prism", {{"GP_3DLP", 1, true, false, tet_point}}, 1},
    {"3DLS", 3, 8, 8, "Linear", {{"GP_3DLS", 1, false, true, none}}, 1},
};

// The points count matters only for tet_points; none gives an empty list.
std::vector<std::array<double, 3>> given_points(Coords c, int points) {
  switch (c) {
    case tri_centre: return {{third, third, 0}};
    case tri_points: return {{sixth, sixth, 0}, {two_thirds, sixth, 0}, {sixth, two_thirds, 0}};
    case quad_centre: return {{0, 0, 0}};
    case hex_centre: return {{0, 0, 0}};
    case tet_point: return {{sixth, sixth, sixth}};
    case tet_points:
      if (points == 4) return {{ga, ga, ga}, {gb, ga, ga}, {ga, gb, ga}, {ga, ga, gb}};
      return {{sixth, sixth, sixth}};
    case none: break;
  }
  return {};
}

void write_gauss_set(Channels& ch, const RunData& rd, int unit, const MeshFamily& f,
                     const GaussSet& g) {
  // A stored 0 resolves from the results option by the same rule as the element result blocks, so
  // both files agree on the point count.
  const int points = g.points != 0 ? g.points : (rd.info.iwrres == 6 ? 4 : 1);
  ch.write(unit, "('GaussPoints',1X,A15,1X,'ElemType',1X,A15,1X,A15)",
           {g.name, f.gid_type, f.name});
  ch.write(unit, "('Number of Gauss Points:',1X,I5)", {points});
  if (g.nodes_not_included) ch.write_line(unit, "Nodes not included");
  ch.write(unit, "('Natural Coordinates:',1X,A15)", {g.given ? "Given" : "Internal"});
  if (g.given) {
    // Only the first ndim coordinates are written, so a 2D triangle point drops its zero third
    // value.
    for (const auto& p : given_points(static_cast<Coords>(g.coords), points))
      ch.write(unit, "(3(1X,G11.5))",
               {std::span<const double>(p.data(), static_cast<size_t>(rd.dims.ndim))});
  }
  ch.write_line(unit, "End GaussPoints");
}

bool in_family(const MeshFamily& f, int lt) { return lt == f.ltype1 || lt == f.ltype2; }

}  // namespace

std::string post_results_name(const RunData& rd, const PostSelection& sel, int ivar) {
  return pair_stem(rd, sel, ivar) + ".post.res";
}
std::string post_mesh_name(const RunData& rd, const PostSelection& sel, int ivar) {
  return pair_stem(rd, sel, ivar) + ".post.msh";
}

void post_mesh(Channels& ch, const RunData& rd, const PostSelection& sel, const MeshRef& m,
               int ivar) {
  // A variable whose result is not selected gets no files; ivar 0 always proceeds.
  if (ivar > 0 && sel.iwrvar[ivar - 1] != 1) return;
  const int res = results_unit(rd, ivar);
  const int msh = mesh_unit(rd, ivar);
  ch.open_output(res, post_results_name(rd, sel, ivar), OpenStatus::unknown, results_owner);
  ch.open_output(msh, post_mesh_name(rd, sel, ivar), OpenStatus::unknown, mesh_owner);

  const int ndim = rd.dims.ndim;
  const char* mesh_fmt =
      "('MESH',1X,A15,1X,'dimension',1X,I5,1X,'ElemType',1X,A15,1X,'Nnode',1X,I5)";
  ch.write_line(msh, "# GRID FILE");
  ch.write_line(res, "GiD Post Results File 1.0");

  // The first block, a linear two-node mesh named "Full mesh", carries all node coordinates; the
  // family blocks that follow leave their Coordinates sections empty.
  ch.write(msh, mesh_fmt, {"\"Full mesh\"", ndim, "Linear", 2});
  ch.write_line(msh, "Coordinates");
  for (int n = 1; n <= rd.dims.numnp; ++n)
    ch.write(msh, "(I,3G)", {n, std::span<const double>(&m.coord(1, n), static_cast<size_t>(ndim))});
  ch.write_line(msh, "End coordinates");

  std::vector<int> rec;
  for (const MeshFamily& f : mesh_families) {
    if (f.ndim != ndim) continue;
    bool any = false;
    for (int e = 1; e <= rd.dims.numel; ++e) {
      if (!in_family(f, m.ltype(e))) continue;
      if (!any) {
        // The Nnode of a family block is the node count of its first element.
        ch.write(msh, mesh_fmt, {f.name, f.ndim, f.gid_type, m.nnel(e)});
        ch.write_line(msh, "Coordinates");
        ch.write_line(msh, "End coordinates");
        ch.write_line(msh, "Elements");
        any = true;
      }
      // Each element record holds the element number, its nnel node numbers and its material, e.g.
      // 5 numbers for a 3-node element.
      rec.assign(1, e);
      for (int k = 1; k <= m.nnel(e); ++k) rec.push_back(m.lnods(k, e));
      rec.push_back(m.imatel(e));
      ch.write(msh, "(15I)", {rec});
    }
    if (!any) continue;
    ch.write_line(msh, "End elements");
    // The GaussPoints sets go to the results channel, so the results header lists only the
    // families that have elements.
    for (int s = 0; s < f.nsets; ++s) write_gauss_set(ch, rd, res, f, f.sets[s]);
  }
  ch.close(msh);
}

void post_open_files(Channels& ch, const RunData& rd, const PostSelection& sel,
                     const MeshRef& m) {
  if (rd.info.iwrres != 5 && rd.info.iwrres != 6) return;
  if (rd.info.iwrsep < 0) return;
  if (rd.info.iwrsep == 0) {
    post_mesh(ch, rd, sel, m, 0);
    return;
  }
  // Each of the 64 variables is offered; post_mesh skips those that are not selected.
  for (int ivar = 1; ivar <= 64; ++ivar) post_mesh(ch, rd, sel, m, ivar);
}

}  // namespace porvane
