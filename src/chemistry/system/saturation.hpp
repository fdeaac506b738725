// Saturation indices of the reactions and rates of the kinetic ones for one chemistry, with
// their derivatives with respect to the concentrations of every phase and, for rates, with
// respect to the volume fractions.  They follow the activities (PhaseModelActivity) of the
// same chemistry; the rates read the saturation indices.
#pragma once

#include "chemistry/system/activity.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/phase.hpp"
#include "chemistry/system/reaction.hpp"

namespace porvane::chem {

// Scratch of the rate derivatives: per phase, the derivatives of a catalyst product with
// respect to the activities (then the concentrations) of its species.  Owned by the caller, so
// that the chemical system stays unchanged and chemistries can be evaluated side by side.
struct RateScratch {
  ChemList<ChemVector> dcat;
};
RateScratch RateScratchSetup(const PhaseList& phases, int nphases);

// SatI(i) = sum of nu log10 a over the species of every phase taking part, minus LogK, for the
// reactions first to last.  With deriv 1 also dSatI of every phase (its other rows zeroed).  A
// species taking part with an activity of 0 or less gives a non-finite index.
void ReactionSatIndex(const ReactionList& reactions, const PhaseList& phases, LOCALCHEM_T& chem,
                      ChemList<WORK_T>& work, int first, int last, int nphases, int deriv);

// Rate(i) of every reaction first to last that has a rate law; with deriv 1 also row i of
// dRate and entry i of dRateVolF of every phase.
void ReactionRates(const ReactionList& reactions, LOCALCHEM_T& chem, ChemList<WORK_T>& work,
                   const PhaseList& phases, int first, int last, int nphases, int deriv,
                   RateScratch& scratch);

// The rate of reaction i by its rate law, as ReactionRates computes it.
void RateLawRate(const RATELAW_T& law, LOCALCHEM_T& chem, ChemList<WORK_T>& work,
                 const PhaseList& phases, int i, int nphases, int deriv, RateScratch& scratch);

}  // namespace porvane::chem
