// Checks of the flux boundary-condition parameter sets of a time interval, made once when they
// have been read: parameters of the atmospheric kinds that the models would divide by.
#pragma once

#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane {
class Channels;
}

namespace porvane::boundary {

// Stops the run with a message naming the type and the parameter when
//  - kind 5: the heights P4, P5 are not positive or equal (ln(P4/P5) of the aerodynamic
//    coefficient), or the gas density P7 is 0 while gas is exchanged (P10 != 0);
//  - kind 6: the heights P1, P2 are not positive or equal, P4*P5, P5 or P7 is 0, or the
//    water-stress breakpoints do not satisfy P9 < P10.
void check_flux_params(Channels& ch, const RunData& rd, FView<const double, 2> pflux);

}  // namespace porvane::boundary
