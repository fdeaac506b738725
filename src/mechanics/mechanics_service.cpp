// The parts of the mechanics service that every implementation shares: the prescribed
// mechanical values behind the element terms and the non-local values of one point.
#include "mechanics/mechanics_service.hpp"

#include <algorithm>
#include <cmath>

#include "boundary/mech_bc_time.hpp"
#include "system/global_matrix.hpp"
#include "system/system_sizes.hpp"

namespace porvane::mechanics {

// Finds point ip of element iel in the flat value table, and leaves v unchanged and returns false
// when averaging is off, the element is out of range, or it has no entry.
bool NonlocalValues::at(int iel, int ip, double& v) const {
  if (npoints <= 0 || iel < 1 || static_cast<std::size_t>(iel) > entry.size()) return false;
  const int k = entry[static_cast<std::size_t>(iel - 1)];
  if (k < 1) return false;
  // Point counts start at 1, so point ip of an element whose entry is k sits at value[k + ip - 2]:
  // with k = 5 and ip = 3, index 6 holds table point 7.
  const std::size_t i = static_cast<std::size_t>(k + ip - 2);
  if (i >= value.size()) return false;
  v = value[i];
  return true;
}

void MechanicsService::mech_bc_time(Channels& ch, const RunData& rd, WorkArrays& wa) {
  if (!element_terms()) {
    // The note goes out on the first call only, while every later call returns here as well.
    if (!held_note_written_)
      ch.write_list(rd.units.genout_unit,
                    {" Displacements held at their values: the mechanical element terms are"
                     " not available in this build"});
    held_note_written_ = true;
    return;
  }
  const Dimensions& d = rd.dims;
  // Wraps the assembled system's work arrays, so the prescribed values are added to the matrix and
  // right-hand side that the element terms filled.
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

}  // namespace porvane::mechanics
