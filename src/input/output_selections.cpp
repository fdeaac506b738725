// Output selections of the grid file: time histories, head contours, boundary tables and the
// named post-processing results.
#include "input/output_selections.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "input/card_io.hpp"

namespace porvane::input {
namespace {

constexpr std::array<std::string_view, 64> kNames = {
    "Displacements", "Liquid_Pressure", "Gas_Pressure", "Temperature", "xws", "Concentration",
    "Halite_Conc", "Vapour_Conc", "Gas_Dens", "Diss_Air_Conc", "Liq_Dens", "Porosity",
    "Liq_Sat_Deg", "i_heat_conductive", "q_liquid_advective", "q_gas_advective", "Stresses",
    "P0s", "EVP", "EDP", "P0", "J0F", "M", "J0G", "Tensile_res", "ED_locus", "EP_mult",
    "ED_mult", "Bond_stresses", "Strains_Argillite", "EP_strains", "ED_strains", "bond_CASM",
    "Stresses_eff", "Invariant_p", "Invariant_p_eff", "Invariant_J", "Invariant_Theta",
    "Strains", "Invariant_E_vol", "Invariant_E_dev", "Joint_aperture", "Joint_Slide",
    "Joint_Stress_N", "Joint_Tau", "BExM_P0*", "BExM_SD", "BExM_SI", "BExM_n_micro",
    "BExM_EP_mult_LC", "BExM_EP_mult_SD", "BExM_EP_mult_SI", "i_air_diff_disp",
    "i_vapour_diff_disp", "i_heat_disp", "i_solute_diff_disp", "Piezo_head", "Water_uptake",
    "Ice_pressure", "Permeability", "Relative_Humidity", "Plastic_work", "Dry_density",
    "BExM_s_micro"};

// One card of integers: fixed-width (20I5) or free format.  tolerant: a free-format card that
// ends early keeps the values read before and leaves the others unchanged; the outcome says
// how its read ended.
fio::ReadOutcome read_ints(fio::InputFile& in, int readmode, std::span<int> values,
                           bool tolerant) {
  if (readmode == 0) {
    const fio::Target t[] = {values};
    fio::read_fixed(in, fio::cached_format("(20I5)"), t);
  } else if (tolerant) {
    return fio::read_free_tolerant(in, {values});
  } else {
    fio::read_free(in, {values});
  }
  return {};
}

// The history tables' own blocks of channels: nodal variables 50-59, element variables
// 80-89, liquid fluxes 180-182 and the accumulated strain 183.  A table whose natural channel leaves its block gets a
// free channel from relocated_history_base on.
bool nodal_channel_in_block(int unit) { return unit >= 50 && unit <= 59; }
bool element_channel_in_block(int unit) {
  return (unit >= 80 && unit <= 89) || (unit >= 180 && unit <= 183);
}

}  // namespace

const std::array<std::string_view, 64>& result_names() { return kNames; }

int listing_nodal_variables(const RunData& rd) {
  const StoragePositions& q = rd.seq;
  int nvar = (q.iordxhl != 0) + (q.iordxwg != 0) + (q.iordrhog != 0) + (q.iordxal != 0) +
             (q.iordrhol != 0) + (rd.opts.ioptxhl == 2);
  return std::min(nvar, q.ndvn);
}

int node_row_columns(const RunData& rd) { return rd.dims.ndf + listing_nodal_variables(rd); }

std::string nodal_history_owner(int variable) {
  return "nodal history " + std::to_string(variable);
}
std::string element_history_owner(int selector) {
  return "element history " + std::to_string(selector);
}

std::string table_banner(const RunData& rd, std::string_view date) {
  return fio::format_records("(1X,78('*')/1X,'*',A40,3X,A10/1X,'*',A40/1X,78('*')//)",
                             {fit(rd.files.title, 40), fit(date, 10), fit(rd.files.rootname, 40)});
}

namespace {

// The part of the echo's layout that lists the n node or element numbers of the histories
// after their label (a quoted text): 20 to a line; more go on over further lines of 20, under
// the first.
std::string listed_numbers(std::string_view label, int n) {
  std::string layout = std::string(label) + ",20I8/";
  const int indent = static_cast<int>(label.size()) - 2;  // the label without its quotes
  for (int left = n - history_header_numbers; left > 0; left -= history_header_numbers)
    layout += std::to_string(indent) + "X," +
              std::to_string(std::min(left, history_header_numbers)) + "I8/";
  return layout;
}

}  // namespace

std::string history_header(const RunData& rd, std::string_view date, std::string_view label,
                           int position, bool elements, std::span<const int> numbers) {
  const std::string t = fit(rd.files.title, 40), dt = fit(date, 10),
                    rn = fit(rd.files.rootname, 40), lb = fit(label, 10);
  const std::string head =
      std::string("(1X,11('*********** ')/1X,'*',A40,3X,A10/1X,'*',A40/1X,11('*********** ')//"
                  "' Time evolution of ',A10,' (position: ',I2,' ) at ") +
      (elements ? "elements:'//12X,20(5X,'element')/" : "nodes:'//12X,20(8X,'node')/");
  constexpr const char* dashes = "'  ----------',20(2X,10('-'))/";
  // Up to 20 numbers the header ends at the time line when the numbers run out before its end.
  if (numbers.size() <= static_cast<std::size_t>(history_header_numbers))
    return fio::format_records(head + "'        time',20(4X,I8)/" + dashes + ")",
                               {t, dt, rn, lb, position, numbers});
  // More go on over further lines of 20, each number above its column of the records, which
  // go on the same way; the dashed line follows the last.
  return fio::format_records(head + "'        time',20(4X,I8)/(20(4X,I8)))",
                             {t, dt, rn, lb, position, numbers}) +
         fio::format_records("(" + std::string(dashes) + ")", {});
}

ElementHistoryTable element_history_table(int v, int ndim,
                                          const std::array<std::string, 2>& elem_labels) {
  ElementHistoryTable t;
  if (v == 1 || v == 2) {
    t = {79 + v, elem_labels[v - 1], v};
  } else if (v == 3) {
    // The accumulated directional strain, on a channel that no other output uses.
    t = {183, "acc.strain", 3};
  } else if (v == 4) {
    t = {180, "    ql-x  ", 4};
  } else if (v == 5 && ndim == 2) {
    t = {181, "    ql-y  ", 5};
  } else if (v == 6 && ndim == 3) {
    t = {182, "    ql-z  ", 6};
  } else if (v <= -1 && v >= -6) {
    t = {81 - v, "    stress", -v};
  } else if (v <= -7) {
    t = {87 + (-v - 6), " hist. v. ", -v - 6};
  }
  return t;
}

void read_output_options(Channels& ch, const RunData& rd, std::string_view date,
                         std::array<std::string, 100>& nodal_labels, int nodal_label_count,
                         const std::array<std::string, 2>& elem_labels, OutputSelections& sel) {
  const int grid = rd.units.grid_unit, out = rd.units.genout_unit, mode = rd.readmode;
  fio::InputFile& in = ch.input(grid);
  std::set<int> moved_units;  // channels already given to moved tables
  int next_free = relocated_history_base;
  auto free_unit = [&]() {
    while (ch.is_open(next_free) || moved_units.count(next_free)) ++next_free;
    moved_units.insert(next_free);
    return next_free++;
  };
  // Stops the run on a value of the card just read, naming the card, its file and record (by
  // default the record read last).
  auto refuse_on_card = [&](std::string_view card, const std::string& value,
                            const std::string& reason, std::string records = {}) {
    if (records.empty()) records = "record " + std::to_string(in.record_number());
    fatal_stop(ch, out,
               {" Output selections, " + std::string(card) + " (" + in.name() + ", " + records +
                    "): " + value,
                " " + reason + ", stop"});
  };
  // Reads the node or element numbers of the histories into numbers and stops the run on a
  // number outside 1 .. count (numnp or numel), naming the entry and the record that holds it.
  // tolerant: in free format an entry that cannot be read (a word, a real) ends the reading of
  // the list and is refused the same way, named as written, and a file that ends before the
  // list leaves its missing entries 0 (refused as such); otherwise both are read errors.
  auto read_history_list = [&](std::span<int> numbers, bool tolerant, std::string_view list,
                               std::string_view name, std::string_view kind,
                               std::string_view count_name, int count) {
    const int before = in.record_number();
    const fio::ReadOutcome read = read_ints(in, mode, numbers, tolerant);
    const int last = in.record_number();
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const bool unreadable = read.place == static_cast<int>(k);
      if (!unreadable && numbers[k] >= 1 && numbers[k] <= count) continue;
      // In fixed format 20 numbers to a record; a free-format list may run over records as
      // its values need.
      std::string records;
      if (mode == 0)
        records = "record " + std::to_string(before + 1 + static_cast<int>(k) / 20);
      else if (last > before + 1)
        records = "records " + std::to_string(before + 1) + " to " + std::to_string(last);
      refuse_on_card(list,
                     std::string(name) + "(" + std::to_string(k + 1) + ")=" +
                         (unreadable ? read.value : std::to_string(numbers[k])),
                     "is not " + std::string(kind) + " of the grid (1 to " +
                         std::string(count_name) + "=" + std::to_string(count) + ")",
                     records);
    }
  };
  // Channel numbers and list positions are computed from these values: each must lie within
  // eight digits.
  auto check_card = [&](std::string_view card, std::span<const int> values) {
    for (int v : values)
      if (v < -99'999'999 || v > 99'999'999)
        refuse_on_card(card, "the value " + std::to_string(v),
                       "lies outside -99999999 to 99999999");
  };

