/*
 * Evaluates the transition-state rate of kinetic reactions at a node. rate() reads the reaction's
 * parameters from its row of akinetics, raises K for the grain pressure, weights the dissolved
 * concentration in time and returns 0 below the wet saturation. mineral_rate_2 writes one reaction
 * chosen by the caller and mineral_rate_1 the fixed gypsum pair; uses_mineral_rate_1 tells which
 * applies. kinetic_porosity_change turns the rates stored at an element's nodes into a porosity
 * gain.
 */
#include "chemistry/legacy/rate_laws.hpp"

#include <algorithm>
#include <cmath>

namespace porvane::chem::legacy {

namespace {

constexpr double gas_constant = 8.3145;   // J/mol/K
constexpr double kelvin = 273.15;
constexpr double mpa = 1e6;               // Pa per MPa
constexpr double wet = 0.99;              // saturation above which minerals react

// How a reaction may go: both ways, or dissolution only.
enum class Direction { both, dissolution_only };

// Returns 0 when k_r is 0. s is +1 (dissolution) when K exceeds the weighted concentration, else
// -1; with dissolution only, a water at or above K gives 0. Example with theta = eta = 1 and c =
// K/2: omega = 0.5, so the rate is sigma_r k_r f times 0.5.
double rate(int k, int idis, int imin, const chem_def& def, const FArray<double, 1>& conc,
            const FArray<double, 1>& conc_old, const RateInputs& in, Direction dir) {
  const double k_r = def.akinetics(k, 1);
  if (k_r == 0) return 0.0;
  const double theta_r = def.akinetics(k, 2);
  const double eta_r = def.akinetics(k, 3);
  const double sigma_r = def.akinetics(k, 4);
  const double v_m = def.akinetics(k, 6);

  const double t_k = in.temperature + kelvin;
  // Grain pressure: the second stress component carried by the solid skeleton.
  const bool second = in.n_s >= 2 && in.stress.size() >= 2;
  // Tension is positive, so a compressive second component gives p > 0: stress[1] = -10 and
  // porosity 0.2 give p = 12.5 MPa.
  const double p = second ? -in.stress[1] / (1.0 - in.porosity) : 0.0;
  double keq = def.akinetics(k, 5);
  if (keq < 0)
    keq = std::abs(keq);
  else if (keq > 0 && p > 0)
    keq *= std::exp(p * mpa * v_m / (gas_constant * t_k));

  const double c = (1.0 - in.epsilon) * conc_old(idis) + in.epsilon * conc(idis);
  // The negated test also returns 0 for a NaN saturation.
  if (!(in.saturation > wet)) return 0.0;
  double s = keq > c ? 1.0 : -1.0;
  if (dir == Direction::dissolution_only && !(keq > c)) s = 0.0;
  // Moles per kg of solid times kg of solid per medium volume times V_m: the mineral's volume
  // fraction.
  const double f = conc(imin) * solid_density * (1.0 - in.porosity) * v_m;
  // A negative concentration of the time weighting counts as none.
  const double omega = std::pow(std::max(c, 0.0) / keq, theta_r);
  return sigma_r * k_r * s * f * std::pow(std::abs(omega - 1.0), eta_r);
}

}  // namespace

void mineral_rate_2(int k, int idis, int imin, const chem_def& def, const FArray<double, 1>& conc,
                    const FArray<double, 1>& conc_old, FArray<double, 1>& rkin, const RateInputs& in) {
  rkin(k) = rate(k, idis, imin, def, conc, conc_old, in, Direction::both);
}

void mineral_rate_1(const chem_def& def, const FArray<double, 1>& conc, const FArray<double, 1>& conc_old,
                    FArray<double, 1>& rkin, const RateInputs& in) {
  const double r1 = rate(1, 1, 3, def, conc, conc_old, in, Direction::both);
  const double r2 = rate(2, 1, 4, def, conc, conc_old, in, Direction::dissolution_only);
  rkin(1) = r1;
  rkin(2) = r2;
}

bool uses_mineral_rate_1(const chem_def& def) {
  if (def.phases.size() < 2 || def.phases[1].species.size() < 2) return false;
  std::string name = def.phases[1].species[1].name_species;
  name.erase(name.find_last_not_of(' ') + 1);
  return name == "CaSO4(s)_ART";
}

double kinetic_porosity_change(const chem_def& def, const chem_nodes_t& nodes,
                               std::span<const int> element_nodes, double dtime, double porosity) {
  if (element_nodes.empty()) return 0.0;
  const double m = static_cast<double>(element_nodes.size());
  double volume = 0.0;  // mineral volume dissolved per pore volume
  for (int r = 1; r <= def.nrkin; ++r) {
    double rate = 0.0;
    for (const int n : element_nodes) rate += nodes(n).rkin(r);
    volume += def.akinetics(r, 6) * dtime * rate / m;
  }
  return porosity * volume;
}

}  // namespace porvane::chem::legacy
