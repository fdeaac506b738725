/*
 * Reads the TP parameters of one material from its law columns into a TpParams, and lists one
 * message per value the model cannot be evaluated with. read_tp_params does no checking of its
 * own. It replaces zeros with defaults: 0.385 for a_g, 0.2 for n_g, 100 for n_acc and 10 for
 * itermaxs. check_tp_params works on its result, so the reading comes first. It keeps P6 and P7 as
 * given so that the check judges the raw values and not the defaults.
 */
#include "mechanics/tp/tp_params.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"

namespace porvane::mechanics::tp {

namespace {

// Law column numbers: ICL 10 holds the solid, and ICL 21 to 27 hold the model.
constexpr int icl_solid = 10;
constexpr int icl_elastic = 21, icl_thermal = 22, icl_lc = 23, icl_critical = 24;
constexpr int icl_yield_shape = 25, icl_potential_shape = 26, icl_control = 27;

// The column's variant becomes the shape option, and its P1 to P3 fill the shape parameters in the
// order DevShape declares them.
DevShape shape_of(const mech::MaterialColumns& mat, int column) {
  return {mat.variant(column), mat.p(1, column), mat.p(2, column), mat.p(3, column)};
}

}  // namespace

TpParams read_tp_params(const mech::MaterialColumns& mat) {
  TpParams r;
  auto P = [&](int k, int column) { return mat.p(k, column); };
  r.model = mat.variant(icl_elastic);
  r.lc_form = mat.variant(icl_lc);
  r.yield = shape_of(mat, icl_yield_shape);
  r.potential = shape_of(mat, icl_potential_shape);

  r.kappa = P(1, icl_elastic);
  r.kappa_s0 = P(2, icl_elastic);
  r.k_min = P(3, icl_elastic);
  r.s_chi = P(4, icl_elastic);
  r.nu = P(5, icl_elastic);
  r.alpha_ss = P(6, icl_elastic);
  r.alpha_k1 = P(7, icl_elastic);
  r.alpha_k2 = P(8, icl_elastic);
  r.alpha_sp = P(9, icl_elastic);
  r.p_ref = P(10, icl_elastic);

  r.alpha0 = P(1, icl_thermal);
  r.alpha1 = P(2, icl_thermal);
  r.alpha2 = P(3, icl_thermal);
  r.alpha3 = P(4, icl_thermal);
  r.t0 = P(5, icl_thermal);
  r.b = P(6, icl_thermal);
  r.g0 = P(7, icl_thermal);
  r.q_lim = P(8, icl_thermal);
  // Only an exact zero selects the default; any other value, negative included, is taken as given.
  r.a_g = P(9, icl_thermal) == 0.0 ? 0.385 : P(9, icl_thermal);
  r.n_g = P(10, icl_thermal) == 0.0 ? 0.2 : P(10, icl_thermal);

  r.lambda0 = P(1, icl_lc);
  r.lc2 = P(2, icl_lc);
  r.lc3 = P(3, icl_lc);
  r.rho = P(4, icl_lc);
  r.k_ps = P(5, icl_lc);
  r.ps0 = P(6, icl_lc);
  r.beta2 = P(8, icl_lc);

  r.pc = P(1, icl_critical);
  r.m = P(2, icl_critical);
  r.alpha_pot = P(3, icl_critical);
  r.p0_min = P(5, icl_critical);
  r.a0 = P(8, icl_critical);
  r.a1 = P(9, icl_critical);
  r.a2 = P(10, icl_critical);

  r.tol_f = P(1, icl_control);
  r.tol_e = P(2, icl_control);
  r.tol_p = P(3, icl_control);
  r.xi = P(4, icl_control);
  r.p6 = P(6, icl_control);
  r.p7 = P(7, icl_control);
  // Integer parts, the fraction dropped toward zero; out-of-range values are refused by the
  // check, the conversion is kept within int here.
  auto integer_part = [](double x) { return std::isfinite(x) && std::fabs(x) < 1e9 ? static_cast<int>(std::trunc(x)) : -1; };
  // A zero integer part selects the default: P6 = 0.7 truncates to 0, so n_acc is 100. A negative
  // such as -3.5 keeps its integer part -3 here and is left for the check to refuse.
  r.n_acc = integer_part(r.p6) == 0 ? 100 : integer_part(r.p6);
  r.itermaxs = integer_part(r.p7) == 0 ? 10 : integer_part(r.p7);

  // The solid density is read only for the swelling-pressure law.
  r.rho_s = P(2, icl_solid);
  return r;
}

// Messages accumulate, so one material can collect several. The early return skips every check for
// a material whose elastic variant is zero or below.
std::vector<std::string> check_tp_params(const TpParams& prm, int imat) {
  std::vector<std::string> out;
  if (prm.model <= 0) return out;
  auto say = [&](int column, const std::string& text) {
    out.push_back(" Material " + std::to_string(imat) + ", law ICL " + std::to_string(column) + ": " + text);
  };
  auto par = [](int k, double v) {
    std::string text = "P";
    text += std::to_string(k);
    text += " = ";
    text += message_value(v);
    return text;
  };

  // Control of the integration: tolerances above the round-off of the quantities they bound
  // (the yield function in MPa^2, relative errors), and counts that keep the sub-increments
  // of a phase below 2^(P7 + 1).
  auto tolerance = [&](const char* what, int k, double v, double lo) {
    // The test is written as a negated range so that a NaN tolerance also fails.
    if (!(v >= lo && v <= 1.0))
      say(icl_control, std::string(what) + " " + par(k, v) + " must lie in [" + message_value(lo) + ", 1]");
  };
  tolerance("the yield tolerance", 1, prm.tol_f, tp_control::tol_f_min);
  tolerance("the elastic error tolerance", 2, prm.tol_e, tp_control::tol_rel_min);
  tolerance("the plastic error tolerance", 3, prm.tol_p, tp_control::tol_rel_min);
  if (!(prm.xi >= 0.0 && prm.xi <= 1.0))
    say(icl_control, "the fraction " + par(4, prm.xi) + " of the second evaluation must lie in [0, 1]");
  auto count = [&](const char* what, int k, double v, int most) {
    // The check reads the raw P6 and P7 rather than n_acc and itermaxs. So 0.9, whose integer part
    // 0 means the default, passes, while -3.5 with integer part -3 is refused.
    if (!(std::isfinite(v) && std::trunc(v) >= 0.0 && std::trunc(v) <= most))
      say(icl_control, std::string(what) + " " + par(k, v) + " must have an integer part in 0 to " +
                           std::to_string(most));
  };
  count("the acceptance count", 6, prm.p6, tp_control::n_acc_max);
  count("the iteration limit", 7, prm.p7, tp_control::itermaxs_max);

  // Variants.
  const bool model_ok = prm.model >= 1 && prm.model <= 3;
  // Variants 1 and 2 are both accepted as BBM.
  if (!model_ok) say(icl_elastic, "variant " + std::to_string(prm.model) + " is not defined (1 or 2 BBM, 3 VUNT)");
  const bool form_ok = prm.lc_form == 1 || prm.lc_form == 3;
  if (!form_ok) say(icl_lc, "variant " + std::to_string(prm.lc_form) + " is not defined (loading-collapse form 1 or 3)");
  auto shape = [&](const DevShape& sh, int column) {
    if (sh.option < 1 || sh.option > 3) {
      say(column, "variant " + std::to_string(sh.option) + " is not defined (deviatoric-plane shape 1, 2 or 3)");
      return;
    }
    // The angle is in degrees: 30 gives a sine of 0.5 and passes, while 0 or 180 gives no positive
    // sine and is refused.
    if (sh.option == 1 && !(std::sin(sh.p1 * degree) > 0.0))
      say(column, "the friction angle " + par(1, sh.p1) + " of shape 1 must have a positive sine");
    if (sh.option == 2 && !(sh.p2 < 1.0)) say(column, "the factor " + par(2, sh.p2) + " of shape 2 must be below 1");
  };
  shape(prm.yield, icl_yield_shape);
  shape(prm.potential, icl_potential_shape);

  // Elastic law.
  if (!(prm.kappa > 0.0)) say(icl_elastic, "the elastic compressibility " + par(1, prm.kappa) + " must be positive");
  // The missing-shear message is reached only when nu lies in range. At 0.5 or -1, Poisson's ratio
  // yields no shear modulus, so a positive G0 is required instead.
  if (!(prm.nu >= -1.0 && prm.nu <= 0.5))
    say(icl_elastic, "Poisson's ratio " + par(5, prm.nu) + " must lie in [-1, 0.5]");
  else if (prm.g0 <= 0.0 && (prm.nu == 0.5 || prm.nu == -1.0))
    say(icl_elastic, "Poisson's ratio " + par(5, prm.nu) + " gives no shear modulus; give G0 (ICL 22 P7) instead");
  // VUNT uses the bound in max(Kmin, 1/kappa_h) as well, but only BBM is held to a positive k_min.
  if (prm.model != 3 && !(prm.k_min > 0.0))
    say(icl_elastic, "the least bulk modulus " + par(3, prm.k_min) + " of BBM must be positive");
  // The reference stress matters only when the pressure factor is active, meaning |alpha_sp| is at
  // least 1e-10.
  if (std::fabs(prm.alpha_sp) >= 1e-10 && !(prm.p_ref > 0.0))
    say(icl_elastic, "the reference mean stress " + par(10, prm.p_ref) + " of the pressure factor must be positive");

  // Loading-collapse curve.
  if (!(prm.lambda0 > prm.kappa))
    say(icl_lc, "the compressibility " + par(1, prm.lambda0) + " must exceed kappa = " + message_value(prm.kappa));
  else if (prm.lc_form == 1 && !(std::min(prm.lambda0, prm.lc2 * prm.lambda0) > prm.kappa))
    say(icl_lc, "the least compressibility r lambda0 (" + par(2, prm.lc2) + ") must exceed kappa = " + message_value(prm.kappa));
  // The reference pressure pc is checked whatever loading-collapse form is chosen.
  if (!(prm.pc > 0.0)) say(icl_critical, "the reference pressure " + par(1, prm.pc) + " must be positive");
  return out;
}

}  // namespace porvane::mechanics::tp
