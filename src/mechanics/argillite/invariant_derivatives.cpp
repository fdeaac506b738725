/*
 * Computes the mean stress, J, J3 and Lode angle of a stress together with their first and second
 * derivatives, with J below argil_j_floor treated as an isotropic stress. The gradients feed the
 * Hessians, and both feed the Lode sine, so callers must fill the invariants first, then the
 * gradients, then the Hessians. invariants_and_gradients chains these three steps by code.
 */
#include "mechanics/argillite/invariant_derivatives.hpp"

#include <algorithm>
#include <cmath>

namespace porvane::mechanics::argillite {

LodeInvariants argil_invariants(FView<const double, 1> sig) {
  LodeInvariants inv = mech::invariants_lode(sig, argil_j_floor);
  // J3 is zeroed together with J, so an isotropic stress carries no third invariant.
  if (inv.j == 0.0) inv.j3 = 0.0;
  return inv;
}

void invariant_gradients(const LodeInvariants& inv, InvariantGradients& g) {
  if (inv.j < argil_j_floor) {
    g = InvariantGradients{};
    // Only the normal components get 1/3; the shears and every other gradient stay 0 from the
    // reset above.
    for (int i = 1; i <= mech::nnormal; ++i) g.dp(i) = 1.0 / 3.0;
    return;
  }
  mech::invariant_derivs(inv, g, argil_j_floor);
}

void invariant_hessians(const LodeInvariants& inv, const InvariantGradients& g,
                        InvariantHessians& h) {
  if (inv.j < argil_j_floor) {
    h = InvariantHessians{};
    return;
  }
  mech::invariant_derivs2(inv, g, h, argil_j_floor);
}

LodeSine lode_sine(const LodeInvariants& inv, const InvariantGradients& g,
                   const InvariantHessians& h, bool second) {
  LodeSine ls;
  const double j = inv.j;
  if (j < argil_j_floor) return ls;
  const double c = mech::lode::lode_factor;
  const double j3 = inv.j3, jj3 = j * j * j, j4 = jj3 * j;
  // Clamped so that rounding cannot push the sine outside [-1, 1].
  ls.x = std::clamp(-c * j3 / jj3, -1.0, 1.0);
  // Quotient rule on J3/J^3: dJ3/J^3 - 3 J3 dJ/J^4.
  for (int i = 1; i <= mech::nstress; ++i) ls.dx(i) = -c * (g.dj3(i) / jj3 - 3.0 * j3 * g.dj(i) / j4);
  if (!second) return ls;
  for (int b = 1; b <= mech::nstress; ++b)
    for (int a = 1; a <= mech::nstress; ++a)
      ls.d2x(a, b) = -c * (h.d2j3(a, b) / jj3 - 3.0 / j4 * (g.dj3(a) * g.dj(b) + g.dj(a) * g.dj3(b)) +
                           12.0 * j3 / (j4 * j) * g.dj(a) * g.dj(b) - 3.0 * j3 / j4 * h.d2j(a, b));
  return ls;
}

void argil_invariants_d1_nocut(const LodeInvariants& inv, InvariantGradients& g) {
  invariant_gradients(inv, g);
  // Within the cut-off the held-free gradients above are already exact.
  if (std::fabs(inv.theta) <= mech::lode::theta_cut) return;
  // Beyond the cut-off: dtheta = d(sin 3 theta)/(3 cos 3 theta), which is
  // tan 3 theta (dJ3/(3 J3) - dJ/J) with tan 3 theta as it is.
  const LodeSine ls = lode_sine(inv, g, InvariantHessians{}, false);
  const double c = 3.0 * std::cos(3.0 * inv.theta);
  for (int i = 1; i <= mech::nstress; ++i) g.dtheta(i) = ls.dx(i) / c;
}

void invariants_and_gradients(FView<const double, 1> sig, int what, LodeInvariants& inv,
                              InvariantGradients& g, InvariantHessians& h) {
  // Codes 4 and 6 read inv (and for 4 also g) as the caller left them, so these must already hold
  // the same stress.
  switch (what) {
    case 1:
      inv = argil_invariants(sig);
      break;
    case 3:
      inv = argil_invariants(sig);
      invariant_gradients(inv, g);
      break;
    case 4:
      invariant_hessians(inv, g, h);
      break;
    case 6:
      invariant_gradients(inv, g);
      invariant_hessians(inv, g, h);
      break;
    case 7:
      inv = argil_invariants(sig);
      invariant_gradients(inv, g);
      invariant_hessians(inv, g, h);
      break;
    default:
      break;
  }
}

}  // namespace porvane::mechanics::argillite
