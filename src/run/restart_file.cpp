// The restart file.
#include "run/restart_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"
#include "run/lengths_file.hpp"
#include "run/output_carry.hpp"

namespace porvane::run {

namespace {

constexpr std::string_view record_format = "(I8,100(1X,E))";
constexpr std::string_view header_format = "(14X,I14,7X,E15.6,G,1X,G)";
constexpr int values_per_line = 100;

std::string shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A value with every digit it needs to read back to the same double.
std::string shown_exactly(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A value of a restart file as the writer writes values: a number, or an unbounded value as
// the writer spells it (the growth factor of the step size is unbounded after a step whose
// error estimate was 0).
bool written_value(std::string_view word, double& v) {
  if (word == "Infinity" || word == "-Infinity") {
    v = word.front() == '-' ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
    return true;
  }
  return fio::parse_real(word, v);
}

// Has the system write the directory entry of a renamed file to the disk.
void sync_directory(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The verdicts of a record of a restart file that cannot be taken, each with its exit status:
// a record that cannot be read (exit_io_error, as every reader's), a file that does not match
// the problem, a value that no state has (exit_stopped).
struct Verdict {
  const char* text;
  int status;
};
constexpr Verdict not_matching{"the restart file does not match the problem", exit_stopped};
constexpr Verdict impossible_value{"no state of the problem has this value", exit_stopped};
constexpr Verdict unreadable{"the restart file cannot be read", exit_io_error};
constexpr Verdict incomplete{"the restart file is not complete", exit_io_error};

// Stops the run at a record of a restart file that cannot be taken.
[[noreturn]] void refuse_record(Channels& ch, const RunData& rd, const std::string& file, int record,
                                const char* section, const std::string& why, Verdict verdict) {
  fatal_stop(ch, rd.units.genout_unit,
             {" Error reading the restart file " + file + ", record " + std::to_string(record) +
                  " (" + section + "):",
              " " + why + ";", " " + std::string(verdict.text) + ", stop"},
             verdict.status);
}

// Reads the records of the file one by one and checks them against the counts of the problem.
class RestartReader {
 public:
  RestartReader(Channels& ch, const RunData& rd, fio::InputFile& in)
      : ch_(ch), rd_(rd), in_(in) {}

  // One record: its leading number must be `number`, then `values.size()` values, 100 to a
  // line, further lines beginning directly with the values.
  void record(const char* section, long long number, std::span<double> values) {
    record(section, number, values, values.size());
  }
  // The same for a record of one line that may end after `fewest` values (an earlier version
  // of the program wrote fewer), but nowhere else: how many it holds.
  std::size_t record(const char* section, long long number, std::span<double> values,
                     std::size_t fewest) {
    std::size_t done = 0;
    bool first = true;
    do {
      if (!in_.next_record(line_))
        refuse(section, "the file ends before this record", in_.record_number() + 1);
      whole(section);
      words(line_);
      std::size_t w = 0;
      if (first) {
        long long lead = 0;
        if (words_.empty() || !fio::parse_int(words_[0], lead))
          refuse(section, "the record does not begin with a number", in_.record_number(),
                 unreadable);
        if (lead != number)
          refuse(section,
                 "the record begins with " + std::to_string(lead) + " where " +
                     std::to_string(number) + " is expected",
                 in_.record_number());
        w = 1;
      }
      std::size_t want = std::min<std::size_t>(values_per_line, values.size() - done);
      const std::size_t held = words_.size() - w;
      const bool shorter = values.size() <= values_per_line && held == fewest && held < want;
      if (shorter) want = held;
      if (held != want)
        refuse(section,
               "the record holds " + std::to_string(held) + " values where " +
                   (fewest < values.size() ? std::to_string(fewest) + " or " : std::string()) +
                   std::to_string(want) + " are expected",
               in_.record_number());
      for (std::size_t i = 0; i < want; ++i, ++w)
        if (!written_value(words_[w], values[done + i]))
          refuse(section, "the value " + std::string(words_[w]) + " cannot be read",
                 in_.record_number(), unreadable);
      done += want;
      first = false;
      if (shorter) break;
    } while (done < values.size());
    return done;
  }

  // Nothing but blank records may follow the last record.
  void at_end() {
    while (in_.next_record(line_)) {
      words(line_);
      if (!words_.empty())
        refuse("end", "the file holds more records than the problem has values",
               in_.record_number());
      whole("end");
    }
  }

  // The record just read ends with its line end: the writer ends every record with one, so a
  // last record without it is what a file cut short (inside a number, perhaps) leaves.
  void whole(const char* section) {
    if (!in_.record_ended())
      refuse(section, "the record has no line end: the file was cut short in it",
             in_.record_number(), incomplete);
  }

  [[noreturn]] void refuse(const char* section, const std::string& why, int record,
                           Verdict verdict = not_matching) {
    refuse_record(ch_, rd_, in_.name(), record, section, why, verdict);
  }

  // A value of the record just read that no state can have.
  [[noreturn]] void impossible(const char* section, const std::string& why) {
    refuse(section, why, in_.record_number(), impossible_value);
  }

 private:
  void words(std::string_view s) { words_ = fio::words_of(s); }

  Channels& ch_;
  const RunData& rd_;
  fio::InputFile& in_;
  std::string line_;
  std::vector<std::string_view> words_;
};

constexpr std::string_view save_suffix = "_save.dat";

// The first record of a restart file (and of the files beside it), without its line end: step
// number, time in output units, last step size and the time factor.
std::string header_text(const RunData& rd) {
  std::string text = fio::format_records(
      "(' **Time step#',I15,' Time: ',E15.6,G,1X,G)",
      {rd.ts.nstep, rd.ts.timei / rd.ts.facttime, rd.ts.dtime_conv, rd.ts.facttime});
  text.pop_back();
  return text;
}

void write_header(Channels& ch, const RunData& rd, int unit) {
  ch.write_line(unit, header_text(rd));
}

// The first record of a restart file as read (its fields, and its text in `line`).
RestartHeader read_header_record(fio::InputFile& in, std::string& line) {
  if (in.next_record(line)) in.unread_record();
  RestartHeader h;
  fio::read_fixed(in, header_format, {&h.nstep, &h.saved_time, &h.dtime_conv, &h.factor});
  return h;
}

// What is wrong with a field of a restart file's first record (its text `line`); empty when
// nothing is.  The writer writes a step after the first, a finite time, then two values: the
// size of a step that converged (a finite number above 0) and the time factor of a time card
// (a finite number other than 0).
std::string header_fault(const RestartHeader& h, std::string_view line) {
  constexpr std::size_t time_end = 50;  // the last column of the time
  if (h.nstep < 1) return "the step number (nstep) " + std::to_string(h.nstep) + " is below 1";
  if (!std::isfinite(h.saved_time))
    return "the time " + shown(h.saved_time) + " is not a finite number";
  const std::size_t values = fio::words_of(line.substr(std::min(line.size(), time_end))).size();
  if (values != 2)
    return "the record holds " + std::to_string(values) +
           " values after the time where two are expected, the last step size (dtime_conv) and "
           "the time factor (facttime)";
  if (!(std::isfinite(h.dtime_conv) && h.dtime_conv > 0.0))
    return "the last step size (dtime_conv) " + shown(h.dtime_conv) +
           " is not a finite number above 0";
  if (!(std::isfinite(h.factor) && h.factor != 0.0))
    return "the time factor (facttime) " + shown(h.factor) + " is not a finite number other than 0";
  return {};
}

// Opens a restart file for reading on the restart unit; a file that cannot be opened stops
// the run with its kind and name in the listing (a required file missing).
fio::InputFile& open_restart(Channels& ch, const RunData& rd, const char* kind,
                             const std::string& name) {
  const int unit = rd.units.restart_unit;
  if (!ch.open_input(unit, name))
    fatal_stop(ch, rd.units.genout_unit,
               {std::string(" Error: the ") + kind + " " + name + " cannot be opened, stop"},
               exit_io_error);
  return ch.input(unit);
}

// The first record, strictly: a ReadError naming the file and the record when it cannot be read
// or holds a value that the writer never writes.
RestartHeader read_header(fio::InputFile& in) {
  std::string line;
  const RestartHeader h = read_header_record(in, line);
  if (!in.record_ended()) in.fail("the record has no line end: the file was cut short in it");
  if (const std::string fault = header_fault(h, line); !fault.empty()) in.fail(fault);
  return h;
}

// The first record, a file that cannot be read, or that holds a value that the writer never
// writes, refused by the reader.
RestartHeader read_header(RestartReader& reader, fio::InputFile& in) {
  RestartHeader h;
  std::string line;
  try {
    h = read_header_record(in, line);
  } catch (const fio::ReadError& e) {
    reader.refuse("header", e.what(), in.record_number(), unreadable);
  }
  reader.whole("header");
  if (const std::string fault = header_fault(h, line); !fault.empty())
    reader.refuse("header", fault, in.record_number(), impossible_value);
  return h;
}

// A file written on the restart unit under its temporary name, complete on the disk.
void finish_temporary(Channels& ch, int unit) {
  ch.sync(unit);
  ch.close(unit);
}

// A file renamed, in one step that the disk keeps; the error of the rename, if any.
std::error_code rename_kept(const Channels& ch, const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::rename(ch.full_path(from), ch.full_path(to), ec);
  if (!ec) sync_directory(ch.full_path(to));
  return ec;
}

// A file renamed into place; a rename that fails stops the run.
void put_in_place(Channels& ch, const RunData& rd, const std::string& from, const std::string& to) {
  if (const std::error_code ec = rename_kept(ch, from, to))
    fatal_stop(ch, rd.units.genout_unit,
               {" Error: the restart file " + to + " cannot be written: " + ec.message(),
                " (the state is kept in " + from + "), stop"});
}

constexpr std::string_view temporary_suffix = ".tmp";
// A file beside the restart file (chemistry, lengths) that a new one replaces, kept until the
// restart file beside the new one is in place.
constexpr std::string_view previous_suffix = ".previous";

// Of a file beside the restart file, <name> or the former one kept aside as <name>.previous,
// the one whose first record (read by `header`) holds the restart file's step and time; empty
// when neither does, with the step and time of each one there in out_of_step.
struct Beside {
  std::string found;
  std::vector<std::string> out_of_step;
};
Beside beside_restart(const Channels& ch, const std::string& name, int nstep, double saved,
                      const std::function<RestartHeader(fio::InputFile&)>& header) {
  Beside b;
  for (const std::string& candidate : {name, name + std::string(previous_suffix)}) {
    if (!ch.exists(candidate)) continue;
    fio::InputFile in(ch.full_path(candidate), candidate);
    const RestartHeader h = header(in);
    if (h.nstep == nstep && h.saved_time == saved) {
      b.found = candidate;
      return b;
    }
    b.out_of_step.push_back(" " + candidate + ": step " + std::to_string(h.nstep) + ", time" +
                            fio::edit_e(h.saved_time, 15, 6));
  }
  return b;
}

// The name of a file beside the restart file: <root>_<part>_save.dat, or with the time.
std::string beside_name(const RunData& rd, std::string_view part) {
  std::string name = restart_file_name(rd);
  if (name.empty()) return name;
  return name.substr(0, name.size() - save_suffix.size()) + std::string(part) + std::string(save_suffix);
}
constexpr std::string_view chem_part = "_chem", step_part = "_step", outputs_part = "_outputs";

// The restart file under its temporary name; empty when isaveopt asks for none.
std::string write_restart_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa);
// The chemistry restart file under its temporary name; empty when there is none to write.
std::string write_chem_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa,
                                 const chemistry::ChemistryService& chem);
// The step file under its temporary name; empty when isaveopt asks for no restart file.
std::string write_step_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa,
                                 const StepState& step);

}  // namespace

