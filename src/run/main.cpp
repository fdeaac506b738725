// Porvane: the simulator's entry point.  It takes no command-line arguments and works in the
// problem directory it is started in.
#include "base/channels.hpp"
#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "run/run_control.hpp"

int main() {
  porvane::set_flush_to_zero();
  porvane::Channels channels;
  return porvane::run_program(channels, [&] { porvane::run::main_program(channels); });
}
