// Where a continued run goes on among the time cards.
#include "run/continuation.hpp"

#include <algorithm>
#include <cstddef>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"
#include "run/restart_io.hpp"

namespace porvane::run {

using namespace restart_io;

namespace {

// The general data read as the preparation reads it, up to its time cards, on a reading of its
// own that writes nothing (before any file is opened, or ahead of the run's reading), with
// material and boundary-condition tables of its own into which the blocks of each card go.
class DryReading {
 public:
  explicit DryReading(const std::string& directory)
      : ch_(directory, Channels::Writes::discarded) {
    input::open_files(ch_, rd);
  }

  Channels& channels() { return ch_; }
  bool restart() const { return rd.files.irestart == 1; }

  // The dimensions, options and general information, then the gravity: up to the first time
  // card.  `between` runs after the general information.
  void up_to_the_cards(const std::function<void()>& between = {}) {
    input::read_gen_dims(ch_, rd);
    input::storage_sequence(ch_, rd);
    input::check_iopthom(ch_, rd);
    input::read_general_info(ch_, rd);
    if (between) between();
    const Dimensions& d = rd.dims;
    const auto count = [](long long a, long long b, long long e = 1) {
      return static_cast<std::size_t>(std::max(a, 1LL) * std::max(b, 1LL) * std::max(e, 1LL));
    };
    grav_.assign(static_cast<std::size_t>(2 * std::max(d.ndim, 1)), 0.0);
    itycl_.assign(count(d.nicl, d.nummat), 0);
    parcl_.assign(count(d.mpar, d.nicl, d.nummat), 0.0);
    pflux_.assign(count(d.npflux, d.nfluxtype), 0.0);
    pfd_.assign(count(d.npfd, d.nfdtype), 0.0);
    input::read_gravity(ch_, rd, grav_);
    rd.ts.facttime = 1;
  }

  // Where the next time card starts, as the messages name it.
  std::string next_place() { return input::next_card_record(ch_.input(rd.units.gen_unit)).place; }
  // The next time card: 1 when it ends the list.
  int card() {
    rd.ts.dtime = 0;
    return input::read_time_card(ch_, rd);
  }
  // The material blocks of the card just read (the first of the run: `first`), then with them
  // its boundary-condition blocks.
  void materials(bool first) {
    const Dimensions& d = rd.dims;
    input::read_materials(ch_, rd, FView<int, 2>(itycl_.data(), d.nicl, d.nummat),
                          FView<double, 3>(parcl_.data(), d.mpar, d.nicl, d.nummat),
                          first ? 0 : 1);
  }
  void blocks(bool first) {
    materials(first);
    input::read_bc_params(ch_, rd, pflux_view(), pfd_view());
  }
  FView<double, 2> pflux_view() {
    return {pflux_.data(), rd.dims.npflux, rd.dims.nfluxtype};
  }
  FView<double, 2> pfd_view() { return {pfd_.data(), rd.dims.npfd, rd.dims.nfdtype}; }

  RunData rd;

