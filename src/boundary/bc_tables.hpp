// Two small services of the flux boundary conditions: the value of a column of the boundary
// time-function table <root>_bcf.dat at a time, and the smoothed outflow law of a seepage face.
#pragma once

#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane {
class Channels;
}

namespace porvane::boundary {

// The boundary time-function table as the reader left it: tbcf(ncolbcf + 1, |nrowbcf|).
// nrowbcf > 0: row r holds the values of the columns at 1..ncolbcf and its time at
// ncolbcf + 1; nrowbcf < 0: column k holds its own (time, value) pair at 2k - 1 and 2k.
// Times are in output time units (facttime seconds).
struct BcfTable {
  bool read = false;   // whether <root>_bcf.dat was opened and read
  FView<const double, 2> tbcf;
  int ncolbcf = 0;
  int nrowbcf = 0;
  double facttime = 1.0;
  int listing_unit = ChannelNumbers::genout_unit;  // echo listing, for the messages
};

// Column k of the table at time t (seconds), by linear interpolation between the first pair
// of rows that brackets t; the last row's value when no pair does (t before the first row or
// after the last, or a single row).  Two rows of equal time give the earlier row's value.
// Stops the run when the table was not read, and when k names no column of the table.
double bcf_lookup(Channels& ch, const BcfTable& table, int k, double t);

// Result of the seepage law: the outflow (positive when it leaves) and its derivative with
// respect to the new-level pressure.
struct SeepageFlow {
  double q = 0.0;
  double dq = 0.0;
};

// Smoothed outflow law of a seepage face or a one-way transfer: with P = wgt Pnew + (1 - wgt) Pold
// and x = P - P0, q = -Q0 for x <= -a, gamma x - Q0 for x >= a and the quadratic
// gamma (x + a)^2 / (4a) - Q0 between (equal value and slope at both joins); a < -1e-10 selects
// the exponential form q = |gamma| exp(|a| (P - P0)) - Q0.  A half-width below 1e-15 is
// raised to 1e-15 in the caller's variable a.
SeepageFlow seepage_law(double q0, double gamma, double& a, double p0, double pnew, double pold,
                        double wgt);

}  // namespace porvane::boundary
