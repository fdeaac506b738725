// Boundary time-function table lookup and the seepage law.
#include "boundary/bc_tables.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane::boundary {

double bcf_lookup(Channels& ch, const BcfTable& table, int k, double t) {
  if (!table.read)
    fatal_stop(ch, table.listing_unit,
               {" File root_bcf.dat is required ", " and has not been read, stop"});
  // A negative row count selects the pair layout, and its magnitude is the number of rows.
  const bool pairs = table.nrowbcf < 0;
  const int nrow = std::abs(table.nrowbcf);
  const int ncol = pairs ? table.ncolbcf / 2 : table.ncolbcf;
  if (k < 1 || k > ncol || nrow < 1)
    fatal_stop(ch, table.listing_unit,
               {" A boundary condition reads column " + std::to_string(k) +
                    " of the time-function table,",
                " which has columns 1 to " + std::to_string(ncol) + " only, stop"});
  const FView<const double, 2>& tb = table.tbcf;
  // Example: in the pair layout, column 3 reads its times at index 5 and its values at index 6.
  // Otherwise every column shares the time column ncolbcf + 1.
  const int time_at = pairs ? 2 * k - 1 : table.ncolbcf + 1;
  const int value_at = pairs ? 2 * k : k;
  for (int i = 1; i < nrow; ++i) {
    const double ti = tb(time_at, i) * table.facttime;
    const double tn = tb(time_at, i + 1) * table.facttime;
    if (ti <= t && t <= tn) {
      const double vi = tb(value_at, i);
      if (tn == ti) return vi;
      // Example: rows at times 0 and 10 with values 2 and 6 give 2 + 5 * 4 / 10 = 4 at t = 5.
      return vi + (t - ti) * (tb(value_at, i + 1) - vi) / (tn - ti);
    }
  }
  return tb(value_at, nrow);
}

SeepageFlow seepage_law(double q0, double gamma, double& a, double p0, double pnew, double pold,
                        double wgt) {
  const double p = wgt * pnew + (1.0 - wgt) * pold;
  SeepageFlow f;
  if (a < -1e-10) {
    const double e = std::abs(gamma) * std::exp(std::abs(a) * (p - p0));
    f.q = e - q0;
    // Only the share wgt of P depends on Pnew, hence the factor wgt in every derivative.
    f.dq = std::abs(a) * e * wgt;
    return f;
  }
  // Raising a keeps the divisors 4a and 2a of the quadratic branch away from zero.
  if (a < 1e-15) a = 1e-15;
  const double x = p - p0;
  if (x <= -a) {
    f.q = -q0;
    f.dq = 0.0;
  } else if (x >= a) {
    f.q = gamma * x - q0;
    f.dq = gamma * wgt;
  } else {
    // Example with gamma 1, a 0.5 and Q0 0: x = 0 gives 0.25 / 2 = 0.125. At x = a the value is a
    // and the slope is 1, the same as the linear branch.
    f.q = gamma * (x + a) * (x + a) / (4.0 * a) - q0;
    f.dq = gamma * (x + a) / (2.0 * a) * wgt;
  }
  return f;
}

}  // namespace porvane::boundary
