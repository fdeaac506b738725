// Creep and time-dependent laws: the viscous laws of ICL 2 (rock-salt creep of the
// fluid-assisted kind, constant, saturation- and stress-dependent and aging viscosities), the
// viscoelastic Kelvin, Maxwell and Burgers elements of ICL 2 variants 11 to 16 (isotropic and
// cross-anisotropic), and the non-linear second creep mechanism of ICL 3 (power law of rock
// salt on porosity-dependent viscosities, work-hardening creep).
//
// Every law gives a strain rate (1/s) and its rate compliance (its derivative with respect to
// the stress, 1/(MPa s)); the law driver turns them into increments over the step.
// Viscosities in MPa s, stresses in MPa (tension positive), temperatures in degrees Celsius
// with T = t + 273.15 K and R = 8.3143 J/(mol K).
#pragma once

#include <string_view>

#include "base/fview.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

inline constexpr double gas_constant = 8.3143;
inline constexpr double kelvin_offset = 273.15;

// Creep coefficients: deviatoric eta_d and volumetric eta_v (the larger, the slower; 1e30
// stands for no creep) and tau = d ln(rate)/dT.
struct CreepViscosities {
  double eta_d = 0.0;
  double eta_v = 0.0;
  double tau = 0.0;
  // Third form only: the void ratio lies beyond one of the limits emaxv, emaxd, enat.
  bool limits_exceeded = false;
};

// The records of the stop for salt limits that the void ratio exceeds: those of the second
// creep mechanism (salt_creep) and those of the fluid-assisted salt creep of ICL 2.
namespace salt_records {
inline constexpr std::string_view fatal = " FATAL ERROR ";
inline constexpr std::string_view inconsistent = " creep parameters for salt are inconsistent:";
inline constexpr std::string_view lesser = " emaxv, emaxd or enat is lesser than e      ";
inline constexpr std::string_view lesser_icl2 = " emaxv, emaxd or enat is lesser than e ";
}  // namespace salt_records

// Coefficients of the second creep mechanism of rock salt from the ICL 3 column par(1..10):
// rate factor A(T) = P1 exp(-P2/(R T)), stress exponent n = P3, and one of three
// porosity-dependent forms chosen by P10 (1: exponential in powers of e; 2: the porous
// aggregate form with its factor beta; any other value: the same with the limits emaxv,
// emaxd, enat).  e is the porosity measure of the point: the third form lowers it to emaxv
// (in the caller's variable).  A positive limit replaces emaxd and enat.  eta_d is divided by
// P4 and eta_v by P5 when they are positive.  Pure; limits_exceeded asks the caller to stop.
CreepViscosities salt_creep(FView<const double, 1> par, double temperature, double& e,
                            double limit);
// The constant viscosities of the linear creep laws of ICL 2 from their column: eta_d = P2,
// eta_v = P1, tau = 0.
CreepViscosities copy_creep_par(FView<const double, 1> par);

// The time-dependent laws of ICL 2, variants 11 to 16, at the stress sig: the isotropic
// Kelvin element (11), Kelvin element and Maxwell dashpot in series (12; with the elastic law
// a Burgers body), the same with a stress-dependent Kelvin modulus (16), a cross-anisotropic
// dashpot (13), a cross-anisotropic Kelvin element (14), and a cross-anisotropic Maxwell
// dashpot with a cross-anisotropic Kelvin element (15).  par is the ICL 2 column.  Adds the
// strain rate to rate_sum and the rate compliance to compliance_sum; writes the rate of the
// Kelvin element alone to kelvin_rate.  The Kelvin strain at the start of the step is
// hv(9..14); the compliance of a Kelvin element is the implicit one over the step dtime,
// (D(dashpot) + dtime D(spring))^-1, its rate the explicit one.  alpha, beta orient the
// cross-anisotropic elements (radians); ndim chooses the 3-D or the 2-D elements.  Other
// variants leave every output as it was.
void visco_laws(int variant, FView<const double, 1> par, FView<const double, 1> sig,
                Vec6& rate_sum, Mat6& compliance_sum, double dtime, Vec6& kelvin_rate,
                FView<const double, 1> hv, double alpha, double beta, int ndim);

// Fixed Poisson's ratio of every element of variant 15, by dimension.
double visco15_poisson(int ndim);

}  // namespace porvane::mech
