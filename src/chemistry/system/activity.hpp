// Activities of the species of a phase from their concentrations, by the kind of the phase
// model: the Truesdell-Jones (extended Debye-Hückel) model of AQUEOUS_DH_T, the ideal aqueous
// model of AQUEOUS_T (activity equal to concentration, water at activity 1) and activity equal
// to concentration for gases, minerals and exchangers.  With the activities come their
// derivatives with respect to the concentrations, and the chain rule that turns derivatives
// with respect to activities into derivatives with respect to concentrations.
#pragma once

#include "base/fview.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/phase.hpp"

namespace porvane::chem {

// Constants of the Truesdell-Jones model, water at 25 degrees Celsius.
inline constexpr double debye_huckel_A = 0.5092;   // (kg/mol)^(1/2)
inline constexpr double debye_huckel_B = 0.3283;   // (kg/mol)^(1/2) per angstrom
inline constexpr double ionic_strength_min = 1e-20;  // below it the solution is ideal

// Writes Acti of the state's phases first to last from their Conc and, when deriv is 1, the
// dActi of their work records (d Acti(i) / d Conc(j)).  Nothing happens when last < first;
// with any other deriv dActi keeps its contents.
void PhaseModelActivity(const PhaseList& phases, LOCALCHEM_T& state, ChemList<WORK_T>& work,
                        int first, int last, int deriv);

// D (rows x n, column j for species j of the phase) holds derivatives of some quantities with
// respect to the activities of the phase; on return it holds them with respect to the
// concentrations: D := D * dActi.  dActi must come from PhaseModelActivity with derivatives for
// the current concentrations.
void PhaseModelLogActi(const PHASE_T& phase, FView<double, 2> D, int n, int rows,
                       const WORK_T& work);

// Increases acc by S / (1 + S), S the mass of the solutes per kg of water of an aqueous phase
// (sum of Conc * MolMass over the species but water); other kinds leave acc as it is.
void PhaseModelSoluteMassFrac(const MODEL_T& model, const SpeciesList& species,
                              const ChemVector& conc, int n, double& acc);

}  // namespace porvane::chem
