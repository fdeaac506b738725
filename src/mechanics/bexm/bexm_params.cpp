/*
 * Turns the BExM law columns of a material into named parameters and checks them before any point
 * is integrated. read_bexm_params is a plain copy, except for the two exponents and the band,
 * which fall back to defaults when left at zero. check_bexm_params reads through that same
 * function, so the checks see the defaulted values. It then collects one message for each refused
 * parameter instead of stopping at the first one.
 */
#include "mechanics/bexm/bexm_params.hpp"

#include "base/fatal.hpp"

namespace porvane::mechanics::bexm {

BexmParams read_bexm_params(const mech::MaterialColumns& mat) {
  BexmParams b;
  b.kappa = mat.p(1, col::elastic);
  b.kappa_m = mat.p(2, col::elastic);
  b.kappa_s = mat.p(5, col::elastic);
  b.nu = mat.p(6, col::elastic);
  b.k_macro_min = mat.p(7, col::elastic);
  b.k_micro_min = mat.p(8, col::elastic);

  b.chi_w = mat.p(2, col::interaction);
  b.f_sd0 = mat.p(3, col::interaction);
  b.f_sd1 = mat.p(4, col::interaction);
  // An exponent of zero becomes 1, so P5 = 0 makes f_SD linear in 1 - p_r/p0; n_si on the next
  // lines follows the same rule.
  b.n_sd = mat.p(5, col::interaction) == 0.0 ? 1.0 : mat.p(5, col::interaction);
  b.f_si0 = mat.p(6, col::interaction);
  b.f_si1 = mat.p(7, col::interaction);
  b.n_si = mat.p(8, col::interaction) == 0.0 ? 1.0 : mat.p(8, col::interaction);

  b.m = mat.p(1, col::lc_curve);
  b.r = mat.p(3, col::lc_curve);
  b.beta = mat.p(4, col::lc_curve);
  b.pc = mat.p(5, col::lc_curve);
  b.k = mat.p(6, col::lc_curve);
  b.ps0 = mat.p(7, col::lc_curve);

  b.alpha = mat.p(1, col::potential);
  b.lambda0 = mat.p(1, col::virgin);
  b.eta = mat.p(2, col::virgin);

  b.tol = mat.p(1, col::control);
  b.tol_e = mat.p(2, col::control);
  // A band of zero stands for 1e-4; any other value, including a negative one, is kept as given.
  b.band = mat.p(4, col::control) == 0.0 ? 1e-4 : mat.p(4, col::control);

  b.micro_suction = mat.variant(col::micro);
  b.s_micro0 = mat.p(10, col::micro);
  return b;
}

std::vector<std::string> check_bexm_params(const mech::MaterialColumns& mat, int imat) {
  std::vector<std::string> msgs;
  // A material whose itycl(81) is zero or negative does not use BExM, so it yields no messages and
  // is not read.
  if (mat.variant(col::elastic) <= 0) return msgs;
  auto say = [&](int law, const std::string& text) {
    msgs.push_back(" Material " + std::to_string(imat) + ", law ICL " + std::to_string(law) +
                   ": " + text);
  };
  auto param = [](const char* what, int k, double x) {
    return std::string(what) + " P" + std::to_string(k) + " = " + message_value(x);
  };
  const BexmParams b = read_bexm_params(mat);
  // Each test is written as a negated comparison, so a NaN parameter is refused as well.
  if (!(b.kappa > 0.0))
    say(col::elastic, param("macrostructural compressibility kappa", 1, b.kappa) + " must be positive");
  if (!(b.nu > -1.0 && b.nu < 0.5))
    say(col::elastic, param("Poisson's ratio", 6, b.nu) + " must lie in (-1, 0.5)");
  if (!(b.k_macro_min > 0.0))
    say(col::elastic, param("lower bound of the macrostructural bulk modulus", 7, b.k_macro_min) +
                          " must be positive");
  // chi_w is checked only while kappa_m exceeds 1e-10, because only then do microstructural
  // strains enter scaled by 1 - chi_w.
  if (b.micro_active() && !(b.chi_w < 1.0))
    say(col::interaction, param("microstructural strain weight chi_w", 2, b.chi_w) +
                              " must be below 1 while the microstructure is active (ICL 81 P2 = " +
                              message_value(b.kappa_m) + ")");
  if (!(b.pc > 0.0))
    say(col::lc_curve, param("reference stress of the LC curve pc", 5, b.pc) + " must be positive");
  if (!(b.lambda0 > b.kappa))
    say(col::virgin, param("compressibility lambda(0)", 1, b.lambda0) +
                         " must exceed the macrostructural compressibility kappa ICL 81 P1 = " +
                         message_value(b.kappa));
  // For beta >= 0 and s >= 0, lambda(s) lies between lambda(0) r and lambda(0). This check and the
  // one above keep lambda(s) - kappa positive, the denominator of omega in bexm_yield.
  if (!(b.lambda0 * b.r > b.kappa))
    say(col::lc_curve, param("ratio r", 3, b.r) + " gives lambda(0) r = " + message_value(b.lambda0 * b.r) +
                           ", which must exceed the macrostructural compressibility kappa ICL 81 P1 = " +
                           message_value(b.kappa));
  // Tolerances above the round-off of the stresses, yield values and relative errors they
  // bound (the iteration and halving counts are fixed at 100).
  auto tolerance = [&](const char* what, int k, double v) {
    // A tolerance is accepted only in [1e-12, 1]; NaN fails both comparisons and is refused.
    if (!(v >= tolerance_min && v <= 1.0))
      say(col::control, param(what, k, v) + " must lie in [" + message_value(tolerance_min) + ", 1]");
  };
  tolerance("tolerance", 1, b.tol);
  tolerance("tolerance of the elastic predictor", 2, b.tol_e);
  if (b.micro_suction != 0 && b.micro_suction != 1)
    say(col::micro, "variant " + std::to_string(b.micro_suction) +
                        " is not defined (0: the microstructural suction follows the "
                        "macrostructural one, 1: it is read from history slot 77)");
  return msgs;
}

}  // namespace porvane::mechanics::bexm
