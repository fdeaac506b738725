// Amounts of the species per unit of their phase, the same factors applied to derivatives of
// the concentrations, and the residual of each phase's own constraint equation (mineral
// fractions summing to 1, the water concentration of a solution, the sites of an exchanger,
// the partial pressures of a gas) with its derivatives.
#pragma once

#include "base/fview.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/phase.hpp"

namespace porvane::chem {

inline constexpr double gas_constant_bar = 8.314e-5;  // m3 bar / (mol K)
inline constexpr double celsius_zero = 273.15;        // K

// Writes Frac of the work records of phases first to last: moles per m3 of solution, per
// equivalent of exchanger, per m3 of mineral or per m3 of gas; 0 for fictitious species.
void PhaseModelFractions(const PhaseList& phases, const LOCALCHEM_T& state,
                         ChemList<WORK_T>& work, int first, int last);

// Scales column j of M (rows x n, derivatives of Conc(j) of the phase) by the factor that
// turns Conc(j) into Frac(j); the columns of fictitious species become 0.
void PhaseModelDerFractions(const PHASE_T& phase, const LOCALCHEM_T& state, FView<double, 2> M,
                            int n, int rows);

// Writes Constr of the work records of phases first to last and, when deriv is 1, dConstr and
// dConstrVolF.
void PhaseModelConstr(const PhaseList& phases, const LOCALCHEM_T& state, ChemList<WORK_T>& work,
                      int first, int last, int deriv);

}  // namespace porvane::chem
