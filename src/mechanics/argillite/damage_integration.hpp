// Damage-only integration of one sub-step of the rock model (no plastic elastic law): a
// transversely isotropic elastic rock whose stiffness is scaled by exp(-d).  Damage grows
// when the energy release Y of the stress B produced by straining since the reference state
// reaches the threshold kappa + cs s, kappa hardening with the damage; with a damage viscosity
// eta_d the condition is eta_d dd/dt = fd.  A local Newton iteration solves eight equations
// in the stress change x of the sub-step, kappa and d:
//
//   R_i = x0_i - x_i - B0_i (1 - exp(-dd))          x0 = D deps, B0 = B_start + x0
//   R_7 = hardening law of the damage variant:
//         1: e1 dd - (kappa - kappa_start)
//         2: exp(e1 dd) kappa_start - kappa
//         3: e1 (ln(1 + d) - ln(1 + d_start)) - (kappa - kappa_start)
//   R_8 = eta_d dd/dt - fd,  fd = Y - (kappa + cs s),  0 when |fd| < tol
//
// with e1 = a + b s at the suction of the end of the sub-step.  Whether damage grows is
// decided once, from the elastic trial; a damaging step whose damage increment turns
// negative fails.  At convergence B = exp(-dd) (B_start + D deps).  Compression positive;
// engineering shear strains.
#pragma once

#include "mechanics/argillite/argil_driver.hpp"
#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/local_solve.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::argillite {

// Energy release of the stress b at the total strain eps: (b1 e1 + b2 e2 + b3 e3)/2 + b4 e4 +
// b5 e5 + b6 e6, that is b^T W eps with the weights W = diag(1/2, 1/2, 1/2, 1, 1, 1).  The
// shears count in full with their engineering strains, so that a shear releases twice the
// energy of its tensor work.
double damage_energy(const Vec6& b, const Vec6& eps);
// W v.
Vec6 energy_weighted(const Vec6& v);

// The damage viscosity over the time increment, eta_d/dt (0 without a viscosity).
double damage_viscous(const Params& par, double dt);

// The growth of the threshold with the damage, dkappa/dd, along the hardening law of the
// variant at the threshold kappa and the damage d reached: e1 (variant 1), e1 kappa
// (variant 2), e1/(1 + d) (variant 3).
double threshold_slope(int variant, double e1, double kappa, double d);

// The damage correction of a tangent, D holding the damaged stiffness Dd on entry.  Where a
// step damages, the damage grows with the strain by v^T deps/J, v = W x + Dd W eps the
// derivative of the energy release Y = x^T W eps of the damage law's stress x = Dd eps (eps
// the strain of the energy release) through both its factors, and J = eta_d/dt + dkappa/dd + Y
// the growth of the threshold with the damage less that of Y (which falls by Y as the stress
// x shrinks).  D takes -g v^T/J, g the stress lost per unit of damage; none where J = 0.
void damage_correction(mech::Mat6& D, const Vec6& g, const Vec6& x, const Vec6& eps, double j);

// The stiffness of the damaged rock: the elastic matrix of the damage law's rock (E, nu, n,
// nu', G' in slots 3, 4, 41, 33, 37; the angles in 35, 36) with E and G' scaled by f, exp(-d)
// or the share of the coupled rock.
mech::Mat6 damaged_stiffness(int ndim, const Params& par, double f);

// The compliance C0 of the undamaged rock, the inverse of damaged_stiffness(ndim, par, 1): from
// the same constants as given, so that a Poisson's ratio below -1 gives the same shear moduli
// -nu E and -nu E' to both.
mech::Mat6 undamaged_compliance(int ndim, const Params& par);

// The strain exp(d) C0 b of the stress b of the rock damaged to d, C0 the compliance of the
// undamaged rock.
Vec6 damaged_strain(const mech::Mat6& compliance, const Vec6& b, double d);

inline constexpr int nlocal_damage = 8;

// The damage equations of one sub-step.  The trial stress change x0 of the damage branch is
// kept in the share h = (1 + b)/(exp(k3 dd) + b) of the coupled rock (h = 1 with k3 = b = 0):
//   R_i = x0_i h exp(-dd) - x_i - (1 - exp(-dd)) B_start,i.
// The energy release is taken at the fixed strain, or, when the compliance C0 of the undamaged
// rock is given, at the strain exp(d) C0 B of the stress.
struct DamageStage {
  int variant = 1, maxit = 0;
  double tol = 0.0;
  Vec6 x0, b_start;
  double kappa0 = 0.0, d0 = 0.0;
  double e1 = 0.0, cs = 0.0, s_end = 0.0;
  double viscous = 0.0;   // eta_d/dt
  double k3 = 0.0, b = 0.0;
  Vec6 strain;                       // fixed strain of the energy release
  const mech::Mat6* compliance = nullptr;  // or the compliance C0
};
// result 1 damage grew, 0 not, -1 failed; iterations is counted on from its value.  strain:
// the strain of the energy release at the end.
struct DamageOutcome {
  int result = -1;
  Vec6 x, b, strain;
  double kappa = 0.0, dd = 0.0;
};
DamageOutcome damage_newton(const DamageStage& st, int& iterations, PivotNote* messages);

// One sub-step: 1 when damage grew, 0 when it did not, -1 when the local iteration reached
// maxit, its damage increment turned negative or it met a null pivot or a non-finite value
// (the copy is then untouched).  On success the copy holds the end values: the stress, the
// total strain, the strain-produced stress (eps_damage), the threshold (damage_a), the damage
// (damage_b), the damage strain record (eps_damage2, grown by eps_end (1 - exp(-dd))), the
// suction, the temperature and the time.
int argil_damage_step(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                      int& iterations, PivotNote* messages);

}  // namespace porvane::mechanics::argillite
