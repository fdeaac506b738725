#include "mechanics/laws/law_checks.hpp"

#include <cmath>
#include <sstream>

namespace porvane::mech {

namespace {

std::string number(double x) {
  std::ostringstream s;
  s << x;
  return s.str();
}

const char* const with_advanced = "cannot be combined with an advanced model (ICL 21, 70, 71, 81 or 90)";

bool isotropic_elastic(int v) { return (v >= 1 && v <= 5) || v == 8 || v == 22; }

}  // namespace

std::vector<std::string> check_mech_law_parameters(const MaterialColumns& mat, int imat) {
  std::vector<std::string> msgs;
  auto say = [&](int icl_number, const std::string& text) {
    msgs.push_back(" Material " + std::to_string(imat) + ", law ICL " + std::to_string(icl_number) +
                   ": " + text);
  };
  auto variant_text = [](int v) { return "variant " + std::to_string(v); };
  const bool advanced = advanced_model(mat);

  // Elasticity.
  const int v1 = mat.variant(icl::elasticity);
  if (isotropic_elastic(v1) || v1 == 7) {
    if (isotropic_elastic(v1) && mat.p(1, icl::elasticity) > 0.0) {
      const int k = v1 == 5 ? 4 : v1 == 8 ? 2 : 3;
      const double nu = mat.p(k, icl::elasticity);
      if (!(nu > -1.0 && nu < 0.5))
        say(icl::elasticity, "Poisson's ratio P" + std::to_string(k) + " = " + number(nu) +
                                 " must lie in (-1, 0.5)");
    }
  } else if (v1 == 6 || v1 == 15 || v1 == 16) {
    say(icl::elasticity, variant_text(v1) + " is not available in this build");
  } else {
    say(icl::elasticity, variant_text(v1) + " is not defined");
  }

  // Creep and time-dependent laws: a viscous variant without a law is refused only when the
  // column is in use (P1 + P2 > 0); variant 10 does nothing.
  const int v2 = mat.variant(icl::creep);
  if (viscous_creep(mat) && (v2 <= 0 || v2 == 8 || v2 == 9))
    say(icl::creep, variant_text(v2) + " is not defined");
  else if (creep_in_use(mat))
    say(icl::creep, variant_text(v2) + " is not available in this build");
  if (advanced && time_dependent_creep(mat)) say(icl::creep, variant_text(v2) + " " + with_advanced);

  // Second creep mechanism: variants 1 and 3 (sub-variant 0 or 1 in P10).
  if (second_creep_in_use(mat)) {
    const int v3 = mat.variant(icl::second_creep);
    const double sub = std::trunc(mat.p(10, icl::second_creep));
    if (v3 == 3 && sub != 0.0 && sub != 1.0)
      say(icl::second_creep, "sub-variant P10 = " + number(mat.p(10, icl::second_creep)) +
                                 " of variant 3 is not defined (0 or 1)");
    else if (v3 == 1 || v3 == 3)
      say(icl::second_creep, variant_text(v3) + " is not available in this build");
    else
      say(icl::second_creep, variant_text(v3) + " is not defined");
  }

  // State surface.
  if (state_surface_in_use(mat))
    say(icl::state_surface, "the state-surface elasticity is not available in this build");
  const int v4 = mat.variant(icl::state_surface);
  if (mat.variant(icl::tp) > 0 && (v4 == 2 || v4 == 3))
    say(icl::state_surface, variant_text(v4) + " cannot be combined with the TP model (ICL 21)");

  // Advanced models.
  if (mat.variant(icl::tp) > 0)
    say(icl::tp, "the thermo-plastic model for unsaturated soils (TP) is not available in this build");

  // Damage.
  if (damage_in_use(mat)) {
    if (mat.variant(icl::damage) == 2 && !(mat.p(5, icl::damage) > 0.0))
      say(icl::damage, "the damage scale P5 = " + number(mat.p(5, icl::damage)) +
                           " of variant 2 must be positive");
    if (advanced) say(icl::damage, std::string("damage ") + with_advanced);
  }

  // Elasto-viscoplastic law and viscoplastic mechanisms.
  if (evp_in_use(mat)) {
    say(icl::evp, "the elasto-viscoplastic law is not available in this build");
    if (advanced) say(icl::evp, std::string("the elasto-viscoplastic law ") + with_advanced);
  }
  if (vp_mechanisms_in_use(mat) || mat.p(1, icl::vp_time) > 0.0)
    say(icl::vp_yield, "the viscoplastic mechanisms (ICL 34 to 36) are not available in this build");
  if (advanced && vp_mechanisms_in_use(mat))
    say(icl::vp_yield, std::string("the viscoplastic mechanisms ") + with_advanced);

  if (mat.variant(icl::argillite_a) > 0 || mat.variant(icl::argillite) > 0)
    say(mat.variant(icl::argillite_a) > 0 ? icl::argillite_a : icl::argillite,
        "the ARGILLITE model is not available in this build");
  if (mat.variant(icl::bexm) > 0) say(icl::bexm, "the BExM model is not available in this build");
  if (mat.variant(icl::casm) > 0) say(icl::casm, "the CASM model is not available in this build");
  return msgs;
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
