// Porvane: the simulator's entry point.  It takes no command-line arguments and works in the
// problem directory it is started in; any argument only brings the usage text (exit status 2),
// and the problem directory is then left untouched.
#include <csignal>
#include <cstdio>

#include "base/channels.hpp"
#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "base/general_data.hpp"
#include "base/lapack.hpp"
#include "run/run_control.hpp"

namespace {

constexpr const char* usage_text =
    "usage: porvane   (no arguments)\n"
    "\n"
    "Porvane runs the problem of the current directory.  It reads root.inp (or root.dat),\n"
    "whose first record is the problem's root name <root>, then <root>_gen.dat (general data),\n"
    "<root>_gri.dat (grid) and the optional tables <root>_atm.dat and <root>_bcf.dat, and\n"
    "continues from <root>_save.dat when that restart file exists.  It writes the echo listing\n"
    "<root>_gen.out (with every message), the results listing <root>_out.out, the\n"
    "post-processing files <root>.post.msh/.res or <root>.flavia.* and the history tables.\n"
    "Exit status: 0 after a normal end, non-zero after a stop (the message is in\n"
    "<root>_gen.out and on standard error).  See README.md for the files and their layout.\n";

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 1) {
    std::fputs(usage_text, stderr);
    return porvane::exit_usage;
  }
  // A write beyond the file-size limit (ulimit -f) fails with "File too large" and stops the run
  // as any write the system refuses, with its message, instead of ending the process unseen.
  std::signal(SIGXFSZ, SIG_IGN);
  porvane::set_flush_to_zero();
  porvane::lapack::serial_library();
  porvane::Channels channels;
  return porvane::run_program(channels, [&] { porvane::run::main_program(channels); },
                              {"porvane", porvane::ChannelNumbers{}.genout_unit});
}
