/*
 * Computes saturation indices for a range of reactions from the phases' activities, and rates from
 * each reaction's rate law, each optionally with derivatives. ReactionSatIndex fills SatI and,
 * with deriv 1, each phase's dSatI: first as derivatives with respect to activities, then passed
 * through PhaseModelLogActi to give derivatives with respect to concentrations. ReactionRates must
 * run after it, because Lasaga rates read both SatI and dSatI. ReactionRates sends each reaction
 * that has a rate law to the Lasaga or the Monod evaluation, which writes Rate(i), row i of dRate
 * and entry i of dRateVolF. RateScratch, built by RateScratchSetup, holds per-phase catalyst
 * derivatives that are reused from term to term.
 */
#include "chemistry/system/saturation.hpp"

#include <cmath>
#include <variant>

#include "base/decimal_log.hpp"

namespace porvane::chem {

namespace {

// Used twice: an external exponent within this distance of 1 leaves P = f with slope 1, and a
// geometric exponent smaller than this in magnitude makes G the constant GeomConst with no volume
// derivative.
constexpr double exponent_tolerance = 1e-5;

// The Lasaga rate of reaction i: G * sum over the terms of Const * (catalyst product) * P(f),
// f = 1 - Omega^ParInt, P = f^ParExt (Lasaga, 1984).
void lasaga_rate(const LASAGA_T& l, LOCALCHEM_T& chem, ChemList<WORK_T>& work,
                 const PhaseList& phases, int i, int nphases, bool deriv, RateScratch& scratch) {
  // The rate and every derivative are zeroed first, so the early return below leaves a zero rate
  // with zero derivatives.
  chem.Rate(i) = 0.0;
  if (deriv)
    for (int p = 1; p <= nphases; ++p) {
      for (int m = 1; m <= phases(p).species.size(); ++m) work(p).dRate(i, m) = 0.0;
      work(p).dRateVolF(i) = 0.0;
    }
  const double SatI = chem.SatI(i);
  const double V = chem.Chep(l.Phase).VolF;
  // The rate is only evaluated while the saturation ratio 10^SatI exceeds Thresh or the phase is
  // present; for example, SatI = -1 gives a ratio of 0.1, so with Thresh 1 and V = 0 the rate
  // stays 0.
  if (!(std::pow(10.0, SatI) > l.Thresh || V > 0.0)) return;

  for (const TERM_T& term : l.terms) {
    // Omega^ParInt is taken as 10^(SatI*ParInt), because SatI is log10 Omega; for ParInt > 0, f is
    // positive below saturation and negative above it.
    const double omega = std::pow(10.0, SatI * term.ParInt);
    const double f = 1.0 - omega;
    double P = f;
    double dPdf = 1.0;
    if (std::abs(term.ParExt - 1.0) > exponent_tolerance) {
      // Beyond equilibrium a fractional power keeps the sign of f.
      const double a = std::abs(f);
      // An integral exponent is applied directly, so f^2 stays positive for f < 0; a fractional
      // one gives sign(f)*|f|^ParExt, e.g. f = -0.25 with ParExt 0.5 gives P = -0.5 and slope
      // 0.5*0.25^-0.5 = 1.
      const bool whole = term.ParExt == std::floor(term.ParExt);
      P = whole ? std::pow(f, term.ParExt) : std::copysign(std::pow(a, term.ParExt), f);
      dPdf = whole ? term.ParExt * std::pow(f, term.ParExt - 1.0)
                   : term.ParExt * std::pow(a, term.ParExt - 1.0);
    }
    double s = 0.0;
    // The product of the catalyst activities raised to their orders is summed in logs: orders 1
    // and 2 with activities 0.1 and 0.01 give s = -1 - 4 = -5, so C = 1e-5.
    for (const CATAL_T& c : term.catals)
      s += c.Order * std::log10(chem.Chep(c.Phase).Acti(c.Species));
    const double C = std::pow(10.0, s);
    chem.Rate(i) += P * term.Const * C;
    if (!deriv) continue;
    // df/dSatI = -omega*ln10*ParInt, chained with dP/df.
    const double dP = dPdf * -(omega * chem_ln10 * term.ParInt);  // d P / d SatI
    // dcat is cleared for each term; a species listed twice as a catalyst adds both contributions
    // of Order*C/a.
    for (int p = 1; p <= nphases; ++p) scratch.dcat(p).fill(0.0);
    for (const CATAL_T& c : term.catals)
      scratch.dcat(c.Phase)(c.Species) += c.Order * C / chem.Chep(c.Phase).Acti(c.Species);
    for (int p = 1; p <= nphases; ++p) {
      const int n = phases(p).species.size();
      ChemVector& dcat = scratch.dcat(p);
      // Turns this phase's catalyst derivatives from activity to concentration derivatives in
      // place, viewed as a 1 by n block.
      PhaseModelLogActi(phases(p), FView<double, 2>(dcat.view().data(), 1, n), n, 1, work(p));
      // By the chain rule, the SatI part uses row i of dSatI, so ReactionSatIndex must already
      // have filled that row with deriv 1.
      for (int m = 1; m <= n; ++m)
        work(p).dRate(i, m) += (C * dP * work(p).dSatI(i, m) + P * dcat(m)) * term.Const;
    }
  }

  // Geometric factor of the reactive surface, S = V + VolF0; while dissolving the initial
  // surface of VolF0 is taken off.
  const double S = V + l.VolF0;
  const bool dissolving = SatI < 0.0 && l.VolF0 > 0.0;
  double G = l.GeomConst;
  double dGdV = 0.0;
  if (std::abs(l.GeomExp) >= exponent_tolerance) {
    G = l.GeomConst * std::pow(S, l.GeomExp);
    // While dissolving, the initial surface is taken off: with GeomConst 2, GeomExp 1, V 0.1 and
    // VolF0 0.05, S = 0.15 and G = 2*0.15 - 2*0.05 = 0.2.
    if (dissolving) G -= l.GeomConst * std::pow(l.VolF0, l.GeomExp);
    // dGdV comes from the S term only, because the subtracted VolF0 term does not depend on V.
    dGdV = l.GeomConst * l.GeomExp * std::pow(S, l.GeomExp - 1.0);
  }
  // R0, the rate before the geometric factor, is kept for the volume derivative R0*dGdV; the
  // concentration derivatives are scaled by G.
  const double R0 = chem.Rate(i);
  chem.Rate(i) = R0 * G;
  if (!deriv) return;
  for (int p = 1; p <= nphases; ++p)
    for (int m = 1; m <= phases(p).species.size(); ++m) work(p).dRate(i, m) *= G;
  // Only the rate's own phase gets a volume-fraction derivative; the other phases keep the zero
  // set at the start.
  work(l.Phase).dRateVolF(i) = R0 * dGdV;
}

// The Monod rate of reaction i: Const * V * prod c * prod c/(Kappa+c) * prod Kappa/(Kappa+c)
// (Monod, 1949), each derivative the product of the other factors.
void monod_rate(const MONOD_T& mo, LOCALCHEM_T& chem, ChemList<WORK_T>& work,
                const PhaseList& phases, int i, int nphases, bool deriv) {
  // Only the derivatives need zeroing here, because Rate(i) is assigned outright below.
  if (deriv)
    for (int p = 1; p <= nphases; ++p) {
      for (int m = 1; m <= phases(p).species.size(); ++m) work(p).dRate(i, m) = 0.0;
      work(p).dRateVolF(i) = 0.0;
    }
  // Every factor as its species, its value and its derivative with respect to the species'
  // concentration.
  struct Factor {
    int phase, species;
    double value, slope;
  };
  auto conc = [&](int p, int s) { return chem.Chep(p).Conc(s); };
  const int nf = static_cast<int>(mo.linfacts.size() + mo.catfacts.size() + mo.inhfacts.size());
  // Maps one index over the three lists in order (linear, then catalytic, then inhibiting). Linear
  // gives c with slope 1; catalytic gives c/(Kappa+c) with slope Kappa/(Kappa+c)^2; inhibiting
  // gives Kappa/(Kappa+c) with slope -Kappa/(Kappa+c)^2. With Kappa 1 and c 1 these give 0.5 and
  // +0.25 or -0.25.
  auto factor = [&](int k) -> Factor {
    const int nlin = static_cast<int>(mo.linfacts.size());
    const int ncat = static_cast<int>(mo.catfacts.size());
    if (k < nlin) {
      const LINFACT_T& f = mo.linfacts[static_cast<std::size_t>(k)];
      return {f.Phase, f.Species, conc(f.Phase, f.Species), 1.0};
    }
    if (k < nlin + ncat) {
      const CATFACT_T& f = mo.catfacts[static_cast<std::size_t>(k - nlin)];
      const double c = conc(f.Phase, f.Species), d = f.Kappa + c;
      return {f.Phase, f.Species, c / d, f.Kappa / (d * d)};
    }
    const INHFACT_T& f = mo.inhfacts[static_cast<std::size_t>(k - nlin - ncat)];
    const double c = conc(f.Phase, f.Species), d = f.Kappa + c;
    return {f.Phase, f.Species, f.Kappa / d, -f.Kappa / (d * d)};
  };
  const double V = chem.Chep(mo.Phase).VolF;
  double product = mo.Const;  // every factor but the volume fraction
  for (int k = 0; k < nf; ++k) product *= factor(k).value;
  chem.Rate(i) = product * V;
  if (!deriv) return;
  // The rate is linear in V, so its volume derivative is the product of the other factors.
  work(mo.Phase).dRateVolF(i) = product;
  // Each derivative multiplies the other factors instead of dividing the full product by this one,
  // so a zero concentration still gives a finite slope. A species in several factors accumulates
  // by the product rule. The cost grows with the square of nf.
  for (int k = 0; k < nf; ++k) {
    const Factor fk = factor(k);
    double others = mo.Const * V;
    for (int l = 0; l < nf; ++l)
      if (l != k) others *= factor(l).value;
    work(fk.phase).dRate(i, fk.species) += others * fk.slope;
  }
}

}  // namespace

// Builds one vector per phase 1..nphases, sized to that phase's species and appended in phase
// order, so dcat(p) matches phase p.
RateScratch RateScratchSetup(const PhaseList& phases, int nphases) {
  RateScratch s;
  for (int p = 1; p <= nphases; ++p) s.dcat.append() = ChemVector(phases(p).species.size());
  return s;
}

void ReactionSatIndex(const ReactionList& reactions, const PhaseList& phases, LOCALCHEM_T& chem,
                      ChemList<WORK_T>& work, int first, int last, int nphases, int deriv) {
  // An empty range writes nothing, not even the starting -LogK.
  if (last < first) return;
  // Only the value 1 asks for derivatives.
  const bool with_deriv = deriv == 1;
  for (int i = first; i <= last; ++i) chem.SatI(i) = -reactions(i).LogK;
  const int rows = last - first + 1;
  for (int p = 1; p <= nphases; ++p) {
    const int n = phases(p).species.size();
    ChemMatrix& dSatI = work(p).dSatI;
    const ChemVector& acti = chem.Chep(p).Acti;
    // The whole matrix is zeroed, including the rows outside first..last.
    if (with_deriv) dSatI.fill(0.0);
    for (int i = first; i <= last; ++i)
      for (int j = 1; j <= n; ++j) {
        // A species that takes no part adds nothing, whatever its activity.
        const double nu = reactions(i).stoich(p).coef(j);
        if (nu == 0.0) continue;
        chem.SatI(i) += nu * std::log10(acti(j));
        // dSatI/da = nu/(a*ln10) holds activity derivatives here; PhaseModelLogActi turns them
        // into concentration derivatives below.
        if (with_deriv) dSatI(i, j) = nu / acti(j) / chem_ln10;
      }
    if (!with_deriv) continue;
    // When the range has as many rows as dSatI, the matrix is passed whole. Otherwise rows
    // first..last are copied into a rows by n matrix, converted there and copied back, because
    // PhaseModelLogActi is given a block of exactly rows rows.
    if (rows == dSatI.rows()) {
      PhaseModelLogActi(phases(p), dSatI.view(), n, rows, work(p));
      continue;
    }
    ChemMatrix block(rows, n);
    for (int j = 1; j <= n; ++j)
      for (int r = 1; r <= rows; ++r) block(r, j) = dSatI(first + r - 1, j);
    PhaseModelLogActi(phases(p), block.view(), n, rows, work(p));
    for (int j = 1; j <= n; ++j)
      for (int r = 1; r <= rows; ++r) dSatI(first + r - 1, j) = block(r, j);
  }
}

void RateLawRate(const RATELAW_T& law, LOCALCHEM_T& chem, ChemList<WORK_T>& work,
                 const PhaseList& phases, int i, int nphases, int deriv, RateScratch& scratch) {
  // Branches joins the two lambdas for std::visit; deriv is passed on as true only when it equals
  // 1.
  std::visit(Branches{[&](const LASAGA_T& l) {
                        lasaga_rate(l, chem, work, phases, i, nphases, deriv == 1, scratch);
                      },
                      [&](const MONOD_T& m) {
                        monod_rate(m, chem, work, phases, i, nphases, deriv == 1);
                      }},
             law);
}

void ReactionRates(const ReactionList& reactions, LOCALCHEM_T& chem, ChemList<WORK_T>& work,
                   const PhaseList& phases, int first, int last, int nphases, int deriv,
                   RateScratch& scratch) {
  // Reactions without a rate law are passed over, so their Rate and derivative entries keep
  // whatever they held.
  for (int i = first; i <= last; ++i)
    if (reactions(i).ratelaw)
      RateLawRate(*reactions(i).ratelaw, chem, work, phases, i, nphases, deriv, scratch);
}

}  // namespace porvane::chem
