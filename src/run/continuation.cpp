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

// A time card of the list: where it starts, its end in seconds, and the records of the
// general data and the time intervals read before it.
struct ListedCard {
  CardAt at;
  double ends = 0.0;
  FileSum read_before, intervals_before;
};

// The time cards of the general data as the run reads them one after the other, read from the
// start of the general data on a reading of its own, their times in the output units of the
// time factor `factor` (as a restart file written under it holds times).
struct CardList {
  std::vector<ListedCard> cards;  // card k at k - 1
  // The end of the list (number 0, at the end of the last card); none when the general data
  // cannot be read up to it (the run stops where it cannot read them).
  std::optional<ListedCard> end;
};
CardList cards_ahead(const std::string& directory, double factor) {
  CardList list;
  try {
    DryReading r(directory);
    r.up_to_the_cards();
    for (bool first = true;; first = false) {
      const std::string place = r.next_place();
      const bool ends = r.card() == 1;
      const TimeState& ts = r.rd.ts;
      const double seconds = ends ? ts.timef : ts.timei;
      ListedCard c{{ends ? 0 : ts.cards_read, place, in_restart_units(seconds, factor), seconds},
                   ts.timef, ts.read_before_card, ts.intervals_before_card};
      if (ends) {
        list.end = c;
        return list;
      }
      list.cards.push_back(std::move(c));
      r.blocks(first);
    }
  } catch (...) {
    return list;
  }
}

// The boundary of the list at the restart time, compared to the last bit (p.exact) or in the
// restart file's units and six digits (`h`): before a card that starts there or that follows a
// card that ends there, or the end of the list after a last card that ends there (a list that
// ends before it has been run too); refused where there is none, or more than one.
PassedCards by_boundary(const CardList& list, const RestartHeader& h, PassedCards p) {
  // Where a time (s) lies against the restart time: below 0 before it, 0 at it, above 0 after.
  const auto against = [&](double seconds) {
    const double t = p.exact ? seconds : in_restart_units(seconds, h.factor);
    const double saved = p.exact ? *p.exact : h.saved_time;
    return (t > saved) - (t < saved);
  };
  const std::vector<ListedCard>& cards = list.cards;
  // The boundaries at the restart time, in the order of the list.
  std::vector<BoundaryAt> there;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    if (against(cards[k].at.seconds) == 0)
      there.push_back({cards[k].at, std::nullopt});
    else if (k > 0 && against(cards[k - 1].ends) == 0)
      there.push_back({cards[k].at, cards[k - 1].at});
  }
  if (list.end && against(list.end->at.seconds) == 0)
    there.push_back({list.end->at,
                     cards.empty() ? std::nullopt : std::optional<CardAt>(cards.back().at)});
  if (there.size() > 1) {
    p.at = PassedCards::At::two_boundaries;
    p.boundaries = {there[0], there[1]};
    return p;
  }
  if (there.size() == 1) {
    if (there[0].next.number == 0) p.at = PassedCards::At::end_of_list;
    p.card = there[0].next.number;
    return p;
  }
  // None there: the cards around the restart time.
  const auto off = [&](const CardAt& before, const CardAt& after) {
    p.at = PassedCards::At::off_boundary;
    p.before = before;
    p.after = after;
    return p;
  };
  std::size_t k = 0;
  while (k < cards.size() && against(cards[k].at.seconds) < 0) ++k;
  const CardAt none;
  if (k < cards.size()) return off(k > 0 ? cards[k - 1].at : none, cards[k].at);
  // The general data cannot be read to the end of the list: the run reads on to where it
  // cannot read them, and says why.
  if (!list.end) {
    p.card = static_cast<int>(cards.size()) + 1;
    return p;
  }
  if (against(list.end->at.seconds) <= 0) {
    p.at = PassedCards::At::end_of_list;
    return p;
  }
  return off(k > 0 ? cards[k - 1].at : none, list.end->at);
}

// Where the run goes on among the cards of the list (PassedCards, pass_done_intervals).
PassedCards where_to_go_on(const CardList& list, const RestartHeader& h,
                           const std::optional<IntervalBoundary>& at) {
  PassedCards p;
  if (list.end) p.last_card = static_cast<int>(list.cards.size());
  if (!at) return by_boundary(list, h, p);
  p.exact = at->seconds;
  p.step_card = at->card;
  const std::size_t n = static_cast<std::size_t>(at->card);
  // The card of the step file's number, or the end of the list.
  const ListedCard* numbered = n <= list.cards.size()                     ? &list.cards[n - 1]
                               : n == list.cards.size() + 1 && list.end ? &*list.end
                                                                         : nullptr;
  if (at->intervals_before || at->read_before) {
    // Read after the same time intervals (or, from a step file of the version before, the
    // same general data).
    p.held = at->intervals_before ? PassedCards::Held::time_intervals
                                  : PassedCards::Held::general_data;
    p.same = numbered && (at->intervals_before
                              ? numbered->intervals_before == *at->intervals_before
                              : numbered->read_before == *at->read_before);
    if (p.same) {
      p.card = at->card;
      if (n > list.cards.size()) {
        p.at = PassedCards::At::end_of_list;
        p.after = numbered->at;
      }
      return p;
    }
  } else {
    // A step file of an earlier version: the card of its number, which starts at its time.
    p.held = PassedCards::Held::card;
    if (n <= list.cards.size() && list.cards[n - 1].at.seconds == at->seconds) {
      p.card = at->card;
      return p;
    }
  }
  return by_boundary(list, h, p);
}

}  // namespace

