// Tangent matrix of the rock model at one integration point for the element matrix, with the
// pressure and temperature coupling vectors: the elastic matrix of the current stress and
// state, plus the corrections of the mechanisms that the last stress update found active
// (status, state 3).  The plastic corrections are those of the continuum; the damage
// corrections are the derivatives of the stress that the damage steps compute, which for the
// coupled rock read the step's own strain of the damage branch (TangentStep).
#pragma once

#include "base/fview.hpp"
#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/criterion6.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::argillite {

using mech::Mat6;
using mech::Vec6;

enum class TangentOutcome {
  written,        // D holds the tangent
  untouched,      // no form applies to the switches: D is as the caller passed it
  not_available,  // the form needs what this build does not have: D is untouched
};

// What the corrections read of the step besides the point's state: the temperature, the
// growth of the plastic multiplier (state 4) over the step and the time increment.  The
// point's non-local value of the hardening measure reaches the criteria 6 and 7.
// damage_strained: the stress that the strain of the step gave the damage branch of the
// coupled rock, the stress of the damage law at the end less exp(-dd) times that at the start
// (dd the growth of the damage, state 5, over the step); zero at the start of a step.
struct TangentStep {
  double temperature = 0.0;
  double dlambda = 0.0;
  double dt = 0.0;
  NonLocal nonlocal = {};
  Vec6 damage_strained;
};

// The tangent at the model stress sig with suction s and the state values state(1..41) at
// the end of the last iteration.  After a plastic step (negative status) of a criterion code
// other than 6 the elastic matrix D takes the rank-one correction of the mechanism at the
// stress, D + (D m)(D n')^T / (H - n'^T D m) with n' = o dF/dsigma, m the flow direction and
// H = h o dF/dkappa + c, when H - n'^T D m < 0; o and c are the rate factor and the rate term
// of the overstress equation (o = 1 and c = 0 without it).  A yield value below 0 counts as 0
// in the rate terms.  When yield_suction is given it receives the part of the derivative of
// the stress by the suction at fixed strain that the surface's own change with the suction
// makes, (D m) o dF/ds / (H - n'^T D m) with the correction, 0 otherwise.
TangentOutcome argil_tangent(const Vec6& sig, double suction, const Records& rec,
                             FView<const double, 1> state, int ndim, Mat6& D,
                             const TangentStep& step = {}, Vec6* yield_suction = nullptr);

struct PointTangent {
  TangentOutcome outcome = TangentOutcome::untouched;
  Mat6 D;
  // The coupling columns of the liquid and gas pressure and of the temperature: minus the
  // derivatives of the run's stress (see RunPressure) at fixed strain.
  Vec6 liquid, gas, thermal;
  Vec6 suction;  // derivative of the model stress by the suction at fixed strain
};

// How the run forms the stored stress that the model receives: the run's stress (tension
// positive) negated, less alpha p on the normal components, with p = max(Pg, Pl) or, on the
// effective path, Pg - Sl (Pg - Pl); dSl/dPl and dSl/dPg of the retention law at the point.
// On the freezing path the ice pressure Pi(Pl, T) stands for Pg: dpg_dpl and dpg_dt are its
// derivatives, and the gas pressure itself has no column.
struct RunPressure {
  bool effective = false;
  double alpha = 1.0;
  double dsl_dpl = 0.0, dsl_dpg = 0.0;
  bool ice = false;
  double dpg_dpl = 0.0, dpg_dt = 0.0;
};

// The tangent entry of a point: the stored stress turned into the model's with the given
// pressures and degree of saturation, the end values of the history pairs hv(1..nhv) as the
// state, D from argil_tangent (zero where no form applies) and the coupling columns.  The
// model's stress at the end of a step is that of its integration less the shift c of its
// effective stress (c = (1 - b) Sl (Pl - Pg) with the saturation-weighted form, otherwise
// (1 - b) Pl while Pl >= Pg and 0 below), with the suction s = max(Pg - Pl, 0) and the
// temperature of the end.  The column of x is then
//   suction (ds/dx) + (alpha dp/dx - dc/dx) on the normals,
// the suction vector being -D m/(3 C), the strain of the suction modulus C of the general
// scheme turned into stress by the tangent (0 for the return mapping and the damage-only
// rock), and the thermal column D times the thermal strain per degree in the global axes.
// temperature and dt: of the step; the growth of the plastic multiplier and the stress that
// the step's strain gave the damage branch are read from the pairs (start and end).
// nonlocal: the point's non-local flag and value.
PointTangent tangent_argil(const Vec6& sig_stored, double pl, double pg, double sl,
                           const Records& rec, FView<const double, 1> hv, int ndim,
                           double temperature = 0.0, double dt = 0.0,
                           const NonLocal& nonlocal = {}, const RunPressure& run = {});

}  // namespace porvane::mechanics::argillite
