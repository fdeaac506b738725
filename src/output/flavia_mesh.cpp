/*
 * Writes the flavia mesh file. It starts with a header giving the element count, the node count
 * and the element type. Then comes one coordinate record per node, plus one per copy that repeats
 * its parent node's coordinates. Last comes one record per element with its node numbers and
 * material. Both public entry points go through write_mesh. Passing an element node table selects
 * the plain mesh and also writes the filled-in zero entries back into that table. Passing none,
 * with a built copy table, writes interface elements with their material's copy nodes. The element
 * type and node columns come from the first element and are kept in the output state.
 */
#include <algorithm>
#include <array>
#include <string>

#include "base/channels.hpp"
#include "output/flavia.hpp"
#include "output/post_blocks.hpp"

namespace porvane {

namespace {

constexpr std::string_view owner = flavia_mesh_owner;

// Element type number and node columns from the dimension and the first element's type;
// a type without an entry keeps the previous call's values.
void choose_type(const RunData& rd, OutputState& st, int first_ltype) {
  const int ndim = rd.dims.ndim;
  if (ndim == 2) {
    if (first_ltype == 1 || first_ltype == 14) st.flavia_type = 3, st.flavia_npe = 3;
    else if (first_ltype >= 2 && first_ltype <= 6) st.flavia_type = 4, st.flavia_npe = 4;
    else if (first_ltype == 12) st.flavia_type = 6, st.flavia_npe = 6;
  } else if (ndim == 3) {
    // In three dimensions every record has eight node columns; a first element of type 1 gives
    // type code 3, and any other type gives 1.
    st.flavia_type = first_ltype == 1 ? 3 : 1;
    st.flavia_npe = 8;
  } else {
    st.flavia_type = 0;
    st.flavia_npe = 0;
  }
}

// Zero entries of a two-dimensional element record take the node before them.
void fill_zeros(int npe, std::array<int, 8>& nd) {
  if (npe == 3 || npe == 4) {
    // For example, the triangle (5, 9, 0) becomes (5, 9, 9).
    if (nd[2] == 0) nd[2] = nd[1];
    if (npe == 4 && nd[3] == 0) nd[3] = nd[2];
  } else if (npe == 6) {
    for (int k = 2; k < 6; ++k)
      if (nd[k] == 0) nd[k] = nd[k - 1];
  }
}

// An integer field of the given width, widened when the value does not fit.
std::string ifield(long long v, int w) {
  // For example, 123456 at width 5 gives I6, while 42 gives I5.
  const int digits = static_cast<int>(std::to_string(v).size());
  return std::string("I") + std::to_string(digits <= w ? w : digits);
}

void write_mesh(Channels& ch, const RunData& rd, OutputState& st, const MeshRef& m,
                FView<int, 2>* plain_lnods) {
  const int ndim = rd.dims.ndim, numnp = rd.dims.numnp, numel = rd.dims.numel;
  const int mnnel = rd.dims.mnnel;
  const CopyTable& ct = st.copies;
  // Copies are written only when no node table was passed and the copy table is built.
  const bool copies = plain_lnods == nullptr && ct.built;
  const int u = flavia_mesh_unit;
  // Trailing blanks of the root name are dropped.
  const std::string root = rd.files.rootname.substr(0, rd.files.rootname.find_last_not_of(' ') + 1);
  // Both layouts are overwritten, so that a rerun or a continued run writes its mesh again.
  if (ndim == 2) ch.open_output(u, root + ".flavia.dat", OpenStatus::unknown, owner);
  else if (ndim == 3) ch.open_output(u, root + ".flavia.msh", OpenStatus::unknown, owner);
  else ch.claim(u, owner);
  // An empty mesh keeps the type and node columns of an earlier call.
  if (numel >= 1) choose_type(rd, st, m.ltype(1));
  const int npe = st.flavia_npe;
  const int total = copies ? ct.numnp_tot : numnp;

  ch.write(u, "('Title'/////'N_Elems N_Nodos Elem_Type')", {});
  ch.write(u, "(3I7)", {numel, total, st.flavia_type});
  ch.write_line(u, "Nodo Coord_X  Cord_Y  Coord_Z");
  auto node_record = [&](int number, int n) {
    const std::string fmt = std::string("(") + ifield(number, 5) + ",' ',3(1X,G11.5))";
    ch.write(u, fio::cached_format(fmt),
             std::array<fio::Item, 2>{number, std::span<const double>(&m.coord(1, n), ndim)});
  };
  for (int n = 1; n <= numnp; ++n) node_record(n, n);
  if (copies)
    for (int r = numnp + 1; r <= ct.numnp_tot; ++r) node_record(r, ct.copy_of[r]);
  ch.write_line(u, "Elem  Nodo_1.......Nodo_N  Mat_Type");

  std::vector<long long> rec;
  for (int e = 1; e <= numel; ++e) {
    // Elements marked -1 in elem_touch take their node numbers from the copy table.
    const bool use_copy = copies && ct.elem_touch[e] == -1;
    std::array<int, 8> nd{};
    // Columns beyond the element's node list are written as 0.
    for (int k = 1; k <= npe && k <= mnnel; ++k)
      nd[k - 1] = use_copy ? ct.copy_node(k, e) : m.lnods(k, e);
    if (ndim == 2) {
      fill_zeros(npe, nd);
      if (!copies && plain_lnods)
        for (int k = 1; k <= npe && k <= mnnel; ++k) (*plain_lnods)(k, e) = nd[k - 1];
    }
    rec.assign(1, e);
    // Plain six-node triangles are written with corners interleaved with mid-side nodes, in the
    // order 1, 4, 2, 5, 3, 6; records with copies keep the stored order.
    static constexpr int tri6_order[6] = {1, 4, 2, 5, 3, 6};
    for (int k = 1; k <= npe; ++k)
      rec.push_back(!copies && npe == 6 ? nd[tri6_order[k - 1] - 1] : nd[k - 1]);
    rec.push_back(m.imatel(e));
    size_t widest = 0;
    for (long long x : rec) widest = std::max(widest, std::to_string(x).size());
    // Every field of a record shares one width, that of its widest number but at least 6, with up
    // to 15 fields per line.
    const std::string fmt = std::string("(15(1X,I") + std::to_string(std::max<size_t>(widest, 6)) + "))";
    ch.write(u, fio::cached_format(fmt),
             std::array<fio::Item, 1>{std::span<const long long>(rec)});
  }
  ch.close(u);
}

}  // namespace

void flavia_mesh(Channels& ch, const RunData& rd, OutputState& st, const MeshRef& m,
                 FView<int, 2> lnods) {
  write_mesh(ch, rd, st, m, &lnods);
}

void flavia_mesh_copies(Channels& ch, const RunData& rd, OutputState& st, const MeshRef& m) {
  write_mesh(ch, rd, st, m, nullptr);
}

}  // namespace porvane
