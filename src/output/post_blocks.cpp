/*
 * Writes result blocks of the post-processing results files. Nodal blocks take their values from
 * the nodal unknowns, a plain array or the nodal dependent variables, and element blocks walk the
 * listed elements once per element family. Each block picks its channel with post_channel and
 * returns at once when that channel is closed. The kind text is kept per writer in OutputState, so
 * a component count that matches no kind reuses that writer's previous text.
 */
#include "output/post_blocks.hpp"

#include <algorithm>
#include <vector>

#include "base/channels.hpp"

namespace porvane {

namespace {

// Kind text from a component count: three tests, each overriding the previous; a count that
// passes none keeps the previous text.
void set_kind(std::string& kind, const RunData& rd, int ncomp) {
  // With ndim 1 a single component ends as Vector, because the second test overrides the first;
  // with ndim 3, nstress 6 and displacements on, counts 1, 3 and 6 give Scalar, Vector and Matrix.
  if (ncomp == 1) kind = "Scalar         ";
  if (ncomp == rd.dims.ndim) kind = "Vector         ";
  if (rd.opts.ioptdispl == 1 && ncomp == rd.dims.nstress) kind = "Matrix         ";
}

void node_header(Channels& ch, int unit, std::string_view name, double time_out,
                 std::string_view kind) {
  // A name built longer than 15 characters (a numbered concentration) keeps its columns.
  const std::string nm = name.size() > 15 ? std::string(name) : name15(name);
  ch.write(unit, "('Result',1X,A,1X,'Isochrones',1X,E15.6,1X,A15,1X,'onNodes')",
           {nm, time_out, kind});
  ch.write_line(unit, "Values");
}

// Node record: the number, then the values three to a record.
void node_record(Channels& ch, int unit, int readmode, int n, std::span<const double> v) {
  std::string fmt = "(";
  fmt += number_field(readmode, n);
  fmt += ",3(1X,E15.6))";
  const fio::Item items[] = {n, v};
  ch.write(unit, fio::cached_format(fmt), items);
}

}  // namespace

int post_channel(const RunData& rd, int ivar) {
  // A single results file, or an ivar outside 1..64, uses the shared results channel.
  if (rd.info.iwrsep != 0 && ivar >= 1 && ivar <= 64) return rd.units.postres_units[ivar - 1];
  return rd.units.postres_unit;
}

std::string name15(std::string_view name) {
  // For example, an 8-character name gets 7 trailing blanks.
  std::string s(name.substr(0, std::min<size_t>(name.size(), 15)));
  s.resize(15, ' ');
  return s;
}

std::string number_field(int readmode, long long n) {
  if (readmode != 0) return "I";
  // Five columns; a number that does not fit takes the columns it needs (the records are
  // read back in free format).
  const int digits = static_cast<int>(std::to_string(n).size());
  std::string field = "I";
  // For example n = 42 gives I5 and n = 1234567 gives I7; a minus sign counts as one digit.
  field += std::to_string(digits <= 5 ? 5 : digits);
  return field;
}

void post_node_result(Channels& ch, const RunData& rd, OutputState& st, std::string_view name,
                      double time_out, std::span<const double> unk2, int pos, int ncomp,
                      int ivar) {
  const int unit = post_channel(rd, ivar);
  // The kind is updated before the open check, so even a skipped block sets the text that this
  // writer's next block falls back on.
  set_kind(st.node_kind, rd, ncomp);
  if (!ch.is_open(unit) || rd.dims.numnp < 1) return;
  node_header(ch, unit, name, time_out, st.node_kind);
  const int ndf = rd.dims.ndf;
  for (int n = 1; n <= rd.dims.numnp; ++n)
    node_record(ch, unit, rd.readmode, n,
                unk2.subspan(static_cast<size_t>(n - 1) * ndf + pos, ncomp));
  ch.write_line(unit, "End Values");
}

void post_node_scalar(Channels& ch, const RunData& rd, std::string_view name, double time_out,
                      std::span<const double> values, int ivar) {
  const int unit = post_channel(rd, ivar);
  if (!ch.is_open(unit) || rd.dims.numnp < 1) return;
  node_header(ch, unit, name, time_out, "Scalar         ");
  for (int n = 1; n <= rd.dims.numnp; ++n)
    node_record(ch, unit, rd.readmode, n, values.subspan(n - 1, 1));
  ch.write_line(unit, "End Values");
}

void post_nodal_block(Channels& ch, const RunData& rd, OutputState& st, std::string_view name,
                      double time_out, FView<const double, 3> depvn, int j0, int ncomp,
                      int ivar) {
  const int unit = post_channel(rd, ivar);
  set_kind(st.nodal_block_kind, rd, ncomp);
  if (!ch.is_open(unit) || rd.dims.numnp < 1) return;
  node_header(ch, unit, name, time_out, st.nodal_block_kind);
  std::vector<double> v(ncomp);
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    for (int k = 1; k <= ncomp; ++k) v[k - 1] = depvn(2, j0 + k, n);
    node_record(ch, unit, rd.readmode, n, v);
  }
  ch.write_line(unit, "End Values");
}

