// Diffusion coefficients (vapour in the gas, law ICL 11; dissolved air in the liquid, ICL 12),
// specific energies of the phases (solid, liquid with freezing, vapour, air or carbon dioxide)
// and the thermal conductivity of the dry and saturated medium (ICL 9) with its combination by
// the degree of saturation (ICL 20).  Energies in J/kg, conductivities in W/(m K).
#pragma once

#include "flow/law_frame.hpp"
#include "flow/vapour_gas_laws.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

// The value the energy laws keep from call to call (one per run, owned by the caller): the
// specific heat of the liquid of liquid_ice_energy (4184 after a call without salt, 3144 before
// any).
struct HeatLawMemory {
  double liquid_c = 3144.0;
};

// Molecular diffusion coefficient of vapour in the gas (m2/s), D = tau' D0 Tk^n / Pg, with the
// tortuosity of variant v; dD/dPg and dD/dT (no slope in Sl or porosity).
LawValue vapour_diffusion(int v, LawParams p, double pg, double t, double sl, double phi,
                          LawRequest req);

// Diffusion coefficient of dissolved air in the liquid, D = p3 p1 exp(-p2/(R Tk)), with dD/dT.
LawValue air_diffusion(LawParams p, double t, LawRequest req);

// Specific energies of the solid (from the specific heat p1 of ICL 10; variant 2 adds p6) and of
// the liquid water, with their temperature slopes.
struct PhaseEnergies {
  double es = 0.0, el = 0.0, des_dt = 0.0, del_dt = 0.0;
};
PhaseEnergies liquid_energy(int v, LawParams p, double t);

// Energy of water with freezing between -1 and 1 degrees Celsius (latent heat 334 kJ/kg on a
// quartic with continuous value and slope), and the energies e2 (salt) and e3 (dissolved air).
struct IceEnergies {
  double e2 = 0.0, e3 = 0.0, ew = 0.0, de2_dt = 0.0, de3_dt = 0.0, dew_dt = 0.0;
};
IceEnergies liquid_ice_energy(double t, int salt_flag, HeatLawMemory& mem);

// Enthalpies of vapour and of the gas component (dry air, or carbon dioxide for variant 4 of
// ICL 17 by the Redlich-Kwong departure function, zero at 0.1 MPa and 0 degrees Celsius).
// Variant 4 also sets the saved molar mass of the gas-density law.
struct GasEnergies {
  double hv = 0.0, hg = 0.0, dhv_dt = 0.0, dhg_dt = 0.0, dhg_dpg = 0.0;
};
GasEnergies gas_energy(int v, LawParams p, double pg, double t, bool value_only,
                       GasLawMemory& gmem);

// Internal energies of vapour and air (T in degrees Celsius).
struct InternalEnergies {
  double uv = 0.0, ua = 0.0, duv_dt = 0.0, dua_dt = 0.0;
};
InternalEnergies internal_energy(double t);

// Dry and saturated thermal conductivities of the medium (ICL 9, variant v) at porosity phi and
// temperature t: p1 and p2 when given, else from the solid, gas and liquid conductivities by a
// geometric (1), power (2), percolation (3) or linear (4) mixing rule.  Variants 3 and 4 stop
// the run when a conductivity is not positive.
struct Conductivities {
  double dry = 0.0, sat = 0.0, ddry_dt = 0.0, dsat_dt = 0.0;
};
Conductivities thermal_conductivity(Channels& ch, int v, LawParams p, double phi, double t);

// Conductivity of the medium at saturation sl (ICL 20, variant v) between the dry and the
// saturated one, with its derivatives.  Variant 3 stops the run when it is not positive.  The
// default square-root rule is flat for Sl <= 0 (the saturation is clamped at 0), where its slope
// in Sl is taken as 0 rather than the unbounded 0.5/sqrt(Sl) of Sl -> 0+: the value depends on
// the element's own saturation only.
LawValue thermal_conductivity_sl(Channels& ch, int v, LawParams p, const Conductivities& k,
                                 const ChainInput& sl, LawRequest req);

}  // namespace porvane::flow
