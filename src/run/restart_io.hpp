// What the files a restart leaves share (the restart file, the chemistry restart file, the step
// file and the lengths file): the layout of their records, their first record, the reader that
// checks records against the problem, the temporary names and the renames that put a file in
// place, and the files beside the restart file.  For the writers and readers of those files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "base/general_data.hpp"
#include "run/restart_file.hpp"

namespace porvane::run::restart_io {

// A record: its leading number, then up to 100 values a line, further lines continuing it.
inline constexpr std::string_view record_format = "(I8,100(1X,E))";
inline constexpr int values_per_line = 100;

inline constexpr std::string_view save_suffix = "_save.dat";
// The name of a file written before it is complete on the disk.
inline constexpr std::string_view temporary_suffix = ".tmp";
// A file beside the restart file (chemistry, step, lengths) that a new one replaces, kept until
// the restart file beside the new one is in place.
inline constexpr std::string_view previous_suffix = ".previous";
// What the names of the files beside the restart file add to it.
inline constexpr std::string_view chem_part = "_chem", step_part = "_step",
                                  outputs_part = "_outputs";

// A value as messages show it (six digits), and with every digit it needs to read back to the
// same double.
std::string shown(double v);
std::string shown_exactly(double v);

// Whether v is a whole number from lo to hi (so that it converts to an int).
bool whole_number_in(double v, double lo, double hi);

// The verdicts of a record of a restart file that cannot be taken, each with its exit status:
// a record that cannot be read (exit_io_error, as every reader's), a file that does not match
// the problem, a value that no state has (exit_stopped).
struct Verdict {
  const char* text;
  int status;
};
inline constexpr Verdict not_matching{"the restart file does not match the problem", exit_stopped};
inline constexpr Verdict impossible_value{"no state of the problem has this value", exit_stopped};
inline constexpr Verdict unreadable{"the restart file cannot be read", exit_io_error};
inline constexpr Verdict incomplete{"the restart file is not complete", exit_io_error};

// Stops the run at a record of a restart file that cannot be taken.
[[noreturn]] void refuse_record(Channels& ch, const RunData& rd, const std::string& file, int record,
                                const char* section, const std::string& why, Verdict verdict);

// Reads the records of a file one by one and checks them against the counts of the problem.
class RestartReader {
 public:
  RestartReader(Channels& ch, const RunData& rd, fio::InputFile& in)
      : ch_(ch), rd_(rd), in_(in) {}

  // One record: its leading number must be `number`, then `values.size()` values, 100 to a
  // line, further lines beginning directly with the values.
  void record(const char* section, long long number, std::span<double> values) {
    record(section, number, values, {});
  }
  // The same for a record of one line that may also end after any of the counts `shorter`
  // (earlier versions of the program wrote fewer values), but nowhere else: how many it holds.
  std::size_t record(const char* section, long long number, std::span<double> values,
                     std::span<const std::size_t> shorter);

  // Nothing but blank records may follow the last record.
  void at_end();

  // The record just read ends with its line end: the writer ends every record with one, so a
  // last record without it is what a file cut short (inside a number, perhaps) leaves.
  void whole(const char* section);

  [[noreturn]] void refuse(const char* section, const std::string& why, int record,
                           Verdict verdict = not_matching);

  // A value of the record just read that no state can have.
  [[noreturn]] void impossible(const char* section, const std::string& why);

 private:
  Channels& ch_;
  const RunData& rd_;
  fio::InputFile& in_;
  std::string line_;
  std::vector<std::string_view> words_;
};

// The first record of a restart file (and of the files beside it), without its line end: step
// number, time in output units, last step size and the time factor.
std::string header_text(const RunData& rd);
void write_header(Channels& ch, const RunData& rd, int unit);

// The first record, strictly: a ReadError naming the file and the record when it cannot be read
// or holds a value that the writer never writes.
RestartHeader read_header(fio::InputFile& in);
// The first record, a file that cannot be read, or that holds a value that the writer never
// writes, refused by the reader.
RestartHeader read_header(RestartReader& reader, fio::InputFile& in);

// Opens a restart file for reading on the restart unit; a file that cannot be opened stops
// the run with its kind and name in the listing (a required file missing).
fio::InputFile& open_restart(Channels& ch, const RunData& rd, const char* kind,
                             const std::string& name);

// A file written on the restart unit under its temporary name, complete on the disk.
void finish_temporary(Channels& ch, int unit);
// A file renamed, in one step that the disk keeps; the error of the rename, if any.
std::error_code rename_kept(const Channels& ch, const std::string& from, const std::string& to);
// A file renamed into place; a rename that fails stops the run.
void put_in_place(Channels& ch, const RunData& rd, const std::string& from, const std::string& to);

// The name of a file beside the restart file that write_restart_files writes:
// <root><part>_save.dat, or with the time.
std::string beside_name(const RunData& rd, std::string_view part);

// Of a file beside the restart file, <name> or the former one kept aside as <name>.previous,
// the one whose first record holds the restart file's step and time; empty when neither does,
// with the step and time of each one there in out_of_step.  A first record that cannot be
// taken is refused as read_header refuses it.
struct Beside {
  std::string found;
  std::vector<std::string> out_of_step;
};
Beside beside_restart(Channels& ch, const RunData& rd, const std::string& name, int nstep,
                      double saved);

// The file beside the restart file <root><part>_save.dat written with it, in place to be read:
// `checked`, the one that the lengths file showed to be it, or without one the one whose step
// and time are the restart file's, the one in place or the former one that a run stopped before
// its new restart file was in place left beside it (put back in place, so that the restart
// files this run writes set it aside again rather than the newer one).  Empty when neither is
// there; files of another step or time only stop the run saying that the two are out of step
// (`what`: what of the restart time is missing then).
std::string companion_in_place(Channels& ch, const RunData& rd, std::string_view part,
                               const std::string& kind, const std::string& what, double saved,
                               const std::string& checked);

}  // namespace porvane::run::restart_io