namespace {

// Families of the element results: name, dimension, element type, set and points per
// element for one value per element (0) and for every integration point (1).
struct GpFamily {
  int ndim;
  int ltype;
  const char* gid_type;
  const char* set0;
  int points0;
  const char* set1;
  int points1;
};
// set0 and set1 name the sets declared in the mesh file for one value per element and for every
// point; equal names mean both modes share one set.
constexpr GpFamily gp_families[] = {
    {1, 1, "Linear", "GP_1DLS", 1, "GP_1DLS", 1},
    {2, 1, "Triangle", "GP_2DLT", 1, "GP_2DLT", 1},
    {2, 12, "Triangle", "EL_2DQT", 1, "GP_2DQT", 3},
    {2, 5, "Quadrilateral", "EL_2DLQ", 1, "GP_2DLQ", 4},
    {2, 16, "Quadrilateral", "EL_2DLJ", 1, "GP_2DLJ", 1},
    {2, 8, "Linear", "GP_2DLS", 1, "GP_2DLS", 1},
    {3, 1, "Tetrahedra", "GP_3DLT", 1, "GP_3DLT", 1},
    {3, 33, "Tetrahedra", "GP_3DQT", 0, "GP_3DQT", 0},  // 4 points with iwrres 6, else 1
    {3, 26, "Prism", "GP_3DLP", 1, "GP_3DLP", 1},
    {3, 3, "Hexahedra", "EL_3DLH", 1, "GP_3DLH", 8},
    {3, 8, "Linear", "GP_3DLS", 1, "GP_3DLS", 1},
};

}  // namespace

void post_gp_result(Channels& ch, const RunData& rd, OutputState& st, std::string_view name,
                    double time_out, const GpTables& t, FView<const int, 1> ltype, int ncomp,
                    int element_values, int ivar) {
  set_kind(st.gp_kind, rd, ncomp);
  // Every family is tried; post_gp_block drops those of another dimension and those with no listed
  // elements.
  for (const GpFamily& f : gp_families) {
    const bool every_point = element_values == 1;
    int points = every_point ? f.points1 : f.points0;
    // A points entry of 0, the ten-node tetrahedra, is resolved here from the results option.
    if (points == 0) points = rd.info.iwrres == 6 ? 4 : 1;
    post_gp_block(ch, rd, name, time_out, st.gp_kind, t, ltype, ncomp,
                  name15(every_point ? f.set1 : f.set0), f.ndim, f.ltype, points, ivar);
  }
}

void post_gp_block(Channels& ch, const RunData& rd, std::string_view name, double time_out,
                   std::string_view kind, const GpTables& t, FView<const int, 1> ltype,
                   int ncomp, std::string_view set, int fam_ndim, int fam_ltype, int npoints,
                   int ivar) {
  const int unit = post_channel(rd, ivar);
  // A closed channel or a family of another dimension writes nothing, not even a header.
  if (!ch.is_open(unit) || rd.dims.ndim != fam_ndim) return;
  const fio::Format& more = fio::cached_format("(5X,8(1X,E15.6))");
  bool any = false;
  for (const int e : t.elemlist) {
    if (ltype(e) != fam_ltype) continue;
    // The header is written only at the family's first listed element, so a family without listed
    // elements leaves no empty block.
    if (!any) {
      ch.write(unit,
               "('Result',1X,A15,1X,'Isochrones',1X,E15.6,1X,A15,1X,'onGaussPoints',1X,A15)",
               {name15(name), time_out, kind, set});
      ch.write_line(unit, "Values");
      any = true;
    }
    // Column e holds npoints groups of ncomp values; the first record carries the element number
    // and point 1.
    std::span<const double> col = t.values.column(e);
    std::string first = "(";
    first += number_field(rd.readmode, e);
    first += ",8(1X,E15.6))";
    const fio::Item head[] = {e, col.subspan(0, ncomp)};
    ch.write(unit, fio::cached_format(first), head);
    // Points 2..npoints each get their own record, indented five columns in place of the number.
    for (int k = 2; k <= npoints; ++k) {
      const fio::Item rest[] = {col.subspan(static_cast<size_t>(k - 1) * ncomp, ncomp)};
      ch.write(unit, more, rest);
    }
  }
  if (any) ch.write_line(unit, "End Values");
}

}  // namespace porvane
