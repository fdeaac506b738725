// Piezometric head of the liquid at a node.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane {

// h = (p + rho z) / (rho |g|) with z = -(g . x) the height of the node against gravity and p
// the liquid pressure (plus the gas pressure when the liquid unknown holds pl - pg,
// ioptpc = 1); p / (9.8e-6 rho) without gravity.  grav: the gravity in use (ndim values,
// already scaled so that rho |g| is the liquid weight per unit height in MPa).  A node whose
// liquid density is not positive has no head: 0 is returned.  n counts from 1.
double piezometric_head(const RunData& rd, std::span<const double> unk2,
                        FView<const double, 3> depvn, std::span<const double> grav,
                        FView<const double, 2> coord, int n);

}  // namespace porvane