std::string restart_file_name(const RunData& rd) {
  const std::string& root = rd.files.rootname;
  switch (rd.info.isaveopt) {
    case 1:
      return root + "_save.dat";
    case 2:
      return root + "_" + fio::edit_e(rd.ts.timei / rd.ts.facttime, 15, 6) + "_save.dat";
    default:
      return {};
  }
}

namespace {

std::string write_restart_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa) {
  const std::string name = restart_file_name(rd);
  if (name.empty()) return {};
  const std::string temporary = name + std::string(temporary_suffix);
  const int unit = rd.units.restart_unit;
  const Dimensions& d = rd.dims;
  const StoragePositions& s = rd.seq;

  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  write_header(ch, rd, unit);

  // Value, rate, and the change of the value over the step that converged last: the change
  // the next step's prediction takes (unk holds the values at the start of that step).
  const auto unk2 = view<2>(wa.unk2, d.numnu, 3);
  const auto unk = view<2>(wa.unk, d.numnu, 3);
  for (idx_t e = 1; e <= d.numnu; ++e) {
    const double v[3] = {unk2(e, 1), unk2(e, 2), unk2(e, 1) - unk(e, 1)};
    ch.write(unit, record_format, {e, std::span<const double>(v)});
  }
  const auto stress_new = view<3>(wa.stress_new, d.nstress, d.mnval, d.nelstr);
  const auto hvar = view<3>(wa.hvar, d.nhv, d.mnval, d.nelstr);
  for (int k = 1; k <= d.nelstr; ++k)
    for (int j = 1; j <= d.mnval; ++j) {
      const std::span<const double> sv(&stress_new(1, j, k), static_cast<std::size_t>(d.nstress));
      const std::span<const double> hv =
          d.nhv > 0 ? std::span<const double>(&hvar(1, j, k), static_cast<std::size_t>(d.nhv))
                    : std::span<const double>();
      ch.write(unit, record_format, {k, sv, hv});
    }
  const auto depve = view<2>(wa.depve, s.ndve, d.numel);
  for (int k = 1; k <= d.numel; ++k)
    ch.write(unit, record_format,
             {k, s.ndve > 0 ? std::span<const double>(&depve(1, k), static_cast<std::size_t>(s.ndve))
                            : std::span<const double>()});
  const auto depvn = view<3>(wa.depvn, s.nvdvn, s.ndvn, d.numnp);
  for (int n = 1; n <= d.numnp; ++n)
    for (int m = 1; m <= s.ndvn; ++m)
      ch.write(unit, record_format,
               {n, std::span<const double>(&depvn(1, m, n), static_cast<std::size_t>(s.nvdvn))});
  finish_temporary(ch, unit);
  return temporary;
}

