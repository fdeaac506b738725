// Intrinsic permeability of every element at the start of a time step (law ICL 7): principal
// permeabilities from the porosity (Kozeny-Carman, exponential), strains (embedded fracture,
// volumetric strain), joint aperture (cubic law) or principal stress, rotated into the global
// axes by the element's orientation angles and stored among the element variables.  The same
// routine refreshes the dry and saturated thermal conductivities of the elements whose
// conductivity law does not depend on temperature.
#pragma once

#include "base/fview.hpp"
#include "flow/flow_params.hpp"
#include "flow/material_models.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

struct PermArrays {
  FView<const int, 1> imatel;      // (numel)
  FView<const int, 1> ltype;       // (numel)
  const MaterialModelSet* models = nullptr;  // the models of the materials (required)
  FView<const double, 3> hvar;     // (nhv, mnval, numel)
  FView<const double, 4> stress;   // (6, mnval, numel, 2)
  FView<const double, 3> geom;     // element geometric data (point block, mnval, numel)
  FView<double, 2> depve;          // (ndve, numel)
  FView<double, 2> elangle;        // (ndim, numel), radians
  FView<double, 2> elfactor;       // (ndim + 3, numel)
  FView<double, 2> work;           // (ndim, ndim), optional: the last element's tensor
};

// Updates the permeability tensor of the elements: of every element at the first step of the
// run and of each time interval (nstep = 1 or nstep = nstepint), at other steps only when the
// porosity can change, and then only for elements whose porosity changed or whose law depends
// on strain or joint aperture.  A porosity of 1 or more in the Kozeny form stops the run with a
// message naming the element (the parameters themselves were checked with the model set).
void upd_permeability(Channels& ch, const FlowParams& prm, const PermArrays& a, int nstep,
                      int nstepint);

// Embedded-fracture law (ICL 7 variants 4, 5 and 15): matrix factor (Kozeny-Carman when
// |b| < 1e-20, else exponential) plus the cubic-law permeability of a fracture opening with the
// strain beyond eps0, with spacing a, initial aperture b0 and largest aperture bmax.
struct FractureInput {
  double b0 = 0.0, a = 0.0, eps0 = 0.0, bmax = 0.0;
  double p1 = 0.0, p2 = 0.0, p3 = 0.0;
  int variant = 4;
  double eps = 0.0;
  double phi0 = 0.0, phi = 0.0;
  int ndim = 2;
  double b = 0.0;
};
struct FractureFactors {
  double fa = 1.0, fb = 1.0;
};
FractureFactors perm_fracture(const FractureInput& in);

// Kozeny-Carman factor x^3 (1 - phi0)^2 / ((1 - x)^2 phi0^3) of porosity x against phi0.
double kozeny(double x, double phi0);

}  // namespace porvane::flow
