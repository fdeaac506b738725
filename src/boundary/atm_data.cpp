// Step means of the atmospheric variables.
#include "boundary/atm_data.hpp"

#include <cmath>
#include <numbers>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane::boundary {

namespace {

using std::numbers::pi;

[[noreturn]] void no_data(Channels& ch, int unit, double t) {
  fatal_stop_records(ch, unit, "(A/A,E12.5)",
                     {" ***ERROR in subroutine GET_ATM_DATA ***", " No data for time =", t});
}

// Mean over [t, t + dt] of the series of column i (times) and i + 1 (values) from row 8 on.
double series_mean(Channels& ch, int unit, FView<const double, 2> a, int i, double t, double dt) {
  const int nrow = static_cast<int>(a.extent(1));
  if (nrow <= 8) no_data(ch, unit, t);
  if (a(8, i) > t) no_data(ch, unit, t);
  const double tend = t + dt;
  // First interval [tau_j, tau_j+1] with tau_j+1 > t: every earlier interval ends at or before
  // t and contributes nothing to the walk below.
  int lo = 8, hi = nrow - 1;  // search j in 8 .. nrow-1
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (a(mid + 1, i) > t)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (!(a(lo + 1, i) > t)) no_data(ch, unit, t);
  auto interp = [&](int j, double x) {
    const double t0 = a(j, i), t1 = a(j + 1, i);
    const double v0 = a(j, i + 1), v1 = a(j + 1, i + 1);
    if (x == t0 || t1 == t0) return v0;
    if (x == t1) return v1;
    return v0 + (x - t0) * (v1 - v0) / (t1 - t0);
  };
  if (dt == 0.0) {
    return interp(lo, t);
  }
  double sum = 0.0;
  for (int j = lo; j <= nrow - 1; ++j) {
    const double t0 = a(j, i), t1 = a(j + 1, i);
    if (t1 > t && tend > t0) {
      const double x0 = std::max(t0, t), x1 = std::min(t1, tend);
      sum += (x1 - x0) * (interp(j, x0) + interp(j, x1)) / 2.0;
    }
    if (t1 > tend) return sum / dt;
  }
  no_data(ch, unit, t);
}

}  // namespace

void GET_ATM_DATA(Channels& ch, int message_unit, int width, double dt, double t,
                  FView<const double, 2> atmdata, AtmVariables& vars, double* daily) {
  const int ncol = static_cast<int>(atmdata.extent(2));
  if (ncol > width) {
    fatal_stop_records(ch, message_unit, "(A/A)",
                       {" ***ERROR in subroutine GET_ATM_DATA ***",
                        " Number of variables does not match dimensions"});
  }
  if (ncol < 1) return;
  const int nrow = static_cast<int>(atmdata.extent(1));
  // Factors of the exact step means of the annual and daily harmonics.
  const double fy = atm_year * std::sin(pi * dt / atm_year);
  const double fd = atm_day * std::sin(pi * dt / atm_day);
  const double tm = t + dt / 2.0;
  for (int k = 1; k <= ncol / 2; ++k) {
    const int i = 2 * k - 1;
    double value = 0.0;
    if (atmdata(1, i) <= 0.1) {
      const double m = atmdata(2, i + 1), aa = atmdata(3, i + 1), ta = atmdata(4, i + 1);
      const double ad = atmdata(5, i + 1), td = atmdata(6, i + 1);
      if (dt == 0.0)
        value = m + aa * std::sin(2.0 * pi * (t - ta) / atm_year) +
                ad * std::sin(2.0 * pi * (t - td) / atm_day);
      else
        value = m + (aa * fy * std::sin(2.0 * pi * (tm - ta) / atm_year) +
                     ad * fd * std::sin(2.0 * pi * (tm - td) / atm_day)) /
                        (pi * dt);
    } else {
      if (width == 18 && daily != nullptr)
        *daily = (nrow >= 10 && atmdata(10, 1) - atmdata(9, 1) == 86400.0) ? 1.0 : 0.0;
      value = series_mean(ch, message_unit, atmdata, i, t, dt);
    }
    vars[k - 1] = value;
  }
}

}  // namespace porvane::boundary
