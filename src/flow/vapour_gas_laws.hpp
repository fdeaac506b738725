// Vapour and gas phase laws: saturated vapour pressure of water with the lowering by dissolved
// salt, its Kelvin correction and inverse, the osmotic pressure, the psychrometric law, the
// density of the gas phase's second component (law ICL 17: dry air or carbon dioxide), the gas
// density, the vapour mass fraction and the gas dissolved in the liquid (Henry's law).
// Pressures in MPa, temperatures in degrees Celsius, densities in kg/m3.
#pragma once

#include <span>

#include "flow/law_frame.hpp"

namespace porvane::flow {

// Lowering factor of the vapour pressure by the salt: for w > 0 the NaCl factor of the
// molality m = 1000 w / 58.5, for w < 0 the factor |w| itself, 1 for w = 0; with its
// derivatives with respect to Pl and T through the salt input.
LawValue vapour_lowering_factor(double t, const SaltInput& salt, bool value_only = false);

// Saturated vapour pressure over the salt solution, Pv = 136075 exp(-5239.7/Tk) f (MPa), with
// dPv/dPl and dPv/dT.
LawValue vapour_pressure(double t, const SaltInput& salt, LawRequest req);

// Temperature (degrees Celsius) at which the pure-water vapour pressure equals pvs * rh: the
// dew point of air of relative humidity rh at the temperature whose saturated pressure is pvs.
double vapour_temp(double pvs, double rh);

// Vapour pressure over the liquid at pressure pl (Kelvin factor against the gas pressure
// 0.1 MPa), lowered by factor when it is positive and by the salt mass fraction w otherwise.
// Value only.
double vapour_pressure_p(double pl, double t, double w, double factor);

// Osmotic pressure of the NaCl solution at global node n (MPa), from each of two arrays of
// nodal unknowns: pi = 2 c 0.00832 Tk with c the solute unknown over the molar mass of NaCl.
struct OsmoticParams {
  int ndf = 1;
  int iordxws = 0;  // position of the solute unknown
  int iordt = 0;    // position of the temperature unknown
  int iopttemp = 0;
  double tcons = 0.0;
};
struct OsmoticPair {
  double pi1 = 0.0;  // from the first array
  double pi2 = 0.0;  // from the second array
};
OsmoticPair osmotic_pressure(const OsmoticParams& prm, std::span<const double> unk1,
                             std::span<const double> unk2, int node);

// Vapour density by the psychrometric law (Kelvin's law over the curved menisci):
// rho_v = 0.018 Pv 1e6/(R Tk) exp(psi), psi = (Pl - Pg) 1e6 (0.018/rho_l)/(R Tk).  pv carries
// the vapour pressure with dPv/dPl and dPv/dT; rho_l is held constant.  iflag2 = 3 takes the
// suction against the reference gas pressure 0.1 MPa.
LawValue psychrometric_law(double pl, double pg, double t, const LawValue& pv, double rho_l,
                           LawRequest req, const LawOptions& opt);

// Values that the gas-density and dissolved-gas laws keep from call to call (one per run,
// shared by all materials; the last call that sets one wins).
struct GasLawMemory {
  double ma = 0.02895;  // molar mass of the gas component (gas density)
  double rg = 8.314;    // gas constant of the gas density
  double mw = 0.018;    // molar mass of water
  double mh = 0.02895;  // molar mass of the dissolved component
  double h = 10000.0;   // Henry constant (MPa)
  double rh = 8.314;    // gas constant of the dissolved-gas law
};

// Density of the gas phase's non-vapour component (law ICL 17, variant v): ideal gas at the
// pressure pg - pr less the vapour (default), exponential (2), or carbon dioxide (4, by p8:
// -999 ideal gas, cubic join and exponential; -888 exponential; -777 tabulated fit; otherwise
// the Redlich-Kwong equation of state).  rho_v carries the vapour density and its derivatives.
// A gas-pressure flag of 2 (gas pressure as the vapour pressure plus the unknown) selects the
// simpler slopes of that formulation.
LawValue gas_density(int v, LawParams p, double pg, double t, const LawValue& rho_v,
                     LawRequest req, double pr, GasLawMemory& mem);

// a + b + c; the derivatives those of a and b (c has none).
LawValue gas_density_sum(const LawValue& a, const LawValue& b, double c, bool value_only);

// Mass fraction of vapour in the gas, rho_v/(rho_a + rho_v + rho_c).
LawValue vapour_mass_fraction(const LawValue& rho_v, const LawValue& rho_a, double rho_c,
                              LawRequest req);

// Mass of the gas component dissolved per mass of liquid water (Henry's law, law ICL 17), from
// the density rho_a of the component in the gas and its derivatives.
LawValue dissolved_air(int v, LawParams p, double t, double pg, const LawValue& rho_a,
                       LawRequest req, GasLawMemory& mem);

// Carbon-dioxide density of ICL 17 variant 4 (by p8) without vapour, with its derivatives with
// respect to gas pressure and temperature; it also sets the saved molar mass and gas constant
// as gas_density does.
struct Co2Density {
  double rho = 0.0;
  double drho_dpg = 0.0;
  double drho_dt = 0.0;
};
Co2Density co2_density(LawParams p, double pg, double t, GasLawMemory& mem);

}  // namespace porvane::flow
