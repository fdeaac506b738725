// The steps of the law driver, one function per law, and what the laws of one evaluation
// share.  The driver calls them in a fixed order; each adds its part to the results and may
// end the evaluation by setting a status.  A law a build lacks would be a function that
// reports itself not available (not_available) when the material uses it.
#pragma once

#include <initializer_list>
#include <string_view>

#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/law_driver.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

// Largest damage: the shear stiffness keeps at least a millionth of its undamaged value.
inline constexpr double damage_cap = 0.999999;

// Values the laws of one evaluation share, formed at the driver's entry and gone at its return.
struct LawContext {
  // Derivative switches: liquid pressure, gas pressure, temperature.
  bool liquid = false, gas = false, temperature = false;
  // Damage factor 1/(1 - D); damage weakens the shear stiffness and the shear viscosities.
  double dfactor = 1.0;
  // Set by the laws whose strains the history update keeps (damage, the time-dependent laws,
  // the elasto-viscoplastic law, the viscoplastic mechanisms).
  bool evp_active = false;
  // Strain rate of the Kelvin elements of the time-dependent laws (zero unless they act).
  Vec6 visc_incr;
  // Porosity measure e = (phi - phi0)/(1 + phi0 - phi) of the salt laws and of damage.
  double xpor = 0.0;
  // The material's tensile shift (P10 of ICL 1 with variant 1, else 0) and the reference
  // porosity of the modulus formula (P4 of ICL 1 variants 1, 3, 4 with E0 > 0, else 0), which
  // the elasto-viscoplastic law reads.
  double sigma_t = 0.0;
  double phi_modulus = 0.0;
  // Work vectors of the laws.
  Vec6 wvec1, wvec2;
};

// The context of one evaluation: switches, damage factor 1, porosity measure, the material's
// elastic reference values.
LawContext start_context(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt);

// Ends the evaluation: the material asks for a law this build does not have.
inline void not_available(LawResult& out, std::string_view law) {
  out.status = LawStatus::not_available;
  out.law = law;
}
// Ends the evaluation with the records of a stop.
inline void law_stop(LawResult& out, std::initializer_list<std::string_view> lines) {
  out.status = LawStatus::stop;
  out.nstop_lines = 0;
  for (std::string_view l : lines) out.stop_lines[static_cast<std::size_t>(out.nstop_lines++)] = l;
}

// Modulus and Poisson's ratio of the isotropic elastic variants (1 to 5, 8, 22) for E0 > 0.
struct ElasticModuli {
  double modulus = 0.0;
  double poisson = 0.0;
  bool defined = false;  // false for a variant without a formula
};
ElasticModuli elastic_moduli(const MaterialColumns& mat, const LawPoint& pt);

// Isotropic compliance of modulus E and Poisson's ratio nu with the shear modulus divided by
// dfactor: normal block 1/(3G) + 1/(9K) on the diagonal and 1/(9K) - 1/(6G) off it, 1/G on
// the shear diagonal, every other entry 0.
void isotropic_compliance(double modulus, double poisson, double dfactor, Mat6& ce);

// Damage (ICL 32): the damage factor, and damage D into hv(3) for the threshold variant.
void damage_law(const MaterialColumns& mat, const LawPoint& pt, LawContext& ctx, LawResult& out);
// Elasticity (ICL 1): the elastic compliance; variant 22 leaves its trace record.
void elastic_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                 LawContext& ctx, LawResult& out);
// Cross-anisotropic elasticity (ICL 1 variant 6): the compliance in the element's axes.
void cross_anisotropic_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                           LawContext& ctx, LawResult& out);
// Orientation-dependent elasticity (ICL 1 variants 15, 16): the whole point.
void orientation_elastic_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                             LawContext& ctx, LawResult& out);
// Creep and time-dependent laws (ICL 2).
void creep_laws(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                LawContext& ctx, LawResult& out);
// Second creep mechanism (ICL 3).
void second_creep_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                      LawContext& ctx, LawResult& out);
// Elasto-viscoplastic law (ICL 33).
void evp_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
             LawContext& ctx, LawResult& out);
// Viscoplastic mechanisms (ICL 34 to 36).
void vp_mechanisms(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                   LawContext& ctx, LawResult& out);
// State surface (ICL 4): its compliance and strain are added after the time scaling.
void state_surface_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                       LawContext& ctx, LawResult& out);

// Steps of the driver between the rate laws and the state surface.
// The inelastic compliance of the normal block into the derivative with respect to the larger
// pressure (liquid when equal), when that derivative is formed.
void pressure_coupling(const LawPoint& pt, const LawContext& ctx, LawResult& out);
// Rates into increments over the step.
void time_scaling(const LawStep& step, LawContext& ctx, LawResult& out);
// End-of-step history values of the inelastic strains, when the laws ask for them and the
// caller lets the point's history be written.
void history_update(const LawPoint& pt, const LawContext& ctx, LawResult& out);

}  // namespace porvane::mech