PassedCards pass_done_intervals(Channels& ch, RunData& rd,
                                const std::function<void()>& read_materials,
                                FView<double, 2> pflux, FView<double, 2> pfd,
                                const RestartHeader& h, std::optional<IntervalBoundary> at) {
  PassedCards p = where_to_go_on(cards_ahead(ch.directory(), h.factor), h, at);
  if (p.at != PassedCards::At::card_start) return p;
  // The blocks of the card last read; the caller has read those of the first.
  const auto read_blocks = [&] {
    if (rd.ts.cards_read == 1) return;
    read_materials();
    input::read_bc_params(ch, rd, pflux, pfd);
  };
  // The run's own reading, from the first card to the one it goes on with.
  while (rd.ts.cards_read < p.card) {
    read_blocks();
    rd.ts.dtime = 0;
    if (input::read_time_card(ch, rd) == 1) {
      // (Only where the reading ahead could not read the general data to the end of the list.)
      p.at = PassedCards::At::end_of_list;
      return p;
    }
  }
  read_blocks();
  return p;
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
  if (p.at == PassedCards::At::two_boundaries) {
    const auto boundary = [&](const BoundaryAt& b) -> std::string {
      if (!b.ended)
        return b.next.number == 0 ? "the list ends at it" : card(b.next) + " starts at it";
      const std::string ended = card(*b.ended) + ", which ends at it";
      return b.next.number == 0 ? "the list ends after " + ended
                                : card(b.next) + " follows " + ended;
    };
    lines.push_back(std::string(p.exact ? "which is" : "which is, in these six digits,") +
                    " the time of two boundaries of the time intervals of " + gen_file + ":");
    lines.push_back(boundary(p.boundaries[0]) + ", and " + boundary(p.boundaries[1]) + ", at" +
                    at(h.saved_time) + ";");
    const std::string no_guess = "the run does not guess which it is" + unchanged;
    switch (p.held) {
      case PassedCards::Held::time_intervals:
        lines.push_back("the time cards read before it are not the ones the restart file was "
                        "written with, and " + no_guess);
        lines.push_back("To go on, restore the time cards it was written with;");
        break;
      case PassedCards::Held::general_data:
        lines.push_back("the general data read before it are not the ones the restart file was "
                        "written with, and its step file, written by an earlier version, does "
                        "not tell whether its time cards are; " + no_guess);
        lines.push_back("To go on, restore the general data it was written with;");
        break;
      case PassedCards::Held::card:
        lines.push_back("its step file, written by an earlier version, names time card " +
                        std::to_string(p.step_card) +
                        ", which does not start at it, and does not tell whether the time "
                        "cards read before it are the ones the restart file was written with; " +
                        no_guess);
        lines.push_back("To go on, restore the time cards it was written with, if they changed;");
        break;
      case PassedCards::Held::six_digits:
        lines.push_back("no step file beside the restart file gives its time to the last digit "
                        "(none is there, or one written by an earlier version), and " + no_guess);
        lines.push_back("To go on, put back the step file written with the restart file;");
        break;
    }
    lines.push_back(again);
    return lines;
  }
  lines.push_back("which is the time of no boundary of the time intervals of " + gen_file + ":");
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
    if (dry.card() == 1) {
      c.finished = true;
      return c;
    }
    dry.blocks(true);
    c.passed = pass_done_intervals(
        dry.channels(), rd, [&] { dry.materials(false); }, dry.pflux_view(), dry.pfd_view(),
        c.header, step_file_boundary(dry.channels(), rd, c.header));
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
  std::vector<std::string> lines;
  if (c.passed.same)
    // The cards after which it was written, the list ending where the run went on.
    lines = {"the restart file " + c.save_file + " holds the state at time" + t +
                 ", written after the time cards of",
             c.gen_file + " that come before time card " + std::to_string(c.passed.card) + " (" +
                 c.passed.after.place + "), which ends the list:",
             "the problem has been run to its end, nothing is left to run."};
  else
    lines = {"the restart file " + c.save_file + " holds the state at time" + t +
                 ", at or after the end of",
             "the last time interval of " + c.gen_file +
                 ": the problem has been run to its end, nothing is left to run."};
  lines.push_back("No file has been changed.  To go on, add time intervals to " + c.gen_file + ";");
  lines.push_back("to run the problem again from its start, remove or rename " + c.save_file + ".");
  stop_on_console(ch, std::move(lines));
}

void refuse_off_boundary_restart(Channels& ch, const RestartCheck& c) {
  if (c.passed.at == PassedCards::At::card_start || c.passed.at == PassedCards::At::end_of_list)
    return;
  stop_on_console(ch, off_boundary_lines(c.save_file, c.gen_file, c.header, c.passed, true));
}

}  // namespace porvane::run
