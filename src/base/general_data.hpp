// The general data of a run: dimensions and options, storage positions, the general
// information block, the time state, the channel numbers and the problem's files.
//
// These are plain structs grouped in one RunData.  The readers of the general-data file
// (src/input) fill them; the run control (src/run) updates the time state; every other
// subsystem reads them through a const reference.  Field names are the names the system
// uses for these values everywhere (numnp, ndf, iordpl, ...).
//
// The bulk tables that belong to the work arrays (the material table parcl/itycl, the
// boundary-condition parameters pflux/pfd, the tables tbcf/atmdata, grav) are members of
// WorkArrays (base/work_arrays.hpp), with views that take their sizes from here.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "base/file_sum.hpp"
#include "base/fview.hpp"
#include "base/thread_budget.hpp"

namespace porvane {

// Dimensions, solver sizes and extent factors (the dimension cards and what follows from them).
struct Dimensions {
  // Read from the DIMENSIONS cards.
  int numnp = 0;    // nodes
  int numel = 0;    // elements
  int ndim = 0;     // space dimensions
  int iaxisym = 0;  // axisymmetry switch
  int nummat = 0;   // materials
  int nhv = 0;      // history variables per integration point
  int mxdifn = 0;   // largest node-number difference in an element (read as nz1 with isolve 5)
  int mbandt = 0;   // geometrical band width (read as nz2 with isolve 5)
  int mfronth = 0;  // front half width
  int ndf = 0;      // unknowns per node (chemical components included)
  int mnval = 0;    // integration points per element, maximum
  int isolve = 0;   // 3 band LU, 5 CGS with block-sparse storage
  // Boundary-condition type counts (0 becomes 1 after the echo).
  int nfdtype = 0;
  int nfluxtype = 0;

  // Fixed sizes.
  int mpar = 10;     // parameters per law column
  int nicl = 200;    // law columns per material
  int nsnorm = 3;    // normal stress components
  int mxltype = 33;  // highest element type number