std::string write_chem_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa,
                                 const chemistry::ChemistryService& chem) {
  const std::string name = chem_restart_file_name(rd);
  const int size = chem.restart_size();
  if (name.empty() || size <= 0) return {};
  const std::string temporary = name + std::string(temporary_suffix);
  const int unit = rd.units.restart_unit;
  const int ndf = rd.dims.ndf, nc = rd.dims.nc;
  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  write_header(ch, rd, unit);
  const auto unk = view<2>(wa.unk, rd.dims.numnu, 3);
  std::vector<double> values(static_cast<std::size_t>(nc + size));
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    for (int c = 1; c <= nc; ++c)
      values[static_cast<std::size_t>(c - 1)] = unk(static_cast<idx_t>(n - 1) * ndf + ndf - nc + c, 1);
    chem.restart_state(n, std::span<double>(values).subspan(static_cast<std::size_t>(nc)));
    ch.write(unit, record_format, {n, std::span<const double>(values)});
  }
  finish_temporary(ch, unit);
  return temporary;
}

// Record 1 of the step file: the time loop's values, the gravity in use, then the boundary
// of the time intervals (the time of the state in seconds and the number of the time card
// read there), which a step file written by an earlier version does not hold.
constexpr std::size_t step_loop_values = 13, boundary_values = 2;
std::size_t untimed_loop_values(const RunData& rd) {
  return step_loop_values + static_cast<std::size_t>(rd.dims.ndim);
}
std::vector<double> loop_values(const RunData& rd, const WorkArrays& wa, const StepState& step) {
  std::vector<double> v = {step.dtnext,
                           step.dt_factor,
                           step.err_tolerance,
                           step.tlastwr,
                           step.dsig_max,
                           static_cast<double>(step.iel_dsig_max),
                           static_cast<double>(step.divhist[0]),
                           static_cast<double>(step.divhist[1])};
  v.insert(v.end(), step.corrprev.begin(), step.corrprev.end());
  v.insert(v.end(), wa.grav.begin(), wa.grav.begin() + rd.dims.ndim);
  v.push_back(rd.ts.timei);
  v.push_back(static_cast<double>(rd.ts.cards_read));
  return v;
}
// The boundary that the values v of record 1 hold, checked (loop_values_fault); none from an
// earlier version.
std::optional<IntervalBoundary> loop_boundary(std::span<const double> v, const RunData& rd) {
  const std::size_t at = untimed_loop_values(rd);
  if (v.size() < at + boundary_values) return std::nullopt;
  return IntervalBoundary{v[at], static_cast<int>(v[at + 1])};
}
// The values of record 1, checked (loop_values_fault), into the state and the gravity in use.
void loop_values_into(std::span<const double> v, const RunData& rd, WorkArrays& wa,
                      StepState& step) {
  step.dtnext = v[0];
  step.dt_factor = v[1];
  step.err_tolerance = v[2];
  step.tlastwr = v[3];
  step.dsig_max = v[4];
  step.iel_dsig_max = static_cast<int>(v[5]);
  step.divhist = {static_cast<int>(v[6]), static_cast<int>(v[7])};
  std::copy(v.begin() + 8, v.begin() + step_loop_values, step.corrprev.begin());
  std::copy(v.begin() + step_loop_values, v.begin() + static_cast<long>(untimed_loop_values(rd)),
            wa.grav.begin());
  step.boundary = loop_boundary(v, rd);
}

