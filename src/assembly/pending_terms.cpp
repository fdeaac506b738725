// Element routines of the mechanics driver and of the reactive transport: they add nothing
// until their subsystems replace them.
#include "assembly/pending_terms.hpp"

#include <algorithm>
#include <cmath>

namespace porvane::assembly {

void mech_elem(Channels&, const RunData&, const MechArrays&, const MechPoint&, GlobalMatrix&) {}

void mech_elem_tangent_el(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                          GlobalMatrix&) {}

void mech_elem_tangent(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                       GlobalMatrix&) {}

void stress_invariants(FView<const double, 3> v, FView<const int, 1> nvalel,
                       FView<double, 3> out) {
  // Every slot is zeroed first, so points past nvalel(e) and elements past the element count below
  // keep 0.
  std::fill_n(out.data(), out.size(), 0.0);
  // The element count is the smaller of out's third extent and nvalel's length, so neither view is
  // read past its end.
  const idx_t nel = std::min(out.extent(3), nvalel.extent(1));
  const idx_t ns = v.extent(1);
  for (idx_t e = 1; e <= nel; ++e) {
    // The point count of an element is clipped to out's second extent.
    const idx_t np = std::min<idx_t>(nvalel(e), out.extent(2));
    for (idx_t p = 1; p <= np; ++p) {
      double s[6] = {};
      // Components past six are ignored, and when fewer than six are stored the rest stay 0; the
      // signs are flipped, so s = -v.
      for (idx_t c = 1; c <= std::min<idx_t>(ns, 6); ++c) s[c - 1] = -v(c, p, e);
      out(1, p, e) = s[0] + s[1] + s[2];
      // Example: s = (1, 2, 3, 0, 0, 0) gives 2/3 * (1 + 1 + 4) = 4, so out(2) = 2, while out(1) =
      // 6.
      out(2, p, e) = std::sqrt(2.0 / 3.0 *
                                   ((s[0] - s[1]) * (s[0] - s[1]) + (s[1] - s[2]) * (s[1] - s[2]) +
                                    (s[2] - s[0]) * (s[2] - s[0])) +
                               s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
    }
  }
}

void reactive_transport_matrix(Channels&, const RunData&, const TransportArrays&,
                               const TransportElement&, GlobalMatrix&) {}

}  // namespace porvane::assembly
