// The transport unknowns of a chemistry and the choice of its speciation solver.
#include <string>

#include "base/fatal.hpp"
#include "chemistry/system/chem_equilibrium.hpp"

namespace porvane::chem {

// The sum of the volume fractions of phases 1 to sys.nliq; it is 0 when nliq is 0.
double liquid_volume(const CHEMSYS_T& sys, const LOCALCHEM_T& cur) {
  double theta = 0;
  for (int p = 1; p <= sys.nliq; ++p) theta += cur.Chep(p).VolF;
  return theta;
}

// The time-weighted kinetic source of component k: TimeWeight 1 takes the current value and 0 the
// old one, while 0.5 with 4 and 2 gives 3.
double step_kinetic_source(const NUMERICS_T& num, const LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                           int k) {
  return num.TimeWeight * cur.ComKin(k) + (1.0 - num.TimeWeight) * old.ComKin(k);
}

void ChemSysSpeciate(CHEMSYS_T& sys, LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                     LOCALDERCHEM_T& der, std::span<const double> u, int n, bool& converged,
                     std::optional<double> dt) {
  const SpeciationMethod m = speciation_method(sys.numerics.Speciation);
  // u[0..n-1] becomes the concentrations of Primaries(1..n) before speciating from primaries; the
  // component methods hand u over as it is; any other method stops the run.
  if (m == SpeciationMethod::fromprim) {
    for (int i = 1; i <= n; ++i) {
      const SPEC_T s = sys.numerics.Primaries(i);
      cur.Chep(s.iphase).Conc(s.ispecies) = u[static_cast<std::size_t>(i - 1)];
    }
    ChemSysSpeciatePrim(sys, cur, old, der, converged, dt);
  } else if (component_method(m)) {
    ChemSysSpeciateCom(sys, cur, old, der, u, n, converged, dt);
  } else {
    throw RunStop(exit_stopped, {"Code error subroutine ChemSysSpeciate"});
  }
}

void ChemSysGetUnknowns(std::span<double> u, const CHEMSYS_T& sys, const LOCALCHEM_T& cur,
                        const LOCALCHEM_T& old, int i1, int i2, std::optional<double>) {
  const SpeciationMethod m = speciation_method(sys.numerics.Speciation);
  const double theta = liquid_volume(sys, cur);
  // u[k-i1] holds unknown k, so u needs i2-i1+1 entries.
  for (int k = i1; k <= i2; ++k) {
    double& v = u[static_cast<std::size_t>(k - i1)];
    if (m == SpeciationMethod::fromprim) {
      const SPEC_T s = sys.numerics.Primaries(k);
      v = cur.Chep(s.iphase).Conc(s.ispecies);
    } else if (component_method(m)) {
      // The change of the immobile component since the old state is added per liquid volume: 0.02
      // over theta 0.4 adds 0.05.
      v = cur.ComLiq(k) + (cur.ComImm(k) - old.ComImm(k)) / theta;
    }
  }
}

void ChemSysSetUnknowns(const CHEMSYS_T& sys, LOCALCHEM_T& cur, int i1, int i2,
                        std::span<const double> u) {
  const SpeciationMethod m = speciation_method(sys.numerics.Speciation);
  for (int k = i1; k <= i2; ++k) {
    const double v = u[static_cast<std::size_t>(k - i1)];
    if (m == SpeciationMethod::fromprim) {
      const SPEC_T s = sys.numerics.Primaries(k);
      cur.Chep(s.iphase).Conc(s.ispecies) = v;
    } else if (component_method(m)) {
      // ComLiq takes the value as given; the immobile term that ChemSysGetUnknowns adds is not
      // taken off here.
      cur.ComLiq(k) = v;
    }
  }
}

}  // namespace porvane::chem
