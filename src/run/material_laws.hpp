// The refusal, when displacements are solved, of mechanical laws that a material cannot use
// (variants without a law, parameters a law cannot evaluate, combinations whose history slots
// collide, laws this build does not have).  run::read_materials calls it after every reading
// of the material blocks: the preparation, every new time card and the restart's pass over
// the intervals already done.
#pragma once

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane {
class Channels;
}

namespace porvane::run {

// With ioptdispl = 1, every material's mechanical law columns, and every element's material
// against the element's type: the messages of all materials and elements that fail, one record
// each on the echo listing, then the run stops (non-zero exit).  Nothing is checked when
// displacements are not solved.
void check_mechanical_laws(Channels& ch, const RunData& rd, WorkArrays& wa);

}  // namespace porvane::run