// Whether v is a whole number from lo to hi (so that it converts to an int).
bool whole_number_in(double v, double lo, double hi) {
  return v >= lo && v <= hi && v == std::trunc(v);
}

// What is wrong with the values v of record 1 of a step file whose first record is h: the
// first value that no run writes in its field; empty when none is.
std::string loop_values_fault(std::span<const double> v, const RunData& rd,
                              const RestartHeader& h) {
  const auto value = [&](std::size_t i, const std::string& field) {
    return field + " " + shown_exactly(v[i]) + " of record 1";
  };
  if (!(std::isfinite(v[0]) && v[0] > 0.0))
    return value(0, "the proposed step size (dtnext)") + " is not a finite number above 0";
  // Unbounded after a step whose error estimate was 0.
  if (!(v[1] > 0.0)) return value(1, "the growth factor of the step size") + " is not above 0";
  if (!(std::isfinite(v[2]) && v[2] >= 0.0))
    return value(2, "the tolerance of the error estimation") +
           " is not a finite number of 0 or more";
  if (!std::isfinite(v[3]))
    return value(3, "the time of the last results write") + " is not a finite number";
  if (!(std::isfinite(v[4]) && v[4] >= 0.0))
    return value(4, "the largest stress change") + " is not a finite number of 0 or more";
  if (!whole_number_in(v[5], 0, rd.dims.numel))
    return value(5, "the element of the largest stress change") +
           " is not a whole number from 0 to numel (" + std::to_string(rd.dims.numel) + ")";
  for (std::size_t i : {6, 7})
    if (!whole_number_in(v[i], 0, rd.dims.ndf))
      return value(i, "the number of diverging fields of a pass") +
             " is not a whole number from 0 to ndf (" + std::to_string(rd.dims.ndf) + ")";
  for (std::size_t i = 8; i < step_loop_values; ++i)
    if (!std::isfinite(v[i]))
      return value(i, "the reference correction of the divergence test") +
             " is not a finite number";
  for (std::size_t i = step_loop_values; i < untimed_loop_values(rd); ++i)
    if (!std::isfinite(v[i])) return value(i, "the gravity in use") + " is not a finite number";
  const std::size_t at = untimed_loop_values(rd);
  if (v.size() < at + boundary_values) return {};
  if (!(std::isfinite(v[at]) && in_restart_units(v[at], h.factor) == h.saved_time))
    return value(at, "the time of the state (s)") + " is not the time of the first record," +
           fio::edit_e(h.saved_time, 15, 6) + " in output units of" +
           fio::edit_e(h.factor, 15, 6) + " s";
  if (!whole_number_in(v[at + 1], 1, std::numeric_limits<int>::max()))
    return value(at + 1, "the number of the time card read at the restart time") +
           " is not a whole number from 1 to " + std::to_string(std::numeric_limits<int>::max());
  return {};
}

constexpr const char* step_section = "the state of the next step";

// Record 1 of the step file read and checked against the problem and the step file's first
// record h: its values (loop_values), the boundary's or without them.
std::vector<double> read_loop_record(RestartReader& reader, const RunData& rd,
                                     const RestartHeader& h) {
  std::vector<double> v(untimed_loop_values(rd) + boundary_values);
  v.resize(reader.record(step_section, 1, v, untimed_loop_values(rd)));
  if (const std::string fault = loop_values_fault(v, rd, h); !fault.empty())
    reader.impossible(step_section, fault);
  return v;
}

// Records 2 to 12 of the step file, in their order, as spans of the work arrays and the state
// (of const values for the writer).
template <class Arrays, class State>
auto step_arrays(const RunData& rd, Arrays& wa, State& step) {
  const std::size_t numnu = static_cast<std::size_t>(rd.dims.numnu);
  auto first = [](auto& v, std::size_t n) { return std::span(v).first(std::min(v.size(), n)); };
  auto third = [numnu](auto& v) {
    return v.size() >= 3 * numnu ? std::span(v).subspan(2 * numnu, numnu) : std::span(v).first(0);
  };
  return std::array{std::span(step.unk),      third(wa.unk2),      first(wa.unkaux, 2 * numnu),
                    std::span(step.elem_flux), std::span(step.elem_flux_nd), std::span(wa.hysnod),
                    std::span(wa.hysel),       std::span(wa.hysel2), std::span(wa.coord),
                    std::span(step.zelem),     std::span(step.ifluxnode)};
}

std::string write_step_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa,
                                 const StepState& step) {
  const std::string name = step_file_name(rd);
  if (name.empty()) return {};
  const std::string temporary = name + std::string(temporary_suffix);
  const int unit = rd.units.restart_unit;
  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  write_header(ch, rd, unit);
  ch.write(unit, record_format, {1, std::span<const double>(loop_values(rd, wa, step))});
  int number = 2;
  for (const std::span<const double> a : step_arrays(rd, wa, step))
    ch.write(unit, record_format, {number++, a});
  finish_temporary(ch, unit);
  return temporary;
}

}  // namespace

std::string chem_restart_file_name(const RunData& rd) { return beside_name(rd, chem_part); }
std::string step_file_name(const RunData& rd) { return beside_name(rd, step_part); }
std::string output_lengths_file_name(const RunData& rd) { return beside_name(rd, outputs_part); }

