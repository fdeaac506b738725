// The basic stress update of one integration point: the stress of a point whose material the
// law driver serves (elasticity, damage, creep, the elasto-viscoplastic and viscoplastic laws,
// the state surface).  The laws are evaluated at the time-weighted net stress; the strain
// increment of the step, with the strains of law column 5 (thermal, suction, deviatoric,
// creep and stress-factor terms) and the pressure and temperature couplings of the driver,
// corrects the end-of-step stress with the driver's tangent:
//
//     stress_new += D (deps - Ce (dsigma + biot dp on the normals))
//
// with dsigma the current stress change of the step.  The correction is repeated, up to three
// passes, while the driver reports an inelastic strain and the correction stays above a
// tolerance that tightens with the Newton-Raphson iteration.
//
// The routine touches only the point's own stresses and history variables and its element's
// copy of the element inputs, so that points of different elements may be updated in
// parallel.
#pragma once

#include <array>
#include <string_view>

#include "base/fview.hpp"
#include "elements/element_dims.hpp"
#include "mechanics/laws/law_driver.hpp"

namespace porvane {
class Channels;
}

namespace porvane::mechanics {

// The values of an element that all its stress points share (pressures in MPa, temperatures
// in degrees Celsius).  The end values belong to the current iterate, the start values to the
// converged state at the start of the step, theta = epsilon end + (1 - epsilon) start; dpl,
// dtemp and dpg are the element means of the last Newton-Raphson correction.  For a freezing
// material the gas values are those of the ice.
struct ElementInputs {
  double pl_end = 0.0, pl_start = 0.0, dpl = 0.0, pl_theta = 0.0;
  double temp_end = 0.0, temp_start = 0.0, dtemp = 0.0, temp_theta = 0.0;
  double pg_end = 0.0, pg_start = 0.0, dpg = 0.0, pg_theta = 0.0;
  double por = 0.0;
  // Degree of liquid saturation at the theta values and its derivatives.
  double sl = 0.0, dsl_dpl = 0.0, dsl_dpg = 0.0, dsl_dt = 0.0;
};

// What is the same for every point of a pass.
struct BasicStep {
  mech::LawStep law;  // time at the start of the step, dtime, epsilon, theta, ndim, switches
  int iter = 1;       // Newton-Raphson iteration of the step
  int nstep = 1;
  int iupdpor = 0;
};

// One point: its identity, its element and its slices of the run's arrays.
struct BasicPoint {
  int iel = 1, igp = 1, imat = 1;
  int ltype = 0, nnode = 0;
  mech::MaterialColumns mat;
  FView<double, 1> stress_new;     // (6) end of the step
  FView<const double, 1> stress;   // (6) start of the step
  FView<double, 1> hv;             // (nhv)
  FView<const double, 1> column;   // the point's gradient column
  FView<const double, 2> b_point;  // the point's strain-displacement matrix
  FView<const double, 1> ue_start; // element displacements at the start of the step
  FView<const double, 1> ue_inc;   // and their increments over the step
  FView<const double, 1> orient;   // the element's orientation angles
  double elem_rate = 0.0;          // porosity rate of the element
  int law_only = 0;                // 1: evaluate the law driver, leave the stress
};

// What one update reports.
struct BasicResult {
  double dsig = 0.0;  // largest absolute stress correction of the call
  int npass = 0;      // passes made
  int ifail = 0;      // 1: the point failed (a non-finite stress, history value or tangent)
  // A status other than ok and failed: the run stops (singular compliance, input the laws
  // cannot evaluate, a law this build does not have), with the driver's records.
  mech::LawStatus status = mech::LawStatus::ok;
  std::string_view law;
  std::array<std::string_view, 3> stop_lines{};
  int nstop_lines = 0;
  // The records of a warning of the laws in any pass of the call (none when 0); the caller
  // writes them to the echo listing.
  std::array<std::string_view, 2> warning_lines{};
  int nwarning_lines = 0;
};

// The update of one point.  e is the element's copy of its inputs: a freezing material
// rewrites its gas values with the ice pressures for the following points of the element.
// With trace given, the trace records of elasticity variant 22 are written there.
void stress_upd_basic(const ElementDims& d, const BasicStep& s, const BasicPoint& p,
                      ElementInputs& e, BasicResult& r, Channels* trace = nullptr);

}  // namespace porvane::mechanics
