// What a run that continues from a restart file keeps of the outputs of the run before it.
#include "run/output_carry.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "chemistry/legacy/initial_concentrations.hpp"
#include "input/general_data_input.hpp"
#include "input/output_selections.hpp"
#include "output/cont_flux_table.hpp"
#include "output/flavia.hpp"
#include "output/flow_tables.hpp"
#include "output/post_files.hpp"
#include "output/reactions.hpp"
#include "output/results_listing.hpp"
#include "run/balance_logs.hpp"
#include "run/continuation.hpp"
#include "run/lengths_file.hpp"
#include "run/time_loop.hpp"

namespace porvane::run {

namespace {

using At = TimeStamps::At;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

using fio::words_of;

std::optional<double> real_of(std::string_view w) {
  double v = 0;
  if (w.empty() || !fio::parse_real(w, v)) return std::nullopt;
  return v;
}

bool integer_word(std::string_view w) {
  long long v = 0;
  return !w.empty() && fio::parse_int(w, v);
}

// Where text stands in line; npos: nowhere.  The search goes by the first character of text
// that is not a blank, far rarer in the records than the blank (the rows of values are mostly
// blanks).
std::size_t find_text(std::string_view line, std::string_view text) {
  const std::size_t lead = text.find_first_not_of(' ');
  if (lead == 0 || lead == std::string_view::npos) return line.find(text);
  const std::string_view rest = text.substr(lead);
  for (std::size_t at = line.find(rest, lead); at != std::string_view::npos;
       at = line.find(rest, at + 1))
    if (line.substr(at - lead, text.size()) == text) return at - lead;
  return std::string_view::npos;
}

// The time of a record, when the record carries one.
std::optional<double> stamp_of(std::string_view line, const TimeStamps& s) {
  switch (s.at) {
    case At::none:
      return std::nullopt;
    case At::first_word: {
      // A time is written as a real; a whole number opening a line is none (the node numbers
      // of a history header that go on over further lines).
      const auto w = words_of(line);
      return w.empty() || integer_word(w[0]) ? std::nullopt : real_of(w[0]);
    }
    case At::second_word: {
      const auto w = words_of(line);
      if (w.size() < 2 || !integer_word(w[0])) return std::nullopt;
      return real_of(w[1]);
    }
    case At::after_text: {
      const std::size_t at = find_text(line, s.text);
      if (at == std::string_view::npos) return std::nullopt;
      const auto w = words_of(line.substr(at + s.text.size()));
      return w.empty() ? std::nullopt : real_of(w[0]);
    }
    case At::before_three_integers: {
      const auto w = words_of(line);
      const std::size_t n = w.size();
      if (n < 5 || !integer_word(w[n - 1]) || !integer_word(w[n - 2]) || !integer_word(w[n - 3]))
        return std::nullopt;
      return real_of(w[n - 4]);
    }
  }
  return std::nullopt;
}

// A record that opens the records of an output time.
bool opens_output_time(std::string_view line, const TimeStamps& s, bool stamped) {
  if (s.at == At::second_word) {
    const auto w = words_of(line);
    return !w.empty() && w[0] == s.text;
  }
  return stamped;
}

// The lines of a table whose records may go on over further lines (the history tables: the
// time and one value per selected node or element, first_line_values of them on the first
// line, at most 20 on each further line, which begins with a value, not a time).  Every
// record of a file holds as many values (those of the selection), so as many lines: the
// lines of the file's first record, from its first line (the first that begins with a number,
// after the header) to the next line that holds first_line_values values.  When the first
// line holds fewer, no record goes on: every line is a record, as in the other tables.  The
// lines are counted, whatever their values read as, so that the first line of every record,
// and only that line, is read for a time.  A file of one record takes its lines from the
// header's node or element numbers (the tables without a header: none known).
class RecordLines {
 public:
  explicit RecordLines(int first_line_values)
      : full_(static_cast<std::size_t>(first_line_values)) {}

