// Balance residuals and iteration logs.
#include "run/balance_logs.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/clock.hpp"

namespace porvane::run {

namespace {

// One solved balance; the solute components all share slot 4.
struct Balance {
  int slot;          // entry of resmax: force, water, air, energy, solute
  int first, count;  // unknown positions of a node
  // Converged equations this balance contributes: ndim for force, 1 otherwise.
  int nconv_count;
  double tol;
  std::string label;
  int component;     // primary component (0 for the other balances)
};

// Entries are added in the order force, water, air, energy, then water inclusion or solute. For
// ioptxws 3 or 4 there is one entry per component 1..nc, at consecutive positions from iordxws and
// all in slot 4, so resmax keeps the last component's residual.
std::vector<Balance> solved_balances(const RunData& rd, int nc) {
  const Options& o = rd.opts;
  const StoragePositions& s = rd.seq;
  const GeneralInfo& g = rd.info;
  std::vector<Balance> b;
  if (o.ioptdispl == 1)
    b.push_back({0, 1, rd.dims.ndim, rd.dims.ndim, g.delfmx, " Force balance   :", 0});
  if (o.ioptpl == 1) b.push_back({1, s.iordpl, 1, 1, g.delqwmx, " Water balance   :", 0});
  if (o.ioptpg == 1 || o.ioptpg == 2)
    b.push_back({2, s.iordpg, 1, 1, g.delqamx, " Air balance     :", 0});
  if (o.iopttemp == 1) b.push_back({3, s.iordt, 1, 1, g.delemx, " Energy balance  :", 0});
  if (o.ioptxws == 1) b.push_back({4, s.iordxws, 1, 1, g.delimx, " Water incl. bal.:", 0});
  if (o.ioptxws == 2) b.push_back({4, s.iordxws, 1, 1, g.delimx, " Solute balance  :", 0});
  if (o.ioptxws == 3 || o.ioptxws == 4)
    for (int i = 1; i <= nc; ++i) b.push_back({4, s.iordxws + i - 1, 1, 1, g.delimx, "", i});
  return b;
}

// |x|, a value that is not finite being unbounded, so that it never passes.
double finite_magnitude(double x) {
  // fabs of NaN fails the comparison, and so does an infinite value. Both give infinity, which
  // exceeds any tolerance.
  const double a = std::fabs(x);
  return a <= std::numeric_limits<double>::max() ? a : std::numeric_limits<double>::infinity();
}

}  // namespace

void balance_residuals(Channels& ch, const RunData& rd, std::span<const double> grhs,
                       std::span<const int> active_flag, std::span<const int> node_activity,
                       NrState& st) {
  const int ndf = rd.dims.ndf, numnp = rd.dims.numnp;
  const int out = rd.units.genout_unit;
  // Lines are written on every iteration when iowit is 2, and with iowit 1 only when nr_restart is
  // 1.
  const bool log = rd.info.iowit == 2 || (rd.info.iowit == 1 && st.nr_restart == 1);
  st.nconv_res = 0;
  st.nconv_res_act = 0;
  // Starting from the previous resmax lets slots of unsolved balances keep their earlier values.
  std::array<double, 5> res = st.resmax;
  for (const Balance& b : solved_balances(rd, st.nc)) {
    // -1e10 is the sentinel. With no active node, r and ra both stay -1e10, which is below any
    // positive tolerance, so the balance counts as converged.
    double r = -1e10, ra = -1e10;
    int node = 0;
    bool any_active = false;
    for (int n = 1; n <= numnp; ++n) {
      // Nodes whose activity is 0 or less, such as those only in inactive elements, are left out
      // of both maxima.
      if (node_activity[static_cast<std::size_t>(n - 1)] <= 0) continue;
      any_active = true;
      for (int f = b.first; f < b.first + b.count; ++f) {
        // Unknowns are stored ndf per node. For example, node 3 with ndf 4 and position 2 gives
        // entry 2*4+1 = 9.
        const double x =
            finite_magnitude(grhs[static_cast<std::size_t>(static_cast<long long>(n - 1) * ndf + f - 1)]);
        // The strict comparison keeps the lowest node number on ties.
        if (x > r) {
          r = x;
          node = n;
        }
        if (active_flag[static_cast<std::size_t>(n - 1)] == 1 && x > ra) ra = x;
      }
    }
    // Active nodes none of which lies on the boundary of the active region.
    if (any_active && ra == -1e10) ra = 0.0;
    if (r < b.tol) st.nconv_res += b.nconv_count;
    if (ra < b.tol) st.nconv_res_act += b.nconv_count;
    if (log) {
      if (b.component == 0)
        ch.write(out, "(A,I5,2(1X,E9.3,I8))", {b.label, rd.ts.iter, r, node});
      else
        ch.write(out, "(' Prim.',I2,' balance :',I5,2(1X,E9.3,I8))",
                 {b.component, rd.ts.iter, r, node});
    }
    // Slot 4 is written once per solute component, so the last one stays.
    res[static_cast<std::size_t>(b.slot)] = r;
  }
  st.resmax = res;
}

void iter_log_header(Channels& ch, const RunData& rd) {
  ch.write(rd.units.genout_unit,
           "(//' ITERATION INFORMATION, PATTERN:'/' ==============================='/"
           "' Residual:   iteration   value   node'/' Unknown :   iteration   value   node'/"
           "' (Stress :   iteration   value   elem)'/)",
           {});
}

void conv_log_row(Channels& ch, const RunData& rd, const NrState& st, double cputotal,
                  double cpusolver) {
  ch.claim(conv_table_unit, conv_table_owner);
  // The column titles are written only on the first step.
  if (rd.ts.nstep == 1) {
    static constexpr const char* titles[14] = {
        "       Time       ", "        dt        ", "     CPUtime      ", "      Solver      ",
        "   Displacement   ", " Liquid_pressure  ", "   Gas_pressure   ", "   Temperature    ",
        "  Concentration   ", "  Force_balance   ", "  Water_balance   ", "   Air_balance    ",
        "  Energy_balance  ", "  Solute_balance  "};
    std::string header = "    ";
    for (const char* t : titles) header += t;
    ch.write_line(conv_table_unit, header);
  }
  // Each call appends one row: time, dt, the two CPU times, then corrmax and resmax.
  ch.write(conv_table_unit, "(14E18.6)",
           {rd.ts.time, rd.ts.dtime, cputotal, cpusolver, std::span<const double>(st.corrmax),
            std::span<const double>(st.resmax)});
}

void cpu_summary(Channels& ch, const RunData& rd, NrState& st) {
  st.cputotal = cputime() - st.cpustart;
  // A non-positive total gives ratio 1, avoiding division by zero. With ntiter 37 and nstep 10,
  // per_step is 3.70, printed as F5.2.
  const double ratio = st.cputotal <= 0.0 ? 1.0 : st.cpusolver / st.cputotal;
  const double per_step =
      rd.ts.nstep != 0 ? static_cast<double>(rd.ts.ntiter) / rd.ts.nstep : 0.0;
  ch.write(rd.units.genout_unit,
           "(/' Total accumulated cputime: ',E15.6/' Cputime solver only      : ',E15.6/"
           "' Ratio solver/total       : ',E15.6/"
           "' Total number of N-R iterations (ntiter):',I15/"
           "' Total number of time steps (int)       :',I15/"
           "' Ratio iterations per time step         :',F5.2/)",
           {st.cputotal, st.cpusolver, ratio, rd.ts.ntiter, rd.ts.nstep, per_step});
  // The same two times on the wall clock: with several threads the CPU times add the time of
  // every thread.
  ch.write(rd.units.genout_unit,
           "(' Wall-clock time total    : ',E15.6/' Wall-clock time solver   : ',E15.6/)",
           {walltime() - st.wallstart, st.wallsolver});
}

}  // namespace porvane::run
