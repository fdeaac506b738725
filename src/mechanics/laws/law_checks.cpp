#include "mechanics/laws/law_checks.hpp"

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "base/fatal.hpp"
#include "mechanics/laws/creep_laws.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"

namespace porvane::mech {

namespace {

const char* const with_advanced = "cannot be combined with an advanced model (ICL 21, 70, 71, 81 or 90)";

bool isotropic_elastic(int v) { return (v >= 1 && v <= 5) || v == 8 || v == 22; }

// A cross-anisotropic element as its parameters are named in the messages: the symbols of
// its five values and where each comes from ("P3", or the fixed value).
struct NamedElement {
  std::string what;  // "variant 14 Kelvin spring", ...
  CrossAnisotropic m;
  std::array<std::string, 5> source;
  bool dashpot = false;
};

// The faults of a cross-anisotropic element that is not positive definite.
void cross_anisotropic_faults(const NamedElement& el, std::vector<std::string>& faults) {
  const std::array<std::string, 5> symbol =
      el.dashpot ? std::array<std::string, 5>{"eta1", "eta2", "nu1", "nu2", "etaG"}
                 : std::array<std::string, 5>{"E1", "E2", "nu1", "nu2", "G2"};
  auto named = [&](int k) {
    return symbol[static_cast<std::size_t>(k)] + " " + el.source[static_cast<std::size_t>(k)];
  };
  const double value[5] = {el.m.e1, el.m.e2, el.m.nu1, el.m.nu2, el.m.g2};
  for (int k : {0, 1, 4})
    if (!(value[k] > 0.0))
      faults.push_back(el.what + ": " + named(k) + " = " + message_value(value[k]) + " must be positive");
  if (!(el.m.nu1 > -1.0))
    faults.push_back(el.what + ": " + named(2) + " = " + message_value(el.m.nu1) + " must be above -1");
  if (el.m.e1 > 0.0 && el.m.e2 > 0.0 && !(xaniso_determinant(el.m) > 0.0))
    faults.push_back(el.what + ": 1 - " + symbol[2] + " - 2 (" + symbol[0] + "/" + symbol[1] + ") " +
                     symbol[3] + "^2 = " + message_value(xaniso_determinant(el.m)) +
                     " must be positive (" + el.source[0] + ", " + el.source[1] + ", " +
                     el.source[2] + ", " + el.source[3] + ")");
}

// The salt limits emaxv, emaxd, enat of a porosity measure that the creep laws check at every
// evaluation: with emaxv <= 0 while the limits are set, every positive porosity measure
// exceeds them.
bool salt_limits_unusable(double emaxv, double emaxd, double enat) {
  if (enat < 1e-15) enat = emaxd;
  return !(emaxv > 0.0) && emaxv + emaxd + enat > 0.0;
}

// The elasto-viscoplastic law (ICL 33) with P1 > 0: the variants and the parameters its
// surfaces cannot do without.
template <class Say>
void check_evp(const MaterialColumns& mat, Say say) {
  auto P = [&](int k) { return mat.p(k, icl::evp); };
  auto par = [&](int k) {
    std::string text = "P";
    text += std::to_string(k);
    text += " = ";
    text += message_value(P(k));
    return text;
  };
  const int v = mat.variant(icl::evp);
  const std::string of = " of variant " + std::to_string(v);
  if (v < 1 || v > 29) {
    say("variant " + std::to_string(v) + " is not defined");
    return;
  }
  if (v == 3 && P(8) > 0.0 && !(mat.p(1, icl::second_creep) > 0.0))
    say("variant 3 with P8 > 0 takes its viscosity from the salt creep law of ICL 3, whose P1 must be positive");
  if ((v == 4 || v == 5) && !(P(10) >= 0.0 && P(10) <= 3.0))
    say("the slope " + par(10) + of + " must lie in [0, 3]");
  if (v == 7 && P(9) == 0.0) say("the width P9" + of + " must not be 0");
  // Rounded Mohr-Coulomb: the rounding divides by sin phi; the corners need theta_T < 30.
  auto friction = [&](int k) {
    if (!(P(k) > 0.0 && P(k) < 90.0)) say("the friction angle " + par(k) + of + " must lie in (0, 90) degrees");
  };
  auto transition = [&](int k, double threshold) {
    if (P(k) > threshold && !(P(k) < 30.0)) say("the transition angle " + par(k) + of + " must be below 30 degrees");
  };
  if (v == 11 || v == 12 || v == 15 || v == 16) friction(6);
  if (v == 12 && P(4) > 1e-25) friction(8);
  if (v == 11 || v == 16) transition(7, 1e-25);
  if (v == 15 && P(7) == 0.0) say("the normal-stress scale P7" + of + " must not be 0");
  if (v == 20 || v == 22) transition(8, 1e-10);
  if (v >= 20) {
    const int k = v % 2 == 0 ? 7 : 9;
    if (!(P(k) > 0.0)) say("the uniaxial compressive strength " + par(k) + of + " must be positive");
  }
}

// The joint laws (ICL 1 variants 15 and 16) divide by their stiffnesses, the joint width and,
// when they slide, the reference normal stress of the dilatancy.
template <class Say>
void check_joint_parameters(const MaterialColumns& mat, Say say) {
  const int v = mat.variant(icl::elasticity);
  auto positive = [&](int icl_number, int k, const char* what) {
    const double x = mat.p(k, icl_number);
    if (!(x > 0.0)) say(icl_number, std::string(what) + " P" + std::to_string(k) + " = " + message_value(x) +
                                        " of variant " + std::to_string(v) + " must be positive");
  };
  positive(icl::elasticity, 1, "the normal stiffness factor");
  positive(icl::elasticity, 2, "the shear stiffness");
  positive(icl::elasticity, 3, "the modulus along the joint");
  if (v == 15) positive(icl::elasticity, 7, "the joint width");
  const bool sliding = v == 15 ? mat.p(9, icl::elasticity) != 1.0 : mat.variant(icl::vp_time) != 0;
  if (sliding) positive(icl::vp_time, 10, "the reference normal stress");
}

// The viscoplastic mechanisms: their fluidity, the reference of the viscosity function and,
// with the suction (P2 of ICL 36 > 0), the loading-collapse curve and the suction factor K.
template <class Say>
void check_vp_parameters(const MaterialColumns& mat, Say say) {
  // The exponents N of the viscosity function (P2 of ICL 34) and n of the yield function (P1
  // of ICL 35) are the integer parts of their parameters, the powers taken by repeated
  // products: whole numbers from 0 to max_vp_exponent.
  auto exponent = [&](int icl_number, int k, const char* name) {
    const double x = mat.p(k, icl_number), whole = std::trunc(x);
    if (!(whole >= 0.0 && whole <= max_vp_exponent))
      say(icl_number, std::string("the exponent ") + name + " = P" + std::to_string(k) + " = " + message_value(x) +
                          " (its integer part) must lie in [0, " + std::to_string(max_vp_exponent) + "]");
  };
  exponent(icl::vp_time, 2, "N");
  exponent(icl::vp_yield, 1, "n");
  if (!(mat.p(1, icl::vp_time) > 0.0))
    say(icl::vp_time, "the viscoplastic mechanisms (P1 of ICL 35 > 0) need the fluidity P1 = " +
                          message_value(mat.p(1, icl::vp_time)) + " of ICL 34 to be positive");
  if (mat.p(3, icl::vp_time) == 0.0)
    say(icl::vp_time, "the reference yield value F0 = P3 of the viscoplastic mechanisms cannot be 0");
  const double kappa = mat.p(1, icl::vp_suction), lambda0 = mat.p(2, icl::vp_suction);
  if (!(lambda0 > 0.0)) return;
  const int v = mat.variant(icl::vp_suction);
  if (v < 1 || v > 3)
    say(icl::vp_suction, "variant " + std::to_string(v) + " of the loading-collapse curve is not defined (1, 2 or 3)");
  if (lambda0 == kappa)
    say(icl::vp_suction, "lambda0 = P2 = " + message_value(lambda0) + " must differ from kappa = P1");
  if (v == 1 && !(mat.p(5, icl::vp_suction) > 0.0))
    say(icl::vp_suction, "the reference pressure pc = P5 = " + message_value(mat.p(5, icl::vp_suction)) +
                             " of variant 1 must be positive");
  if (mat.p(5, icl::vp_yield) > 0.0 && mat.p(10, icl::vp_yield) < 0.0)
    say(icl::vp_yield, "K0 = P10 = " + message_value(mat.p(10, icl::vp_yield)) +
                           " cannot be negative with K_inf = P5 > 0");
}

}  // namespace

std::vector<std::string> check_mech_law_parameters(const MaterialColumns& mat, int imat, int ndim) {
  std::vector<std::string> msgs;
  auto say = [&](int icl_number, const std::string& text) {
    msgs.push_back(" Material " + std::to_string(imat) + ", law ICL " + std::to_string(icl_number) +
                   ": " + text);
  };
  auto variant_text = [](int v) { return "variant " + std::to_string(v); };
  const bool advanced = advanced_model(mat);

  // Elasticity.
  const int v1 = mat.variant(icl::elasticity);
  // A Biot coefficient other than 1 (P7 of variants 1 and 6 when positive) enters only the
  // linear elastic terms; the creep, state-surface and viscoplastic laws take the net stress
  // with a coefficient of 1.
  if ((v1 == 1 || v1 == 6) && mat.p(7, icl::elasticity) > 0.0 && mat.p(7, icl::elasticity) != 1.0) {
    double others = 0.0;
    for (int k : {icl::creep, icl::second_creep, icl::state_surface, icl::evp, icl::vp_time,
                  icl::vp_yield, icl::vp_suction})
      others += std::abs(mat.p(1, k));
    if (others > 0.0) {
      say(icl::elasticity, "Biot implemented for linear elasticity ICL = 1");
      say(icl::elasticity, "Not implemented for ICL = 2, 3, 4, 33, 34-35-36");
    }
  }
  if (isotropic_elastic(v1) || v1 == 7) {
    if (isotropic_elastic(v1) && mat.p(1, icl::elasticity) > 0.0) {
      const int k = v1 == 5 ? 4 : v1 == 8 ? 2 : 3;
      const double nu = mat.p(k, icl::elasticity);
      if (!(nu > -1.0 && nu < 0.5))
        say(icl::elasticity, "Poisson's ratio P" + std::to_string(k) + " = " + message_value(nu) +
                                 " must lie in (-1, 0.5)");
    }
  } else if (v1 == 6) {
    auto p = [&](int k) { return mat.p(k, icl::elasticity); };
    if (ndim != 2 && ndim != 3)
      say(icl::elasticity, "variant 6 (cross-anisotropic) needs a two- or three-dimensional problem");
    std::vector<std::string> faults;
    cross_anisotropic_faults({"variant 6", {p(1), p(2), p(3), p(4), p(8)}, {"P1", "P2", "P3", "P4", "P8"}},
                             faults);
    for (const std::string& f : faults) say(icl::elasticity, f);
  } else if (v1 == 15 || v1 == 16) {
    check_joint_parameters(mat, [&](int icl_number, const std::string& text) { say(icl_number, text); });
  } else {
    say(icl::elasticity, variant_text(v1) + " is not defined");
  }

  // Creep and time-dependent laws: a viscous variant without a law is refused only when the
  // column is in use (P1 + P2 > 0); variant 10 does nothing.  Viscosities divide the stress,
  // so they must be positive; the elements of the viscoelastic variants must be positive
  // definite.
  const int v2 = mat.variant(icl::creep);
  {
    auto p = [&](int k) { return mat.p(k, icl::creep); };
    auto positive = [&](std::initializer_list<std::pair<int, const char*>> items) {
      for (const auto& [k, name] : items)
        if (!(p(k) > 0.0))
          say(icl::creep, variant_text(v2) + ": the " + name + " P" + std::to_string(k) + " = " +
                              message_value(p(k)) + " must be positive");
    };
    auto poisson = [&](int k) {
      if (!(p(k) > -1.0 && p(k) < 0.5))
        say(icl::creep, variant_text(v2) + ": Poisson's ratio P" + std::to_string(k) + " = " +
                            message_value(p(k)) + " must lie in (-1, 0.5)");
    };
    auto elements = [&](std::initializer_list<NamedElement> els) {
      if (ndim != 2 && ndim != 3)
        say(icl::creep, variant_text(v2) + " (cross-anisotropic) needs a two- or three-dimensional problem");
      std::vector<std::string> faults;
      for (const NamedElement& el : els) cross_anisotropic_faults(el, faults);
      for (const std::string& f : faults) say(icl::creep, f);
    };
    const std::string nu = message_value(visco15_poisson(ndim));
    if (viscous_creep(mat)) {
      switch (v2) {
        case 1:
          positive({{1, "grain size"}});
          if (salt_limits_unusable(p(7), p(8), p(9)))
            say(icl::creep, "variant 1: emaxv P7 = " + message_value(p(7)) +
                                " must be positive when emaxd P8 or enat P9 is set");
          break;
        case 2: case 3: case 4: case 5: case 7:
          positive({{1, "bulk viscosity"}, {2, "shear viscosity"}});
          break;
        case 6:
          positive({{5, "ratio of shear to bulk viscosity"}});
          break;
        default:
          say(icl::creep, variant_text(v2) + " is not defined");
      }
    }
    switch (v2) {
      case 11:
        poisson(2);
        positive({{3, "bulk viscosity of the Kelvin dashpot"}, {4, "shear viscosity of the Kelvin dashpot"}});
        break;
      case 12:
        poisson(4);
        [[fallthrough]];
      case 16:
        positive({{1, "bulk viscosity of the Maxwell dashpot"}, {2, "shear viscosity of the Maxwell dashpot"},
                  {5, "bulk viscosity of the Kelvin dashpot"}, {6, "shear viscosity of the Kelvin dashpot"}});
        break;
      case 13:
        elements({{"variant 13 dashpot", {p(1), p(2), p(3), p(4), p(5)}, {"P1", "P2", "P3", "P4", "P5"}, true}});
        break;
      case 14:
        elements({{"variant 14 Kelvin spring", {p(1), p(2), p(3), p(4), p(5)}, {"P1", "P2", "P3", "P4", "P5"}},
                  {"variant 14 Kelvin dashpot", {p(6), p(7), p(3), p(4), p(8)}, {"P6", "P7", "P3", "P4", "P8"}, true}});
        break;
      case 15: {
        const double n = visco15_poisson(ndim);
        elements({{"variant 15 Maxwell dashpot", {p(1), p(2), n, n, p(3)}, {"P1", "P2", nu, nu, "P3"}, true},
                  {"variant 15 Kelvin spring", {p(4), p(5), n, n, p(6)}, {"P4", "P5", nu, nu, "P6"}},
                  {"variant 15 Kelvin dashpot", {p(7), p(8), n, n, p(9)}, {"P7", "P8", nu, nu, "P9"}, true}});
        break;
      }
      default:
        if (v2 > 16) say(icl::creep, variant_text(v2) + " is not defined");
    }
  }
  if (advanced && time_dependent_creep(mat)) say(icl::creep, variant_text(v2) + " " + with_advanced);

  // Second creep mechanism: variants 1 and 3 (sub-variant 0 or 1 in P10).  The salt
  // coefficients of the third form check the porosity measure against their limits; the
  // elasto-viscoplastic law of variant 3 with P8 > 0 takes them too, with P8 for emaxd and
  // enat.
  const int v3 = mat.variant(icl::second_creep);
  auto salt_form3 = [&] {
    const double p10 = mat.p(10, icl::second_creep);
    return std::fabs(p10 - 1.0) >= 1e-10 && std::fabs(p10 - 2.0) >= 1e-10;
  };
  const double emaxv = mat.p(7, icl::second_creep);
  if (second_creep_in_use(mat)) {
    const double sub = std::trunc(mat.p(10, icl::second_creep));
    if (v3 == 3 && sub != 0.0 && sub != 1.0)
      say(icl::second_creep, "sub-variant P10 = " + message_value(mat.p(10, icl::second_creep)) +
                                 " of variant 3 is not defined (0 or 1)");
    else if (v3 == 1) {
      if (salt_form3() && salt_limits_unusable(emaxv, mat.p(8, icl::second_creep), mat.p(9, icl::second_creep)))
        say(icl::second_creep, "emaxv P7 = " + message_value(emaxv) + " must be positive when emaxd P8 or enat P9 is set");
    } else if (v3 != 3)
      say(icl::second_creep, variant_text(v3) + " is not defined");
    // Variant 3 keeps its creep work in history variables 1 and 2, where the laws whose
    // strains the driver keeps write their volumetric strain.
    if (v3 == 3 && (damage_in_use(mat) || time_dependent_creep(mat) || evp_in_use(mat) ||
                    vp_mechanisms_in_use(mat)))
      say(icl::second_creep, "variant 3 cannot be combined with damage (ICL 32), ICL 2 variants"
                             " above 10, ICL 33 or the viscoplastic mechanisms: their history"
                             " variables would overlap");
  }
  const double evp_limit = mat.p(8, icl::evp);
  if (evp_in_use(mat) && mat.variant(icl::evp) == 3 && evp_limit > 0.0 && salt_form3() &&
      salt_limits_unusable(emaxv, evp_limit, evp_limit))
    say(icl::second_creep, "emaxv P7 = " + message_value(emaxv) +
                               " must be positive for the salt creep of ICL 33 variant 3 (P8 > 0)");

  // State surface (not evaluated for the joint laws, which supply the whole point).
  if (state_surface_in_use(mat) && !orientation_elastic(mat)) {
    const int v = mat.variant(icl::state_surface);
    if (v < 1 || v > 5) say(icl::state_surface, variant_text(v) + " is not defined");
    if (mat.p(1, icl::state_surface) > 0.0)
      say(icl::state_surface, "a1 = P1 = " + message_value(mat.p(1, icl::state_surface)) +
                                  " of the state surface cannot be positive");
  }
  const int v4 = mat.variant(icl::state_surface);
  if (mat.variant(icl::tp) > 0 && (v4 == 2 || v4 == 3))
    say(icl::state_surface, variant_text(v4) + " cannot be combined with the TP model (ICL 21)");

  // Damage.
  if (damage_in_use(mat)) {
    if (mat.variant(icl::damage) == 2 && !(mat.p(5, icl::damage) > 0.0))
      say(icl::damage, "the damage scale P5 = " + message_value(mat.p(5, icl::damage)) +
                           " of variant 2 must be positive");
    if (advanced) say(icl::damage, std::string("damage ") + with_advanced);
  }

  // Elasto-viscoplastic law and viscoplastic mechanisms.
  if (evp_in_use(mat)) {
    check_evp(mat, [&](const std::string& text) { say(icl::evp, text); });
    if (advanced) say(icl::evp, std::string("the elasto-viscoplastic law ") + with_advanced);
    // Its variants 1 to 10 but 5 read and write their hardening values in history variables 5
    // to 8, where the viscoplastic mechanisms keep X and Y.
    const int v33 = mat.variant(icl::evp);
    if (v33 >= 1 && v33 <= 10 && v33 != 5 && vp_mechanisms_in_use(mat) && !orientation_elastic(mat))
      say(icl::evp, variant_text(v33) + " cannot be combined with the viscoplastic mechanisms (ICL 34 to"
                                        " 36): their history variables 5 to 8 would overlap");
  }
  if (vp_mechanisms_in_use(mat) && !orientation_elastic(mat))
    check_vp_parameters(mat, [&](int icl_number, const std::string& text) { say(icl_number, text); });
  if (advanced && vp_mechanisms_in_use(mat))
    say(icl::vp_yield, std::string("the viscoplastic mechanisms ") + with_advanced);

  return msgs;
}

std::vector<std::string> check_mech_law_element(const MaterialColumns& mat, int imat, int iel,
                                                int ndim, int ltype) {
  if (mat.variant(icl::elasticity) != 16 || (ndim == 2 && ltype == 16)) return {};
  const std::string kind = ndim == 2 ? "" : std::to_string(ndim) + "-D ";
  return {" Material " + std::to_string(imat) + ", law ICL 1: variant 16 needs two-dimensional joint"
          " elements (type 16); element " + std::to_string(iel) + " is of " + kind + "type " +
          std::to_string(ltype)};
}

std::vector<std::string_view> history_slot_shortage(const MaterialColumns& mat, int nhv) {
  struct Requirement {
    bool applies;
    int nhv;
    std::string_view first, second;
  };
  const int tp = mat.variant(icl::tp), v4 = mat.variant(icl::state_surface);
  const int casm = mat.variant(icl::casm);
  const Requirement table[] = {
      {tp == 1 || tp == 2, 18, " Error, nhv should be equal 18     ", " Model BBM needs history variables"},
      {tp == 3, 21, " Error, nhv should be equal 21     ", " Model VUNT needs history variables"},
      {mat.variant(icl::argillite) > 0 || mat.variant(icl::argillite_a) > 0, 82,
       " Error, nhv should be equal 82    ", " Model ARGILLITE needs history var."},
      {mat.variant(icl::bexm) > 0, 80, " Error, nhv should be equal 80    ", " Model BExM needs history var."},
      {casm >= 1 && casm <= 4, 30, " Error, nhv should be equal to 30    ", " Model CASM needs history var"},
      {mat.p(1, icl::vp_time) > 0.0 || evp_in_use(mat) || vp_mechanisms_in_use(mat), 20,
       nhv_records::at_least_20, nhv_records::mech_model},
      {v4 == 2 || v4 == 3, 4, nhv_records::at_least_4, nhv_records::mech_model},
      {v4 == 4, 9, nhv_records::at_least_9, nhv_records::mech_model},
      // The driver keeps the inelastic strains of damage and of the time-dependent laws in
      // hv(1..4) and hv(15..20); the orientation-dependent laws use slots up to 20; the work-
      // hardening creep mechanism keeps its work in hv(1..2).
      {damage_in_use(mat), 20, nhv_records::at_least_20, nhv_records::damage_model},
      {time_dependent_creep(mat), 20, nhv_records::at_least_20, nhv_records::mech_model},
      {orientation_elastic(mat), 20, nhv_records::at_least_20, nhv_records::mech_model},
      {mat.variant(icl::second_creep) == 3, 2, nhv_records::at_least_2, nhv_records::mech_model},
  };
  for (const Requirement& r : table)
    if (r.applies && nhv < r.nhv) return {r.first, r.second, nhv_records::stops};
  if (tp > 0 && v4 == 4 && nhv < 21) return {" increase nhv, nhv=21, stop"};
  return {};
}

}  // namespace porvane::mech
