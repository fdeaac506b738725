// Checks of the flow and heat law parameters of a material, for the material reader to call
// after the defaults: parameters with which a law would divide by zero or take the logarithm
// of a non-positive value are refused with a message on the echo listing and the run stops.
#pragma once

#include "base/fview.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

// Material imat of parcl(mpar, nicl, nummat) and itycl(nicl, nummat).  The fluid laws of
// material 1 (ICL 15, 16, 18) are checked only for imat = 1, as only that column is used.
void check_flow_law_parameters(Channels& ch, FView<const double, 3> parcl,
                               FView<const int, 2> itycl, int imat);

}  // namespace porvane::flow