  // Card of the nodal histories: node count, variables and output interval.
  {
    int card[12] = {};
    read_ints(in, mode, card, true);
    check_card("card of the nodal histories", card);
    sel.noutot = card[0];
    std::copy(card + 1, card + 11, sel.ivou.begin());
    sel.internode = card[11];
    if (sel.ivou[0] == 0) sel.ivou[0] = 1;
    if (sel.internode == 0) sel.internode = 1;
    // Every nodal variable selected must be a column of the listing's node rows.
    for (int k = 0; k < 10 && sel.noutot >= 1; ++k)
      if (sel.ivou[k] > node_row_columns(rd))
        refuse_on_card("card of the nodal histories",
                       "ivou(" + std::to_string(k + 1) + ")=" + std::to_string(sel.ivou[k]),
                       "is above the " + std::to_string(node_row_columns(rd)) +
                           " columns of the listing's node rows (ndf=" +
                           std::to_string(rd.dims.ndf) + " unknowns, nvar=" +
                           std::to_string(listing_nodal_variables(rd)) + " dependent variables)");
  }
  if (sel.noutot > max_history_list)
    refuse_on_card("card of the nodal histories", "noutot=" + std::to_string(sel.noutot),
                   "is above " + std::to_string(max_history_list));
  // Nodes of the histories (one record passed over when there are none).
  if (sel.noutot >= 1) {
    read_history_list(std::span<int>(sel.nodout.data(), sel.noutot), false,
                      "node list of the nodal histories", "nodout", "a node", "numnp",
                      rd.dims.numnp);
  } else {
    std::string skip;
    if (!in.next_record(skip)) in.fail("end of file where the node list of the histories stands");
  }
  // History table headers, each on its variable's channel, and the echo.
  if (sel.noutot >= 1) {
    const std::span<const int> nodes(sel.nodout.data(), sel.noutot);
    std::map<int, int> unit_of_variable;
    for (int k = 0; k < 10; ++k) {
      const int v = sel.ivou[k];
      if (v < 1) continue;
      int unit = 49 + v;
      if (auto it = unit_of_variable.find(v); it != unit_of_variable.end()) {
        unit = it->second;
      } else if (!nodal_channel_in_block(unit)) {
        unit = free_unit();
        ch.write_line(out, " Nodal history of variable " + std::to_string(v) +
                               ": its channel " + std::to_string(49 + v) +
                               " belongs to another output; written to fort." +
                               std::to_string(unit));
      }
      unit_of_variable[v] = unit;
      sel.nodal_history_unit[k] = unit;
      const std::string label = v <= 100 ? nodal_labels[v - 1] : std::string();
      ch.claim(unit, nodal_history_owner(v));
      ch.write_text(unit, history_header(rd, date, label, v, false, nodes));
    }
    std::vector<int> items;
    items.push_back(sel.noutot);
    items.insert(items.end(), sel.ivou.begin(), sel.ivou.end());
    items.insert(items.end(), nodes.begin(), nodes.end());
    items.push_back(sel.internode);
    ch.write(out,
             "(/' Time evolution of nodal variables  '/"
             "' written in files FOR05?.DAT according to:'/"
             "' Number of nodes (noutot) .....:',I5/' Variables (ivou(10))..:',10I8/" +
                 listed_numbers("' Nodes (nodout(20)) ...:'", sel.noutot) +
                 "' Intermitence (internode):',I5)",
             {items});
  }
  // Head-contour tables.
  {
    int card[2] = {};
    read_ints(in, mode, card, true);
    check_card("card of the head contours", card);
    sel.iwhead = card[0];
    sel.nwhead = card[1];
    if (rd.opts.ioptpl == 1 && sel.iwhead == 2 && nodal_label_count < 100)
      nodal_labels[nodal_label_count] = "   head_l ";
    if (sel.iwhead == 1) {
      const std::string banner = table_banner(rd, date);
      if (rd.opts.ioptpl == 1) {
        ch.claim(60, head_liquid_owner);
        ch.write_text(60, banner);
      }
      if (rd.opts.ioptpg == 1 || rd.opts.ioptpg == 2) {
        ch.claim(61, head_gas_owner);
        ch.write_text(61, banner);
      }
      ch.write(out,
               "(/' File FOR060.dat or/and FOR061.dat'/' contain data for head contours:'/"
               "' Writing option head contours(iwhead):',I5/"
               "' Number of head contours(nwhead).....:',I5)",
               {1, sel.nwhead});
    }
    sel.nwhead = -std::abs(sel.nwhead);
  }
  // Tables of the boundary flows and reactions.
  {
    int card[2] = {};
    read_ints(in, mode, card, false);
    sel.iwrflux = card[0];
    sel.iwrreact = card[1];
    const std::string fresh_date = date_string();
    if (sel.iwrflux > 0) {
      ch.open_output(70, rd.files.rootname + "_cont_flux.dat", OpenStatus::unknown,
                     boundary_flows_owner);
      ch.write_text(70, table_banner(rd, fresh_date));
      ch.write(70, "(A)", {"The nodal flows have units of kg/s for mass, mol/s for chemical components "});
      ch.write(70, "(A)", {"and J/s for energy."});
      ch.write(70, "(A)", {"Negative values are inflow."});
      ch.write(out, "(/' File contain boundary node flows:'/' Writing option (iwrflux):',I5)",
               {sel.iwrflux});
    }
    if (sel.iwrreact > 0) {
      ch.open_output(71, rd.files.rootname + "_cont_react.dat", OpenStatus::unknown,
                     boundary_reactions_owner);
      ch.write_text(71, table_banner(rd, fresh_date));
      ch.write(out,
               "(/' File contain boundary node reactions:'/' Writing option (iwrreact):',I5)",
               {sel.iwrreact});
    }
  }
  // Element histories: card, element list, table headers and echo.
  {
    int card[12] = {};
    read_ints(in, mode, card, true);
    check_card("card of the element histories", card);
    sel.lout = card[0];
    std::copy(card + 1, card + 11, sel.ielvout.begin());
    sel.interelement = card[11];
    if (sel.lout > max_history_list)
      refuse_on_card("card of the element histories", "lout=" + std::to_string(sel.lout),
                     "is above " + std::to_string(max_history_list));
    if (sel.lout >= 1) {
      read_history_list(std::span<int>(sel.nelout.data(), sel.lout), true,
                        "element list of the element histories", "nelout", "an element",
                        "numel", rd.dims.numel);
    } else {
      std::string skip;
      if (!in.next_record(skip)) in.fail("end of file where the element list of the histories stands");
    }
    if (sel.interelement == 0) sel.interelement = sel.internode;
    if (sel.lout >= 1) {
      const std::span<const int> elems(sel.nelout.data(), sel.lout);
      std::vector<int> items;
      items.push_back(sel.lout);
      items.insert(items.end(), sel.ielvout.begin(), sel.ielvout.end());
      items.insert(items.end(), elems.begin(), elems.end());
      items.push_back(sel.interelement);
      ch.write(out,
               "(/' Time evolution of elementwise variables'/' written in file FOR08?.DAT'/"
               "' according to:'/' Number of elements (lout) .....:',I5/"
               "' Variables (ielvout(10)) .:',10I8/" +
                   listed_numbers("' Elements (nelout(10)) ...:'", sel.lout) +
                   "' Intermitence (interelement):',I5)",
               {items});
      std::map<int, int> unit_of_selector;
      for (int k = 0; k < 10; ++k) {
        const int v = sel.ielvout[k];
        ElementHistoryTable t = element_history_table(v, rd.dims.ndim, elem_labels);
        if (t.unit == 0) continue;
        int unit = t.unit;
        if (auto it = unit_of_selector.find(v); it != unit_of_selector.end()) {
          unit = it->second;
        } else if (!element_channel_in_block(unit)) {
          unit = free_unit();
          ch.write_line(out, " Element history of selector " + std::to_string(v) +
                                 ": its channel " + std::to_string(t.unit) +
                                 " belongs to another output; written to fort." +
                                 std::to_string(unit));
        }
        unit_of_selector[v] = unit;
        sel.element_history_unit[k] = unit;
        ch.claim(unit, element_history_owner(v));
        ch.write_text(unit, history_header(rd, date, t.label, t.position, true, elems));
      }
    }
  }
  // Result selections, free format only.
  if (mode == 1) {
    static constexpr int first[] = {0, 6, 11, 16, 52};
    static constexpr int count[] = {6, 5, 5, 36, 12};
    for (int r = 0; r < 5; ++r)
      read_ints(in, mode, std::span<int>(sel.iwrvar.data() + first[r], count[r]), false);
  }
  // iwrall = 1 selects every result.
  if (rd.info.iwrall == 1) sel.iwrvar.fill(1);
  // Names of the result variables.
  for (int i = 0; i < 64; ++i) sel.namevar[i] = fit(kNames[i], 20);
}

}  // namespace porvane::input
