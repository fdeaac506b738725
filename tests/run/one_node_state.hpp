// The state of a problem of one node and one element, with one unknown, as the restart files
// save it: the root name "small", a restart file at every interval boundary (isaveopt = 1).
#pragma once

#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane::testing {

struct OneNodeState {
  RunData rd;
  WorkArrays wa;
  OneNodeState() {
    rd.files.rootname = "small";
    rd.info.isaveopt = 1;
    rd.ts.facttime = 1.0;
    rd.dims.numnp = rd.dims.numnu = rd.dims.numel = rd.dims.mnval = rd.dims.nelstr = 1;
    rd.dims.ndf = rd.dims.nstress = rd.dims.nc = 1;
    rd.seq.ndve = rd.seq.ndvn = rd.seq.nvdvn = 1;
    wa.unk2.assign(3, 0.5);
    wa.unk.assign(3, 0.0);
    wa.stress_new.assign(1, 0.0);
    wa.hvar.assign(1, 0.0);
    wa.depve.assign(1, 0.3);
    wa.depvn.assign(1, 0.0);
  }
};

}  // namespace porvane::testing
