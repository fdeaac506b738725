// The parts of the mechanics service that every implementation shares: the prescribed
// mechanical values behind the element terms, the non-local values of one point and the
// strain and stress invariants.
#include "mechanics/mechanics_service.hpp"

#include <algorithm>
#include <cmath>

#include "boundary/mech_bc_time.hpp"
#include "system/global_matrix.hpp"
#include "system/system_sizes.hpp"

namespace porvane::mechanics {

bool NonlocalValues::at(int iel, int ip, double& v) const {
  if (npoints <= 0 || iel < 1 || static_cast<std::size_t>(iel) > entry.size()) return false;
  const int k = entry[static_cast<std::size_t>(iel - 1)];
  if (k < 1) return false;
  const std::size_t i = static_cast<std::size_t>(k + ip - 2);
  if (i >= value.size()) return false;
  v = value[i];
  return true;
}

void MechanicsService::mech_bc_time(Channels& ch, const RunData& rd, WorkArrays& wa) {
  if (!element_terms()) {
    if (!held_note_written_)
      ch.write_list(rd.units.genout_unit,
                    {" Displacements held at their values: the mechanical element terms are"
                     " not available in this build"});
    held_note_written_ = true;
    return;
  }
  const Dimensions& d = rd.dims;
  GlobalMatrix gm(SystemSizes::from(d), wa.gmat, wa.emat, wa.iasp, wa.jasp);
  const boundary::MechBcArrays a{
      FView<const int, 2>(wa.ifdnode_view(rd)),
      FView<const double, 2>(wa.pfd_view(rd)),
      std::span<double>(wa.grhs.data(), static_cast<std::size_t>(d.numnu)),
      FView<const double, 2>(wa.unk.data(), d.numnu, 3),
      FView<const double, 2>(wa.unk2.data(), d.numnu, 3),
      FView<const double, 2>(wa.bcnodq.data(), d.nfdtype + d.nfluxtype, d.numnp),
      FView<const double, 2>(wa.coord.data(), d.ndim, d.numnp)};
  boundary::mech_bc_time(ch, rd, a, gm);
}

void stress_invariants(FView<const double, 3> v, FView<const int, 1> nvalel,
                       FView<double, 3> out) {
  std::fill_n(out.data(), out.size(), 0.0);
  const idx_t nel = std::min(out.extent(3), nvalel.extent(1));
  const idx_t ns = v.extent(1);
  for (idx_t e = 1; e <= nel; ++e) {
    const idx_t np = std::min<idx_t>(nvalel(e), out.extent(2));
    for (idx_t p = 1; p <= np; ++p) {
      double s[6] = {};
      for (idx_t c = 1; c <= std::min<idx_t>(ns, 6); ++c) s[c - 1] = -v(c, p, e);
      out(1, p, e) = s[0] + s[1] + s[2];
      out(2, p, e) = std::sqrt(2.0 / 3.0 *
                                   ((s[0] - s[1]) * (s[0] - s[1]) + (s[1] - s[2]) * (s[1] - s[2]) +
                                    (s[2] - s[0]) * (s[2] - s[0])) +
                               s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
    }
  }
}

}  // namespace porvane::mechanics
