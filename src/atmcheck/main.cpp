// atmcheck: checks the atmospheric data table of the problem in the current directory.
// It takes no command-line arguments: any argument only brings the usage text (exit status
// 2).  Exit status 0 only when the table passed the check.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>

#include "atmcheck/atm_checker.hpp"

namespace {

void write_error(std::string_view message) {
  std::cout << std::endl;
  std::cout << "Execution error :" << std::endl;
  std::cout << '\t' << message << std::endl;
}

constexpr const char* usage_text =
    "usage: atmcheck   (no arguments)\n"
    "\n"
    "atmcheck checks the layout of the atmospheric data table of the problem in the current\n"
    "directory: root.dat names the problem <root>, and the table is <root>_atm.dat.  It writes\n"
    "a short report to standard output, ending with \"*** file format is ok ***\" or with\n"
    "\"Execution error :\" and the first error found, and writes no file.  Exit status: 0 only\n"
    "when the table is correct.  See README.md.\n";

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    std::fputs(usage_text, stderr);
    return 2;
  }
  // Standard output sent to a file beyond the file-size limit (ulimit -f): the write fails and
  // is reported, instead of ending the process unseen.
  std::signal(SIGXFSZ, SIG_IGN);
  int status = 0;
  try {
    porvane::atmcheck::AtmChecker checker;
    checker.check();
  } catch (const porvane::atmcheck::Error& error) {
    write_error(error.message());
    status = 1;
  } catch (const std::exception& error) {
    // Out of memory on an absurdly long line and the like: reported the same way.
    write_error(error.what());
    status = 1;
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "atmcheck: could not write to standard output" << std::endl;
    return 1;
  }
  return status;
}
