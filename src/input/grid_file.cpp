// The grid file's conductor: header card, part files, order of the card groups, column
// labels, the heterogeneous porosity field, the joint directions, output selections.
#include "input/grid_file.hpp"

#include <cmath>
#include <string>

#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "elements/element_dims.hpp"
#include "elements/nodal_volumes.hpp"
#include "input/card_io.hpp"
#include "input/het_porosity.hpp"

namespace porvane::input {

int build_nodal_labels(const RunData& rd, std::array<std::string, 100>& labels) {
  const Options& o = rd.opts;
  const StoragePositions& s = rd.seq;
  int n = 0;
  auto add = [&](std::string text) {
    if (n < 100) labels[n++] = fit(text, 10);
  };
  if (o.ioptdispl == 1) {
    add("    ux    ");
    if (rd.dims.ndim >= 2) add("    uy    ");
    if (rd.dims.ndim == 3) add("    uz    ");
  }
  if (o.ioptpl == 1 && o.ioptpc <= 0) add(" Liq.Pres.");
  if (o.ioptpl == 1 && o.ioptpc == 1) add(" pc=pl-pg ");
  if (o.ioptpl == 1 && o.ioptpc == 2) add(" th(pl)   ");
  if (o.ioptpg == 1) add(" Gas Pres.");
  if (o.ioptpg == 2) add(" Air Pres.");
  if (o.iopttemp == 1) add(" Temperat.");
  if (o.ioptxws == 1) add("    xws   ");
  if (o.ioptxws == 2) add(" Concent. ");
  // The chemical unknowns: one per component, under its name where the chemical-system file
  // gave it with the count, else numbered as the components of the text-format chemistry.
  if (o.ioptxws == 3 || o.ioptxws == 4)
    for (int k = 1; k <= rd.dims.nc; ++k)
      add(k <= static_cast<int>(rd.dims.component_names.size())
              ? " " + rd.dims.component_names[static_cast<std::size_t>(k - 1)]
              : " solute " + std::to_string(k));
  if (o.ioptxhl == 1) add("    xhl   ");
  if (o.ioptxhl == 2) {
    add("    xhl   ");
    add("  w-acti  ");
  }
  if (s.iordxwg != 0) add("   xwg    ");
  if (s.iordrhog != 0) add(" Gas dens.");
  if (s.iordxal != 0) add("   xal    ");
  if (o.ioptpl == 1) add(" Liq.dens.");
  return n;
}

void joint_directions_and_stresses(Channels& ch, const RunData& rd, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  if (d.ndim != 2) return;
  auto lnods = wa.lnods_view(rd);
  auto coord = wa.coord_view(rd);
  auto orient = view<2>(wa.orient, 2, d.numel);
  const ElementDims dims = make_element_dims(d.ndim, d.iaxisym, d.numnp, d.numel, d.mnnel,
                                             d.mnval, d.nummat, rd.units.genout_unit);
  const FView<const double, 2> first_set(wa.coord.data(), d.ndim, d.numnp);
  for (int e = 1; e <= d.numel; ++e) {
    if (wa.ltype[e - 1] != 7) continue;
    // Direction of the joint from its first node to its second; two nodes at one position
    // give none, and the element is named in the message.
    const int n1 = lnods(1, e), n2 = lnods(2, e);
    const double dx = coord(1, n2, 1) - coord(1, n1, 1), dy = coord(2, n2, 1) - coord(2, n1, 1);
    if (!(dx * dx + dy * dy > 0))
      fatal_stop(ch, rd.units.genout_unit,
                 {" Element " + std::to_string(e) + " of type 7: its first two nodes " +
                  std::to_string(n1) + " and " + std::to_string(n2) +
                  " lie at the same position, so the joint has no direction, stop"});
    segment_geometry(dims, ch, first_set, n1, n2, FView<double, 1>(&orient(1, e), 2));
  }
  if (rd.opts.ioptdispl != 1) return;
  // Initial stresses of the joint: normal and shear stress on its plane.  (Per-element joint
  // stresses besides the stress array are not kept: nothing reads them back.)
  auto stress = wa.stress_view(rd);
  for (int e = 1; e <= d.numel; ++e) {
    if (wa.ltype[e - 1] != 7) continue;
    const double c = orient(1, e), s = orient(2, e);
    const double s1 = stress(1, 1, e, 1), s2 = stress(2, 1, e, 1), s12 = stress(4, 1, e, 1);
    const double sn = s1 * s * s + s2 * c * c - 2 * s12 * s * c;
    const double tau = (s2 - s1) * s * c + s12 * (c * c - s * s);
    stress(1, 1, e, 1) = sn;
    stress(2, 1, e, 1) = tau;
    stress(3, 1, e, 1) = 0;
    stress(4, 1, e, 1) = 0;
    for (int p = 2; p <= d.mnval; ++p)
      for (int k = 1; k <= d.nstress; ++k) stress(k, p, e, 1) = stress(k, 1, e, 1);
  }
}

void check_joint_widths(Channels& ch, const RunData& rd, const WorkArrays& wa,
                        std::span<const double> nodwidth) {
  const Dimensions& d = rd.dims;
  if (d.ndim != 2) return;
  auto lnods = view<2>(wa.lnods, d.mnnel, d.numel);
  auto width = [&](int n) {
    return n >= 1 && static_cast<std::size_t>(n) <= nodwidth.size() ? nodwidth[n - 1] : 0.0;
  };
  for (int e = 1; e <= d.numel; ++e) {
    if (wa.ltype[e - 1] != 7) continue;
    const int n1 = lnods(1, e), n2 = lnods(2, e);
    if (width(n1) == 0.0 || width(n2) == 0.0)
      fatal_stop(ch, rd.units.genout_unit,
                 {" Element " + std::to_string(e) + " of type 7 would have a zero width:",
                  " the node cards carry no node width (nodwidth) for its nodes " +
                      std::to_string(n1) + " and " + std::to_string(n2) + ", stop"});
  }
}

void read_grid(Channels& ch, const RunData& rd, WorkArrays& wa, GridState& grid,
               OutputSelections& sel) {
  const Dimensions& d = rd.dims;
  const int grid_unit = rd.units.grid_unit, out = rd.units.genout_unit,
            mesh = rd.units.mesh_unit;
  // Date of the history headers.
  const std::string date = fit(date_string(), 10);
  // Header card: mesh export switch and the layout of the grid (one file or four parts).
  fio::InputFile& gin = ch.input(grid_unit);
  {
    int card[2] = {0, 0};
    if (rd.readmode == 0) {
      const fio::Target t[] = {std::span<int>(card, 2)};
      fio::read_fixed(gin, fio::cached_format("(20I5)"), t);
    } else {
      fio::read_free(gin, {&card[0], &card[1]});
    }
    grid.iwrgrid = card[0];
    grid.ifmt = card[1];
  }
  if (grid.ifmt < 0 || grid.ifmt > 3)
    fatal_stop(ch, out, {" Grid file, Card 1: ifmt=" + std::to_string(grid.ifmt) +
                         " is not 0, 1, 2 or 3, stop"});
  // Header of the mesh export.
  if (grid.iwrgrid == 1) {
    ch.write(mesh, "(2I5,'    0    0    0')", {d.numnp, d.numel});
    ch.write_line(mesh, "  0.");
  }
  // Part files of nodes, elements, initial conditions and element data, on channels 90 to 93.
  const bool parts = grid.ifmt == 1 || grid.ifmt == 3;
  for (int k = 1; k <= 4; ++k) {
    if (!parts) {
      grid.part_units[k - 1] = grid_unit;
      continue;
    }
    std::string field;
    fio::read_fixed(gin, "(A20)", {&field});
    const std::string name = field.substr(0, std::min(field.find(' '), field.size()));
    if (name.empty())
      fatal_stop(ch, out, {" Grid file: the name of part file " + std::to_string(k) +
                           " is empty (it must start in column 1), stop"});
    grid.part_units[k - 1] = 89 + k;
    if (!ch.open_input(89 + k, name))
      throw std::runtime_error("grid part file " + name + " does not exist");
  }
  // Nodes and elements in the order of the layout.
  if (grid.ifmt >= 2) {
    read_elements(ch, rd, grid, grid.part_units[1], wa);
    read_nodes(ch, rd, grid, grid.part_units[0], wa);
  } else {
    read_nodes(ch, rd, grid, grid.part_units[0], wa);
    read_elements(ch, rd, grid, grid.part_units[1], wa);
  }
  // Nodal initial conditions.
  read_initial_conditions(ch, rd, grid, grid.part_units[2], wa);
  // Labels and echo of the initial conditions.
  grid.nodal_label_count = build_nodal_labels(rd, grid.nodal_labels);
  if (grid.iwrgrid == 1) echo_initial_conditions(ch, rd, wa);
  if (rd.opts.ioptpl == 1) grid.elem_labels[0] = "Liq. Sat. ";
  grid.elem_labels[1] = " Porosity ";
  // Initial stresses and element data.
  read_init_stress(ch, rd, grid, grid.part_units[3], wa);
  read_elem_data(ch, rd, grid.part_units[3], wa);
  // Heterogeneous porosity field.
  bool het = false;
  for (int e = 0; e < d.numel; ++e)
    if (std::abs(wa.hetflag[e] - 2.0) < 1e-5) het = true;
  if (het && rd.files.irestart == 0) {
    ch.write_line(out, "");
    ch.write_line(out, "");
    ch.write_line(out, " Generating heterogeneity field (it might take a while depending on mesh size)");
    ch.write_line(out, "");
    ch.write_line(out, "");
    ch.flush(out);
    HetState state;
    het_porosity(ch, rd, wa, state);
  }
  // Joint elements of the plane.
  joint_directions_and_stresses(ch, rd, wa);
  check_joint_widths(ch, rd, wa, {});
  // Output selections, from the grid file itself.
  read_output_options(ch, rd, date, grid.nodal_labels, grid.nodal_label_count, grid.elem_labels,
                      sel);
  // Close the grid (or its part files) and the mesh export.
  if (parts) {
    for (int k = 90; k <= 93; ++k) ch.close(k);
  } else {
    ch.close(grid_unit);
  }
  ch.close(mesh);
}

}  // namespace porvane::input
