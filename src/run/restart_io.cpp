// What the files a restart leaves share.
#include "run/restart_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace porvane::run::restart_io {

namespace {

constexpr std::string_view header_format = "(14X,I14,7X,E15.6,G,1X,G)";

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

// An unbounded value as the writer spells it.
std::string unbounded(double v) { return v < 0 ? "-Infinity" : "Infinity"; }

}  // namespace

std::string shown(double v) {
  if (std::isinf(v)) return unbounded(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A value with every digit it needs to read back to the same double.
std::string shown_exactly(double v) {
  if (std::isinf(v)) return unbounded(v);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Whether v is a whole number from lo to hi (so that it converts to an int).
bool whole_number_in(double v, double lo, double hi) {
  return v >= lo && v <= hi && v == std::trunc(v);
}

// Stops the run at a record of a restart file that cannot be taken.
void refuse_record(Channels& ch, const RunData& rd, const std::string& file, int record,
                   const char* section, const std::string& why, Verdict verdict) {
  fatal_stop(ch, rd.units.genout_unit,
             {" Error reading the restart file " + file + ", record " + std::to_string(record) +
                  " (" + section + "):",
              " " + why + ";", " " + std::string(verdict.text) + ", stop"},
             verdict.status);
}

std::size_t RestartReader::record(const char* section, long long number,
                                  std::span<double> values, std::span<const std::size_t> shorter) {
  std::size_t done = 0;
  bool first = true;
  do {
    if (!in_.next_record(line_))
      refuse(section, "the file ends before this record", in_.record_number() + 1);
    whole(section);
    words_ = fio::words_of(line_);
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
    const bool ends_early = values.size() <= values_per_line && held < want &&
                            std::find(shorter.begin(), shorter.end(), held) != shorter.end();
    if (ends_early) want = held;
    if (held != want) {
      std::string expected;
      for (const std::size_t n : shorter)
        if (n < values.size()) expected += std::to_string(n) + ", ";
      if (!expected.empty()) expected.replace(expected.size() - 2, 2, " or ");
      refuse(section,
             "the record holds " + std::to_string(held) + " values where " + expected +
                 std::to_string(want) + " are expected",
             in_.record_number());
    }
    for (std::size_t i = 0; i < want; ++i, ++w)
      if (!written_value(words_[w], values[done + i]))
        refuse(section, "the value " + std::string(words_[w]) + " cannot be read",
               in_.record_number(), unreadable);
    done += want;
    first = false;
    if (ends_early) break;
  } while (done < values.size());
  return done;
}

void RestartReader::at_end() {
  while (in_.next_record(line_)) {
    words_ = fio::words_of(line_);
    if (!words_.empty())
      refuse("end", "the file holds more records than the problem has values",
             in_.record_number());
    whole("end");
  }
}

void RestartReader::whole(const char* section) {
  if (!in_.record_ended())
    refuse(section, "the record has no line end: the file was cut short in it",
           in_.record_number(), incomplete);
}

void RestartReader::refuse(const char* section, const std::string& why, int record,
                           Verdict verdict) {
  refuse_record(ch_, rd_, in_.name(), record, section, why, verdict);
}

void RestartReader::impossible(const char* section, const std::string& why) {
  refuse(section, why, in_.record_number(), impossible_value);
}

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

// Of a file beside the restart file, <name> or the former one kept aside as <name>.previous,
// the one whose first record holds the restart file's step and time; empty when neither does,
// with the step and time of each one there in out_of_step.
Beside beside_restart(Channels& ch, const RunData& rd, const std::string& name, int nstep,
                      double saved) {
  Beside b;
  for (const std::string& candidate : {name, name + std::string(previous_suffix)}) {
    if (!ch.exists(candidate)) continue;
    fio::InputFile in(ch.full_path(candidate), candidate);
    RestartReader reader(ch, rd, in);
    const RestartHeader h = read_header(reader, in);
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

std::string companion_in_place(Channels& ch, const RunData& rd, std::string_view part,
                               const std::string& kind, const std::string& what, double saved,
                               const std::string& checked) {
  const std::string name = rd.files.rootname + std::string(part) + std::string(save_suffix);
  const std::string restart_name = rd.files.rootname + std::string(save_suffix);
  Beside b;
  if (!checked.empty())
    b.found = checked;
  else
    b = beside_restart(ch, rd, name, rd.ts.nstep, saved);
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

}  // namespace porvane::run::restart_io
