// The speciation from primary species: Newton-Raphson on the mass-action laws and on the
// immobile totals of the hoi components, with the concentrations (or their logarithms) of the
// secondary species as unknowns; the primaries are held at their given concentrations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/lapack.hpp"
#include "chemistry/system/activity.hpp"
#include "chemistry/system/chem_equilibrium.hpp"
#include "chemistry/system/component_totals.hpp"
#include "chemistry/system/phase_amount.hpp"
#include "chemistry/system/saturation.hpp"

namespace porvane::chem {

void ChemSysSpeciatePrim(CHEMSYS_T& sys, LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                         LOCALDERCHEM_T& der, bool& converged, std::optional<double> dt) {
  converged = false;
  const NUMERICS_T& num = sys.numerics;
  const bool use_ln = num.UseLn;
  const int nphases = sys.phases.size();
  const int nreac = sys.reactions.size();
  const int nequi = sys.nequi;
  const int ncomp = ChemSysNumComAll(sys);
  const int nc = ChemSysNumCom(sys);
  const int nhoi = sys.nhoi;
  const int n = num.secondaries.size();
  const int np = num.Primaries.size();
  // The kinetic source of the hoi components over the time step.
  const bool kinetic_hoi = dt.has_value() && nhoi > 0 && sys.nkin > 0;
  const double wdt = dt.value_or(0.0) * num.TimeWeight;

  ChemMatrix J(n, n);
  ChemMatrix B(n, std::max(np, 1));
  std::vector<int> pivots(static_cast<std::size_t>(std::max(n, 1)));
  std::vector<double> next(static_cast<std::size_t>(n));
  const int passes = std::max(num.MaxIter, 0) + 1;

  // The derivative of the residual rows with respect to the concentration of species (p, s).
  auto column = [&](FView<double, 2> M, int col, int p, int s, double sign) {
    const WORK_T& w = sys.work(p);
    for (int r = 1; r <= nequi; ++r) M(r, col) = sign * w.dSatI(r, s);
    for (int u = 1; u <= nhoi; ++u) {
      double d = w.dImm(nc + u, s);
      if (kinetic_hoi) d -= wdt * w.dKin(nc + u, s);
      M(nequi + u, col) = sign * d;
    }
  };

  bool failed = false;
  int iter = 0;
  while (iter < passes) {
    ++iter;
    J.fill(0.0);
    B.fill(0.0);
    PhaseModelActivity(sys.phases, cur, sys.work, 1, nphases, 1);
    // The rates of the hoi sources read the indices of the kinetic reactions.
    const int last_index = kinetic_hoi ? nreac : nequi;
    if (last_index > 0)
      ReactionSatIndex(sys.reactions, sys.phases, cur, sys.work, 1, last_index, nphases, 1);
    if (nhoi > 0) {
      PhaseModelFractions(sys.phases, cur, sys.work, 1, nphases);
      CompTotals(sys.comps, sys.phases, cur, der, sys.work, nc + 1, ncomp, nphases, sys.nliq,
                 sys.ngas, sys.nimm, np, 1);
      if (kinetic_hoi) {
        ReactionRates(sys.reactions, cur, sys.work, sys.phases, nequi + 1, nreac, nphases, 1,
                      sys.rate_scratch);
        CompKin(sys.comps, cur, der, sys.work, nc + 1, ncomp, nphases, nequi, sys.nkin, np, 1);
      }
    }
    for (int r = 1; r <= nequi; ++r) B(r, 1) = -cur.SatI(r);
    for (int u = 1; u <= nhoi; ++u) {
      const int k = nc + u;
      B(nequi + u, 1) = old.ComImm(k) - cur.ComImm(k);
      if (kinetic_hoi)
        B(nequi + u, 1) += *dt * step_kinetic_source(num, cur, old, k);
    }
    for (int k = 1; k <= n; ++k) {
      const SPEC_T sk = num.secondaries(k);
      column(J.view(), k, sk.iphase, sk.ispecies, 1.0);
      if (use_ln) {
        const double c = cur.Chep(sk.iphase).Conc(sk.ispecies);
        for (int r = 1; r <= n; ++r) J(r, k) *= c;
      }
    }
    bool finite = true;
    for (int r = 1; r <= n; ++r) finite = finite && std::isfinite(B(r, 1));
    failed = !finite || (n > 0 && (lapack::dgetrf(n, n, J.data(), n, pivots.data()) != 0 ||
                                   lapack::dgetrs('N', n, 1, J.data(), n, pivots.data(), B.data(), n) != 0));
    if (failed) break;

    // The step, taken only when every new value is finite.
    double error = 0;
    for (int k = 1; k <= n; ++k) {
      const SPEC_T sk = num.secondaries(k);
      const double c = cur.Chep(sk.iphase).Conc(sk.ispecies);
      const double d = B(k, 1);
      double c_new = 0, rel = 0;
      if (use_ln) {
        const double e = std::exp(d);
        c_new = c * e;
        rel = std::abs(1.0 - 1.0 / e);
      } else if (d <= -c) {
        c_new = c / 10.0;  // a step to zero or below divides instead
        rel = 9.0;
      } else {
        c_new = c + d;
        rel = std::abs(d) / (c + d);
      }
      next[static_cast<std::size_t>(k - 1)] = c_new;
      finite = finite && std::isfinite(c_new) && std::isfinite(rel);
      error = std::max(error, rel);
    }
    if (!finite) {
      failed = true;
      break;
    }
    for (int k = 1; k <= n; ++k) {
      const SPEC_T sk = num.secondaries(k);
      cur.Chep(sk.iphase).Conc(sk.ispecies) = next[static_cast<std::size_t>(k - 1)];
    }
    converged = error < num.Tol;
    if (converged) break;
  }

  // Sensitivities to the primaries, with the last factors and derivatives: the secondaries
  // move with a primary as the residual rows let them.  Under UseLn the solution is the change
  // of the logarithm of a secondary per unit change of the primary.
  for (WORK_T& w : sys.work) {
    w.dConcdU.fill(0.0);
    w.dVolFdU.fill(0.0);
  }
  for (int j = 1; j <= np; ++j)
    sys.work(num.Primaries(j).iphase).dConcdU(num.Primaries(j).ispecies, j) = 1.0;
  if (!failed && n > 0 && np > 0) {
    B.fill(0.0);
    for (int j = 1; j <= np; ++j)
      column(B.view(), j, num.Primaries(j).iphase, num.Primaries(j).ispecies, -1.0);
    if (lapack::dgetrs('N', n, np, J.data(), n, pivots.data(), B.data(), n) == 0)
      for (int k = 1; k <= n; ++k) {
        const SPEC_T sk = num.secondaries(k);
        const double scale = use_ln ? cur.Chep(sk.iphase).Conc(sk.ispecies) : 1.0;
        for (int j = 1; j <= np; ++j) sys.work(sk.iphase).dConcdU(sk.ispecies, j) = B(k, j) * scale;
      }
  }

  // Everything else follows the new concentrations; the activities are those of the last
  // pass.
  PhaseModelFractions(sys.phases, cur, sys.work, 1, nphases);
  CompTotals(sys.comps, sys.phases, cur, der, sys.work, 1, ncomp, nphases, sys.nliq, sys.ngas,
             sys.nimm, np, 2);
  ReactionSatIndex(sys.reactions, sys.phases, cur, sys.work, 1, nreac, nphases, 1);
  ReactionRates(sys.reactions, cur, sys.work, sys.phases, nequi + 1, nreac, nphases, 1,
                sys.rate_scratch);
  CompKin(sys.comps, cur, der, sys.work, 1, ncomp, nphases, nequi, sys.nkin, np, 2);
  sys.numerics.niter += iter;
}

}  // namespace porvane::chem
