// The state of the element being assembled: evaluated once per element from the nodal unknowns
// at both time levels and read by name by every term of the element (flow and heat, internal
// storage, mechanics, component transport, boundary).
#pragma once

#include <span>

#include "flow/phase_properties.hpp"

namespace porvane::flow {

struct ElementState {
  int iel = 0, imat = 1, ltype = 0, n = 0, npts = 1;
  std::span<const int> nodes;  // global numbers of the n nodes
  double ve = 0.0;             // element volume
  int nstep0 = 1;              // step at which the current time interval began
  int mode = 0;                // construction-law mode
  double gfactor = 1.0;        // construction-law factor of the working gravity
  // Element means of the unknowns at the start of the step, at the current iterate and
  // time-weighted (1 - eps) old + eps new (plcons, pgcons, tcons when not solved), the liquid
  // one transformed back to a pressure.
  double pl_old = 0.0, pl_new = 0.0, pl_th = 0.0;
  double pg_old = 0.0, pg_new = 0.0, pg_th = 0.0;
  double t_old = 0.0, t_new = 0.0, t_th = 0.0;
  double xws_old = 0.0, xws_new = 0.0, xws_th = 0.0;
  double sm_old = 0.0, sm_new = 0.0;  // mean stress of the points: start of the step, current
  double por = 0.0;
  double sl = 0.0, dsl_dpl = 0.0, dsl_dpg = 0.0;  // element saturation and its derivatives
  SolidDensity rhos;                              // solid density at the start of the step
  double epsvel = 0.0, epsqel = 0.0;  // element means of the two strain invariants
  double k3 = 0.0;  // mean of the 3 x 3 block of the mechanics' work matrix
};

}  // namespace porvane::flow