namespace {

// A restart file written under its temporary name (complete on the disk), as the lengths file
// records it under its own name.
RecordedFile recorded_file(const Channels& ch, const std::string& temporary, std::string name) {
  const std::optional<FileSum> sum = file_sum(ch.full_path(temporary));
  if (!sum) throw std::runtime_error("cannot read back " + ch.full_path(temporary));
  return {*sum, std::move(name)};
}

// The lengths file under its temporary name: the length of every output file of the run as it
// stands (the restart files aside), and the restart file and chemistry restart file written
// under their temporary names (the chemistry's empty when there is none), as they are on the
// disk: their renames leave their bytes as they are.
std::string write_lengths_temporary(Channels& ch, const RunData& rd, const std::string& restart,
                                    const std::string& chemistry, const std::string& step) {
  const std::string temporary = output_lengths_file_name(rd) + std::string(temporary_suffix);
  LengthsFile f;
  f.header = header_text(rd);
  for (const Channels::OutputFile& o : ch.output_files()) {
    if (o.owner == restart_file_owner) continue;
    // A file that a continued run writes anew is not checked: no CRC-32.
    RecordedLength length = o.length;
    if (carry_of(o.owner) == Carry::anew) length.crc.reset();
    f.outputs.emplace_back(o.name, length);
  }
  f.restart = recorded_file(ch, restart, restart_file_name(rd));
  if (!step.empty()) f.step = recorded_file(ch, step, step_file_name(rd));
  if (!chemistry.empty()) f.chemistry = recorded_file(ch, chemistry, chem_restart_file_name(rd));
  const int unit = rd.units.restart_unit;
  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  ch.write_text(unit, lengths_file_text(f));
  finish_temporary(ch, unit);
  return temporary;
}

}  // namespace

void write_restart_files(Channels& ch, const RunData& rd, const WorkArrays& wa,
                         const chemistry::ChemistryService* chem, const StepState* step,
                         RestartStage stop_after) {
  const std::string chem_temporary = chem ? write_chem_temporary(ch, rd, wa, *chem) : std::string();
  const std::string step_temporary = step ? write_step_temporary(ch, rd, wa, *step) : std::string();
  const std::string temporary = write_restart_temporary(ch, rd, wa);
  if (temporary.empty()) return;
  // Everything the run wrote up to this state reaches the disk before the restart file that
  // continues from it takes its place; the lengths file then records how far each file goes.
  ch.sync_all();
  const std::string lengths_temporary =
      write_lengths_temporary(ch, rd, temporary, chem_temporary, step_temporary);
  if (stop_after == RestartStage::written) return;

  // Each file beside the restart file replaces its former one, which stays under its own name
  // until the new restart file is in place.
  struct Replacing {
    const std::string& temporary;
    std::string name;
  };
  const Replacing beside[] = {{chem_temporary, chem_restart_file_name(rd)},
                              {step_temporary, step_file_name(rd)},
                              {lengths_temporary, output_lengths_file_name(rd)}};
  for (const Replacing& b : beside) {
    if (b.temporary.empty()) continue;
    if (ch.exists(b.name)) put_in_place(ch, rd, b.name, b.name + std::string(previous_suffix));
    put_in_place(ch, rd, b.temporary, b.name);
  }
  if (stop_after == RestartStage::companions_in_place) return;
  put_in_place(ch, rd, temporary, restart_file_name(rd));
  if (stop_after == RestartStage::restart_in_place) return;
  for (const Replacing& b : beside) {
    std::error_code ec;
    if (!b.temporary.empty())
      std::filesystem::remove(ch.full_path(b.name + std::string(previous_suffix)), ec);
  }
}

namespace {

// The whole contents of a file; none when it cannot be read.
std::optional<std::string> contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

// The step and time of a restart file's first line, as a message shows them.
std::string step_and_time(std::string_view header) {
  long long step = 0;
  double t = 0;
  if (header.size() >= 50 && fio::parse_int(header.substr(14, 14), step) &&
      fio::parse_real(header.substr(35, 15), t))
    return "step " + std::to_string(step) + ", time" + fio::edit_e(t, 15, 6);
  return "first line \"" + std::string(header.substr(0, 100)) + "\"";
}

std::string sum_shown(const FileSum& s) {
  return std::to_string(s.bytes) + " bytes, CRC-32 " + crc_text(s.crc);
}

// A restart file as it is in the folder: its length and CRC-32 and its first line.
struct FoundFile {
  std::optional<FileSum> sum;
  std::string header;
  std::string shown() const {
    if (!sum) return "cannot be read";
    return step_and_time(header) + ", " + sum_shown(*sum);
  }
};
FoundFile found_file(const Channels& ch, const std::string& name) {
  FoundFile f;
  const std::string path = ch.full_path(name);
  f.sum = file_sum(path);
  std::ifstream in(path, std::ios::binary);
  std::getline(in, f.header);
  return f;
}

// What of a recorded restart file differs from the one in the folder ("the time and the
// CRC-32"); empty when nothing does.
std::string differences(const std::string& recorded_header, const FileSum& recorded,
                        const FoundFile& found) {
  std::vector<std::string> d;
  if (recorded_header != found.header) {
    const std::string a = step_and_time(recorded_header), b = step_and_time(found.header);
    const bool step = a.substr(0, a.find(',')) != b.substr(0, b.find(','));
    const bool time = a.substr(a.find(',') + 1) != b.substr(b.find(',') + 1);
    if (step) d.push_back("the step");
    if (time) d.push_back("the time");
    if (!step && !time) d.push_back("the first line");
  }
  if (!found.sum || found.sum->bytes != recorded.bytes) d.push_back("the length");
  if (!found.sum || found.sum->crc != recorded.crc) d.push_back("the CRC-32");
  std::string text;
  for (std::size_t i = 0; i < d.size(); ++i)
    text += (i == 0 ? "" : i + 1 == d.size() ? " and " : ", ") + d[i];
  return text;
}

// A file beside the restart file (<root><part>_save.dat) as the lengths file `lengths` records
// it: the one in place, or the former one that a run stopped before its new restart file was
// in place left beside it; when neither is, the run stops, naming every file there.
std::string recorded_companion(Channels& ch, const std::string& root, std::string_view part,
                               const std::string& kind, const RecordedFile& recorded,
                               const std::string& lengths) {
  const std::string name = root + std::string(part) + std::string(save_suffix);
  std::vector<std::string> lines = {
      "Error: the " + kind + " and the lengths file " + lengths + " do not belong together:",
      lengths + ": written with " + recorded.name + " of " + sum_shown(recorded.sum)};
  for (const std::string& c : {name, name + std::string(previous_suffix)}) {
    if (!ch.exists(c)) {
      lines.push_back(c + ": not there");
      continue;
    }
    const std::optional<FileSum> sum = file_sum(ch.full_path(c));
    if (sum && *sum == recorded.sum) return c;
    lines.push_back(c + ": " + (sum ? sum_shown(*sum) : std::string("cannot be read")));
  }
  lines.push_back("the " + kind + " was changed after it was written, or is another run's; no "
                  "file has been changed.");
  lines.push_back("Put back the " + kind + " written with the restart file " + root +
                  std::string(save_suffix) + ", stop");
  stop_on_console(ch, std::move(lines));
}

}  // namespace

