// The two time levels of the stress points.  A point carries every state quantity twice:
// at the start of the step (the converged state of the step before) and at its end (the
// current Newton-Raphson iterate); the laws and models read the start values and write the
// end values.  Only these routines move values between the levels:
//
//   initial state   the first history values of every model a material uses, once per run;
//   acceptance      the end values of the step just converged become the start values of the
//                   new step (the first iteration of every later step);
//   restart reset   the end values are set back to the start values, so that a step repeated
//                   with a smaller time step starts again from the accepted state.
//
// History slots by owner (the pairs from slot a are (a, a+1), (a+2, a+3), ... as far as nhv
// reaches; start slot first):
//
//   thermo-plastic model TP (itycl(21) > 0)   start 4, 5, 6, end 1, 2, 3; pairs from 7 (odd
//                                             start); with the state surface itycl(4) = 4 also
//                                             start 8, end 7, and the pairs from 10 with the
//                                             even slot the start
//   second creep itycl(3) = 3                 start 1, end 2
//   time-dependent creep itycl(2) > 10        start 9..14, end 15..20
//   elasto-viscoplastic law (P1 of ICL 33)    pairs from 1; with itycl(2) >= 11 only 1..8
//   viscoplastic mechanisms (P1 of ICL 34),
//   state surface itycl(4) = 2 or 3,
//   ARGILLITE, BExM, CASM                     pairs from 1
//   elasticity variant 15                     start 1, 3, 13, 15, 17, 19, end the next slot
//   elasticity variant 16 (joint), point 1    the same and start 9, end 10; slot 11 holds the
//                                             first value of the element's first gradient
//                                             column, refreshed at every acceptance
#pragma once

#include <string>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/stress_model.hpp"

namespace porvane::mechanics {

// Acceptance of one point: hv(1..nhv) of point igp of an element of material m; gradn_first is
// the first value of the element's first gradient column.
void accept_history(const mech::MaterialColumns& m, FView<double, 1> hv, int igp,
                    double gradn_first);

// Restart reset of one point: every end slot := its start slot, the mirror of the acceptance.
void reset_history(const mech::MaterialColumns& m, FView<double, 1> hv, int igp);

// What the initial state of one element reads.
struct InitialElement {
  double por = 0.0;     // porosity of the element
  double pl_end = 0.0;  // liquid and gas pressure of the element at the current iterate (MPa)
  double pg_end = 0.0;
  // The element's gradient columns (ngradn1, ngradn2): values 1, 5 and 6 of the first column
  // start the joint law of elasticity variant 16.
  FView<const double, 2> gradn_e;
};

// Initial history values of the npg points of element iel of material imat: hv_e(nhv, mnval)
// of the element, stress_e(nstress, mnval) its initial stresses.  After the driver's own
// values of an advanced model, the model's initial-state hook runs, in the table order TP,
// BExM, ARGILLITE, CASM of the blocks.  Returns the records with which the run stops (a
// model's refusal, or a model the set does not have); empty when done.
std::vector<std::string> initial_history(const mech::MaterialColumns& m, FView<double, 2> hv_e,
                                         FView<const double, 2> stress_e, int npg,
                                         const InitialElement& el, const mech::ModelSet& models,
                                         int iel, int imat);

}  // namespace porvane::mechanics
