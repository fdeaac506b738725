// Activities of the species of the text-format chemistry and the derivatives of their
// decimal logarithms with respect to the concentrations of the primary and the secondary
// species.  Each phase follows its activity model:
//   1 aqueous phase: Truesdell-Jones law (extended Debye-Hueckel; with B a = 1 and
//     b = 0.3 A z^2 it is the Davies equation),
//       log10 gamma = -A z^2 sqrt(I) / (1 + B a sqrt(I)) + b I,  A = 0.5092, B = 0.3283,
//     with the ionic strength I = 1/2 sum z^2 c of the phase; valid to I of about 1;
//   2 ideal phase: gamma = 1, activity = concentration;
//   3 pure phase: activity 1 (gamma written as 0), no derivatives.
// Species are matched to the primary and secondary lists by their global numbers.
#pragma once

#include "base/channels.hpp"
#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

inline constexpr double debye_huckel_a = 0.5092;
inline constexpr double debye_huckel_b = 0.3283;
// Below this ionic strength the water counts as pure: gamma = 1 and no derivative (the
// derivative of sqrt(I) has no limit at I = 0).
inline constexpr double ionic_strength_floor = 1e-20;

// Scratch of calc_activity_global, sized from the definition; the caller owns it.
struct ActivityWork {
  explicit ActivityWork(const chem_def& def);
  FArray<double, 1> lgamma;      // (ns_total) log10 gamma
  FArray<double, 1> dlgamma_di;  // (ns_total) d log10 gamma / d I
  FArray<double, 1> di_p;        // (nc) d I / d c of the primaries
  FArray<double, 1> di_s;        // (nrequi) d I / d c of the secondaries
};

// The Truesdell-Jones coefficient of one species at ionic strength I.
struct TjCoefficient {
  double lgamma = 0;      // log10 gamma
  double gamma = 1;
  double dlgamma_di = 0;  // d log10 gamma / d I
};
TjCoefficient tj_coefficients(const species_record& s, double ionic_strength);

// I = 1/2 sum over the species of the phase of z^2 conc (global numbering of conc).
double ionic_strength_phase(const phase_record& p, const FArray<double, 1>& conc);

// dI/dc of the phase with respect to the primary species (di_p, nc) and the secondary species
// (di_s, nrequi): 1/2 z^2 of a listed species that belongs to the phase, 0 for the others.
void ionic_strength_derivs(const chem_def& def, const phase_record& p, FArray<double, 1>& di_p,
                           FArray<double, 1>& di_s);

// The operations of one phase: acti, gamma and the rows of dlga_p (ns_total, nc) and dlga_s
// (ns_total, nrequi) of its species (global numbers ind_conc ..), the derivatives of log10 acti
// with respect to conc(ind_prim(j)) and conc(ind_second(k)); the other rows are left as they
// are.  Species are matched to the primary and secondary lists by their global numbers.
//   activity_tj_phase: the aqueous phase (Truesdell-Jones; its work rows in w as well);
//   activity_ideal_phase: gamma = 1, acti = conc;
//   activity_pure_phase: acti = 1, gamma written as 0, no derivatives.
void activity_tj_phase(const chem_def& def, const phase_record& p, const FArray<double, 1>& conc,
                       FArray<double, 1>& acti, FArray<double, 1>& gamma, ActivityWork& w,
                       FArray<double, 2>& dlga_p, FArray<double, 2>& dlga_s);
void activity_ideal_phase(const chem_def& def, const phase_record& p,
                          const FArray<double, 1>& conc, FArray<double, 1>& acti,
                          FArray<double, 1>& gamma, FArray<double, 2>& dlga_p,
                          FArray<double, 2>& dlga_s);
void activity_pure_phase(const chem_def& def, const phase_record& p, FArray<double, 1>& acti,
                         FArray<double, 1>& gamma, FArray<double, 2>& dlga_p,
                         FArray<double, 2>& dlga_s);

// acti and gamma of every species with dlga_p and dlga_s, each phase by its model.  Without
// secondary species (ns_total - nc < 1) there is nothing to compute: the line "It is not
// necessary to    calculate activities (calc_activity_global), return" goes to the echo
// channel of the definition (902) and nothing is written.
void calc_activity_global(Channels& ch, const chem_def& def, const FArray<double, 1>& conc,
                          FArray<double, 1>& acti, FArray<double, 1>& gamma, ActivityWork& w,
                          FArray<double, 2>& dlga_p, FArray<double, 2>& dlga_s);

}  // namespace porvane::chem::legacy
