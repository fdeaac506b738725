// The speciation from component totals: Newton-Raphson on the mass-action laws, the component
// balances and the constraints of the constrained phases, with the concentrations (or their
// logarithms) and the volume fractions of the constrained phases as unknowns.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/lapack.hpp"
#include "chemistry/system/chem_equilibrium.hpp"
#include "chemistry/system/component_totals.hpp"
#include "chemistry/system/phase_amount.hpp"

namespace porvane::chem {

namespace {

bool all_finite(const ChemMatrix& m, int rows, int col) {
  for (int i = 1; i <= rows; ++i)
    if (!std::isfinite(m(i, col))) return false;
  return true;
}

// The new concentration of one Newton step d, kept within a factor F of c, and its change
// relative to the new value.
struct Stepped {
  double c, rho;
};
Stepped limited_step(double c, double d, bool use_ln, double F, double lnF) {
  if (use_ln) {
    const double f = d > lnF ? F : d < -lnF ? 1.0 / F : std::exp(d);
    return {c * f, std::abs(1.0 - 1.0 / f)};
  }
  if (d > (F - 1.0) * c) return {c * F, 1.0 - 1.0 / F};
  if (d < (1.0 / F - 1.0) * c) return {c / F, F - 1.0};
  return {c + d, std::abs(d) / (c + d)};
}

}  // namespace

void ChemSysSpeciateCom(CHEMSYS_T& sys, LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                        LOCALDERCHEM_T& der, std::span<const double> U, int nc, bool& converged,
                        std::optional<double> dt) {
  converged = false;
  const NUMERICS_T& num = sys.numerics;
  const double F = num.MaxFac;
  const double lnF = std::log(F);
  const bool use_ln = num.UseLn;
  const int nphases = sys.phases.size();
  const int nequi = sys.nequi;
  const int ncomp = ChemSysNumComAll(sys);
  const int nconstr = sys.constr.size();
  std::vector<int> offset(static_cast<std::size_t>(nphases) + 1, 0);  // species before phase p
  for (int p = 1; p <= nphases; ++p)
    offset[static_cast<std::size_t>(p)] = offset[static_cast<std::size_t>(p - 1)] + sys.phases(p).species.size();
  const int ns = offset[static_cast<std::size_t>(nphases)];
  const int N = ns + nconstr;
  auto off = [&](int p) { return offset[static_cast<std::size_t>(p - 1)]; };

  // theta, the liquid volume fraction, stays as it is at entry for the whole call.
  const double theta = liquid_volume(sys, cur);
  if (!(theta > 0.0) || !std::isfinite(theta)) return;

  ChemMatrix J(N, N);
  ChemMatrix B(N, std::max(nc, 1));
  std::vector<int> pivots(static_cast<std::size_t>(std::max(N, 1)));
  ChemVector t(ncomp);
  std::vector<double> next(static_cast<std::size_t>(ns));
  const bool kinetic_hoi = dt.has_value() && sys.nhoi > 0;
  const double wdt = dt.value_or(0.0) * num.TimeWeight;
  const int passes = std::max(num.MaxIter, 0) + 1;

  ChemSysUpdate(sys, cur, der, 1);
  bool failed = false;
  int i = 0;
  while (i < passes) {
    ++i;
    J.fill(0.0);
    B.fill(0.0);
    // Right-hand side: minus the residuals.
    for (int r = 1; r <= nequi; ++r) B(r, 1) = -cur.SatI(r);
    for (int k = 1; k <= nc; ++k)
      B(nequi + k, 1) = theta * (U[static_cast<std::size_t>(k - 1)] - cur.ComLiq(k)) -
                        (cur.ComImm(k) - old.ComImm(k));
    for (int k = nc + 1; k <= ncomp; ++k) {
      B(nequi + k, 1) = old.ComImm(k) - cur.ComImm(k);
      if (kinetic_hoi)
        B(nequi + k, 1) += *dt * step_kinetic_source(num, cur, old, k);
    }
    for (int c = 1; c <= nconstr; ++c) B(nequi + ncomp + c, 1) = -sys.work(sys.constr(c)).Constr;
    if (!all_finite(B, N, 1)) {
      failed = true;
      break;
    }

    // Species columns.
    for (int p = 1; p <= nphases; ++p) {
      const WORK_T& w = sys.work(p);
      for (int s = 1; s <= sys.phases(p).species.size(); ++s) {
        const int j = off(p) + s;
        for (int r = 1; r <= nequi; ++r) J(r, j) = w.dSatI(r, s);
        for (int k = 1; k <= ncomp; ++k) J(nequi + k, j) = theta * w.dLiq(k, s) + w.dImm(k, s);
        if (kinetic_hoi)
          for (int k = nc + 1; k <= ncomp; ++k) J(nequi + k, j) -= wdt * w.dKin(k, s);
      }
    }
    // Constraint rows and volume-fraction columns.
    for (int c = 1; c <= nconstr; ++c) {
      const int q = sys.constr(c);
      const WORK_T& w = sys.work(q);
      const int m = sys.phases(q).species.size();
      const int nc_col = ns + c;
      for (int s = 1; s <= m; ++s) J(nc_col, off(q) + s) = w.dConstr(s);
      CompTotalsHelp(t.view(), sys.comps, 1, ncomp, q, m, w.Frac.view());
      for (int k = 1; k <= ncomp; ++k) J(nequi + k, nc_col) = t(k);
      if (kinetic_hoi)
        for (int k = nc + 1; k <= ncomp; ++k) J(nequi + k, nc_col) -= wdt * w.dKinVolF(k);
      J(nc_col, nc_col) = w.dConstrVolF;
    }
    if (use_ln)
      for (int p = 1; p <= nphases; ++p)
        for (int s = 1; s <= sys.phases(p).species.size(); ++s) {
          const double c = cur.Chep(p).Conc(s);
          for (int r = 1; r <= N; ++r) J(r, off(p) + s) *= c;
        }

    // A singular matrix or a step that is not finite ends the speciation unconverged.
    failed = N > 0 && (lapack::dgetrf(N, N, J.data(), N, pivots.data()) != 0 ||
                       lapack::dgetrs('N', N, 1, J.data(), N, pivots.data(), B.data(), N) != 0);
    if (failed || !all_finite(B, N, 1)) {
      failed = true;
      break;
    }

    // The step, taken only when every new value is finite.
    double rho_max = 0;
    bool finite = true;
    for (int p = 1; p <= nphases; ++p)
      for (int s = 1; s <= sys.phases(p).species.size(); ++s) {
        const int j = off(p) + s;
        const Stepped st = limited_step(cur.Chep(p).Conc(s), B(j, 1), use_ln, F, lnF);
        next[static_cast<std::size_t>(j - 1)] = st.c;
        finite = finite && std::isfinite(st.c) && std::isfinite(st.rho);
        rho_max = std::max(rho_max, st.rho);
      }
    for (int c = 1; c <= nconstr; ++c) {
      finite = finite && std::isfinite(cur.Chep(sys.constr(c)).VolF + B(ns + c, 1));
      rho_max = std::max(rho_max, std::abs(B(ns + c, 1)));
    }
    if (!finite) {
      failed = true;
      break;
    }
    for (int p = 1; p <= nphases; ++p)
      for (int s = 1; s <= sys.phases(p).species.size(); ++s)
        cur.Chep(p).Conc(s) = next[static_cast<std::size_t>(off(p) + s - 1)];
    for (int c = 1; c <= nconstr; ++c) cur.Chep(sys.constr(c)).VolF += B(ns + c, 1);
    converged = rho_max < num.Tol;
    ChemSysUpdate(sys, cur, der, 1);
    if (converged) break;
  }

  // Sensitivities to the transport unknowns, with the factors of the last pass: the balance of
  // transported component k moves with theta * U(k).
  for (WORK_T& w : sys.work) {
    w.dConcdU.fill(0.0);
    w.dVolFdU.fill(0.0);
  }
  if (!failed && N > 0 && nc > 0) {
    B.fill(0.0);
    for (int k = 1; k <= nc; ++k) B(nequi + k, k) = theta;
    if (lapack::dgetrs('N', N, nc, J.data(), N, pivots.data(), B.data(), N) == 0) {
      for (int p = 1; p <= nphases; ++p)
        for (int s = 1; s <= sys.phases(p).species.size(); ++s) {
          const double scale = use_ln ? cur.Chep(p).Conc(s) : 1.0;
          for (int k = 1; k <= nc; ++k) sys.work(p).dConcdU(s, k) = B(off(p) + s, k) * scale;
        }
      for (int c = 1; c <= nconstr; ++c)
        for (int k = 1; k <= nc; ++k) sys.work(sys.constr(c)).dVolFdU(k) = B(ns + c, k);
    }
  }
  PhaseModelFractions(sys.phases, cur, sys.work, 1, nphases);
  CompTotals(sys.comps, sys.phases, cur, der, sys.work, 1, ncomp, nphases, sys.nliq, sys.ngas,
             sys.nimm, nc, 2);
  CompKin(sys.comps, cur, der, sys.work, 1, ncomp, nphases, nequi, sys.nkin, nc, 2);
  sys.numerics.niter += i;
}

}  // namespace porvane::chem
