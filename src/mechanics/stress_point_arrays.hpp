// The run's arrays as the stress-point loop reads and writes them, with the layouts of the
// run (column-major, counted from 1):
//
//   stress(nstress, mnval, nelstr, 2)  level 1: stresses at the start of the step (the
//                                      converged state of the step before); level 2 is not
//                                      touched here
//   stress_new(nstress, mnval, nelstr) stresses at the end of the step: the current iterate
//   hvar(nhv, mnval, nelstr)           history variables; most quantities as pairs, slot 2i-1
//                                      the start and slot 2i the end of the step
//   unk, unk2(numnu, 3)                nodal unknowns: column 1 the values at the start of the
//                                      step (unk) and of the current iterate (unk2); column 3
//                                      of unk2 the increments of the step
//   correction(numnu)                  the last Newton-Raphson correction (grhs after a solve)
//
// Stress vectors hold xx, yy, zz, xy, yz, zx (tension positive), strain vectors the same with
// engineering shears.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane::mechanics {

struct StressPointArrays {
  FView<const int, 1> ltype, imatel, nnel, nvalel;
  FView<const int, 2> lnods;             // (mnnel, numel)
  FView<const int, 2> itycl;             // (nicl, nummat)
  FView<const double, 3> parcl;          // (mpar, nicl, nummat)
  FView<const double, 3> gradn;          // (ngradn1, ngradn2, numel)
  FView<const double, 2> depve;          // (ndve, numel)
  FView<const double, 3> depvn;          // (nvdvn, ndvn, numnp)
  FView<const double, 2> orient;         // (ndim, numel): orientation angles (radians)
  FView<const double, 2> coord;          // (ndim, numnp): node coordinates (may be empty)
  FView<const double, 2> unk, unk2;      // (numnu, 3)
  std::span<const double> correction;    // (numnu)
  FView<const double, 1> elem_rate;      // (numel): porosity rate of every element
  FView<const int, 1> mat_hyst;          // (nummat): 1 for a hysteretic retention curve
  FView<const double, 2> hyst_state;     // (4, numel); empty without the hysteresis storage
  FView<const double, 2> elfactor;       // (ndim + 3, numel): element data; ndim+1..ndim+3 scale the retention law
  FView<double, 4> stress;
  FView<double, 3> stress_new;
  FView<double, 3> hvar;

  static StressPointArrays of(const RunData& rd, WorkArrays& wa);
};

}  // namespace porvane::mechanics
