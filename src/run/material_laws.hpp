// The material blocks of a time interval as the run reads them: the reader of the input layer,
// then, when displacements are solved, the refusal of mechanical laws that a material cannot
// use (variants without a law, parameters a law cannot evaluate, combinations whose history
// slots collide, laws this build does not have).  Every reading of the material blocks goes
// through here: the preparation, every new time card and the restart's pass over the
// intervals already done.
#pragma once

#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane {
class Channels;
}

namespace porvane::run {

// input::read_materials(ch, rd, itycl, parcl, first_reading), then check_mechanical_laws.
void read_material_blocks(Channels& ch, const RunData& rd, FView<int, 2> itycl,
                          FView<double, 3> parcl, int first_reading);

// With ioptdispl = 1, every material's mechanical law columns: the messages of all materials
// that fail, one record each on the echo listing, then the run stops (non-zero exit).
// Nothing is checked when displacements are not solved.
void check_mechanical_laws(Channels& ch, const RunData& rd, FView<const int, 2> itycl,
                           FView<const double, 3> parcl);

}  // namespace porvane::run
