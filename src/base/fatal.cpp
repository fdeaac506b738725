#include "base/fatal.hpp"

#include <cstdio>
#include <new>

#include "base/channels.hpp"

namespace porvane {

void fatal_stop(Channels& ch, int unit, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) ch.write_list(unit, {line});
  ch.flush_all();
  throw RunStop(exit_stopped);
}

void stop_run() { throw RunStop(exit_stopped); }

int run_program(Channels& ch, const std::function<void()>& body) {
  int status = exit_ok;
  try {
    body();
  } catch (const RunStop& stop) {
    status = stop.status();
  } catch (const fio::ReadError& e) {
    std::fprintf(stderr, "Read error: %s\n", e.what());
    status = exit_io_error;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Not enough memory for the work arrays of the run\n");
    status = exit_no_memory;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    status = exit_io_error;
  }
  ch.close_all();
  std::fflush(stdout);
  return status;
}

}  // namespace porvane
