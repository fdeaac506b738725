// Fuzz target: the grid file of a small problem, the rest of the problem fixed.
#include "fuzz_problem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  porvane::fuzz::harness().run("case_gri.dat", data, size);
  return 0;
}
