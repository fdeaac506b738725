// A whole problem run in a temporary folder: the general-data lines given, the base grid,
// the listing read back.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "../input/problem_fixture.hpp"
#include "base_problem.hpp"
#include "run/run_control.hpp"

namespace porvane::testing {

// Whether text holds the lines of want one after the other.
inline bool holds_lines(const std::vector<std::string>& text, const std::vector<std::string>& want) {
  if (want.empty()) return true;
  for (std::size_t i = 0; i + want.size() <= text.size(); ++i)
    if (std::equal(want.begin(), want.end(), text.begin() + i)) return true;
  return false;
}

// Runs the problem "case" of the general-data lines gen (and of the base grid unless the
// folder holds a grid file); returns the exit status and leaves the echo listing in listing.
inline int run_problem(ProblemDir& dir, const std::vector<std::string>& gen, std::string& listing) {
  dir.write("root.dat", "case\n");
  dir.write_lines("case_gen.dat", gen);
  if (!dir.exists("case_gri.dat")) dir.write_lines("case_gri.dat", base_grid_lines());
  Channels ch(dir.path());
  int status = run_program(ch, [&] { run::main_program(ch); });
  listing = dir.read("case_gen.out");
  return status;
}

}  // namespace porvane::testing