std::optional<RecordedLengths> read_output_lengths(Channels& ch, const std::string& root,
                                                   bool chemistry) {
  const std::string name = root + std::string(outputs_part) + std::string(save_suffix);
  const std::string restart_name = root + std::string(save_suffix);
  std::vector<std::string> candidates;
  for (const std::string& c : {name, name + std::string(previous_suffix)})
    if (ch.exists(c)) candidates.push_back(c);
  if (candidates.empty()) return std::nullopt;

  // Every lengths file there is whole: a damaged one may be the one of the restart file.
  std::vector<LengthsFile> read;
  for (const std::string& c : candidates) {
    const std::optional<std::string> text = contents_of(ch.full_path(c));
    const std::variant<LengthsFile, LengthsDamage> r =
        text ? read_lengths_text(*text) : LengthsDamage{0, "the file cannot be read"};
    if (const LengthsDamage* d = std::get_if<LengthsDamage>(&r)) {
      // What deleting it leaves beside the restart file: the other lengths file, or none.
      const std::string left =
          candidates.size() > 1
              ? "the lengths file " + candidates[c == candidates[0] ? 1 : 0] +
                    " stays beside the restart file, and the run checks and takes that one"
              : "with no lengths file left beside the restart file, the output files are kept "
                "up to their records of the restart time";
      stop_on_console(
          ch,
          {"Error: the lengths file " + c +
               (d->record > 0 ? ", record " + std::to_string(d->record) : std::string()) +
               ", is damaged:",
           d->why + ";",
           "it cannot tell how long each output file was when the restart file " + restart_name +
               " was written; no file has been changed.",
           "Delete " + c + " to continue without it (" + left + "), stop"},
          exit_io_error);
    }
    read.push_back(std::get<LengthsFile>(r));
  }

  // The one written with the restart file as it is.
  const FoundFile restart = found_file(ch, restart_name);
  std::size_t taken = candidates.size();
  std::vector<std::string> lines = {"Error: the restart file " + restart_name +
                                        " and the lengths file beside it do not belong together:",
                                    restart_name + ": " + restart.shown()};
  for (std::size_t i = 0; i < candidates.size() && taken == candidates.size(); ++i) {
    const std::string d = differences(read[i].header, read[i].restart.sum, restart);
    if (d.empty()) taken = i;
    lines.push_back(candidates[i] + ": written with " + step_and_time(read[i].header) + ", " +
                    sum_shown(read[i].restart.sum) + ": " + d + " differ" +
                    (d.find(" and ") == std::string::npos ? "s" : ""));
  }
  if (taken == candidates.size()) {
    lines.push_back("the restart file was changed after it was written, or the lengths file is "
                    "another run's; no file has been changed.");
    std::string there = candidates[0];
    for (std::size_t i = 1; i < candidates.size(); ++i) there += " and " + candidates[i];
    lines.push_back("Put back the restart file and the lengths file written with it, or delete " +
                    there + " to continue by the times of the records, stop");
    stop_on_console(ch, std::move(lines));
  }
  const LengthsFile& f = read[taken];
  RecordedLengths r;
  r.file = name;
  r.found = candidates[taken];
  for (const auto& [output, length] : f.outputs) r.lengths[output] = length;

  // The step file and the chemistry restart file written with the restart file.
  if (f.step) r.step_file = recorded_companion(ch, root, step_part, "step file", *f.step, r.found);
  if (chemistry && f.chemistry)
    r.chem_file =
        recorded_companion(ch, root, chem_part, "chemistry restart file", *f.chemistry, r.found);

  // The output files hold the bytes recorded, up to the recorded lengths: the lengths file
  // describes these files, not those of another run with the same restart file.  A file
  // shorter than its length lost storage since (kept by the times of its records); a file
  // written anew is not checked.
  std::vector<std::string> lines_of_outputs = {
      "Error: the output files and the lengths file " + r.found + " of the restart file " +
      restart_name + " do not belong together:"};
  for (const auto& [output, length] : f.outputs) {
    if (!length.crc || !ch.exists(output)) continue;
    const std::string path = ch.full_path(output);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < length.bytes) continue;
    const std::optional<FileSum> sum = file_sum(path, length.bytes);
    if (sum && sum->crc == *length.crc) continue;
    lines_of_outputs.push_back(
        output + ": " +
        (sum ? "its first " + std::to_string(length.bytes) + " bytes have the CRC-32 " +
                   crc_text(sum->crc)
             : std::string("cannot be read")) +
        ", the lengths file records " + crc_text(*length.crc));
  }
  if (lines_of_outputs.size() > 1) {
    lines_of_outputs.push_back("the output files were changed after the restart file was written, "
                               "or the lengths file is another run's; no file has been changed.");
    lines_of_outputs.push_back("Put back the output files of the run that wrote " + restart_name +
                               " and " + r.found + ", or delete " + r.found +
                               " to continue by the times of the records, stop");
    stop_on_console(ch, std::move(lines_of_outputs));
  }
  return r;
}

void put_lengths_file_in_place(Channels& ch, const RecordedLengths& r) {
  if (r.found == r.file) return;
  if (const std::error_code ec = rename_kept(ch, r.found, r.file))
    throw std::filesystem::filesystem_error("rename", ch.full_path(r.found), ch.full_path(r.file),
                                            ec);
}

