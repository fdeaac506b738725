// The general information block: constants, convergence switches, tolerances of the solved
// fields, the iterative solver card and the closing -1.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"
#include "input/option_rules.hpp"

namespace porvane::input {

namespace {

// An echo of the block: a field too narrow for its value is widened to show it.
void echo(Channels& ch, int out, std::string_view format, fio::Items items) {
  ch.write_text(out, fio::format_records(format, items, fio::Overflow::widen));
}

// One tolerance card of four reals, echoed under its four labels.
void tolerance_card(Channels& ch, RunData& rd, double& a, double& b, double& c, double& d,
                    const char* echo_format) {
  read_card(ch.input(rd.units.gen_unit), rd.readmode, "(10F10.0)", {&a, &b, &c, &d});
  echo(ch, rd.units.genout_unit, echo_format, {a, b, c, d});
}

}  // namespace

void read_general_info(Channels& ch, RunData& rd) {
  GeneralInfo& g = rd.info;
  TimeState& ts = rd.ts;
  const Options& o = rd.opts;
  const Dimensions& dm = rd.dims;
  const int out = rd.units.genout_unit;
  fio::InputFile& gen = ch.input(rd.units.gen_unit);

  // CONSTANTS card: time weights and the values of the unknowns that are not solved.
  read_card(gen, rd.readmode, "(10F10.0)", {&ts.epsilon, &g.theta, &g.pgcons, &g.tcons, &g.plcons});
  echo(ch, out,
           "(' CONSTANTS'/' ========='/"
           "' Matrix interp. (epsilon) ...............:',F10.5/"
           "' Gradient interp. (theta) ...............:',F10.5/"
           "' Constant gas pressure (MPa) (pgcons) ...:',F10.5/"
           "' Constant temperature (C) (tcons) .......:',F10.5/"
           "' Constant liquid pressure (MPa) (plcons).:',E10.3//)",
           {ts.epsilon, g.theta, g.pgcons, g.tcons, g.plcons});

  // The record after the constants is passed over.
  std::string skipped;
  if (!gen.next_record(skipped)) gen.fail("end of file where a record was expected");

  // CONVERGENCE card: iteration and output controls.
  read_card(gen, rd.readmode, "(10I5)",
            {&g.iowit, &ts.inter, &g.itermax, &g.iwrres, &g.itersol, &ts.itime, &g.isaveopt,
             &g.iwrall, &g.iwrsep});
  if (g.iwrall == 1) g.iwrsep = 0;
  echo(ch, out,
           "(' CONVERGENCE'/' ==========='/"
           "' Write iteration info. (iowit) ..........:',I5/"
           "' Write results freq. (inter) ............:',I5/"
           "' Maximum number of iterations (itermax) .:',I5/"
           "' Option for writing results in files ....:',I5/"
           "' Maximum number of solver iterations ....:',I5/"
           "' Error estimation for time stepping .....:',I5///)",
           {g.iowit, ts.inter, g.itermax, g.iwrres, g.itersol, ts.itime});
  for (auto [name, value] : {std::pair<const char*, int>{"iowit", g.iowit}, {"iwrres", g.iwrres},
                             {"isaveopt", g.isaveopt}, {"iwrall", g.iwrall}})
    check_option(ch, out, gen, name, value);
  // The writing frequency and the step control are taken as whole numbers with a sign.
  for (auto [name, value] : {std::pair<const char*, int>{"inter", ts.inter}, {"itime", ts.itime}})
    if (value < -99'999'999 || value > 99'999'999)
      fatal_stop(ch, out,
                 {" Error: " + std::string(name) + "=" + std::to_string(value) +
                      " on the CONVERGENCE card (" + gen.name() + ", record " +
                      std::to_string(gen.record_number()) + ")",
                  " lies outside -99999999 to 99999999, stop"});
  // The iteration limit divides later; a step needs at least one iteration.
  if (g.itermax < 1)
    fatal_stop(ch, out,
               {" Error: maximum number of iterations (itermax) must be at least 1,",
                " CONVERGENCE card of the general information block, stop"});

  // Tolerance cards of the solved fields.
  if (o.ioptdispl == 1)
    tolerance_card(ch, rd, g.delmxu, g.facu, g.delfmx, g.dumx,
                   "(' Maximum abs. error displ.(delmxu) .:',E10.3/"
                   "' Maximum rel. error displ.(facu) ...:',E10.3/"
                   "' Maximum error nodal force'/"
                   "' balance  (delfmx) .................:',E10.3/"
                   "' Maximum displ. incr. to reduce'/"
                   "' time step (dumx) ..................:',E10.3//)");
  if (o.ioptpl == 1)
    tolerance_card(ch, rd, g.delmxpl, g.facpl, g.delqwmx, g.dplmx,
                   "(' Maximum abs. error press.(delmxpl) :',E10.3/"
                   "' Maximum rel. error press.(facpl) ..:',E10.3/"
                   "' Maximum error nodal mass'/"
                   "' balance (delqwmx) .................:',E10.3/"
                   "' Maximum press. incr. to reduce'/"
                   "' time step (dplmx) .................:',E10.3//)");
  if (o.ioptpg == 1 || o.ioptpg == 2)
    tolerance_card(ch, rd, g.delmxpg, g.facpg, g.delqamx, g.dpgmx,
                   "(' Maximum abs. error press.(delmxpg) :',E10.3/"
                   "' Maximum rel. error press.(facpg) ..:',E10.3/"
                   "' Maximum error nodal mass'/"
                   "' balance (delqamx) .................:',E10.3/"
                   "' Maximum press. incr. to reduce'/"
                   "' time step (dpgmx) .................:',E10.3//)");
  if (o.iopttemp == 1)
    tolerance_card(ch, rd, g.delmxt, g.fact, g.delemx, g.dtmx,
                   "(' Maximum abs. error temp.(delmxt) ..:',E10.3/"
                   "' Maximum rel. error temp.(fact) ....:',E10.3/"
                   "' Maximum error nodal energy'/"
                   "' balance  (delemx) .................:',E10.3/"
                   "' Maximum temp.. incr. to reduce'/"
                   "' time step (dtmx) ..................:',E10.3//)");
  if (o.ioptxws == 1)
    tolerance_card(ch, rd, g.delmxi, g.faci, g.delimx, g.dimx,
                   "(' Maximum abs. error incl.(delmxi) ..:',E10.3/"
                   "' Maximum rel. error incl.(faci) ....:',E10.3/"
                   "' Maximum error nodal inclusions'/"
                   "' balance  (delimx) .................:',E10.3/"
                   "' Maximum incl. incr. to reduce'/"
                   "' time step (dimx) ..................:',E10.3//)");
  else if (o.ioptxws > 1)
    tolerance_card(ch, rd, g.delmxi, g.faci, g.delimx, g.dimx,
                   "(' Maximum abs. error conc.(delmxi) ..:',E10.3/"
                   "' Maximum rel. error conc.(faci) ....:',E10.3/"
                   "' Maximum error nodal solute '/"
                   "' balance  (delimx) .................:',E10.3/"
                   "' Maximum conc. incr. to reduce'/"
                   "' time step (dimx) ..................:',E10.3//)");

  // Solver card of the iterative solver.
  if (dm.isolve == 5) {
    read_card(gen, rd.readmode, "(3F10.0,I5)", {&g.tolcorr, &g.tolres, &g.tolrres, &g.nthreads});
    if (g.nthreads == 0) g.nthreads = 1;
    echo(ch, out,
             "(' Maximum abs. correction for solver ..:',E10.3/"
             "' Maximum abs. residual for solver ....:',E10.3/"
             "' Maximum rel. residual for solver ....:',E10.3/"
             "' Number of threads for parallelization:',I5//)",
             {g.tolcorr, g.tolres, g.tolrres, g.nthreads});
  }

  // Closing card: -1 ends the block.
  int closing = 0;
  read_card(gen, rd.readmode, "(10I5)", {&closing});
  if (closing == -1) {
    echo(ch, out, "(//10('*'),' General information read '//)", {});
  } else {
    fatal_stop_records(ch, out,
                       "(' Error: General information block',' does not end with -1 or ',"
                       "' incorrect no. of lines '//)");
  }

  // Extent factors of the output work arrays.
  g.nwrel = g.iwrres == 4 ? dm.numel : 1;
  if (g.iwrres == 5 || g.iwrres == 6) {
    g.nwrwk = static_cast<long long>(std::max(dm.nstress, dm.ndim)) * dm.mnval;
    g.nwrmx = {std::max(dm.numnp, dm.numel), std::max(dm.numnp, dm.numel)};
  } else {
    g.nwrwk = (g.iwrres == 4 ? 5LL : 1LL) * dm.numnp;
    const int m = std::max({dm.nhv, dm.nstress, dm.ndim});
    g.nwrmx = {m, m};
  }
}

}  // namespace porvane::input
