// Liquid and solid phase properties: salt solubility of a saturated brine, liquid density
// (law ICL 15, always material 1) with its dissolved-gas correction, solid density (ICL 10),
// liquid viscosity (ICL 16, material 1) and gas viscosity (ICL 18, material 1).
// Viscosities in MPa s, densities in kg/m3.
#pragma once

#include "flow/law_frame.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

// Salt mass fraction of NaCl brine at saturation, w(T) (T in degrees Celsius), with dw/dT
// (dw/dPl = 0).  iflag4 = 27 fixes it at 0.05.
LawValue salt_solubility(double t, int iflag4, LawRequest req);

// Liquid density of variant v (itycl(15, 1)) from parcl(., 15, 1): exponential (default, 4),
// linear (2), with a temperature-dependent expansion (5) or the Tanaka water density (6);
// with dRho/dPl and dRho/dT through the salt input.  Variant 3 is refused: the run stops.
LawValue liquid_density(Channels& ch, int v, LawParams p, double t, double pl,
                        const SaltInput& salt, LawRequest req);

// Variant 4 only: the density corrected for the mass fraction xd of dissolved gas of molar
// mass p6; the density of every other variant is returned unchanged.
double liquid_density_corr(int v, LawParams p, double t, double rho, double xd);

// Solid density (ICL 10): inputs and requests.
struct SolidInput {
  double t = 0.0;    // temperature
  double p = 0.0;    // mean pressure or stress input (MPa)
  double x = 0.0;    // solute content of the caller (0 when none)
  double pg = 0.0;
  double pl = 0.0;
  double phi = 0.0;  // porosity
};
struct SolidRequest {
  int ft = 0;  // iopttemp
  int fp = 0;  // ioptdispl
  int fx = 0;  // ioptxws
  bool value_only = false;
};
struct SolidDensity {
  double rho = 0.0;
  double drho_dt = 0.0;
  double drho_dp = 0.0;
  double drho_dx = 0.0;
};
SolidDensity solid_density(LawParams p, const SolidInput& in, SolidRequest req);
// Whether the solid density with the column p reads the porosity (a total mean stress input,
// P10 > 0.01); when false, the result is the same bit for bit whatever the porosity.
inline bool solid_density_reads_porosity(LawParams p) { return p(10) > 0.01; }

// Liquid viscosity A exp(B/Tk) with the NaCl factor, from parcl(., 16, 1).
LawValue liquid_viscosity(LawParams p, double t, const SaltInput& salt, LawRequest req);

// Gas viscosity of variant v (itycl(18, 1)) from parcl(., 18, 1): dry air with the Klinkenberg
// correction by the effective gas permeability kg (default), A exp(B/Tk) (2), or carbon
// dioxide by the Fenghour-Wakeham-Vesovic correlation on the Redlich-Kwong density (4).  The
// default form raises a gas pressure below 1e-25 to 1e-9 in the caller's pg.
LawValue gas_viscosity(int v, LawParams p, double t, double& pg, double kg, LawRequest req);

}  // namespace porvane::flow