namespace {

// The file beside the restart file <root><part>_save.dat written with it, in place to be read:
// `checked`, the one that the lengths file showed to be it, or without one the one whose step
// and time are the restart file's, the one in place or the former one that a run stopped before
// its new restart file was in place left beside it (put back in place, so that the restart
// files this run writes set it aside again rather than the newer one).  Empty when neither is
// there; files of another step or time only stop the run saying that the two are out of step
// (`what`: what of the restart time is missing then).
std::string companion_in_place(Channels& ch, const RunData& rd, std::string_view part,
                               const std::string& kind, const std::string& what, double saved,
                               const std::string& checked) {
  const std::string name = rd.files.rootname + std::string(part) + std::string(save_suffix);
  const std::string restart_name = rd.files.rootname + std::string(save_suffix);
  Beside b;
  if (!checked.empty())
    b.found = checked;
  else
    b = beside_restart(ch, name, rd.ts.nstep, saved, [&](fio::InputFile& in) {
      RestartReader reader(ch, rd, in);
      return read_header(reader, in);
    });
  if (b.found.empty() && !b.out_of_step.empty()) {
    std::vector<std::string> lines = {" Error: the " + kind + " and the restart file " +
                                      restart_name + " are out of step:"};
    lines.push_back(" " + restart_name + ": step " + std::to_string(rd.ts.nstep) + ", time" +
                    fio::edit_e(saved, 15, 6));
    lines.insert(lines.end(), b.out_of_step.begin(), b.out_of_step.end());
    lines.push_back(" " + what + " of the restart time is not there, stop");
    fatal_stop(ch, rd.units.genout_unit, lines);
  }
  if (b.found.empty()) return {};
  if (b.found != name) put_in_place(ch, rd, b.found, name);
  return name;
}

}  // namespace

void read_chem_restart(Channels& ch, const RunData& rd, WorkArrays& wa,
                       chemistry::ChemistryService& chem, double saved, const std::string& checked) {
  const int size = chem.restart_size();
  if (size <= 0) return;
  const std::string name = rd.files.rootname + std::string(chem_part) + std::string(save_suffix);
  const int unit = rd.units.restart_unit;
  companion_in_place(ch, rd, chem_part, "chemistry restart file", "the chemistry", saved, checked);
  fio::InputFile& in = open_restart(ch, rd, "chemistry restart file", name);
  RestartReader reader(ch, rd, in);
  read_header(reader, in);
  const int ndf = rd.dims.ndf, nc = rd.dims.nc;
  const auto unk = wa.unk_view(rd);
  std::vector<double> values(static_cast<std::size_t>(nc + size));
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    reader.record("node chemistries", n, values);
    for (double v : values)
      if (!std::isfinite(v))
        reader.impossible("node chemistries", "the value " + shown(v) + " of the chemistry of node " +
                                                  std::to_string(n) + " is not a finite number");
    for (int c = 1; c <= nc; ++c)
      unk(static_cast<idx_t>(n - 1) * ndf + ndf - nc + c, 1) = values[static_cast<std::size_t>(c - 1)];
    chem.restore_state(n, std::span<const double>(values).subspan(static_cast<std::size_t>(nc)));
  }
  reader.at_end();
  ch.close(unit);
}

std::optional<StepState> read_step_file(Channels& ch, const RunData& rd, WorkArrays& wa,
                                        double saved, const std::string& checked) {
  const std::string name =
      companion_in_place(ch, rd, step_part, "step file", "the state of the next step", saved, checked);
  if (name.empty()) return std::nullopt;
  const int unit = rd.units.restart_unit;
  fio::InputFile& in = open_restart(ch, rd, "step file", name);
  RestartReader reader(ch, rd, in);
  const RestartHeader h = read_header(reader, in);
  StepState step;
  const std::size_t nflux = static_cast<std::size_t>(rd.dims.ndim) * static_cast<std::size_t>(rd.dims.numel);
  step.elem_flux.assign(nflux * 3, 0.0);
  step.elem_flux_nd.assign(nflux * 4, 0.0);
  step.unk.assign(3 * static_cast<std::size_t>(rd.dims.numnu), 0.0);
  step.zelem.assign(static_cast<std::size_t>(rd.dims.nelstr), 0.0);
  step.ifluxnode.assign(3 * static_cast<std::size_t>(rd.dims.numnp), 0.0);
  const auto finite = [&](std::span<const double> values, int number) {
    for (double v : values)
      if (!std::isfinite(v))
        reader.impossible(step_section, "the value " + shown_exactly(v) + " of record " +
                                            std::to_string(number) + " is not a finite number");
  };
  loop_values_into(read_loop_record(reader, rd, h), rd, wa, step);
  int number = 2;
  for (const std::span<double> a : step_arrays(rd, wa, step)) {
    reader.record(step_section, number, a);
    finite(a, number++);
  }
  // The flux boundary-condition types of record 12, the one read last: whole numbers, none
  // above the flux types of the problem (a type of 0 or less leaves its slot empty).
  const int types = input::flux_types_declared(rd.dims);
  for (std::size_t i = 0; i < step.ifluxnode.size(); ++i)
    if (!whole_number_in(step.ifluxnode[i], std::numeric_limits<int>::min(), types))
      reader.impossible(
          step_section,
          "the flux boundary-condition type " + shown_exactly(step.ifluxnode[i]) + " of node " +
              std::to_string(i % static_cast<std::size_t>(rd.dims.numnp) + 1) +
              " of record 12 is not a whole number up to the flux types of the problem (" +
              std::to_string(types) + ")");
  reader.at_end();
  ch.close(unit);
  return step;
}

