#include "mechanics/argillite/invariant_derivatives.hpp"

namespace porvane::mechanics::argillite {

LodeInvariants argil_invariants(FView<const double, 1> sig) {
  LodeInvariants inv = mech::invariants_lode(sig);
  if (inv.j == 0.0) inv.j3 = 0.0;
  return inv;
}

void invariant_gradients(const LodeInvariants& inv, InvariantGradients& g) {
  if (inv.j < mech::lode::j_floor) {
    g = InvariantGradients{};
    for (int i = 1; i <= mech::nnormal; ++i) g.dp(i) = 1.0 / 3.0;
    return;
  }
  mech::invariant_derivs(inv, g);
}

void invariant_hessians(const LodeInvariants& inv, const InvariantGradients& g,
                        InvariantHessians& h) {
  if (inv.j < mech::lode::j_floor) {
    h = InvariantHessians{};
    return;
  }
  mech::invariant_derivs2(inv, g, h);
}

void invariants_and_gradients(FView<const double, 1> sig, int what, LodeInvariants& inv,
                              InvariantGradients& g, InvariantHessians& h) {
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