  // Whether `line`, the next line of the file, goes on with the record before it.
  bool goes_on(std::string_view line) {
    const auto w = words_of(line);
    if (read_ == 0) {
      // The header: its words, and the node or element numbers, whole numbers that go on over
      // further lines with more than 20; a record begins with its time, never a whole number.
      if (w.empty() || !real_of(w[0]) || integer_word(w[0])) {
        count_header_numbers(w);
        return false;
      }
      if (w.size() < full_) per_record_ = 1;
    } else if (per_record_ == 0 && w.size() >= full_) {
      per_record_ = read_;
    }
    const bool on = per_record_ == 0 ? read_ > 0 : read_ % per_record_ != 0;
    ++read_;
    return on;
  }

  // Whether a line after those read would go on with the record before it: the last record
  // read lacks lines (it was cut short, inside a line or at the end of one).  Before the first
  // record is followed by a second, by the header's numbers; without a header the line is then
  // taken to begin a record.
  bool next_goes_on() const {
    std::size_t per = per_record_;
    if (per == 0 && numbers_ > 0) {
      // The time and a value per number: full_ on the first line, full_ - 1 on each further.
      const std::size_t values = numbers_ + 1;
      const std::size_t more = values > full_ ? values - full_ : 0;
      per = 1 + (more + full_ - 2) / (full_ - 1);
    }
    return per > 0 && read_ % per != 0;
  }

 private:
  // The node or element numbers of the header: those after its word `time` and the lines of
  // whole numbers that go on with them.
  void count_header_numbers(const std::vector<std::string_view>& w) {
    if (!w.empty() && w[0] == "time") {
      numbers_ = w.size() - 1;
      counting_ = true;
    } else if (counting_ && !w.empty() && std::all_of(w.begin(), w.end(), integer_word)) {
      numbers_ += w.size();
    } else {
      counting_ = false;
    }
  }

  std::size_t full_;
  std::size_t read_ = 0;        // lines read from the first record's first line on
  std::size_t per_record_ = 0;  // lines a record; 0: not known yet
  std::size_t numbers_ = 0;     // the header's node or element numbers; 0: no header
  bool counting_ = false;       // the header line read last holds its numbers
};

// A time as the records print it, read back.
double printed(double t, const TimeStamps& s) {
  const std::string text = s.width > 0 ? fio::edit_e(t, s.width, s.digits) : fio::list_record({t});
  const auto w = words_of(text);
  double v = t;
  if (!w.empty()) fio::parse_real(w[0], v);
  return v;
}

// The time cards that the records of a file were written under, in time order: the card of
// each record in turn (kept_length).
class CardPlacement {
 public:
  CardPlacement(const std::vector<CardUnit>& cards, const TimeStamps& s) {
    for (const CardUnit& c : cards)
      spans_.push_back({printed(c.start / c.facttime, s), printed(c.end / c.facttime, s)});
    spans_.back().to = std::numeric_limits<double>::infinity();
  }

  // The card of the next record, which prints the time x; none when no card holds it.
  std::optional<std::size_t> place(double x) {
    for (std::size_t j = card_; j < spans_.size(); ++j)
      if (spans_[j].holds(x) && (j > card_ || x >= last_)) {
        card_ = j;
        last_ = x;
        return j;
      }
    return std::nullopt;
  }