RestartHeader read_restart(Channels& ch, RunData& rd, WorkArrays& wa) {
  const std::string name = rd.files.rootname + "_save.dat";
  const int unit = rd.units.restart_unit;
  const Dimensions& d = rd.dims;
  const StoragePositions& s = rd.seq;
  fio::InputFile& in = open_restart(ch, rd, "restart file", name);
  RestartReader reader(ch, rd, in);
  const RestartHeader h = read_header(reader, in);

  std::vector<double> buffer(static_cast<std::size_t>(std::max(3, d.nstress + d.nhv)));
  const auto unk2 = wa.unk2_view(rd);
  for (idx_t e = 1; e <= d.numnu; ++e) {
    reader.record("nodal unknowns", e, std::span<double>(buffer.data(), 3));
    for (int c = 1; c <= 3; ++c) {
      const double v = buffer[static_cast<std::size_t>(c - 1)];
      if (!std::isfinite(v))
        reader.impossible("nodal unknowns", "the value " + shown(v) + " of unknown " +
                                                std::to_string(e) + " is not a finite number");
      unk2(e, c) = v;
    }
  }
  const auto stress_new = view<3>(wa.stress_new, d.nstress, d.mnval, d.nelstr);
  const auto hvar = view<3>(wa.hvar, d.nhv, d.mnval, d.nelstr);
  for (int k = 1; k <= d.nelstr; ++k)
    for (int j = 1; j <= d.mnval; ++j) {
      reader.record("stresses and history variables", k,
                    std::span<double>(buffer.data(), static_cast<std::size_t>(d.nstress + d.nhv)));
      for (int i = 1; i <= d.nstress; ++i) stress_new(i, j, k) = buffer[static_cast<std::size_t>(i - 1)];
      for (int i = 1; i <= d.nhv; ++i)
        hvar(i, j, k) = buffer[static_cast<std::size_t>(d.nstress + i - 1)];
    }
  const auto depve = view<2>(wa.depve, s.ndve, d.numel);
  // Saturations (at the element's nodes, of the element, their mean) lie in 0 to 1; the
  // porosity below 1, and above 0 where a fluid flows through the pores.
  const int last_saturation = s.iordsl > 0 ? std::min(s.iordpor - 1, s.ndve) : 0;
  const bool fluid = rd.opts.ioptpl == 1 || rd.opts.ioptpg == 1 || rd.opts.ioptpg == 2;
  const char* elements = "element variables";
  for (int k = 1; k <= d.numel; ++k) {
    reader.record(elements, k,
                  s.ndve > 0 ? std::span<double>(&depve(1, k), static_cast<std::size_t>(s.ndve))
                             : std::span<double>());
    for (int i = std::max(s.iordsl, 1); i <= last_saturation; ++i)
      if (!(depve(i, k) >= 0.0 && depve(i, k) <= 1.0))
        reader.impossible(elements, "the saturation " + shown(depve(i, k)) + " of element " +
                                        std::to_string(k) + " is outside 0 to 1");
    if (s.iordpor >= 1 && s.iordpor <= s.ndve) {
      const double phi = depve(s.iordpor, k);
      if (!(phi < 1.0 && (fluid ? phi > 0.0 : phi >= 0.0)))
        reader.impossible(elements, "the porosity " + shown(phi) + " of element " +
                                        std::to_string(k) + " is outside 0 to 1" +
                                        (fluid ? " (0 excluded where a fluid flows)" : ""));
    }
  }
  const auto depvn = view<3>(wa.depvn, s.nvdvn, s.ndvn, d.numnp);
  for (int n = 1; n <= d.numnp; ++n)
    for (int m = 1; m <= s.ndvn; ++m)
      reader.record("nodal dependent variables", n,
                    std::span<double>(&depvn(1, m, n), static_cast<std::size_t>(s.nvdvn)));
  reader.at_end();
  ch.close(unit);

  rd.ts.nstep = h.nstep;
  rd.ts.dtime_conv = h.dtime_conv;
  return h;
}

void check_last_step_size(Channels& ch, const RunData& rd, const RestartHeader& h,
                          double earliest_start, double latest_end) {
  const double t = h.saved_time * h.factor;  // seconds
  // A card that starts before the end of the card before takes the time back: the intervals
  // run then reach past the restart time.
  const bool past = latest_end > t;
  // The time is written with 6 digits: its value within 5e-6 of it.
  const double longest = std::max(t, latest_end) - earliest_start + 5e-6 * std::fabs(t) +
                         1e-9 * std::fabs(earliest_start);
  if (h.dtime_conv <= longest) return;
  refuse_record(ch, rd, rd.files.rootname + std::string(save_suffix), 1, "header",
                "the last step size (dtime_conv) " + shown(h.dtime_conv) +
                    " s is longer than the time from the earliest start of the time intervals (" +
                    shown(earliest_start) + " s) to " +
                    (past ? "the latest end of those run before it (" + shown(latest_end)
                          : "the saved time (" + shown(t)) +
                    " s) (or the time cards run before the saved time are not all in " +
                    rd.files.gen_file + ")",
                impossible_value);
}

RestartHeader read_restart_header(Channels& ch, const RunData& rd) {
  const std::string name = rd.files.rootname + "_save.dat";
  const int unit = rd.units.restart_unit;
  if (!ch.open_input(unit, name)) throw std::runtime_error("file " + name + " cannot be opened");
  const RestartHeader h = read_header(ch.input(unit));
  ch.close(unit);
  return h;
}

double in_restart_units(double seconds, double factor) {
  double t = 0;
  fio::parse_real(fio::edit_e(seconds / factor, 15, 6), t);
  return t;
}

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

namespace {

// The boundary (the restart time to the last bit, in seconds, and the number of the time card
// read there) that the step file beside the restart file (first record h) holds: of the one in
// place and the one kept aside, the one whose first record holds the restart file's step and
// time.  None without a step file, or with one written by an earlier version.  A step file
// whose first records cannot be taken stops as read_step_file does.
std::optional<IntervalBoundary> step_file_boundary(Channels& ch, const RunData& rd,
                                                   const RestartHeader& h) {
  const std::string name = rd.files.rootname + std::string(step_part) + std::string(save_suffix);
  const Beside b = beside_restart(ch, name, h.nstep, h.saved_time, [&](fio::InputFile& in) {
    RestartReader reader(ch, rd, in);
    return read_header(reader, in);
  });
  if (b.found.empty()) return std::nullopt;
  fio::InputFile in(ch.full_path(b.found), b.found);
  RestartReader reader(ch, rd, in);
  const RestartHeader sh = read_header(reader, in);
  return loop_boundary(read_loop_record(reader, rd, sh), rd);
}

}  // namespace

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
