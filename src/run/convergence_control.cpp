// Newton-Raphson convergence control.
#include "run/convergence_control.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/fatal.hpp"

namespace porvane::run {

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

// |x|, with a value that is not finite taken as unbounded, so that it never passes a test.
double magnitude(double x) {
  const double a = std::fabs(x);
  return a <= std::numeric_limits<double>::max() ? a : unbounded;
}

// A solved field of the correction test.
struct Field {
  int slot;          // entry of corrmax: 0 u, 1 pl, 2 pg, 3 T, 4 concentration
  int first, count;  // unknown positions first .. first+count-1 of a node
  int nconv_count;   // what a passing field adds to the counters
  double a, r, m;    // absolute and relative tolerances, admissible maximum
  std::string label; // label of the log line (empty for a primary component)
  int component;     // primary component number (0 for the other fields)
  const char* name;  // name in the reduction message
  const char* limit; // name of the admissible maximum in that message
};

std::vector<Field> solved_fields(const RunData& rd, int nc) {
  const Options& o = rd.opts;
  const StoragePositions& s = rd.seq;
  const GeneralInfo& g = rd.info;
  std::vector<Field> f;
  if (o.ioptdispl == 1)
    f.push_back({0, 1, rd.dims.ndim, rd.dims.ndim, g.delmxu, g.facu, g.dumx,
                 " Displacement    :", 0, "displacement", "dumx"});
  if (o.ioptpl == 1)
    f.push_back({1, s.iordpl, 1, 1, g.delmxpl, g.facpl, g.dplmx, " Liquid pressure :", 0,
                 "liquid pressure", "dplmx"});
  if (o.ioptpg == 1 || o.ioptpg == 2)
    f.push_back({2, s.iordpg, 1, 1, g.delmxpg, g.facpg, g.dpgmx, " Gas/Air pressure:", 0,
                 "gas/air  pressure", "dpgmx"});
  if (o.iopttemp == 1)
    f.push_back({3, s.iordt, 1, 1, g.delmxt, g.fact, g.dtmx, " Temperature     :", 0,
                 "temperature", "dtmx"});
  if (o.ioptxws == 1 || o.ioptxws == 2)
    f.push_back({4, s.iordxws, 1, 1, g.delmxi, g.faci, g.dimx,
                 o.ioptxws == 1 ? " Inclusions      :" : " Solute conc.    :", 0, "concentration",
                 "dimx"});
  if (o.ioptxws == 3 || o.ioptxws == 4)
    for (int i = 1; i <= nc; ++i)
      f.push_back({4, s.iordxws + i - 1, 1, 1, g.delmxi, g.faci, g.dimx, "", i, "", "dimx"});
  return f;
}

// The tolerance of the error-estimation rules for k = |itime| (0 for the k that keep the last).
bool error_tolerance_of(int k, double& tau) {
  switch (k) {
    case 5: case 15: tau = 0.1; return true;
    case 6: case 16: case 26: case 36: tau = 0.01; return true;
    case 7: case 17: case 27: case 37: tau = 0.001; return true;
    case 8: case 18: case 28: case 38: tau = 0.0001; return true;
    case 9: case 19: tau = 0.00001; return true;
    case 10: case 20: tau = 1e-6; return true;
    case 30: tau = 0.0; return true;
    default: return false;
  }
}

// 0.8 sqrt(tau / err): a zero error is an unbounded ratio; a zero tolerance gives the floor.
double error_ratio_factor(double tau, double err) {
  if (tau <= 0.0) return 0.0;
  if (err <= 0.0) return unbounded;
  return 0.8 * std::sqrt(tau / err);
}

void write_factor(Channels& ch, int out, double f) {
  ch.write(out, "(' Time step factor:',F)", {f});
}

}  // namespace

