// Ends of a run.  A fatal stop writes its message lines through the channels, then unwinds
// to the program's entry point, which flushes and closes every channel and ends the process
// with a non-zero exit status.  Nothing already written is lost.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace porvane {

class Channels;

// Exit statuses of the programs.
inline constexpr int exit_ok = 0;
inline constexpr int exit_stopped = 1;   // a fatal input, model or convergence stop
inline constexpr int exit_io_error = 2;  // a required file missing or a record unreadable
inline constexpr int exit_no_memory = 3;

// Thrown to end the run after its message has been written.
class RunStop : public std::exception {
 public:
  explicit RunStop(int status = exit_stopped) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "run stopped"; }

 private:
  int status_;
};

// Writes each line as a free-format record (one leading blank) on the channel, then stops.
[[noreturn]] void fatal_stop(Channels& ch, int unit, std::initializer_list<std::string_view> lines);
// Stops after a message that the caller wrote itself.
[[noreturn]] void stop_run();

// Runs the body of a program: returns exit_ok when it returns normally, and the status of
// the stop otherwise.  Read errors and failures of the file layer are written to standard
// error with the file and record they concern; every channel is flushed and closed.
int run_program(Channels& ch, const std::function<void()>& body);

}  // namespace porvane
