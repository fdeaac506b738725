/*
 * Maps each CASM variant to its state layout and state count, reads the ICL 90 and ICL 91 columns
 * of a material into a CasmParams, and checks those columns. read_casm_params fills the shared ICL
 * 90 fields for every variant but only the ICL 91 fields of the selected variant; the other fields
 * keep their defaults. check_casm_params refuses an unknown variant before reading anything. It
 * then refuses non-numeric ICL 91 entries before any range test, so every later test sees finite
 * values.
 */
#include "mechanics/casm/casm_params.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/fatal.hpp"

namespace porvane::mechanics::casm {

namespace {

// The flow-rule option: cut to an integer, 0 counting as 1.
int flow_rule(double x) {
  // Non-finite or huge values fall back to rule 1 before the cast, which keeps the conversion
  // within the range of int. The cast truncates toward zero, so 2.7 gives 2 and -0.4 gives 0,
  // which then counts as 1.
  if (!std::isfinite(x) || std::fabs(x) > 1e6) return 1;
  const int k = static_cast<int>(x);
  return k == 0 ? 1 : k;
}

}  // namespace

// Each layout is taken from the matching stateN namespace.
StateLayout state_layout(Variant v) {
  switch (v) {
    case Variant::saturated: return {state1::e, state1::f1, state1::f1_flag, state1::f2_flag};
    case Variant::unsaturated: return {state2::e, state2::f1, state2::f1_flag, state2::f2_flag};
    case Variant::bonded: return {state3::e, state3::f1, state3::f1_flag, state3::f2_flag};
    case Variant::two_surface: return {state4::e, state4::f1, state4::f1_flag, state4::f2_flag};
  }
  // Reached only for a value outside the enum, which gets the saturated layout.
  return {state1::e, state1::f1, state1::f1_flag, state1::f2_flag};
}

// The counts equal state1..state4::count; a value outside the enum gives 0.
int state_count(Variant v) {
  switch (v) {
    case Variant::saturated: return 5;
    case Variant::unsaturated: return 8;
    case Variant::bonded: return 9;
    case Variant::two_surface: return 9;
  }
  return 0;
}

CasmParams read_casm_params(const mech::MaterialColumns& mat) {
  using mech::icl::casm;
  CasmParams p;
  // The integer is cast with no range test, so a variant above 4 has to be refused by
  // check_casm_params first.
  p.variant = static_cast<Variant>(mat.variant(casm));
  p.nu = mat.p(1, casm);
  p.kappa = mat.p(2, casm);
  p.lambda = mat.p(3, casm);
  p.r = mat.p(4, casm);
  p.n = mat.p(5, casm);
  p.m = mat.p(6, casm);
  p.phi = mat.p(7, casm);
  p.e0 = mat.p(8, casm);
  p.p0 = mat.p(9, casm);
  // q reads parameter k of the variant column ICL 91. The saturated case reads nothing from it, so
  // its variant fields stay 0 and flow stays 1.
  const auto q = [&](int k) { return mat.p(k, mech::icl::casm_variant); };
  switch (p.variant) {
    case Variant::saturated: break;
    case Variant::unsaturated:
      p.pc = q(1);
      p.rs = q(2);
      p.beta = q(3);
      p.kappa_s = q(4);
      p.ks = q(5);
      p.measure = q(6);
      p.ps0 = q(7);
      // The unsaturated variant keeps the flow rule in P8 and its q factor in P9; the bonded case
      // below moves them to P7 and P8.
      p.flow = flow_rule(q(8));
      p.q2 = q(9);
      break;
    case Variant::bonded:
      p.bond_h = q(1);
      p.x0 = q(2);
      p.w_vol = q(3);
      p.w_dev = q(4);
      p.kt = q(5);
      p.w_hard = q(6);
      p.flow = flow_rule(q(7));
      p.q2 = q(8);
      break;
    case Variant::two_surface:
      p.phi2 = q(1);
      p.c0 = q(2);
      p.psi = q(3);
      p.f2_k1 = q(4);
      p.f2_exp = q(5);
      p.f2_jdiv = q(6);
      p.f2_pref = q(7);
      p.f2_k2 = q(8);
      p.phi_x = q(9);
      p.c_x = q(10);
      break;
  }
  return p;
}

std::vector<std::string> check_casm_params(const mech::MaterialColumns& mat, int imat) {
  using mech::icl::casm;
  std::vector<std::string> msgs;
  const int v = mat.variant(casm);
  if (v <= 0) return msgs;
  auto say = [&](const std::string& text) {
    msgs.push_back(" Material " + std::to_string(imat) + ", law ICL " + std::to_string(casm) +
                   ": " + text);
  };
  // This is refused before read_casm_params, because that function casts the integer straight to
  // Variant.
  if (v > 4) {
    say("variant " + std::to_string(v) + " is not defined");
    return msgs;
  }
  const CasmParams p = read_casm_params(mat);
  auto param = [](const char* what, int k, double x) {
    return std::string(what) + " P" + std::to_string(k) + " = " + message_value(x);
  };
  // Each test is written as !(valid). A NaN makes every comparison false, so NaN is refused as
  // well.
  if (!(p.nu > -1.0 && p.nu < 0.5)) say(param("Poisson's ratio", 1, p.nu) + " must lie in (-1, 0.5)");
  if (!(p.kappa > 0.0)) say(param("swelling index kappa", 2, p.kappa) + " must be positive");
  // lambda > kappa keeps lambda* - kappa* positive. For example, kappa 0.05 with lambda 0.05 is
  // refused.
  if (!(p.lambda > p.kappa))
    say(param("compression index lambda", 3, p.lambda) + " must exceed the swelling index kappa P2 = " +
        message_value(p.kappa));
  if (!(p.r > 1.0)) say(param("spacing ratio r", 4, p.r) + " must be greater than 1");
  if (!(p.n > 0.0)) say(param("stress-state exponent n", 5, p.n) + " must be positive");
  if (!(p.m > 0.0)) say(param("critical-state stress ratio M", 6, p.m) + " must be positive");
  if (!std::isfinite(p.phi)) say(param("friction angle", 7, p.phi) + " must be a number");
  auto say91 = [&](const std::string& text) {
    msgs.push_back(" Material " + std::to_string(imat) + ", law ICL " +
                   std::to_string(mech::icl::casm_variant) + ": " + text);
  };
  const auto q = [&](int k) { return mat.p(k, mech::icl::casm_variant); };
  // Every parameter of the variant's own column must be a number.
  const int n91 = p.variant == Variant::unsaturated ? 9 : p.variant == Variant::bonded ? 8
                  : p.variant == Variant::two_surface ? 10 : 0;
  // The loop checks 9, 8 or 10 ICL 91 entries by variant, and none for saturated. Every bad entry
  // is reported before the early return.
  bool numbers = true;
  for (int k = 1; k <= n91; ++k)
    if (!std::isfinite(q(k))) {
      say91(std::string("P") + std::to_string(k) + " = " + message_value(q(k)) + " must be a number");
      numbers = false;
    }
  // Because of this return, the range tests below only run on finite ICL 91 values.
  if (!numbers) return msgs;
  // Only flow rule 2 uses q2. k is the P number quoted in the message: 9 for unsaturated, 8 for
  // bonded.
  auto flow_factor = [&](int k) {
    if (p.flow == 2 && !(p.q2 > 0.0))
      say91(param("factor on q of flow rule 2", k, p.q2) + " must be positive");
  };
  switch (p.variant) {
    case Variant::saturated: break;
    case Variant::unsaturated: {
      // p0(s) takes the logarithm of p0*/pc and divides by lambda*(s) - kappa*, which lies
      // between (lambda min(1, rs) - kappa)/(1 + e) and (lambda - kappa)/(1 + e) for beta >= 0.
      if (!(p.pc > 0.0)) say91(param("reference pressure pc", 1, p.pc) + " must be positive");
      // The else limits this test to a non-negative rs. With beta > 0, lambda 0.2, kappa 0.05 and
      // rs 0.2 give lambda min(1, rs) = 0.04, which does not exceed 0.05, so it is refused.
      if (!(p.rs >= 0.0)) say91(param("ratio rs", 2, p.rs) + " must not be negative");
      else if (p.beta > 0.0 && !(p.lambda * std::min(1.0, p.rs) > p.kappa))
        say91(param("ratio rs", 2, p.rs) + " makes lambda rs = " + message_value(p.lambda * p.rs) +
              " not exceed the swelling index kappa P2 = " + message_value(p.kappa) + " of ICL 90");
      if (!(p.beta >= 0.0)) say91(param("exponent beta", 3, p.beta) + " must not be negative");
      if (!(p.kappa_s >= 0.0)) say91(param("suction swelling index kappa_s", 4, p.kappa_s) + " must not be negative");
      if (!(p.ks >= 0.0)) say91(param("growth of the tensile strength ks", 5, p.ks) + " must not be negative");
      if (!(p.ps0 >= 0.0)) say91(param("tensile strength ps0", 7, p.ps0) + " must not be negative");
      flow_factor(9);
      break;
    }
    case Variant::bonded:
      // A negative bonding or tensile strength could make (1 + b) p0* + pt vanish.
      if (!(p.bond_h >= 0.0)) say91(param("bonding H", 1, p.bond_h) + " must not be negative");
      if (!(p.w_vol >= 0.0)) say91(param("weight of the volumetric strain", 3, p.w_vol) + " must not be negative");
      if (!(p.w_dev >= 0.0)) say91(param("weight of the deviatoric strain", 4, p.w_dev) + " must not be negative");
      if (!(p.kt >= 0.0)) say91(param("tensile strength factor kt", 5, p.kt) + " must not be negative");
      // The bonding at x = 0 is bond_h exp(x0). A large x0 overflows exp to infinity, and then
      // even bond_h 0 gives 0 times infinity, a NaN; both cases are refused.
      if (!std::isfinite(p.bond_h * std::exp(p.x0)))
        say91(param("reference measure x0", 2, p.x0) + " makes the bonding at x = 0 not a number");
      flow_factor(8);
      break;
    case Variant::two_surface: {
      // The base friction is P7 of ICL 90 unless that is 0, in which case it is phi2. The branch
      // below blames whichever of the two was used.
      const double phi = f2_base_friction(p);
      if (!(phi > 0.0 && phi < 90.0)) {
        if (p.phi == 0.0)
          say91(param("friction angle phi2", 1, p.phi2) + " (taken as P7 of ICL 90 is 0) must lie in (0, 90)");
        else
          say(param("friction angle", 7, p.phi) + " of the second surface must lie in (0, 90)");
      }
      if (!(p.c0 >= 0.0)) say91(param("cohesion c0", 2, p.c0) + " must not be negative");
      if (!(p.psi > -90.0 && p.psi < 90.0)) say91(param("dilatancy angle", 3, p.psi) + " must lie in (-90, 90)");
      if (!(p.f2_k1 > 0.0)) say91(param("factor of k1", 4, p.f2_k1) + " must be positive");
      if (!(p.f2_jdiv > 0.0)) say91(param("divisor of Jmax", 6, p.f2_jdiv) + " must be positive");
      if (!(p.f2_k2 > 0.0)) say91(param("factor of k2", 8, p.f2_k2) + " must be positive");
      // This test runs only once phi and c0 are valid. c0/tan phi + P7 is the denominator of A in
      // the shear surface: c0 0.01 with phi 30 gives 0.0173, so P7 = -0.02 is refused.
      if (phi > 0.0 && phi < 90.0 && p.c0 >= 0.0 &&
          !(p.c0 / std::tan(phi * std::numbers::pi / 180.0) + p.f2_pref > 0.0))
        say91(param("reference pressure", 7, p.f2_pref) + " must make c0/tan phi2 + P7 positive");
      if (!(p.phi_x >= 0.0)) say91(param("growth of the friction angle", 9, p.phi_x) + " must not be negative");
      if (!(p.c_x >= 0.0)) say91(param("growth of the cohesion", 10, p.c_x) + " must not be negative");
      break;
    }
  }
  return msgs;
}

}  // namespace porvane::mechanics::casm