bool step_converged(const RunData& rd, const NrState& st) {
  if (st.argil_flag != 0) return false;
  const int ndf = rd.dims.ndf;
  const bool corr = st.nconv_corr == ndf, res = st.nconv_res == ndf;
  switch (rd.opts.iflag1) {
    case 0: return corr || res;
    case 1: return corr && res;
    case 2: return (corr || res) && st.nconv_corr_act == ndf && st.nconv_res_act == ndf;
    default: return false;
  }
}

void nr_control(Channels& ch, RunData& rd, WorkArrays& wa, std::span<double> delta,
                std::span<const int> active_flag, NrState& st) {
  TimeState& ts = rd.ts;
  const GeneralInfo& g = rd.info;
  const Options& o = rd.opts;
  const int out = rd.units.genout_unit;
  const int ndf = rd.dims.ndf;
  const int numnp = rd.dims.numnp;
  const auto unk = wa.unk_view(rd);
  const auto unk2 = wa.unk2_view(rd);
  const auto unkaux = view<2>(wa.unkaux, rd.dims.numnu, 2);
  const std::span<const int> activity(wa.node_activity);
  auto row = [ndf](int n, int f) { return static_cast<idx_t>(n - 1) * ndf + f; };
  auto d = [&](int n, int f) -> double& { return delta[static_cast<std::size_t>(row(n, f) - 1)]; };
  auto active = [&](int n) { return activity[static_cast<std::size_t>(n - 1)] > 0; };

  st.nconv_corr = 0;
  st.nconv_corr_act = 0;
  for (int n = 1; n <= numnp; ++n)
    if (activity[static_cast<std::size_t>(n - 1)] < 0)
      for (int f = 1; f <= ndf; ++f) d(n, f) = 0.0;
  const int nr_restart_in = st.nr_restart;

  // First pass of a step: the step just converged becomes the old level and the new
  // level is predicted from it.
  if (ts.iter == 0) {
    if (ts.nstep == 1) {
      for (idx_t i = 1; i <= rd.dims.numnu; ++i) {
        unk2(i, 1) = unk(i, 1);
        unk2(i, 3) = 0.0;
        unk(i, 2) = 0.0;
        unk2(i, 2) = 0.0;
        unkaux(i, 1) = 0.0;
      }
      return;
    }
    const bool predict = g.theta > 0.49 && o.iflag4 != 99;
    // Without a converged step size there is nothing to scale the last change by.
    const double ratio = ts.dtime_conv > 0.0 ? ts.dtime / ts.dtime_conv : 0.0;
    for (int n = 1; n <= numnp; ++n) {
      if (!active(n)) continue;
      for (int f = 1; f <= ndf; ++f) {
        const idx_t i = row(n, f);
        // Without the old level (a restart file alone), the change the restart file keeps.
        const double change = rd.files.irestart == 1 && rd.files.step_file == 0
                                  ? unk2(i, 3)
                                  : unk2(i, 1) - unk(i, 1);
        const double old_rate = unk(i, 2);
        for (int c = 1; c <= 3; ++c) unk(i, c) = unk2(i, c);
        if (predict) {
          if (ts.itime >= 0)
            unk2(i, 1) += change * ratio;
          else
            unk2(i, 1) += 0.5 * ts.dtime * (unk2(i, 2) + old_rate);
          unk2(i, 3) *= ratio;
        } else {
          unk2(i, 3) = 0.0;
        }
      }
    }
    for (int n = 1; n <= numnp; ++n)
      if (active(n))
        for (int f = 1; f <= ndf; ++f) unkaux(row(n, f), 1) = unkaux(row(n, f), 2);
    rd.files.irestart = 0;
    return;
  }

  // Rates of the corrected iterate.
  for (int n = 1; n <= numnp; ++n)
    if (active(n))
      for (int f = 1; f <= ndf; ++f) {
        const idx_t i = row(n, f);
        unk2(i, 2) = (unk2(i, 1) + d(n, f) - unk(i, 1)) / ts.dtime;
      }

  // Growth factor of the step size.
  const int k = std::abs(ts.itime);
  const int iter = ts.iter;
  if (iter == 1) st.dt_factor = 1.0;
  if (ts.itime == 0) st.dt_factor = 1.4;
  auto floor_cap = [&](double f) {
    if (f > 1.4 && ts.itime > 0) f = 1.4;
    if (f < 0.1) f = 0.1;
    return f;
  };
  if (ts.time <= 0.0 || k == 1) {
    st.dt_factor = std::max(0.5, std::pow(4.0 / iter, 0.25));
    write_factor(ch, out, st.dt_factor);
  } else if (k == 2) {
    st.dt_factor = std::max(0.5, std::pow(3.0 / iter, 0.25));
    write_factor(ch, out, st.dt_factor);
  } else if (k == 3) {
    st.dt_factor = std::max(0.5, std::pow(2.0 / iter, 0.25));
    write_factor(ch, out, st.dt_factor);
  } else if (k == 4) {
    st.dt_factor = std::max(0.5, 1.05 * std::pow(1.0 / iter, 0.125));
    write_factor(ch, out, st.dt_factor);
  } else if (k >= 41 && k <= 45) {
    static constexpr double taus[] = {0.1, 0.01, 0.001, 0.0001, 0.00001};
    st.dt_factor = floor_cap(error_ratio_factor(taus[k - 41], st.dsig_max));
    write_factor(ch, out, st.dt_factor);
  } else if (k >= 5 && k <= 39) {
    double tau = st.err_tolerance;
    if (error_tolerance_of(k, tau)) st.err_tolerance = tau;
    st.errest.assign(static_cast<std::size_t>(ndf), 0.0);
    for (int j = 1; j <= ndf; ++j) {
      double s1 = 0.0, s2 = 0.0;
      for (int n = 1; n <= numnp; ++n) {
        if (!active(n)) continue;
        const idx_t i = row(n, j);
        const double p = unk(i, 1) + 0.5 * ts.dtime * (unk2(i, 2) + unk(i, 2));
        const double v = unk2(i, 1) + d(n, j);
        s1 += (p - v) * (p - v);
        s2 += p * p;
      }
      double den = std::max(1e-6, s2);
      if (j == o.ioptpl) den = std::max(1.0, den);
      st.errest[static_cast<std::size_t>(j - 1)] = std::sqrt(s1) / std::sqrt(den);
    }
    if (o.ioptdispl == 1 && (k == 26 || k == 27 || k == 28 || k == 36 || k == 37 || k == 38))
      for (int j = 1; j <= std::min(rd.dims.ndim, ndf); ++j) st.errest[static_cast<std::size_t>(j - 1)] = 0.0;
    const double e = *std::max_element(st.errest.begin(), st.errest.end());
    if (g.iowit > 0)
      ch.write(out, "(' Error estimation(rel):',8E10.3)", {std::span<const double>(st.errest)});
    const double f = ts.nstep == ts.nstep_int0 ? 1.0 : error_ratio_factor(st.err_tolerance, e);
    st.dt_factor = floor_cap(f);
    if (g.iowit > 0) write_factor(ch, out, st.dt_factor);
  }

  // Failures reported by the stress integration, the chemistry and the solver.
  bool skip_fields = false;
  bool solver_restart = false;
  auto reduce_message = [&](std::initializer_list<std::string_view> why) {
    ch.write(out, "(' Time step will be reduced to:     ',E10.3)", {ts.dtime});
    for (std::string_view w : why) ch.write_line(out, w);
  };
  if (st.chem_fail == 1) {
    ts.dtime *= 0.5;
    if (g.iowit > 0) reduce_message({" due to problems with chemistry model"});
    ++st.nreduce;
    skip_fields = true;
  } else if (st.mech_fail == 1) {
    ts.dtime *= 0.5;
    if (g.iowit > 0) reduce_message({" due to problems with mechanical model"});
    ++st.nreduce;
    skip_fields = true;
  } else if (st.assembly_fail == 1) {
    ts.dtime *= 0.5;
    if (g.iowit > 0) reduce_message({" due to an undefined state in the element assembly"});
    ++st.nreduce;
    skip_fields = true;
  } else {
    if (st.mech_fail == 2) st.dt_factor = 0.5;
    // A failed solve reduces the step whichever solver made it.
    if (st.solver_fail == 1) {
      ts.dtime *= 0.5;
      if (rd.dims.isolve == 5)
        reduce_message({" due to maximum number of iterations ", " in the iterative solver "});
      else
        reduce_message({" due to a singular matrix ", " in the direct solver "});
      ++st.nreduce;
      skip_fields = true;
      solver_restart = true;
    } else if (st.solver_fail == 2 && st.dt_factor > 0.5) {
      st.dt_factor = 0.5;
      if (g.iowit > 0) write_factor(ch, out, 0.5);
    }
  }

  // Every solved field: its largest correction (over all nodes and over the flagged ones), the
  // echo, the convergence test and the test against the largest admissible correction.
  std::array<double, 5> corr{};
  int diverging = 0;
  bool exceeded = false;
  if (!skip_fields) {
    for (const Field& fd : solved_fields(rd, st.nc)) {
      double c = -1.0, v = 0.0, ca = 0.0, va = 0.0;
      int node = 0;
      bool any = false;
      for (int n = 1; n <= numnp; ++n) {
        if (!active(n)) continue;
        for (int f = fd.first; f < fd.first + fd.count; ++f) {
          const double x = magnitude(d(n, f));
          const double val = std::fabs(unk2(row(n, f), 1));
          if (!any || x > c) {
            c = x;
            v = val;
            node = n;
            any = true;
          }
          if (active_flag[static_cast<std::size_t>(n - 1)] == 1 && x > ca) {
            ca = x;
            va = val;
          }
        }
      }
      if (!any) c = 0.0;
      corr[static_cast<std::size_t>(fd.slot)] = c;

      if (g.iowit == 2 || (g.iowit == 1 && nr_restart_in == 1)) {
        if (fd.component == 0)
          ch.write(out, "(A,I5,2(1X,E9.3,I8))", {fd.label, iter, c, node});
        else
          ch.write(out, "(' Conc.Primary ',I2,' :',I5,2(1X,E9.3,I8))",
                   {fd.component, iter, c, node});
      }
      if (fd.a + std::fabs(fd.r) * v > c)
        st.nconv_corr += fd.nconv_count;
      else if (c > st.corrprev[static_cast<std::size_t>(fd.slot)])
        ++diverging;
      if (fd.a + std::fabs(fd.r) * va > ca) st.nconv_corr_act += fd.nconv_count;

      if (c > fd.m) {
        ts.dtime *= std::max(0.05, std::min(0.6, fd.m / c));
        if (g.iowit > 0) {
          if (fd.component == 0) {
            const std::string line2 = std::string(" because ") + fd.name + " correction: ";
            const std::string line3 = std::string(" is greater than ") + fd.limit + ": ";
            ch.write(out, "(' Time step is reduced to:     ',E10.3/A,E10.3/A,E10.3,' at node:',I5)",
                     {ts.dtime, line2, c, line3, fd.m, node});
          } else {
            ch.write(out,
                     "(' Time step is reduced to:     ',E10.3/' because primary conc.',I2,"
                     "' correction: ',E10.3/' is greater than dimx: ',E10.3,' at node:',I5)",
                     {ts.dtime, fd.component, c, fd.m, node});
          }
        }
        ++st.nreduce;
        exceeded = true;
        break;
      }
    }
  }

  // Divergence history: the step diverges when this call and the one before found
  // diverging fields.
  const bool diverges = diverging > 0 && st.divhist[1] > 0;
  st.divhist[0] = st.divhist[1];
  st.divhist[1] = diverging;

  // Decision: the step restarts (with or without the prediction), is halved, or takes the
  // correction.
  auto restart = [&](bool with_prediction) {
    for (int n = 1; n <= numnp; ++n) {
      if (!active(n)) continue;
      for (int f = 1; f <= ndf; ++f) {
        const idx_t i = row(n, f);
        if (with_prediction) {
          unk2(i, 1) = unk(i, 1) + ts.dtime * unk(i, 2);
          unk2(i, 3) = ts.dtime * unk(i, 2);
        } else {
          unk2(i, 1) = unk(i, 1);
          unk2(i, 3) = 0.0;
        }
      }
    }
    st.nr_restart = 1;
    ts.iter = 2;
    // Values that were never solved for must not pass for converged ones.
    st.nconv_corr = 0;
    st.nconv_corr_act = 0;
  };
  const bool due = (g.itermax > 0 && iter % g.itermax == 0) || (iter > 2 && diverges);
  const bool cause = exceeded || solver_restart || st.mech_fail == 1 || st.chem_fail == 1 ||
                     st.assembly_fail == 1;
  if (due || cause) {
    if (st.nhalve == 100)
      fatal_stop_records(ch, out,
                         "(/' Convergence is not possible, dtime=dtime/2'/' has been done ',I3,"
                         "' times, stop')", {100});
    if (st.nreduce == 100)
      fatal_stop_records(ch, out,
                         "(/' Convergence is not possible, dtime '/' has been reduced ',I3,"
                         "' times because '/' inadmissible corrections or '/"
                         "' large error estimation, Stop')", {100});
    if (exceeded || solver_restart) {
      restart(true);
    } else if (st.mech_fail == 1 || st.chem_fail == 1 || st.assembly_fail == 1) {
      restart(false);
      st.dt_factor = 1.0;
    } else if (nr_restart_in == 1) {
      // The first pass after a restart found the halving due: its correction is discarded.
      st.nr_restart = 0;
      ts.iter = 2;
      st.nconv_corr = 0;
      st.nconv_corr_act = 0;
    } else {
      ts.dtime *= std::min(st.dt_factor, 0.5);
      if (g.iowit > 0) {
        if (g.itermax > 0 && iter % g.itermax == 0)
          ch.write(out, "(' Time step is reduced to:     ',E10.3/"
                        "' (dtime=dtime/2) due to convergence problems.'/"
                        "' (N-R Iterations=ITERMAX (=',I6,'))      ')", {ts.dtime, g.itermax});
        else
          ch.write(out, "(' Time step is reduced to:     ',E10.3/"
                        "' (dtime=dtime/2) due to divergence problems.')", {ts.dtime});
      }
      ++st.nhalve;
      restart(true);
    }
    // A step cut below the floor is not tried again: the problem can no longer be advanced.
    if (cut_below_floor(ts, st.planned_dtime)) step_below_floor(ch, rd, ts.time, ts.dtime);
  } else {
    st.nr_restart = 0;
    for (int n = 1; n <= numnp; ++n) {
      if (!active(n)) continue;
      for (int f = 1; f <= ndf; ++f) {
        const idx_t i = row(n, f);
        unk2(i, 1) += d(n, f);
        unk2(i, 3) += d(n, f);
      }
    }
    if (ts.itime < 0 && ts.nstep > ts.nstep_int0 + 1)
      for (int n = 1; n <= numnp; ++n) {
        if (!active(n)) continue;
        for (int f = 1; f <= ndf; ++f) {
          const idx_t i = row(n, f);
          unk2(i, 1) = unk(i, 1) + 0.5 * ts.dtime * (unk2(i, 2) + unk(i, 2));
        }
      }
  }

  // Largest corrections of this pass and the reference of the next divergence test.
  st.corrmax = corr;
  const double scale = rd.dims.isolve == 5 ? 10.0 : rd.dims.isolve == 3 ? 2.0 : 1.0;
  for (std::size_t i = 0; i < 5; ++i) st.corrprev[i] = corr[i] * scale;
}

}  // namespace porvane::run