 private:
  // The time of a card in its unit, as the records print it.  The time at a card's end, which
  // the steps reach within rounding, may print a last digit away from the card's end (a time
  // written with all its digits).
  struct Span {
    double from = 0, to = 0;
    bool holds(double x) const {
      const double slack = 1e-9 * std::max(std::fabs(from), std::isinf(to) ? 0.0 : std::fabs(to));
      return x >= from - slack && x <= to + slack;
    }
  };
  std::vector<Span> spans_;
  std::size_t card_ = 0;
  double last_ = -std::numeric_limits<double>::infinity();
};

// The cards print their times in more than one unit.
bool several_units(const std::vector<CardUnit>& cards) {
  for (const CardUnit& c : cards)
    if (c.facttime != cards.front().facttime) return true;
  return false;
}

TimeStamps stamps(At at, std::string_view text, int width, int digits, bool seconds = false,
                  int lead = 0, int blanks_after = 0) {
  TimeStamps s;
  s.at = at;
  s.text = text;
  s.width = width;
  s.digits = digits;
  s.seconds = seconds;
  s.lead = lead;
  s.blanks_after = blanks_after;
  return s;
}

// An output wholly given by the input (a mesh, the echo of an input file): whatever the run
// before left of it, the continued run writes it anew as that run wrote it.
bool given_by_the_input(std::string_view owner) {
  return owner == flavia_mesh_owner || owner == post_mesh_owner ||
         owner == input::mesh_export_owner || owner == chem::legacy::chemistry_echo_owner ||
         owner == chem::legacy::initial_chemistry_echo_owner;
}

}  // namespace

Carry carry_of(std::string_view owner) {
  if (owner == input::echo_listing_owner) return Carry::append;
  if (given_by_the_input(owner) || owner == restart_file_owner) return Carry::anew;
  return Carry::records;
}

TimeStamps time_stamps_of(std::string_view owner) {
  if (owner == input::results_listing_owner)
    return stamps(At::after_text, " RESULTS AT TIME:", 16, 9);
  if (owner == input::flavia_results_owner) return stamps(At::before_three_integers, {}, 15, 6);
  if (owner == post_results_owner) return stamps(At::after_text, " Isochrones ", 15, 6);
  if (starts_with(owner, "nodal history ") || starts_with(owner, "element history ") ||
      owner == boundary_force_x_owner || owner == boundary_force_y_owner) {
    TimeStamps s = stamps(At::first_word, {}, 11, 5);
    s.first_line_values = history_first_line_values;
    return s;
  }
  if (owner == input::head_liquid_owner || owner == input::head_gas_owner)
    return stamps(At::after_text, " PIEZOMETRIC HEAD AT TIME:", 11, 5, true);
  if (owner == input::boundary_flows_owner) return stamps(At::second_word, "node", 13, 6);
  if (owner == flow_totals_owner || owner == canister_power_owner)
    return stamps(At::first_word, {}, 0, 0);
  // A block of these tables: an empty line, the time, then one empty line (the flow tables) or
  // two (the reaction tables) before its rows.
  if (owner == boundary_flow_table_owner || owner == root_flow_table_owner)
    return stamps(At::after_text, " AT TIME:", 25, 14, false, 1, 1);
  if (owner == input::boundary_reactions_owner || owner == nodal_reactions_owner)
    return stamps(At::after_text, " BOUNDARY FORCES AT TIME:", 25, 14, false, 1, 2);
  if (owner == conv_table_owner) return stamps(At::first_word, {}, 18, 6, true);
  if (owner == salt_balance_owner) return stamps(At::after_text, " at time:", 0, 0, true);
  return {};
}

KeptPart kept_length(const std::string& path, const TimeStamps& stamps, double t,
                     const std::vector<CardUnit>& cards) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // The restart time as the last card's records print it.  Times in seconds, or in the one
  // unit of all the cards, are read alike under every card; otherwise each record is placed.
  const bool in_seconds = stamps.seconds || cards.empty();
  const double limit = printed(in_seconds ? t : t / cards.back().facttime, stamps);
  std::optional<CardPlacement> placement;
  if (!in_seconds && several_units(cards)) placement.emplace(cards, stamps);
  // The restart time as the records of each card print it (the records of its end: the card
  // before the last).
  std::vector<double> restart_printed;
  if (placement)
    for (const CardUnit& c : cards) restart_printed.push_back(printed(t / c.facttime, stamps));
  bool placed = true;
  // Where the last records read begin (the one just read and the `lead` before it).  Nothing
  // else of the file is kept, however long it is.
  const std::size_t lead = static_cast<std::size_t>(stamps.lead);
  std::vector<std::uintmax_t> recent;
  const std::size_t window = lead + 1;
  // The empty records read last, one after another, and the record before them: whether it
  // opens an output time, and whether one has been opened yet.
  std::size_t blanks = 0;
  bool after_open = false, seen_open = false;
  // Of those empty records, the ones that lead an output time whose opening record was cut
  // short (`cut`) or is not there at all: those after the empty records that belong to the
  // record before them (blanks_after after one that opens an output time, none after the
  // others), `lead` at most.  Before the first output time, the empty records that end the
  // header are not told from a lead: only a record cut short after them shows one.
  auto later_lead = [&](bool cut) -> std::size_t {
    if (!seen_open) return cut ? std::min(blanks, lead) : 0;
    const std::size_t own =
        after_open ? std::min(blanks, static_cast<std::size_t>(stamps.blanks_after)) : 0;
    return std::min(blanks - own, lead);
  };
  std::uintmax_t offset = 0, open = 0;
  bool opened = false;
  // An output time opened after the records that print the restart time is a later one, even
  // without records of its own (a block of the boundary flow table whose flows are all 0 is
  // its header alone): where the first such begins, until a record follows.
  bool at_restart = false, later_open = false;
  std::uintmax_t later = 0;
  // Records that may go on over further lines: where the last record read begins.
  std::optional<RecordLines> lines;
  if (stamps.first_line_values > 0) lines.emplace(stamps.first_line_values);
  std::uintmax_t record = 0;
  std::string line;
  while (std::getline(in, line)) {
    const std::uintmax_t here = offset;
    offset += line.size() + 1;
    if (recent.size() == window) recent.erase(recent.begin());
    recent.push_back(here);
    const std::size_t k = recent.size() - 1;
    if (in.eof()) {
      // A last record without its line end was cut short by the end of the run that wrote it,
      // after its restart file: it belongs to a later output time, with the empty records
      // that lead that time's records, and with the lines of its record before it.
      if (placed && later_open) return {later, true};
      if (lines && lines->next_goes_on()) return {record, placed};
      return {recent[k - later_lead(true)], placed};
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    blanks = blank ? blanks + 1 : 0;
    if (lines) {
      if (lines->goes_on(line)) continue;  // its values are no time
      record = here;
    }
    const std::optional<double> stamp = stamp_of(line, stamps);
    const bool opens = opens_output_time(line, stamps, stamp.has_value());
    if (!blank) {
      after_open = opens;
      seen_open = seen_open || opens;
    }
    if (!placed) continue;
    if (opens) {
      open = recent[k >= lead ? k - lead : 0];
      opened = true;
      if (at_restart && !later_open) {
        later = open;
        later_open = true;
      }
    }
    if (!stamp) continue;
    // Only the records of the last card, the one that starts at the restart time, can be later.
    bool last_card = true;
    double restart = limit;
    if (placement) {
      const std::optional<std::size_t> card = placement->place(*stamp);
      placed = card.has_value();
      if (!placed) continue;
      last_card = *card + 1 == cards.size();
      restart = restart_printed[*card];
    }
    if (last_card && *stamp > limit) return {later_open ? later : opened ? open : here, true};
    at_restart = *stamp == restart;
    later_open = false;
  }
  // A last record cut at the end of one of its lines goes as one cut inside a line.
  if (lines && lines->next_goes_on()) return {record, placed};
  if (placed && later_open) return {later, true};
  // A file that ends in the lead of a later output time, its opening record not written.
  const std::size_t drop = later_lead(false);
  return {drop > 0 ? recent[recent.size() - drop] : offset, placed};
}

Channels::KeptLength carried_outputs(Channels& ch, const RunData& rd,
                                     std::vector<CardUnit> cards) {
  const double t = rd.ts.time;
  return [&ch, t, cards = std::move(cards)](std::string_view owner,
                                           const std::string& path) -> std::uintmax_t {
    const KeptPart kept = kept_length(path, time_stamps_of(owner), t, cards);
    if (!kept.placed)
      warn_on_console(ch, std::filesystem::path(path).filename().string() +
                              ": its records print their times in the output units of several "
                              "time cards and cannot be placed among them: the file is kept "
                              "whole, with its records after the restart time if it has any");
    return kept.bytes;
  };
}

namespace {

// The output files that lost storage after the restart file was written (shorter than their
// recorded length) or that are gone, each with what was found.  A file that is there is kept
// by the times of its records; one that is gone is written anew.  The files recorded without
// a CRC-32, which the run writes anew from the input whatever they hold, are none of them.
struct Misfit {
  std::string found;  // "kill_out.out: 87888 bytes recorded, the file holds 80000"
  bool gone = false;
};
std::vector<Misfit> misfits_of(const Channels& ch, const Channels::Lengths& lengths) {
  std::vector<Misfit> misfits;
  for (const auto& [name, length] : lengths) {
    if (!length.crc) continue;
    const std::string recorded = name + ": " + std::to_string(length.bytes) + " bytes recorded, ";
    if (!ch.exists(name)) {
      if (length.bytes > 0) misfits.push_back({recorded + "the file is not there", true});
      continue;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(ch.full_path(name), ec);
    if (!ec && size < length.bytes)
      misfits.push_back({recorded + "the file holds " + std::to_string(size), false});
  }
  return misfits;
}

}  // namespace

RunStart carry_on_outputs(Channels& ch) {
  const RestartCheck r = check_restart(ch.directory());
  RunStart start;
  if (!r.restart) return start;
  start.restart = true;
  start.save_file = r.save_file;
  // The files beside the restart file are checked first, so that a restart file that is not
  // the one they were written with is named as such, whatever time it holds.
  std::optional<RecordedLengths> recorded =
      read_output_lengths(ch, r.rootname, r.chemistry.value_or(true));
  refuse_finished_restart(ch, r);
  refuse_off_boundary_restart(ch, r);
  std::optional<Channels::Lengths> lengths;
  if (recorded) {
    put_lengths_file_in_place(ch, *recorded);
    start.lengths_file = recorded->file;
    start.chem_file = recorded->chem_file;
    start.step_file = recorded->step_file;
    for (const Misfit& m : misfits_of(ch, recorded->lengths)) {
      warn_on_console(ch, m.found + (m.gone ? ": its records are lost, it is written anew"
                                            : ": the file is kept up to its records of the "
                                              "restart time, not by its recorded length"));
      start.misfits.push_back(m.found);
    }
    lengths = std::move(recorded->lengths);
  } else {
    warn_on_console(ch, "no lengths file beside the restart file " + r.save_file +
                            ": the output files are kept up to their records of its time");
  }
  ch.carry_on(carry_of, std::move(lengths));
  return start;
}

void note_run_start(Channels& ch, const RunData& rd, const RunStart& start, const RestartHeader& h) {
  if (!start.restart) return;
  const int out = rd.units.genout_unit;
  const std::string from = " Continued from the restart file " + start.save_file + " (step " +
                           std::to_string(h.nstep) + ", time" + fio::edit_e(h.saved_time, 15, 6) +
                           "): ";
  if (start.lengths_file.empty()) {
    ch.write_line(out, from + "the output files are kept up to their records of that time (no "
                              "lengths file beside it)");
    return;
  }
  if (start.misfits.empty()) {
    ch.write_line(out, from + "every output file is kept as long as it was then (" +
                           start.lengths_file + "); this run's records follow");
    return;
  }
  ch.write_line(out, from + "the output files are kept as long as they were then (" +
                         start.lengths_file + "), but " + std::to_string(start.misfits.size()) +
                         " whose recorded length does not fit them are kept up to their records "
                         "of that time:");
  for (const std::string& m : start.misfits) ch.write_line(out, "   " + m);
  ch.write_line(out, " this run's records follow");
}

}  // namespace porvane::run
