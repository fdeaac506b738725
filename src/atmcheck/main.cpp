// atmcheck: checks the atmospheric data table of the problem in the current directory.
// Command-line arguments are ignored.  Exit status 0 only when the table passed the check.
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

}  // namespace

int main() {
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
