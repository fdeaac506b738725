// Retention curve (law ICL 6): degree of liquid saturation Sl of the pores as a function of the
// suction, the temperature, the porosity and the salt content of the liquid, with its
// derivatives with respect to liquid pressure, gas pressure and temperature.  Variants 1..19
// are closed forms (van Genuchten and its relatives); variant 20, the hysteretic curve, is in
// flow/hysteresis.hpp.  The surface tension of water scales the air-entry pressure with
// temperature and salt content.
#pragma once

#include <array>

#include "base/fview.hpp"
#include "flow/law_frame.hpp"

namespace porvane::flow {

// State of the evaluation point: pressures in MPa, temperature in degrees Celsius.
struct RetentionInput {
  double pl = 0.0;
  double pg = 0.0;
  double t = 0.0;
  double phi = 0.0;  // porosity
  SaltInput salt;
};

// The value kept between calls by variants 4 and 5: the last positive p2 that any call of them
// received (1.0 before any).  One per run, shared by all materials; owned by the caller.
struct RetentionMemory {
  double x45 = 1.0;
};

// Surface tension of water (N/m) at temperature t (degrees Celsius) with salt mass fraction w
// (the IAPWS form below 360 degrees Celsius, an exponential tail above), and its derivatives
// with respect to Pl and T through the salt input.  dpg is always 0.
LawValue surface_tension(double t, const SaltInput& salt, bool value_only = false);

// Sl of variant v (itycl(6, imat)) from the columns p = parcl(., 6, imat) and
// q = parcl(., 66, imat) (q1, q2: temperature factor of the air-entry pressure; q6, q7:
// variant 12).  ioptpc transforms the derivatives to the unknowns that the run solves
// (1: dSl/dPg += dSl/dPl when the gas-pressure flag is 1; 2: liquid pressure as tanh form).
LawValue retention_curve(int v, LawParams p, LawParams q, const RetentionInput& in,
                         LawRequest req, int ioptpc, RetentionMemory& mem);

// Whether variant v with the column p reads the porosity of its input (the forms whose
// air-entry pressure or shape follows the porosity); when false, the result is the same bit
// for bit whatever the porosity.
bool retention_reads_porosity(int v, LawParams p);

// The retention column p of the material of element e as every evaluation of that element's
// curve takes it (flow, mechanics, boundary, outputs): P1, P3 and P4 multiplied by the
// element's three retention factors elfactor(ndim + 1 .. ndim + 3, e) when the first of them
// is positive, else p itself.  The scaled copy is written into buf, which must outlive the
// result.  An empty elfactor (no element data) leaves the column as it is.
LawParams element_retention_column(LawParams p, FView<const double, 2> elfactor, int ndim, int e,
                                   std::array<double, mpar>& buf);

}  // namespace porvane::flow
