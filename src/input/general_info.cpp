// The general information block: constants, convergence switches, tolerances of the solved
// fields, the iterative solver card and the closing -1.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The tolerance card of one solved field: four reals, echoed under its four labels.
struct ToleranceCard {
  const char* field;  // as a message names it
  double *a, *b, *c, *d;
  const char* echo_format;
};

// The tolerance cards of the fields solved, in the order of the block.
std::vector<ToleranceCard> tolerance_cards(const Options& o, GeneralInfo& g) {
  std::vector<ToleranceCard> cards;
  if (o.ioptdispl == 1)
    cards.push_back({"displacement", &g.delmxu, &g.facu, &g.delfmx, &g.dumx,
                     "(' Maximum abs. error displ.(delmxu) .:',E10.3/"
                     "' Maximum rel. error displ.(facu) ...:',E10.3/"
                     "' Maximum error nodal force'/"
                     "' balance  (delfmx) .................:',E10.3/"
                     "' Maximum displ. incr. to reduce'/"
                     "' time step (dumx) ..................:',E10.3//)"});
  if (o.ioptpl == 1)
    cards.push_back({"liquid pressure", &g.delmxpl, &g.facpl, &g.delqwmx, &g.dplmx,
                     "(' Maximum abs. error press.(delmxpl) :',E10.3/"
                     "' Maximum rel. error press.(facpl) ..:',E10.3/"
                     "' Maximum error nodal mass'/"
                     "' balance (delqwmx) .................:',E10.3/"
                     "' Maximum press. incr. to reduce'/"
                     "' time step (dplmx) .................:',E10.3//)"});
  if (o.ioptpg == 1 || o.ioptpg == 2)
    cards.push_back({"gas pressure", &g.delmxpg, &g.facpg, &g.delqamx, &g.dpgmx,
                     "(' Maximum abs. error press.(delmxpg) :',E10.3/"
                     "' Maximum rel. error press.(facpg) ..:',E10.3/"
                     "' Maximum error nodal mass'/"
                     "' balance (delqamx) .................:',E10.3/"
                     "' Maximum press. incr. to reduce'/"
                     "' time step (dpgmx) .................:',E10.3//)"});
  if (o.iopttemp == 1)
    cards.push_back({"temperature", &g.delmxt, &g.fact, &g.delemx, &g.dtmx,
                     "(' Maximum abs. error temp.(delmxt) ..:',E10.3/"
                     "' Maximum rel. error temp.(fact) ....:',E10.3/"
                     "' Maximum error nodal energy'/"
                     "' balance  (delemx) .................:',E10.3/"
                     "' Maximum temp.. incr. to reduce'/"
                     "' time step (dtmx) ..................:',E10.3//)"});
  if (o.ioptxws == 1)
    cards.push_back({"inclusions", &g.delmxi, &g.faci, &g.delimx, &g.dimx,
                     "(' Maximum abs. error incl.(delmxi) ..:',E10.3/"
                     "' Maximum rel. error incl.(faci) ....:',E10.3/"
                     "' Maximum error nodal inclusions'/"
                     "' balance  (delimx) .................:',E10.3/"
                     "' Maximum incl. incr. to reduce'/"
                     "' time step (dimx) ..................:',E10.3//)"});
  else if (o.ioptxws > 1)
    cards.push_back({"solute", &g.delmxi, &g.faci, &g.delimx, &g.dimx,
                     "(' Maximum abs. error conc.(delmxi) ..:',E10.3/"
                     "' Maximum rel. error conc.(faci) ....:',E10.3/"
                     "' Maximum error nodal solute '/"
                     "' balance  (delimx) .................:',E10.3/"
                     "' Maximum conc. incr. to reduce'/"
                     "' time step (dimx) ..................:',E10.3//)"});
  return cards;
}

// The cards of this problem's block, as the messages about its end name them.
std::string block_cards(const std::vector<ToleranceCard>& tolerances, int isolve) {
  std::string fields;
  for (const ToleranceCard& t : tolerances) {
    if (!fields.empty()) fields += ", ";
    fields += t.field;
  }
  const std::size_t n = tolerances.size();
  return "CONSTANTS, one record passed over, CONVERGENCE, " + std::to_string(n) +
         (n == 1 ? " tolerance card" : " tolerance cards") +
         (fields.empty() ? std::string() : " (" + fields + ")") +
         (isolve == 5 ? ", the solver card (isolve = 5)" : "") + " and -1";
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
  const std::vector<ToleranceCard> tolerances = tolerance_cards(o, g);
  for (const ToleranceCard& t : tolerances) {
    read_card(gen, rd.readmode, "(10F10.0)", {t.a, t.b, t.c, t.d});
    echo(ch, out, t.echo_format, {*t.a, *t.b, *t.c, *t.d});
  }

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

  // Closing card: -1 ends the block.  The cards are counted, not named: a card too many
  // stands where the -1 is read (a tolerance card is no integer), a card too few lets the -1
  // be read as a value of the card before and the next card, the gravity card, in its place.
  int closing = 0;
  read_or_explain(
      ch, out, [&] { read_card(gen, rd.readmode, "(10I5)", {&closing}); },
      [&] {
        return std::vector<std::string>{
            " (the -1 that ends the general information block was expected here: an extra card "
            "before the -1? This problem's block holds " +
            block_cards(tolerances, dm.isolve) + ")"};
      });
  if (closing == -1) {
    echo(ch, out, "(//10('*'),' General information read '//)", {});
  } else {
    const std::string text =
        " Error: General information block does not end with -1 or  incorrect no. of lines ";
    // The hint follows the message and its two empty records.
    const std::string hint = " (" + gen.name() + ", record " +
                             std::to_string(gen.record_number()) + ", holds " +
                             std::to_string(closing) + " where the -1 was expected: a card too "
                             "many or too few before it? This problem's block holds " +
                             block_cards(tolerances, dm.isolve) + ")";
    for (const char* line : {text.c_str(), "", ""}) ch.write_line(out, line);
    ch.write_list(out, {hint});
    stop_after_message(ch, out, {text, hint});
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