  // Derived.
  int nc = 0;        // chemical components (0 without chemistry file)
  // Names of the nc components where the dimension cards read them with their count (the
  // chemical-system file), else empty.
  std::vector<std::string> component_names;
  int nz1 = 0, nz2 = 0;
  long long nz = 0;  // blocks of the block-sparse pattern (isolve 5), else 0
  int ncgsvec = 1;   // work vectors of the iterative solver
  int mnnel = 0;     // nodes per element, maximum (grid pre-scan)
  long long numnu = 0;  // numnp * ndf
  long long mbndg = 0, mbndh = 0, mbndl = 0, mbndoff = 0;  // band sizes (isolve 3)
  long long ldgmat = 0, ncgmat = 0;                        // rows and columns of gmat
  int nrhsx = 0;
  int npfd = 1;      // parameters per mechanical boundary-condition type
  int npflux = 1;    // parameters per flux boundary-condition type
  int nrowbcf = 1;   // rows of the bcf table; negative after reading: pairs form
  int ncolbcf = 1;   // value columns of the bcf table (2 |n|)
  int nstress = 1, nelstr = 1, ntep = 1;
  int ndvflow = 1, ndfflow = 1;
  int ndim2 = 0, nnpair = 0, nstrel = 0;
  int nshp = 0, nshpip = 0;
  std::array<int, 6> nhys{1, 1, 1, 1, 1, 1};
  int nmatflag = 0;
  int nelextra = 1;
  std::array<int, 11> nhom{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// The option switches of the MAIN OPTIONS, OTHER OPTIONS and IFLAGS cards.
struct Options {
  int ioptdispl = 0;  // 1: displacements solved
  int ioptpl = 0;     // 1: liquid pressure solved
  int ioptpg = 0;     // 1 or 2: gas pressure solved
  int iopttemp = 0;   // 1: temperature solved
  int ioptxws = 0;    // 1, 2 one transported unknown; 3, 4 chemistry
  int ioptxhl = 0;    // 1: salt in the liquid; 2: salt kept as element variable
  int iupdpor = 0;    // porosity change from non-deformation causes
  int ioptxwg = 0;    // 0: vapour permitted in the gas
  int ioptxal = 0;    // 0: air dissolved in the liquid
  int ioptpc = 0;     // element relative permeabilities
  int iopthys = 0;    // 1: hysteretic retention curve
  int iupdc = 0;      // mesh update: 0 none, 1 after converged steps, 2 every iteration
  int iopthom = 0;    // homogenized medium (refused)
  int iflag1 = 0, iflag2 = 0, iflag3 = 0, iflag4 = 0, iflag5 = 0;
};

// Where each unknown and dependent variable is stored.
struct StoragePositions {
  // Unknowns among a node's ndf unknowns (0: not solved).
  int iordpl = 0, iordpg = 0, iordt = 0, iordxws = 0;
  // Nodal dependent variables (ndvn of them, nvdvn values each, in depvn).
  int iordxhl = 0, iordxwg = 0, iordrhog = 0, iordxal = 0, iordrhol = 0;
  int ndvn = 1, nvdvn = 1;
  int idvnpl = 0, idvnpg = 0, idvnt = 0;
  // Element variables (ndve per element, in depve).
  int iordsl = 0, iordpor = 0, iordperm = 0, iordtherm = 0, iordxhle = 0;
  int ndve = 0;
  // Extent factors of the work arrays.
  int ndfdv = 1, ndfdv2 = 1;
  std::array<int, 3> nelwk{3, 0, 4};
  int nrowatm = 1, ncolatm = 1;  // atmospheric table (1, 1 without one)
};

// The general information block: constants, convergence switches, tolerances, solver.
// epsilon, inter and itime of the block live in TimeState (the time cards replace them).
struct GeneralInfo {
  double theta = 0, pgcons = 0, tcons = 0, plcons = 0;
  int iowit = 0, itermax = 0, iwrres = 0, itersol = 0, isaveopt = 0, iwrall = 0, iwrsep = 0;
  double delmxu = 0, facu = 0, delfmx = 0, dumx = 0;       // displacements
  double delmxpl = 0, facpl = 0, delqwmx = 0, dplmx = 0;   // liquid pressure
  double delmxpg = 0, facpg = 0, delqamx = 0, dpgmx = 0;   // gas pressure
  double delmxt = 0, fact = 0, delemx = 0, dtmx = 0;       // temperature
  double delmxi = 0, faci = 0, delimx = 0, dimx = 0;       // inclusions or concentrations
  double tolcorr = 0, tolres = 0, tolrres = 0;             // iterative solver
  int nthreads = 0;
  int nwrel = 1;
  long long nwrwk = 0;
  std::array<int, 2> nwrmx{0, 0};
};

// The time state: written by the time-card reader and the run control.
struct TimeState {
  double time = 0, dtime = 0, timei = 0, timef = 0, time1 = 0, dtimec = 0;
  double dtimecin = 0, timeflast = 0;
  double facttime = 1;  // output time unit in seconds
  double epsilon = 0;   // time interpolation factor of the matrices
  double tramp = 0;
  double dtime_conv = 0;
  int itime = 0;        // time step control
  int inter = 0;        // output frequency (< 0: every |inter| output time units)
  int iter = 0, ntiter = 0, nstep = 0;
  int ltcext = 0;       // 1 after a time card in the extended form
  // The time cards read so far, in the order of the list (read_time_card counts each card,
  // one in the extended form and the end of the list included): the number of the card last
  // read, which opens the current interval.
  int cards_read = 0;
  // The records of the general data read before the time card last read (their length and
  // CRC-32): a run that read the same records reads the same cards up to that card.
  FileSum read_before_card;
  // The time intervals of the cards read before the time card last read, each card's start and
  // end as the run took them (timei and timef once it was read: a card that repeats the one
  // before with a bare `/` gives that card's times again), as text, their length and CRC-32: a
  // run that took the same intervals reads the card of the same number after them, whatever
  // else of the general data changed.
  FileSum intervals_before_card;
  int nstep_int0 = 0;
  // The nine values of the last time card read, kept from card to card.
  std::array<double, 9> last_card{};
};

// Channel numbers of the problem's files.  A table channel that holds 0 means that its
// file is absent.
//
// The fixed channels come first: the echo listing, where refused input and law values are
// reported, and the diagnostic outputs that have no configured file name (written to
// fort.<n> in the working directory; nothing reads them back).
struct ChannelNumbers {
  static constexpr int genout_unit = 111;     // echo listing <root>_gen.out
  static constexpr int diag_unit = 999;       // messages of the laws; internal-storage trace
  static constexpr int fv_debug_unit = 777;   // finite-volume geometry records; with
                                              // iflag4 = 77 the time of every assembly
  static constexpr int bc_dump_unit = 99;     // boundary distribution table (iflag3 = 9)
  static constexpr int pl_trace_unit = 1999;  // modulated liquid pressure of the flux boundaries

  int root_unit = 110;
  int gen_unit = 101;
  int grid_unit = 102;
  int atm_unit = 103;
  int bcf_unit = 104;
  int mesh_unit = 112;
  int outout_unit = 113;
  int flaviares_unit = 114;
  int postres_unit = 115;
  int restart_unit = 116;
  int chem_unit = 901;
  // Per-variable post-processing files of result variable i (1..64), entry i-1.
  std::array<int, 64> postres_units = make_units(1150);
  std::array<int, 64> postmsh_units = make_units(1149);

 private:
  static constexpr std::array<int, 64> make_units(int base) {
    std::array<int, 64> u{};
    for (int i = 1; i <= 64; ++i) u[i - 1] = base + 2 * i;
    return u;
  }
};

// The problem's names.
struct ProblemFiles {
  std::string rootname;  // without trailing blanks
  std::string title;     // 40 characters, blank-padded
  std::string gen_file, grid_file, atm_file, bcf_file, save_file;
  int irestart = 0;      // 1 when <root>_save.dat exists at start
  // 1 when the run continues with the step file beside the restart file: the old level of the
  // unknowns is the one the run before left, not only the change over its last step.
  int step_file = 0;
  int ichemfile = 0;     // 901: <root>_chem.dat, 902: <root>_ChemSys.xml, 0: neither
  // The times (E15.6, as a restart file's name holds them) of the boundaries at which the run,
  // and the runs it continues, wrote restart files before the present one.
  std::set<std::string> restart_times;
};

// Everything the run shares besides the work arrays.
struct RunData {
  Dimensions dims;
  Options opts;
  StoragePositions seq;
  GeneralInfo info;
  TimeState ts;
  ChannelNumbers units;
  ProblemFiles files;
  int readmode = 0;  // 0 fixed format, 1 free format (general-data, grid and bcf files)
  ThreadBudget threads;  // the threads of the parallel loops, chosen by the run pass by pass
};

// The threads a parallel loop of the run uses now (ThreadBudget::now of the general data's
// nthreads): read where a loop starts, never rd.info.nthreads directly.
inline int threads_now(const RunData& rd) { return rd.threads.now(rd.info.nthreads); }

// Unknown f (from 1) of node n (from 1) in a set of nodal unknowns u(numnu, level), level 1.
inline double nodal_unknown(const RunData& rd, FView<const double, 2> u, int n, int f) {
  return u(static_cast<idx_t>(n - 1) * rd.dims.ndf + f, 1);
}

}  // namespace porvane
