// Implicit integration of one sub-step of the rock model with plasticity and no damage.
//
// After an elastic trial a local Newton iteration solves eight equations in the six stress
// increments, the hardening variable kappa and the plastic multiplier dlambda:
//
//   r_sig = D (deps - deps_s - deps_T - deps_v - dlambda n) - dsig = 0
//   r_7   = dlambda h - (kappa - kappa0) = 0
//   r_8   = dlambda eta / (dt (F/pref)^N) - F = 0     (F = 0 when eta = 0)
//
// and with eta > 0 on or inside the surface (F <= 0) r_8 = -dlambda (consistency_row).
//
// with the mechanism of the criterion code giving F, n = dG/dsigma, h and their derivatives.
// The strains that do not come from the stress -- suction shrinkage, thermal expansion in the
// bedding axes and the delayed strain -- are evaluated once from the start of the sub-step.
// Compression positive; order xx, yy, zz, xy, yz, zx with engineering shear strains; MPa, C, s.
#pragma once

#include <array>

#include "base/fview.hpp"
#include "mechanics/argillite/argil_driver.hpp"
#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/local_solve.hpp"
#include "mechanics/argillite/mechanism.hpp"

namespace porvane::mechanics::argillite {

inline constexpr int nlocal = 8;

// Elastic constants of the step (for argil_elastic_matrix) and the suction modulus C.
struct ElasticLaw {
  double e = 0.0, nu = 0.0, n = 1.0, nu_axis = 0.0, g_axis = 0.0;
  double suction_modulus = 0.0;
};

// The elastic law of code iela (1, 3 or 8) at the start of the sub-step: start stress sig0,
// suction s0 and accumulated total strain eps_total0.
ElasticLaw argil_elastic_law(int iela, const Params& par, const Vec6& sig0, double s0,
                             const Vec6& eps_total0, const ElementData& el);

// Thermal strain per degree in the global axes (engineering shears), compression positive
// with expansion counted negative by the caller: the expansion coefficients in the bedding
// (slot 28) and normal to it (slot 39) turned by the orientation angles.  An angle alpha
// beyond 6.2831849 (2 pi) marks a plane problem whose bedding normal is y: the coefficients
// are then (in the bedding, normal, in the bedding) and the turn is alpha about z alone.  In
// two dimensions beta is 0, as for the elastic matrix.
Vec6 thermal_expansion(const Params& par, int ndim);

// Delayed strain increments from the accumulated delayed strain, the start stress (and for
// the second law the hardening variable), over dt seconds.
Vec6 argil_visc_strain1(const Vec6& eps_delayed, const Vec6& sig0, const Params& par, double dt);
Vec6 argil_visc_strain2(const Vec6& eps_delayed, double hardening0, const Vec6& sig0,
                        const Params& par, double dt);

// The consistency equation of the plastic multiplier, its last row in the local systems:
// rate independent without a viscosity eta (slot 12), F = 0; of overstress with it,
// dlambda eta/dt = F (F/pref)^N above the surface (F > 0; pref slot 50, N slot 51), and no
// flow, dlambda = 0, on and inside the surface, where the power of F is not taken.
// residual: -F, dlambda eta/(dt (F/pref)^N) - F, or -dlambda.  The row of J = -dr/dx is
// gradient times dF/dx (the yield gradient) with multiplier in its dlambda place: the exact
// derivative, except that the multiplier is 1 where the equation leaves dlambda free (F = 0
// exactly without eta: the elastic result, whose gradient is 0).
struct ConsistencyRow {
  double residual = 0.0;
  double gradient = 1.0;    // 1 + eta N dlambda/(dt pref (F/pref)^(N+1)) above the surface
  double multiplier = 0.0;  // -eta/(dt (F/pref)^N) above the surface
  bool overstress = false;  // eta > 0 and F > 0: the power law holds
};
ConsistencyRow consistency_row(const Params& par, double f, double dlambda, double dt);

// The unknowns of the local system.
struct PlasticUnknowns {
  Vec6 dsig;
  double hardening = 0.0;
  double dlambda = 0.0;
};

// Residual of the local system at x with the mechanism result at x (r_7 and r_8 as written
// above, without the tolerance cut-offs); deps_stress is the strain increment less the
// strains that do not come from the stress.
std::array<double, nlocal> plastic_residual(const Mat6& D, const Vec6& deps_stress,
                                            double hardening0, const Params& par, double dt,
                                            const PlasticUnknowns& x, const MechanismResult& m);

// J = -dr/dx (8 x 8, by columns) from the mechanism result, its last row that of
// consistency_row.
void argil_jacobian(FView<double, 2> J, const Mat6& D, const Params& par, const MechanismResult& m,
                    double dlambda, double dt);

// Mechanism of criterion code 0: no yield surface.
struct NoMechanism {
  void operator()(const MechanismPoint&, double&, MechanismResult&) const {}
};

// The local Newton iteration from the start stress sig0 and hardening value with the elastic
// matrix D and the strain increment less the strains that do not come from the stress; point:
// suction, temperature and time increment of the end of the sub-step.  iterations is counted
// on from its value and the iteration fails when it reaches maxit.  result: 1 converged with
// dlambda > 0, 0 elastic, -1 failed (the other members are then not set).
struct PlasticOutcome {
  int result = -1;
  Vec6 dsig, deps_plastic;
  double hardening = 0.0, dlambda = 0.0;
};
PlasticOutcome plastic_newton(const Mat6& D, const Vec6& deps_stress, const Vec6& sig0,
                              double hardening0, const MechanismPoint& point, const Records& rec,
                              Mechanism mechanism, int maxit, int& iterations, PivotNote* messages);

// The strain increment of the sub-step less its suction (with the suction modulus of the
// elastic law), thermal and delayed parts, these from the start of the sub-step; the delayed
// part is returned in deps_delayed.
Vec6 stress_strain_increment(const SubstepIncrements& d, const Carried& c, const Records& rec,
                             int ndim, double suction_modulus, Vec6& deps_delayed);

// One sub-step: 1 converged with dlambda > 0, 0 elastic, -1 when the local iteration reaches
// maxit, meets a null pivot or a non-finite value (the copy is then untouched).  On success
// the copy holds the end values and its time is advanced by the sub-step.  iterations:
// passes made.  messages: where the null-pivot line goes (may be null).
int argil_plastic(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                  Mechanism mechanism, int& iterations, PivotNote* messages);

}  // namespace porvane::mechanics::argillite
