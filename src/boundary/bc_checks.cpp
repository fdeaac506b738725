// Refusal of atmospheric parameter sets that the models cannot evaluate.
#include "boundary/bc_checks.hpp"

#include <cmath>
#include <string>

#include "base/fatal.hpp"

namespace porvane::boundary {

void check_flux_params(Channels& ch, const RunData& rd, FView<const double, 2> pflux) {
  // With fewer than 40 parameters per type, no set is checked at all.
  if (rd.dims.npflux < 40) return;
  for (int f = 1; f <= rd.dims.nfluxtype; ++f) {
    auto P = [&](int k) { return pflux(k, f); };
    const long kind = std::lround(P(20));
    // Holds the first failed condition of this type. Null means the set passed, so each type gives
    // at most one message.
    const char* what = nullptr;
    if (kind == 5) {
      // The negated test also refuses NaN heights, because a NaN fails every comparison.
      if (!(P(4) > 0.0 && P(5) > 0.0) || P(4) == P(5))
        what = " heights P4 and P5 must be positive and differ (ln(P4/P5))";
      else if (P(7) == 0.0 && P(10) != 0.0)
        what = " gas density P7 is 0 while the gas transfer P10 is not";
    } else if (kind == 6) {
      // Kind 6 keeps its two heights in P1 and P2 and tests them the same way as kind 5 tests P4
      // and P5.
      if (!(P(1) > 0.0 && P(2) > 0.0) || P(1) == P(2))
        what = " heights P1 and P2 must be positive and differ (ln(P1/P2))";
      else if (P(4) * P(5) == 0.0 || P(7) == 0.0)
        what = " radiation factors P4, P5 and P7 must not be 0";
      else if (!(P(9) < P(10)))
        what = " water-stress breakpoints must satisfy P9 < P10";
    }
    // The first failing type stops the run, so the types after it are not examined.
    if (what != nullptr)
      fatal_stop(ch, rd.units.genout_unit,
                 {" Flux boundary condition " + std::to_string(f) + " (kind " +
                      std::to_string(kind) + "):",
                  std::string(what) + ", stop"});
  }
}

}  // namespace porvane::boundary
