/*
 * Sets the activities of the text-format chemistry phase by phase, according to each phase's
 * model. The aqueous phase first gets its ionic strength and dI/dc. Each species then gets log10
 * gamma and its slope in I. The derivative of log10 acti with respect to a listed concentration
 * follows by the chain rule, plus log10_e / c when the listed species is the species itself. Ideal
 * phases keep only that last term, and pure phases have no derivatives at all.
 */
#include "chemistry/legacy/activity.hpp"

#include <cmath>
#include <numbers>

namespace porvane::chem::legacy {

namespace {

constexpr double log10_e = std::numbers::log10e;  // d log10 c / d c = log10_e / c

// d log10 c(g) / d c of the listed species: log10_e / c where the list names g.
double dlog_conc(const FArray<int, 1>& list, int col, int g, const FArray<double, 1>& conc) {
  return list(col) == g ? log10_e / conc(g) : 0.0;
}

// 1/2 z^2 of species g when it belongs to the phase, else 0.
double half_z2(const phase_record& p, int g) {
  if (!p.holds(g)) return 0.0;
  // Species are stored per phase, so the global number minus ind_conc gives the position inside
  // the phase.
  const double z = p.species[static_cast<std::size_t>(g - p.ind_conc)].charge_number;
  return 0.5 * z * z;
}

}  // namespace

ActivityWork::ActivityWork(const chem_def& def)
    : lgamma(def.ns_total), dlgamma_di(def.ns_total), di_p(def.nc), di_s(def.nrequi) {}

TjCoefficient tj_coefficients(const species_record& s, double ionic_strength) {
  TjCoefficient c;
  // The negated test also catches a NaN ionic strength, which then keeps gamma 1 and a zero slope.
  if (!(ionic_strength >= ionic_strength_floor)) return c;
  const double z2 = s.charge_number * s.charge_number;
  const double root = std::sqrt(ionic_strength);
  // Take z = 1, a = b = 0 and I = 0.01. Then lgamma = -0.5092 * 0.1 = -0.05092 and gamma is about
  // 0.889.
  const double den = 1.0 + debye_huckel_b * s.aion_size_parameter * root;
  c.lgamma = -debye_huckel_a * z2 * root / den + s.bion_size_parameter * ionic_strength;
  c.gamma = std::pow(10.0, c.lgamma);
  c.dlgamma_di = s.bion_size_parameter - debye_huckel_a * z2 / (2.0 * root * den * den);
  return c;
}

double ionic_strength_phase(const phase_record& p, const FArray<double, 1>& conc) {
  double sum = 0;
  int g = p.ind_conc;
  // The counter g walks the global numbers of the phase's species in file order.
  for (const species_record& s : p.species) sum += s.charge_number * s.charge_number * conc(g++);
  return 0.5 * sum;
}

void ionic_strength_derivs(const chem_def& def, const phase_record& p, FArray<double, 1>& di_p,
                           FArray<double, 1>& di_s) {
  for (int j = 1; j <= def.nc; ++j) di_p(j) = half_z2(p, def.ind_prim(j));
  for (int k = 1; k <= def.nrequi; ++k) di_s(k) = half_z2(p, def.ind_second(k));
}

void activity_tj_phase(const chem_def& def, const phase_record& p, const FArray<double, 1>& conc,
                       FArray<double, 1>& acti, FArray<double, 1>& gamma, ActivityWork& w,
                       FArray<double, 2>& dlga_p, FArray<double, 2>& dlga_s) {
  const double ionic = ionic_strength_phase(p, conc);
  ionic_strength_derivs(def, p, w.di_p, w.di_s);
  int g = p.ind_conc;
  for (const species_record& s : p.species) {
    const TjCoefficient tj = tj_coefficients(s, ionic);
    w.lgamma(g) = tj.lgamma;
    gamma(g) = tj.gamma;
    w.dlgamma_di(g) = tj.dlgamma_di;
    acti(g) = gamma(g) * conc(g);
    for (int j = 1; j <= def.nc; ++j)
      dlga_p(g, j) = w.dlgamma_di(g) * w.di_p(j) + dlog_conc(def.ind_prim, j, g, conc);
    for (int k = 1; k <= def.nrequi; ++k)
      dlga_s(g, k) = w.dlgamma_di(g) * w.di_s(k) + dlog_conc(def.ind_second, k, g, conc);
    ++g;
  }
}

void activity_ideal_phase(const chem_def& def, const phase_record& p,
                          const FArray<double, 1>& conc, FArray<double, 1>& acti,
                          FArray<double, 1>& gamma, FArray<double, 2>& dlga_p,
                          FArray<double, 2>& dlga_s) {
  for (int g = p.ind_conc; g <= p.last_species(); ++g) {
    gamma(g) = 1.0;
    acti(g) = conc(g);
    for (int j = 1; j <= def.nc; ++j) dlga_p(g, j) = dlog_conc(def.ind_prim, j, g, conc);
    for (int k = 1; k <= def.nrequi; ++k) dlga_s(g, k) = dlog_conc(def.ind_second, k, g, conc);
  }
}

void activity_pure_phase(const chem_def& def, const phase_record& p, FArray<double, 1>& acti,
                         FArray<double, 1>& gamma, FArray<double, 2>& dlga_p,
                         FArray<double, 2>& dlga_s) {
  for (int g = p.ind_conc; g <= p.last_species(); ++g) {
    acti(g) = 1.0;
    // A pure phase's gamma is written as 0 while its activity stays at 1.
    gamma(g) = 0.0;
    for (int j = 1; j <= def.nc; ++j) dlga_p(g, j) = 0.0;
    for (int k = 1; k <= def.nrequi; ++k) dlga_s(g, k) = 0.0;
  }
}

void calc_activity_global(Channels& ch, const chem_def& def, const FArray<double, 1>& conc,
                          FArray<double, 1>& acti, FArray<double, 1>& gamma, ActivityWork& w,
                          FArray<double, 2>& dlga_p, FArray<double, 2>& dlga_s) {
  // Without secondary species nothing is touched except the echo line.
  if (def.ns_total - def.nc < 1) {
    ch.write_list(chem_out_unit,
                  {"It is not necessary to    calculate activities (calc_activity_global), return"});
    return;
  }
  for (const phase_record& p : def.phases) {
    switch (p.name_phase_2) {
      case model_aqueous:
        activity_tj_phase(def, p, conc, acti, gamma, w, dlga_p, dlga_s);
        break;
      case model_ideal:
        activity_ideal_phase(def, p, conc, acti, gamma, dlga_p, dlga_s);
        break;
      // Any model other than 1 or 2 is treated as pure.
      default:  // model_pure; other models are refused when the definition is read
        activity_pure_phase(def, p, acti, gamma, dlga_p, dlga_s);
        break;
    }
  }
}

}  // namespace porvane::chem::legacy
