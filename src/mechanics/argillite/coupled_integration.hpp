// Coupled damage and plasticity of the rock model over one sub-step.  The rock is two branches
// that carry the same strain: a damage branch, whose transversely isotropic stiffness is
// scaled by exp(-d) and by the coupling L/(1 + b), L = k1 exp(-k3 d), b = k4 L, and a plastic
// branch with its own elastic law and yield criterion.  Both are integrated implicitly, the
// damage branch first (damage_newton, with the energy release at the strain of its stress,
// exp(d) C0 B), then the plastic branch (plastic_newton) from its stress
// (sigma - b B)/(1 + b), sharing one pass counter; the stress of the point is then
// sigma = (1 + rho) sigma_p + rho B with rho = k4 k1 exp(-k3 d) at the end.  The strain that
// both branches take is the increment less its suction, thermal and delayed parts.
#pragma once

#include "mechanics/argillite/argil_driver.hpp"
#include "mechanics/argillite/criterion6.hpp"
#include "mechanics/argillite/local_solve.hpp"

namespace porvane::mechanics::argillite {

// One sub-step: (damage grew) + 2 (plastic flow), that is 0 elastic, 1 damage only, 2
// plasticity only, 3 both; -1 when either iteration failed (the copy is then untouched).
int argil_damage_plastic_step(const SubstepIncrements& d, Carried& c, const Records& rec,
                              int ndim, const NonLocal& nl, int& iterations, PivotNote* messages);

}  // namespace porvane::mechanics::argillite
