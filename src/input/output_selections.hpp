// The output selections at the end of the grid file: nodal and element time histories, head
// contours, the boundary flow and reaction tables, and the 64 named post-processing results.
// read_output_options reads them once, writes the headers of the history tables and opens
// the boundary tables; the results writers append below those headers.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/channels.hpp"
#include "base/general_data.hpp"

namespace porvane::input {

struct OutputSelections {
  int noutot = 0;                     // nodes with time histories
  std::array<int, 10> ivou{};         // nodal variables (positions in the nodal labels)
  std::array<int, 100> nodout{};      // node numbers
  int internode = 0;                  // write interval of the nodal histories
  int iwhead = 0;                     // head contours: 1 files, 2 head as nodal column
  int nwhead = 0;                     // number of head contours, -|value| after the echo
  int iwrflux = 0;                    // > 0: <root>_cont_flux.dat on channel 70
  int iwrreact = 0;                   // > 0: <root>_cont_react.dat on channel 71
  int lout = 0;                       // elements with time histories
  std::array<int, 10> ielvout{};      // element history selectors
  std::array<int, 100> nelout{};      // element numbers
  int interelement = 0;               // write interval of the element histories
  std::array<int, 64> iwrvar{};       // selection flags of the named results
  std::array<std::string, 64> namevar;  // result names, 20 characters

  // Channel of the history table of every entry of ivou and ielvout (0: no table).  A table
  // whose natural channel lies outside its block is given a free channel of its own.
  std::array<int, 10> nodal_history_unit{};
  std::array<int, 10> element_history_unit{};
};

inline constexpr int max_history_list = 100;   // room of nodout and nelout
inline constexpr int relocated_history_base = 3001;  // first channel given to a moved table

// Owner names under which the tables written here claim their channels; the results writers
// that append to a table claim its channel under the same name.
std::string nodal_history_owner(int variable);
std::string element_history_owner(int selector);
inline constexpr std::string_view head_liquid_owner = "head contours of the liquid";
inline constexpr std::string_view head_gas_owner = "head contours of the gas";
inline constexpr std::string_view boundary_flows_owner = "boundary node flows";
inline constexpr std::string_view boundary_reactions_owner = "boundary node reactions";

// The nodal dependent variables that the node rows of the results listing print after the
// ndf unknowns, and the number of columns of those rows: the nodal variables a history can
// select (ivou 1 .. node_row_columns).
int listing_nodal_variables(const RunData& rd);
int node_row_columns(const RunData& rd);

// The 64 result names, unpadded.
const std::array<std::string_view, 64>& result_names();

// Reads the output selections from the grid channel and writes headers, banners and echo.
// nodal_labels may receive one more entry (the head of the liquid) after the last one in use.
void read_output_options(Channels& ch, const RunData& rd, std::string_view date,
                         std::array<std::string, 100>& nodal_labels, int nodal_label_count,
                         const std::array<std::string, 2>& elem_labels, OutputSelections& sel);

// The natural channel of the table of element selector v in ndim dimensions (0: no table),
// and its label and printed position.
struct ElementHistoryTable {
  int unit = 0;
  std::string label;
  int position = 0;
};
ElementHistoryTable element_history_table(int selector, int ndim,
                                          const std::array<std::string, 2>& elem_labels);

// The header of a history table: title, date, root name, label, position, the word
// ("node" or "element") and the node or element numbers, 20 to a line (as the records hold
// 20 values to a line after the time).
inline constexpr int history_header_numbers = 20;
std::string history_header(const RunData& rd, std::string_view date, std::string_view label,
                           int position, bool elements, std::span<const int> numbers);
// The banner of the head-contour files and the boundary tables.
std::string table_banner(const RunData& rd, std::string_view date);

}  // namespace porvane::input
