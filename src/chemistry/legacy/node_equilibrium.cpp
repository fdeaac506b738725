#include "chemistry/legacy/node_equilibrium.hpp"

#include <cmath>

#include "base/lapack.hpp"

namespace porvane::chem::legacy {

SpeciationWork::SpeciationWork(const chem_def& def, Channels& channels)
    : ch(&channels),
      activity(def),
      dlga_p(def.ns_total, def.nc),
      dlga_s(def.ns_total, def.nrequi),
      resid(def.nrequi),
      jac(def.nrequi, def.nrequi),
      pivots(static_cast<std::size_t>(std::max(def.nrequi, 0))),
      lapack_work(static_cast<std::size_t>(std::max(def.nrequi, 1))),
      delta(def.nrequi),
      dres_p(def.nrequi, def.nc),
      dsec(def.nrequi, def.nc),
      conc(def.ns_total),
      acti(def.ns_total),
      gamma(def.ns_total),
      logged(logarithm_species(def)) {}

std::vector<int> logarithm_species(const chem_def& def) {
  std::vector<int> logged;
  for (const phase_record& p : def.phases) {
    if (p.name_phase_2 == model_pure) continue;  // activity 1 whatever the amount
    for (int g = p.ind_conc; g <= p.last_species(); ++g)
      for (int i = 1; i <= def.nrequi; ++i)
        if (def.stoi(i, g) != 0) {
          logged.push_back(g);
          break;
        }
  }
  return logged;
}

namespace {

// The sum over the species of stoi(i, j) d(j, k), without the species of coefficient 0: as in the
// residual, a species that takes no part in reaction i adds nothing, whatever its derivative
// (log10 e / c is not finite for a tracer at 0).
double stoi_sum(const chem_def& def, int i, const FArray<double, 2>& d, int k) {
  double s = 0;
  for (int j = 1; j <= def.ns_total; ++j)
    if (def.stoi(i, j) != 0) s += def.stoi(i, j) * d(j, k);
  return s;
}

// One Newton step: activities, residuals, the inverse Jacobian and the correction at the
// iterate w.conc.  False when a value is not finite or the Jacobian cannot be inverted.
bool newton_step(const chem_def& def, SpeciationWork& w) {
  const int nr = def.nrequi;
  calc_activity_global(*w.ch, def, w.conc, w.acti, w.gamma, w.activity, w.dlga_p, w.dlga_s);
  for (int i = 1; i <= nr; ++i) {
    double r = -std::log10(def.ak(i));
    for (int j = 1; j <= def.ns_total; ++j)
      if (def.stoi(i, j) != 0) r += def.stoi(i, j) * std::log10(w.acti(j));
    if (!std::isfinite(r)) return false;
    w.resid(i) = r;
  }
  for (int i = 1; i <= nr; ++i)
    for (int k = 1; k <= nr; ++k) w.jac(i, k) = stoi_sum(def, i, w.dlga_s, k);
  if (lapack::dgetrf(nr, nr, w.jac.data(), nr, w.pivots.data()) != 0) return false;
  if (lapack::dgetri(nr, w.jac.data(), nr, w.pivots.data(), w.lapack_work.data(),
                     static_cast<int>(w.lapack_work.size())) != 0)
    return false;
  for (int k = 1; k <= nr; ++k) {
    double s = 0;
    for (int i = 1; i <= nr; ++i) s += w.jac(k, i) * w.resid(i);
    if (!std::isfinite(s)) return false;
    w.delta(k) = -s;
  }
  return true;
}

}  // namespace

SpeciationOutcome speciate_node(const chem_def& def, chem_node_record& node, SpeciationWork& w) {
  SpeciationOutcome out;
  for (int g = 1; g <= def.ns_total; ++g)
    if (!std::isfinite(node.conc(g))) return out;
  for (const int g : w.logged)
    if (!(node.conc(g) > 0)) return out;

  w.conc = node.conc;
  for (int it = 1; it <= speciation_max_iterations; ++it) {
    out.iterations = it;
    if (!newton_step(def, w)) return {false, false, it};
    bool converged = true;
    for (int k = 1; k <= def.nrequi; ++k) {
      double& c = w.conc(def.ind_second(k));
      const double next = c + w.delta(k);
      if (next <= 0) {
        c /= speciation_cut;
        converged = false;
      } else {
        if (std::abs(w.delta(k)) > speciation_tolerance * next) converged = false;
        c = next;
      }
    }
    if (converged) {
      out.converged = true;
      break;
    }
  }

  // Derivatives of the secondaries with respect to the primaries at equilibrium:
  // dsec = -jac^-1 (stoi dlga_p).
  for (int k = 1; k <= def.nrequi; ++k)
    for (int j = 1; j <= def.nc; ++j) w.dres_p(k, j) = stoi_sum(def, k, w.dlga_p, j);
  for (int k = 1; k <= def.nrequi; ++k)
    for (int j = 1; j <= def.nc; ++j) {
      double s = 0;
      for (int l = 1; l <= def.nrequi; ++l) s -= w.jac(k, l) * w.dres_p(l, j);
      if (!std::isfinite(s)) return {false, false, out.iterations};
      w.dsec(k, j) = s;
    }

  node.conc = w.conc;
  node.acti = w.acti;
  node.gamma = w.gamma;
  node.dsec = w.dsec;
  component_totals(def, node);
  out.speciated = true;
  return out;
}

}  // namespace porvane::chem::legacy
