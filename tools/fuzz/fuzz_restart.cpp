// Fuzz target: the restart file that the run continues from; the rest of the problem fixed.
#include "fuzz_problem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  porvane::fuzz::harness().run("case_save.dat", data, size);
  return 0;
}
