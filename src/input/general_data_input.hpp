// Problem input: the root name and the problem's files, and the readers of the general-data
// file <root>_gen.dat (dimension and option cards, storage sequence, general information
// block, gravity and time cards, material blocks, boundary-condition blocks) and of the
// atmospheric and boundary time-function tables.
//
// Every reader echoes what it reads to the echo listing <root>_gen.out (channel genout_unit)
// and stops the run through fatal_stop on input it refuses.  Cards are read in the
// read mode rd.readmode: fixed format with the card's layout, or free format.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane::input {

// ---- root name and problem files -------------------------------------------------------

// The root name from the first record of the root file: its first 40 characters, every
// double quote dropped, trailing blanks removed (leading and inner blanks kept).
std::string root_name_from_record(std::string_view record);

// Finds the root file, opens the problem files on their channels, tests for a restart file
// and the chemistry files, reads the title and writes the banner to <root>_gen.out and
// <root>_out.out.  prefix: a directory prefix put in front of every name (empty: the
// working directory).
void open_files(Channels& ch, RunData& rd, std::string_view prefix = {});

// Owner names of the outputs that open_files opens.
inline constexpr std::string_view echo_listing_owner = "echo listing";
inline constexpr std::string_view mesh_export_owner = "mesh export";
inline constexpr std::string_view flavia_results_owner = "flavia results";
inline constexpr std::string_view results_listing_owner = "results listing";

// The banner written at the head of <root>_gen.out and <root>_out.out.
void write_banner(Channels& ch, int unit, const RunData& rd, const std::string& date);

// ---- dimension and option cards ---------------------------------------------------------

// Nodes of an element of type ltype in ndim dimensions (0 for a type without an entry).
int element_node_count(int ndim, int ltype);

// The DIMENSIONS cards, boundary-condition type counts, MAIN and OTHER OPTIONS cards, with the
// grid pre-scan for mnnel and every size derived from them.
void read_gen_dims(Channels& ch, RunData& rd);
// The boundary-condition types the DIMENSIONS cards declare.  A count of 0 is kept as 1 (with
// one parameter) for the sizes of the tables, but then no type exists: a type number of 1 or
// more names nothing.
inline int mech_types_declared(const Dimensions& d) { return d.npfd > 1 ? d.nfdtype : 0; }
inline int flux_types_declared(const Dimensions& d) { return d.npflux > 1 ? d.nfluxtype : 0; }
// Refuses the homogenized medium; sets the homogenisation size factors.
void check_iopthom(Channels& ch, RunData& rd);

// Result of the grid pre-scan: the largest node count of an element and whether an element
// of type 16 occurs.
struct GridPrescan {
  int mnnel = 0;
  bool has_joint = false;
};
// Reads the element cards of the grid file (following its layout option and part files) for
// the largest node count per element; rewinds the grid file.
GridPrescan grid_prescan(Channels& ch, const RunData& rd);

// ---- storage sequence -------------------------------------------------------------------

// Storage positions of the dependent variables, the IFLAGS card and the dimensions of the
// atmospheric table.
void storage_sequence(Channels& ch, RunData& rd);
// The positions alone (no reading, no echo), from the options, ndim and mnnel.
void compute_storage_positions(RunData& rd);

// ---- general information block ----------------------------------------------------------

void read_general_info(Channels& ch, RunData& rd);

// ---- gravity and time cards -------------------------------------------------------------

// Fills grav (2 ndim values, times 1e-6): the gravity in use, then the card's vector.
void read_gravity(Channels& ch, const RunData& rd, std::span<double> grav);
// Reads one time card into the time state; returns endflag (1 when the card ends the list).
// A card with a value that cannot be read, or cut by the end of the file, stops the run with
// the read error naming the card, unless it begins with the end card -1 (which ends the list
// whatever follows it); the end of the file before any value ends the list with a warning.
// A card whose first record begins with -999.9 -999.9 is the extended form: its nine values
// follow on the next record or records (free format in both modes).  After the marker, values
// that cannot be read, or that end the list, stop the run naming the card.  Each call counts
// one card in the time state (cards_read), the end of the list included.
int read_time_card(Channels& ch, RunData& rd);
// The first step size of the interval of time card x (the nine values as read): the card's own
// when it gives one, else the size the run carries into the interval (the size the last step
// proposed), else the interval's length / 110000.
double card_step_size(const std::array<double, 9>& x, double carried);

// ---- material blocks --------------------------------------------------------------------

// Reads the material blocks of one time interval into itycl(nicl, nummat) and
// parcl(mpar, nicl, nummat) and completes the table.  first_reading: 0 on the first call of
// the run (first-reading variants are set), otherwise non-zero.  The run then builds its model
// set from the table (flow::MaterialModelSet), which checks the parameters of the laws.
void read_materials(Channels& ch, const RunData& rd, FView<int, 2> itycl, FView<double, 3> parcl,
                    int first_reading);
// flag m = 1 when the retention curve of material m has variant 20, else 0.
void flag_mat_itycl20(const RunData& rd, FView<const int, 2> itycl, std::span<int> matflag);

// ---- boundary-condition blocks ----------------------------------------------------------

// Reads the mechanical and flux boundary-condition blocks of one time interval into
// pfd(npfd, nfdtype) and pflux(npflux, nfluxtype).
void read_bc_params(Channels& ch, const RunData& rd, FView<double, 2> pflux, FView<double, 2> pfd);

// ---- atmospheric and boundary time-function tables --------------------------------------

// Rows of the atmospheric table into atmdata(nrowatm, ncolatm).
void read_atm_table(Channels& ch, const RunData& rd, FView<double, 2> atmdata);
// The boundary time-function table into tbcf(ncolbcf+1, nrowbcf); echoes it and makes
// rd.dims.nrowbcf negative for the pairs form (a time per column), so that the lookup takes
// the form from its sign: negative, column c has its time in element 2c-1 and its value in
// element 2c of every row; positive, the time of a row is element ncolbcf+1 and the value of
// column c element c.
void read_bcf_table(Channels& ch, RunData& rd, FView<double, 2> tbcf);

}  // namespace porvane::input
