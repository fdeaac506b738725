// Node and element groups of the grid file, with the generation of skipped numbers and the
// checks of the element data against the general data.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "elements/element_dims.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"
#include "input/grid_file.hpp"

namespace porvane::input {
namespace {

// A message of one or more free-format lines to the listing and to the mesh export, then stop.
[[noreturn]] void stop_both(Channels& ch, const RunData& rd, std::initializer_list<std::string> lines) {
  for (const auto& l : lines) ch.write_list(rd.units.genout_unit, {l});
  for (const auto& l : lines) ch.write_list(rd.units.mesh_unit, {l});
  stop_after_message(ch, rd.units.genout_unit, std::vector<std::string>(lines));
}

// The same, with records written as they are (no blank added).
[[noreturn]] void stop_both_records(Channels& ch, const RunData& rd,
                                    std::initializer_list<std::string_view> lines) {
  for (auto l : lines) ch.write_line(rd.units.genout_unit, l);
  for (auto l : lines) ch.write_line(rd.units.mesh_unit, l);
  stop_after_message(ch, rd.units.genout_unit, std::vector<std::string>(lines.begin(), lines.end()));
}

// Reads one card of a group; a card that cannot be read ends the run with the read error and
// a line saying which card was expected, so that a count of the DIMENSIONS card that does not
// match the grid is named.
template <class Read>
void read_group_card(Channels& ch, const RunData& rd, const std::string& expected, Read&& read) {
  read_or_explain(ch, rd.units.genout_unit, std::forward<Read>(read),
                  [&] { return std::vector<std::string>{expected}; });
}

std::string node_record_format(int ndim) {
  return "(I5," + std::to_string(ndim) + "E10.4,6I3)";
}

}  // namespace

void read_nodes(Channels& ch, const RunData& rd, const GridState& grid, int unit, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  fio::InputFile& in = ch.input(unit);
  const int ndim = d.ndim;
  auto coord = wa.coord_view(rd);
  auto ifd = wa.ifdnode_view(rd);
  auto iflux = wa.ifluxnode_view(rd);

  // The new layout begins with the format line of the node cards and one line passed over.
  fio::Format card_format = fio::Format::parse("(I5," + std::to_string(ndim) + "F10.0,6I3)");
  if (grid.ifmt >= 2) {
    std::string text, skip;
    fio::read_fixed(in, "(A60)", {&text});
    if (!in.next_record(skip)) in.fail("end of file after the node format line");
    if (rd.readmode == 0) {
      try {
        card_format = fio::Format::parse(trim_right(text));
      } catch (const fio::FormatError& e) {
        stop_both(ch, rd, {" Node group: the format line is not a format: " +
                               shown_text(trim_right(text)),
                           std::string(" ") + e.what() + ", stop"});
      }
    }
  }
  const std::string mesh_format = node_record_format(ndim);

  int last = 0;
  while (last < d.numnp) {
    const int expected = last + 1;
    int m = 0;
    double x[3] = {0, 0, 0};
    int bc[6] = {0, 0, 0, 0, 0, 0};
    std::span<double> xs(x, ndim);
    std::span<int> bcs(bc, 6);
    const std::string numnp_hint = " (node card " + std::to_string(expected) + " of numnp=" +
                                   std::to_string(d.numnp) + " in " + in.name() +
                                   ": does numnp of the DIMENSIONS card match the node cards?)";
    read_group_card(ch, rd, numnp_hint, [&] {
      if (rd.readmode == 0) {
        const fio::Target t[] = {&m, xs, bcs};
        fio::read_fixed(in, card_format, t);
      } else {
        fio::read_free(in, {&m, xs, bcs});
      }
    });
    if (m < expected) {
      const std::string where = " Node " + std::to_string(expected) + " of numnp=" +
                                std::to_string(d.numnp) + " was expected at " + in.name() +
                                ", record " + std::to_string(in.record_number()) +
                                ", which holds node number " + std::to_string(m) + ":";
      stop_both_records(ch, rd, {" Grid node reading error, stop", where,
                                 " does numnp of the DIMENSIONS card match the node cards?"});
    }
    if (m > d.numnp)
      stop_both(ch, rd, {" Node card " + std::to_string(m) + ": node number higher than numnp=" +
                         std::to_string(d.numnp) + ", stop"});
    if (expected == 1 && m > 1)
      stop_both(ch, rd, {" Node card " + std::to_string(m) +
                         ": the first node card must be node 1 (no node to generate from), stop"});
    for (int k = 0; k < ndim; ++k) coord(k + 1, m, 1) = x[k];
    for (int k = 0; k < 3; ++k) {
      ifd(m, k + 1) = bc[k];
      iflux(m, k + 1) = bc[3 + k];
    }
    // Nodes skipped by the card lie equally spaced on the line from the node before the gap.
    if (m > expected) {
      for (int k = 1; k <= ndim; ++k) {
        const double delta = (coord(k, m, 1) - coord(k, expected - 1, 1)) / (m - expected + 1);
        for (int j = expected; j < m; ++j) coord(k, j, 1) = coord(k, j - 1, 1) + delta;
      }
      for (int j = expected; j < m; ++j)
        for (int k = 1; k <= 3; ++k) {
          ifd(j, k) = ifd(expected - 1, k);
          iflux(j, k) = iflux(expected - 1, k);
        }
    }
    if (grid.iwrgrid == 1) {
      for (int j = expected; j <= m; ++j) {
        ch.write(rd.units.mesh_unit, mesh_format,
                 {j, std::span<const double>(&coord(1, j, 1), ndim), ifd(j, 1), ifd(j, 2),
                  ifd(j, 3), iflux(j, 1), iflux(j, 2), iflux(j, 3)});
      }
    }
    last = m;
  }

  // A type index beyond the declared counts would reach past the parameter sets of its kind.
  // (A type of 0 or less leaves its slot empty.)
  for (int n = 1; n <= d.numnp; ++n)
    for (int k = 1; k <= 3; ++k)
      if (ifd(n, k) > mech_types_declared(d) || iflux(n, k) > flux_types_declared(d))
        fatal_stop(ch, rd.units.genout_unit,
                   {"Error: node " + std::to_string(n) + " has a boundary-condition type above",
                    "nfdtype or nfluxtype of the DIMENSIONS cards, stop"});
}

void read_elements(Channels& ch, const RunData& rd, const GridState& grid, int unit,
                   WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  const int ndim = d.ndim, mnnel = d.mnnel, out = rd.units.genout_unit;
  fio::InputFile& in = ch.input(unit);
  auto lnods = wa.lnods_view(rd);
  auto& imatel = wa.imatel;
  auto& ltype = wa.ltype;
  auto& nnel = wa.nnel;
  auto& nvalel = wa.nvalel;
  const bool new_layout = grid.ifmt >= 2;

  // New layout in fixed format: the element group begins, like the node group, with the
  // format line of its cards and one line passed over.
  fio::Format card_format = fio::Format::parse("(20I5)");
  if (new_layout && rd.readmode == 0) {
    std::string text, skip;
    fio::read_fixed(in, "(A60)", {&text});
    if (!in.next_record(skip)) in.fail("end of file after the element format line");
    try {
      card_format = fio::Format::parse(trim_right(text));
    } catch (const fio::FormatError& e) {
      stop_both(ch, rd, {" Element group: the format line is not a format: " +
                             shown_text(trim_right(text)),
                         std::string(" ") + e.what() + ", stop"});
    }
  }

  bool has_46 = false, has_2579 = false, has_12 = false;
  bool has_3d3 = false, has_3d2 = false, has_3d25 = false, has_3d26 = false;
  std::vector<int> nodes(std::max(mnnel, 1));
  int m = 0, mat = 0, type = 0;
  int last = 0;
  const std::string mesh_format = "(20I5)";
  auto write_mesh_element = [&](int e) {
    if (grid.iwrgrid != 1) return;
    ch.write(rd.units.mesh_unit, mesh_format,
             {e, imatel[e - 1], ltype[e - 1], std::span<const int>(&lnods(1, e), mnnel)});
  };
  auto card = [&](int e) { return " Element card " + std::to_string(e) + ": "; };

  while (last < d.numel) {
    const int expected = last + 1;
    std::fill(nodes.begin(), nodes.end(), 0);
    std::span<int> all_nodes(nodes.data(), mnnel);
    // In the old layout the element cards follow the node cards: a first element card that
    // cannot be read is most likely a node card beyond numnp.
    const std::string count_hint =
        " (element card " + std::to_string(expected) + " of numel=" + std::to_string(d.numel) +
        " in " + in.name() +
        (expected == 1 && !new_layout
             ? ": does numnp of the DIMENSIONS card match the node cards before it?)"
             : ": does numel of the DIMENSIONS card match the element cards?)");
    read_group_card(ch, rd, count_hint, [&] {
      if (!new_layout) {
        if (rd.readmode == 0) {
          const fio::Target t[] = {&m, &mat, &type, all_nodes};
          fio::read_fixed(in, card_format, t);
        } else {
          // Tolerant of the end of the file: what the card does not hold keeps its former
          // value, and a card missing altogether leaves the element number as it was, which
          // fails the number test.  A value that is no integer is an error.
          const fio::ReadOutcome r = fio::read_free_tolerant(in, {&m, &mat, &type, all_nodes});
          if (r.status == fio::ReadStatus::error) throw fio::ReadError(r.message);
        }
      } else {
        // The card's type decides how many node numbers it carries: read the first three
        // fields, then the card again with its node numbers.
        const int before = in.record_number();
        if (rd.readmode == 0) {
          const fio::Target t[] = {&m, &mat, &type};
          fio::read_fixed(in, card_format, t);
        } else {
          fio::read_free(in, {&m, &mat, &type});
        }
        const int n = element_node_count(ndim, type);
        if (n == 0)
          stop_both(ch, rd, {card(m) + "element type " + std::to_string(type) +
                             " is not an element type of ndim=" + std::to_string(ndim) + ", stop"});
        if (n > mnnel)
          stop_both(ch, rd, {card(m) + "element type " + std::to_string(type) + " has " +
                             std::to_string(n) + " nodes, more than mnnel=" +
                             std::to_string(mnnel) + ", stop"});
        std::span<int> own(nodes.data(), n);
        if (in.record_number() == before + 1) {
          in.unread_record();
          if (rd.readmode == 0) {
            const fio::Target t[] = {&m, &mat, &type, own};
            fio::read_fixed(in, card_format, t);
          } else {
            fio::read_free(in, {&m, &mat, &type, own});
          }
        } else {
          fio::read_free(in, {own});
        }
      }
    });
    // Numbers outside the arrays, and a gap before the first card, are refused.
    if (m >= 1 && m > d.numel)
      stop_both(ch, rd, {card(m) + "element number higher than numel=" +
                         std::to_string(d.numel) + ", stop"});
    if (expected == 1 && m > 1)
      stop_both(ch, rd, {card(m) + "the first element card must be element 1 " +
                         "(no element to generate from), stop"});
    const std::string numel_hint = " Element " + std::to_string(expected) + " of numel=" +
                                   std::to_string(d.numel) + " was expected at " + in.name() +
                                   ", record " + std::to_string(in.record_number()) +
                                   ", which holds element number " + std::to_string(m) +
                                   ": does numel of the DIMENSIONS card match the element cards?";
    if (m < 1) stop_both_records(ch, rd, {" Grid element reading error, stop", numel_hint});

    if (mat > d.nummat) {
      // Card 1 of the grid file is its header card; the user documentation describes it.
      const std::vector<std::string> advice = {
          " You are probably using the old format for  ", " conectivities. ",
          " If you do not want to change it ", " you can use ifmt=1 (see Card 1, ??_gri.dat)",
          " In any case ANISOTPER and VOLELM  ", " will be read in the CardGroup 6.",
          " (Card 1 is the header card of " + ch.path_of(rd.units.grid_unit) +
              ", described in docs/input/grid.md)"};
      const int units[] = {out, rd.units.mesh_unit};
      for (int u : units) ch.write_list(u, {" Element material higher than nummat. stop"});
      for (int u : units)
        for (const std::string& line : advice) ch.write_list(u, {line});
      std::vector<std::string> message = {" Element material higher than nummat. stop"};
      message.insert(message.end(), advice.begin(), advice.end());
      stop_after_message(ch, out, std::move(message));
    }
    if (m > 1 && last >= 1) {
      if (mat == 0) mat = imatel[expected - 2];
      if (type == 0) type = ltype[expected - 2];
    }
    if (mat < 1)
      stop_both(ch, rd, {card(m) + "material " + std::to_string(mat) +
                         " is not between 1 and nummat=" + std::to_string(d.nummat) + ", stop"});
    const int nodes_of_type = element_node_count(ndim, type);
    if (nodes_of_type == 0)
      stop_both(ch, rd, {card(m) + "element type " + std::to_string(type) +
                         " is not an element type of ndim=" + std::to_string(ndim) + ", stop"});
    if (nodes_of_type > mnnel)
      stop_both(ch, rd, {card(m) + "element type " + std::to_string(type) + " has " +
                         std::to_string(nodes_of_type) + " nodes, more than mnnel=" +
                         std::to_string(mnnel) + ", stop"});
    // Every node of the element's own list names a node; a triangle (tetrahedron) may leave
    // its last node 0, which takes the node before it.  Entries beyond the element's nodes
    // are 0 or name a node.
    for (int k = 0; k < mnnel; ++k) {
      const bool may_be_zero = k >= nodes_of_type || (type == 1 && ndim >= 2 && k == ndim);
      if (nodes[k] < (may_be_zero ? 0 : 1) || nodes[k] > d.numnp)
        stop_both(ch, rd, {card(m) + "node number " + std::to_string(nodes[k]) +
                           " is not between 1 and numnp=" + std::to_string(d.numnp) + ", stop"});
    }

    // Store the card into element m.
    imatel[m - 1] = mat;
    ltype[m - 1] = type;
    for (int k = 1; k <= mnnel; ++k) lnods(k, m) = nodes[k - 1];
    nnel[m - 1] = nodes_of_type;
    nvalel[m - 1] = ndim == 1 ? 1 : element_points(ndim, type);
    if (ndim == 2 && type == 1 && mnnel >= 3 && lnods(3, m) == 0) lnods(3, m) = lnods(2, m);
    if (ndim == 3 && type == 1 && mnnel >= 4 && lnods(4, m) == 0) lnods(4, m) = lnods(3, m);
    if (ndim == 2) {
      if (type == 4 || type == 6) has_46 = true;
      if (type == 2 || type == 5 || type == 7 || type == 9 || type == 16) has_2579 = true;
      if (type == 12) has_12 = true;
    } else if (ndim == 3) {
      if (type == 3) has_3d3 = true;
      if (type == 2) has_3d2 = true;
      if (type == 25) has_3d25 = true;
      if (type == 26) has_3d26 = true;
    }

    // Elements skipped by the card repeat the element before them, node numbers raised by one.
    if (m > expected) {
      for (int j = expected; j < m; ++j) {
        imatel[j - 1] = imatel[j - 2];
        ltype[j - 1] = ltype[j - 2];
        nnel[j - 1] = nnel[j - 2];
        nvalel[j - 1] = nvalel[j - 2];
        for (int k = 1; k <= nnel[j - 1]; ++k) {
          lnods(k, j) = lnods(k, j - 1) + 1;
          if (lnods(k, j) > d.numnp)
            stop_both(ch, rd, {" Element " + std::to_string(j) + " generated before element card " +
                               std::to_string(m) + ": node number " + std::to_string(lnods(k, j)) +
                               " higher than numnp=" + std::to_string(d.numnp) + ", stop"});
        }
        write_mesh_element(j);
      }
    }
    if (m < expected) stop_both_records(ch, rd, {" Grid element reading error, stop", numel_hint});
    // The joint element of the plane lists its nodes 3 and 4 the other way round.
    if (ndim == 2 && type == 7 && mnnel >= 4) std::swap(lnods(3, m), lnods(4, m));
    write_mesh_element(m);
    last = m;
  }

  // Integration points needed by the element types against mnval.
  const int mnval = d.mnval;
  auto fail = [&](std::initializer_list<std::string_view> lines) { stop_both_records(ch, rd, lines); };
  if (has_46 && !has_2579 && mnval < 2)
    fail({" Error: mnval not sufficient for ltype=4,6", " mnval must be at least 2 for ltype=4 or 6",
          " execution stops"});
  if (has_2579 && mnval < 4)
    fail({" Error: mnval not sufficient for ltype=2,5 or 7",
          " mnval must be at least 4 for ltype=2,5 or 7", " execution stops"});
  if (has_12 && mnval < 3)
    fail({" Error: mnval not sufficient for ltype=12", " mnval must be at least 3 for ltype=12     ",
          " execution stops"});
  if (has_3d3 && mnval < 8)
    fail({" Error: mnval not sufficient for ltype=3", " mnval must at least 8 for ltype=3         ",
          " execution stops"});
  if ((has_3d2 && mnval < 2) || (has_3d25 && mnval < 3) || (has_3d26 && mnval < 6))
    fail({" Error: mnval not sufficient for ltype=2,25 or 26", " mnval must be equal 2 for ltype=2 ",
          " mnval must be equal 3 for ltype=25", " mnval must be equal 6 for ltype=26",
          " execution stops"});

  // Band width of the band solver.
  if (d.isolve != 5) {
    if (rd.info.theta > 1e-15 || rd.ts.epsilon > 1e-15 || rd.opts.ioptdispl == 1) {
      check_mxdifn(ch, rd, wa);
    } else {
      ch.write_line(out, " Quasi-explicit scheme is used mxdifn should be equal to 0  ");
      ch.write_line(out, "");
      const long long b = d.ndf > 0 ? (d.mbndg - d.ndf + 1) / d.ndf : 0;
      if ((b + 1) / 2 != 1)
        stop_after_message(ch, out, {" Quasi-explicit scheme is used mxdifn should be equal to 0"});
    }
  }
}

void check_mxdifn(Channels& ch, const RunData& rd, const WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  auto lnods = view<2>(wa.lnods, d.mnnel, d.numel);
  int diff = 0;
  for (int e = 1; e <= d.numel; ++e) {
    const int n = wa.nnel[e - 1];
    for (int j = 1; j <= n; ++j)
      for (int k = j + 1; k <= n; ++k) diff = std::max(diff, std::abs(lnods(j, e) - lnods(k, e)));
  }
  const long long b = d.ndf > 0 ? (d.mbndg - d.ndf + 1) / d.ndf : 0;
  const long long h = (b + 1) / 2 - 1;
  if (diff != h) {
    fatal_stop_records(ch, rd.units.genout_unit,
                       "(/' mxdifn=',I5,' is not correct. '/' mxdifn=',I5,' should be used'/"
                       "' Execution stops '/)",
                       {h, diff});
  }
}

}  // namespace porvane::input
