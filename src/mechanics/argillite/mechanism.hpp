// What a yield mechanism of the rock model hands the implicit plastic integration at a trial
// point (stress, suction, temperature, hardening variable): the yield function, the flow
// direction of the plastic potential, the hardening law and the derivatives of these that
// build the local Jacobian.
#pragma once

#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/function_ref.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::argillite {

using mech::Mat6;
using mech::Vec6;

// Mean of the normal components of a stress or strain vector.
inline double mean(const Vec6& s) { return (s(1) + s(2) + s(3)) / 3.0; }

struct MechanismResult {
  double f = 0.0;     // yield function; 0 at an elastic point
  Vec6 df_dsig;       // dF/dsigma
  double df_dk = 0.0; // dF/dkappa
  double vf = 0.0;    // viscous factor (-eta/dt at a plastic point, 1 at an elastic one)
  Vec6 n;             // dG/dsigma: direction of the plastic strain increment
  Mat6 d2g_dsig2;     // d2G/dsigma2
  Vec6 d2g_dsig_dk;   // d2G/dsigma dkappa
  double h = 0.0;     // hardening modulus: dkappa = dlambda h
  Vec6 dh_dsig;
  double dh_dk = 0.0;
};

// The trial point a mechanism is evaluated at.
struct MechanismPoint {
  Vec6 sig;
  double suction = 0.0, temperature = 0.0;
  double dt = 0.0;
  int mode = 2;  // 2: second derivatives wanted
  // false: the surface and its derivatives also below -tol (the return mapping of option 2)
  bool elastic_cut = true;
};

// A mechanism: fills the (cleared) result; it may change the hardening variable in place.
using Mechanism = FunctionRef<void(const MechanismPoint&, double& hardening, MechanismResult&)>;

}  // namespace porvane::mechanics::argillite
