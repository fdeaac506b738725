// Speciation of one node of the text-format chemistry: the concentrations of the primary
// species are given, those of the secondary species (one per equilibrium reaction) follow
// from the mass-action laws in decimal logarithms of the activities,
//   sum over j of stoi(i, j) log10 acti(j) - log10 ak(i) = 0,
// solved by Newton-Raphson in the secondary concentrations.  After the iterations the node
// gets its component totals and the derivatives dsec of the secondary concentrations with
// respect to the primary ones at equilibrium.
#pragma once

#include <vector>

#include "chemistry/legacy/activity.hpp"
#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

inline constexpr int speciation_max_iterations = 10;
inline constexpr double speciation_tolerance = 1e-3;  // |correction| / concentration
inline constexpr double speciation_cut = 10.0;         // a step to c <= 0 makes c / 10 instead

// Scratch of the speciation of one node, sized from the definition; the caller owns it and
// may use it for node after node.  ch: the run's channels (the activities' echo line).
struct SpeciationWork {
  SpeciationWork(const chem_def& def, Channels& ch);
  Channels* ch;
  ActivityWork activity;
  FArray<double, 2> dlga_p;  // (ns_total, nc)
  FArray<double, 2> dlga_s;  // (ns_total, nrequi)
  FArray<double, 1> resid;   // (nrequi)
  FArray<double, 2> jac;             // (nrequi, nrequi), replaced by its inverse
  std::vector<int> pivots;
  std::vector<double> lapack_work;
  FArray<double, 1> delta;   // (nrequi)
  FArray<double, 2> dres_p;          // (nrequi, nc)
  FArray<double, 2> dsec;            // (nrequi, nc)
  FArray<double, 1> conc, acti, gamma;  // the iterate, kept apart until it is valid
  std::vector<int> logged;  // logarithm_species(def)
};

// The species whose activity the mass-action laws take the decimal logarithm of: a species of
// a phase whose activity follows its concentration (aqueous or ideal, not pure) with a
// coefficient in an equilibrium reaction.  Only these need a positive concentration; a species
// that takes part in no equilibrium (a tracer, a mineral of a pure phase) may be 0, and a
// tracer may undershoot below 0 in the transport, without keeping the others from their
// equilibrium.
std::vector<int> logarithm_species(const chem_def& def);

// How the speciation of a node went.
struct SpeciationOutcome {
  bool speciated = false;  // false: a concentration not finite, a concentration <= 0 of a
                           // species of logarithm_species, a failed factorisation or a value
                           // that is not finite; the node is unchanged
  bool converged = false;
  int iterations = 0;
};

// Brings the node into equilibrium.  Converged when every secondary's correction is at most
// 1e-3 of its new value; a correction that would make a concentration zero or negative
// divides that concentration by 10 instead and the iteration is not converged; at most 10
// iterations, the last iterate kept when they do not converge.  acti and gamma belong to the
// concentrations before the last correction, ctot and dsec to those after it (dsec with the
// Jacobian and activity derivatives of the last iteration).
SpeciationOutcome speciate_node(const chem_def& def, chem_node_record& node, SpeciationWork& w);

}  // namespace porvane::chem::legacy
