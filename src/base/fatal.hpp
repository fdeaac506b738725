// Ends of a run.  A fatal stop writes its message lines through the channels, then unwinds
// to the program's entry point, which flushes and closes every channel and ends the process
// with a non-zero exit status.  Nothing already written is lost.
//
// The message of a stop is also copied to standard error, each line prefixed with the
// program's name and the name of the file that holds the message ("porvane: case_gen.out:
// Error: ..."), so that a console run never ends in silence.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/fortran_format.hpp"

namespace porvane {

class Channels;

// Exit statuses of the programs.
inline constexpr int exit_ok = 0;
inline constexpr int exit_stopped = 1;   // a fatal input, model or convergence stop
inline constexpr int exit_io_error = 2;  // a required file missing or a record unreadable
inline constexpr int exit_no_memory = 3;
inline constexpr int exit_usage = 2;     // the program was given command-line arguments

// Thrown to end the run after its message has been written.  lines are the message's records
// as written (empty when the writer did not hand them over) and file the name of the file
// they went to.
class RunStop : public std::exception {
 public:
  explicit RunStop(int status = exit_stopped, std::vector<std::string> lines = {},
                   std::string file = {})
      : status_(status), lines_(std::move(lines)), file_(std::move(file)) {}
  int status() const { return status_; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& file() const { return file_; }
  const char* what() const noexcept override { return "run stopped"; }

 private:
  int status_;
  std::vector<std::string> lines_;
  std::string file_;
};

// Writes each line as a free-format record (one leading blank) on the channel, then stops
// (with `status`: exit_io_error for a record that cannot be read).
[[noreturn]] void fatal_stop(Channels& ch, int unit, std::initializer_list<std::string_view> lines);
[[noreturn]] void fatal_stop(Channels& ch, int unit, const std::vector<std::string>& lines,
                             int status = exit_stopped);
// Writes one list-directed record of the items (one leading blank, then the items), then stops.
[[noreturn]] void fatal_stop_list(Channels& ch, int unit, fio::Items items);
// Writes the records of a message given as a format text of the code, then stops.
[[noreturn]] void fatal_stop_records(Channels& ch, int unit, std::string_view format,
                                     fio::Items items = {});
// Stops after a message that the caller wrote itself (records), to the file on `unit` and
// perhaps to others as well.
[[noreturn]] void stop_after_message(Channels& ch, int unit, std::vector<std::string> records,
                                     int status = exit_stopped);

// Stops before any file of the run is opened (nothing may be written or changed yet): the
// message goes to standard error alone.
[[noreturn]] void stop_on_console(Channels& ch, std::vector<std::string> lines,
                                  int status = exit_stopped);
// A warning on standard error ("porvane: Warning: <line>"); the run goes on.
void warn_on_console(Channels& ch, std::string_view line);

// The program a body runs for: its name on the console and the channel of its listing
// (-1: none), where read errors are recorded too.
struct ProgramIdentity {
  std::string_view name = "porvane";
  int listing_unit = -1;
};

// Runs the body of a program: returns exit_ok when it returns normally, and the status of
// the stop otherwise.  Read errors and failures of the file layer are written to standard
// error with the file and record they concern (and to the listing when it is open); every
// channel is flushed and closed.  A write that the system refused (WriteFailure: the body
// stopped at it, or met when the files are flushed and closed) is reported with the file and
// the system's reason, and ends the program with exit_io_error where it would have ended
// normally.
int run_program(Channels& ch, const std::function<void()>& body, ProgramIdentity who = {});

// The text of the record written to standard error for one message line (the line without
// its leading and trailing blanks); empty for a blank line.
std::string console_line(std::string_view program, std::string_view file, std::string_view line);

// A value as the refusals of the laws and models quote it: six significant digits, in the
// shorter of fixed and exponent notation (printf's %g).
std::string message_value(double v);
// A real as the listing's G14.6 shows it, without the blanks of its field.
std::string message_real(double v);
// A value as the shortest text that reads back as the same double ("1.7000000000000002"):
// what a refusal shows when the value must be seen to its last bit, a bound beside the value
// it refused.
std::string message_exact(double v);

}  // namespace porvane
