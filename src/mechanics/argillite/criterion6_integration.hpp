// Implicit integration of one sub-step of the rock model with the bedding shear criterion
// (code 6), whose hardening variable is formed from the norm of the accumulated plastic
// strain.  The local Newton iteration solves fourteen equations in the six stress
// increments, the six plastic strain increments, the increment of the creep measure kc and
// the plastic multiplier dlambda:
//
//   r1 = D (deps_e - dlambda m - dt c) - dsig = 0
//   r2 = dlambda m + dt c - deps_p = 0
//   r3 = dt (nc . c) - dkc = 0
//   r4 = dlambda eta / (dt (F/pref)^N) - F = 0          (F = 0 when eta = 0)
//
// (with eta > 0 on or inside the surface, F <= 0, where the overstress law gives no plastic
// flow, r4 = -dlambda), with c the creep rate of the delayed-strain switch 3 (zero otherwise)
// and nc the unit direction of its increment; the plastic strain then holds the creep strain
// too.  deps_e is the strain increment less the suction, thermal and explicit delayed strains,
// evaluated once from the start of the sub-step.  Compression positive; engineering shear
// strains.
#pragma once

#include <array>

#include "base/fview.hpp"
#include "mechanics/argillite/argil_driver.hpp"
#include "mechanics/argillite/criterion6.hpp"
#include "mechanics/argillite/local_solve.hpp"

namespace porvane::mechanics::argillite {

inline constexpr int nlocal_c6 = 14;

// Creep rate of the delayed-strain switch 3 at the stress, the plastic strain and the creep
// measure kc: with b = A exp(-n1 kc), c = b (sigma_i - p + n2 p for the normal components,
// 2 sigma_i for the shears), active when A is not 0 and the plastic strain norm has reached
// q0 (slots 46..49: q0, A, n1, n2); otherwise all zero.  nc = the unit direction of the
// increment dt c in the strain norm (0 when the increment is 0).
struct CreepRate {
  Vec6 rate;
  Mat6 drate_dsig;
  Vec6 drate_dk;
  Vec6 nc;
};
CreepRate argil_creep_c6(const Vec6& sig, const Vec6& eps_p, double kc, const Params& par,
                         double dt);

// J = -dr/dx (14 x 14, by columns) for the unknowns (dsig 1..6, deps_p 1..6, dkc, dlambda),
// its last row that of consistency_row (plastic_integration.hpp).  nc is taken as constant.
void argil_jacobian_c6(FView<double, 2> J, const Mat6& D, const Params& par, const C6Result& m,
                       const CreepRate& c, double dlambda, double dt);

// The residual (r1..r4 as above, without the tolerance cut-offs) at the unknowns.
struct C6Unknowns {
  Vec6 dsig, deps_p;
  double dkc = 0.0, dlambda = 0.0;
};
std::array<double, nlocal_c6> plastic_residual_c6(const Mat6& D, const Vec6& deps_e,
                                                  const Params& par, double dt,
                                                  const C6Unknowns& x, const C6Result& m,
                                                  const CreepRate& c);

// One sub-step: 1 converged with dlambda > 0, 0 with dlambda = 0, -1 when the local iteration
// reaches maxit, meets a null pivot or a non-finite value (the copy is then untouched).  On
// success the copy holds the end values: the hardening variable is the norm of the new
// plastic strain and, with the switch 3, the first damage variable holds the creep measure.
int argil_plastic_c6(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                     const NonLocal& nl, int& iterations, PivotNote* messages);

}  // namespace porvane::mechanics::argillite