 private:
  Channels ch_;
  std::vector<double> grav_, parcl_, pflux_, pfd_;
  std::vector<int> itycl_;
};

// The time card of number `card`, in the order the run reads the cards, read ahead of the run
// from the start of the general data on a reading of its own: its place and start, or with
// number 0 the end of the list when the list ends before it or with it (the end of the last
// card); none when the general data cannot be read up to it (the run stops where it cannot
// read them).  Its time is in the output units of the time factor `factor`, as a restart file
// written under it holds times.
std::optional<CardAt> card_ahead(const std::string& directory, int card, double factor) {
  try {
    DryReading r(directory);
    r.up_to_the_cards();
    for (bool first = true;; first = false) {
      const std::string place = r.next_place();
      if (r.card() == 1)
        return CardAt{0, {}, in_restart_units(r.rd.ts.timef, factor), r.rd.ts.timef};
      if (r.rd.ts.cards_read == card)
        return CardAt{card, place, in_restart_units(r.rd.ts.timei, factor), r.rd.ts.timei};
      r.blocks(first);
    }
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

PassedCards pass_done_intervals(Channels& ch, RunData& rd,
                                const std::function<void()>& read_materials,
                                FView<double, 2> pflux, FView<double, 2> pfd,
                                const RestartHeader& h, std::optional<IntervalBoundary> at,
                                std::string first_place) {
  PassedCards p;
  if (at) p.exact = at->seconds;
  // Where a time (s) lies against the restart time: to the last bit, or in the restart file's
  // units and digits; below 0 before it, 0 at it, above 0 after it.
  const auto against_restart = [&](double seconds) {
    const double t = p.exact ? seconds : in_restart_units(seconds, h.factor);
    const double saved = p.exact ? *p.exact : h.saved_time;
    return (t > saved) - (t < saved);
  };
  const auto card_at = [&](int number, std::string place, double seconds) {
    return CardAt{number, std::move(place), in_restart_units(seconds, h.factor), seconds};
  };
  // The end of the list, after the last card (number 0).
  const auto end_of_cards = [&] { return card_at(0, {}, rd.ts.timef); };
  // The card last read, whose blocks the caller has read for the first card, and the card
  // before it (number 0: none).
  CardAt current = card_at(rd.ts.cards_read, std::move(first_place), rd.ts.timei), before;
  bool blocks_read = true;
  // The blocks of the current card, once.
  const auto read_blocks = [&] {
    if (blocks_read) return;
    blocks_read = true;
    read_materials();
    input::read_bc_params(ch, rd, pflux, pfd);
  };
  // The card after the current one; false when the list ends there (the time state's final
  // time the end of the last card).
  const auto read_next = [&] {
    read_blocks();
    before = current;
    rd.ts.dtime = 0;
    std::string place = input::next_card_record(ch.input(rd.units.gen_unit)).place;
    if (input::read_time_card(ch, rd) == 1) return false;
    current = card_at(rd.ts.cards_read, std::move(place), rd.ts.timei);
    blocks_read = false;
    return true;
  };
  const auto refused = [&](PassedCards::At why, CardAt first, CardAt second) {
    p.at = why;
    p.before = std::move(first);
    p.after = std::move(second);
    return p;
  };
  // The list has ended after `before`: the restart time is the end of its last card, or after
  // it; else it lies inside that card.
  const auto list_ended = [&] {
    if (against_restart(rd.ts.timef) <= 0) return refused(PassedCards::At::end_of_list, {}, {});
    return refused(PassedCards::At::off_boundary, before, end_of_cards());
  };
  // The cards passed from the current one on up to the first whose start is not earlier than
  // the restart time: refused when it starts later (its blocks are not read), else what
  // at_start makes of it.
  const auto pass_earlier = [&](const std::function<PassedCards()>& at_start) {
    while (against_restart(current.seconds) < 0)
      if (!read_next()) return list_ended();
    if (against_restart(current.seconds) > 0)
      return refused(PassedCards::At::off_boundary, before, current);
    return at_start();
  };

  if (!at)
    return pass_earlier([&] {
      read_blocks();
      // Compared in six digits, the next boundary may print as the restart time as well.
      if (const std::optional<CardAt> next =
              card_ahead(ch.directory(), rd.ts.cards_read + 1, h.factor);
          next && next->time == h.saved_time)
        return refused(PassedCards::At::two_starts, current, *next);
      return p;
    });

  // The card of the step file's number when it starts at the restart time, as it does in the
  // list the restart file was written with: the cards before it are passed whatever their
  // starts (a card repeated starts where the card before it started; a card may start before
  // the end of the one before).  Otherwise the cards have been changed since (intervals run
  // split otherwise, the cards run left out): the first card whose start is not earlier than
  // the restart time, which must start at it.
  if (const std::optional<CardAt> numbered = card_ahead(ch.directory(), at->card, h.factor);
      numbered && numbered->number == at->card && numbered->seconds == at->seconds) {
    while (rd.ts.cards_read < at->card)
      if (!read_next()) return list_ended();
    if (against_restart(current.seconds) != 0)
      return refused(PassedCards::At::off_boundary, before, current);
    read_blocks();
    return p;
  }
  return pass_earlier([&] {
    read_blocks();
    return p;
  });
}

std::vector<std::string> off_boundary_lines(const std::string& save_file,
                                            const std::string& gen_file, const RestartHeader& h,
                                            const PassedCards& p, bool untouched) {
  const auto at = [](double t) { return fio::edit_e(t, 15, 6); };
  const auto card = [&](const CardAt& c) {
    return "time card " + std::to_string(c.number) + " (" + c.place + ")";
  };
  const std::string unchanged = untouched ? "; no file has been changed." : ".";
  const std::string again =
      "to run the problem again from its start, remove or rename " + save_file + ", stop";
  std::vector<std::string> lines = {
      "Error: the restart file " + save_file + " holds the state at time" + at(h.saved_time) +
      " (in output units of" + at(h.factor) + " s),"};
  if (p.at == PassedCards::At::two_starts) {
    lines.push_back("which is, in these six digits, the start of two time intervals of " +
                    gen_file + ":");
    if (p.after.number == 0)
      lines.push_back("the last time card, " + card(p.before) +
                      ", starts at it and ends at it, at" + at(p.after.time) + ";");
    else
      lines.push_back(card(p.before) + " starts at it, and so does " + card(p.after) + ", at" +
                      at(p.after.time) + ";");
    lines.push_back("no step file beside the restart file gives its time to the last digit (none "
                    "is there, or one written by an earlier version), and the run does not guess "
                    "which it is" + unchanged);
    lines.push_back("To go on, put back the step file written with the restart file;");
    lines.push_back(again);
    return lines;
  }
  lines.push_back("which is the start of no time interval of " + gen_file + ":");
  if (p.after.number == 0)
    lines.push_back("the last time card, " + card(p.before) + ", starts before it, at" +
                    at(p.before.time) + ", and ends after it, at" + at(p.after.time) + ";");
  else if (p.before.number == 0)
    lines.push_back("the first time card, " + card(p.after) + ", starts after it, at" +
                    at(p.after.time) + ";");
  else
    lines.push_back(card(p.before) + " starts before it, at" + at(p.before.time) + ", and " +
                    card(p.after) + " after it, at" + at(p.after.time) + ";");
  // Times that print alike, told apart by the step file's time to the last digit.
  const bool alike = (p.before.number != 0 && at(p.before.time) == at(h.saved_time)) ||
                     at(p.after.time) == at(h.saved_time);
  if (p.exact && alike) {
    std::string exact = "to the last digit, as its step file holds it, the restart time is " +
                        shown_exactly(*p.exact) + " s";
    if (p.before.number != 0)
      exact += ", " + card(p.before) + " starts at " + shown_exactly(p.before.seconds) + " s";
    exact += p.after.number == 0 ? ", the last card ends at "
                                 : ", " + card(p.after) + " starts at ";
    lines.push_back(exact + shown_exactly(p.after.seconds) + " s;");
  }
  lines.push_back("the time cards are not the ones the restart file was written with" + unchanged);
  lines.push_back("To go on, restore the time cards it was written with (time intervals may be "
                  "added after the last one run);");
  lines.push_back(again);
  return lines;
}


RestartCheck check_restart(const std::string& directory) {
  RestartCheck c;
  try {
    // The general data as the preparation reads it, with tables of their own.
    DryReading dry(directory);
    RunData& rd = dry.rd;
    if (!dry.restart()) return c;
    c.restart = true;
    c.rootname = rd.files.rootname;
    c.save_file = rd.files.save_file;
    c.gen_file = rd.files.gen_file;
    dry.up_to_the_cards([&] {
      c.chemistry = rd.opts.ioptxws == 3 || rd.opts.ioptxws == 4;
      c.header = read_restart_header(dry.channels(), rd);
    });
    std::string first_card = dry.next_place();
    if (dry.card() == 1) {
      c.finished = true;
      return c;
    }
    dry.blocks(true);
    c.passed = pass_done_intervals(
        dry.channels(), rd, [&] { dry.materials(false); }, dry.pflux_view(), dry.pfd_view(),
        c.header, step_file_boundary(dry.channels(), rd, c.header), std::move(first_card));
    c.finished = c.passed.at == PassedCards::At::end_of_list;
  } catch (...) {
    // Whatever stops this reading stops the run too, which says what it is.
    c.finished = false;
    c.passed = {};
  }
  return c;
}

void refuse_finished_restart(Channels& ch, const RestartCheck& c) {
  if (!c.finished) return;
  const std::string t = fio::edit_e(c.header.saved_time, 15, 6);
  stop_on_console(
      ch, {"the restart file " + c.save_file + " holds the state at time" + t +
               ", at or after the end of",
           "the last time interval of " + c.gen_file +
               ": the problem has been run to its end, nothing is left to run.",
           "No file has been changed.  To go on, add time intervals to " + c.gen_file + ";",
           "to run the problem again from its start, remove or rename " + c.save_file + "."});
}

void refuse_off_boundary_restart(Channels& ch, const RestartCheck& c) {
  if (c.passed.at == PassedCards::At::card_start || c.passed.at == PassedCards::At::end_of_list)
    return;
  stop_on_console(ch, off_boundary_lines(c.save_file, c.gen_file, c.header, c.passed, true));
}

}  // namespace porvane::run
