// The mechanical terms of one integration point of a mechanical element in the Newton-Raphson
// system: the tangent stiffness of the displacement unknowns, the out-of-balance forces of the
// displacement equations and the blocks that couple the displacements with liquid pressure,
// gas pressure and temperature.
//
// The out-of-balance force of a point is
//
//     - K du - B^T stress_new + body + B^T (DCe (stress_new - stress) + D deps_in)
//       + the pressure and temperature terms C(v) dp
//
// with du the displacement increment of the step, deps_in the inelastic strain of the laws
// with the creep, stress-factor and deviatoric strains of law column 5, and C(v) the coupling
// matrix of a stress-like vector v.  For an elastic point (DCe = I) the stress of the current
// iterate cancels: the residual is -B^T (stress + D (B du - deps_in - free strains)) + body,
// which is the stress the stress update reports once the step has converged, so that every
// strain of the stress update (point_terms.hpp) must be here too.  The free strains of law
// column 5 (thermal P3, pressure P2 and c, suction P1) and the Biot term alpha dp enter through
// the coupling terms, each with its right-hand side.
//
// Every contribution of the point to the displacement rows of the right-hand side is also
// taken, with the opposite sign, into the nodal reactions: after the assembly they hold the
// forces that the prescribed values must supply, in the step in which the load is applied.
//
// The element loop calls the terms for every point of a mechanical element (types 7 and 9
// have none), serially; the element values that a freezing material rewrites at a point (its
// ice pressures) are kept for the following points of the same element.
#pragma once

#include <vector>

#include "base/general_data.hpp"
#include "elements/element_dims.hpp"
#include "mechanics/laws/law_driver.hpp"
#include "mechanics/mechanics_service.hpp"
#include "mechanics/stress_upd_basic.hpp"

namespace porvane {
class GlobalMatrix;
}

namespace porvane::mechanics {

// What the element terms keep from point to point: the work matrices, the element values of
// the element in hand and the law driver's outputs of the last point (which the tangents of
// the advanced models read).
struct MechElemWork {
  std::vector<double> ue, K, C, f, r;
  ElementInputs e;
  int iel = 0;
  mech::LawResult lr;
  void size(const ElementDims& d);
};

// Force v into row eq of grhs (component c of node) and -v into the node's reaction, or into
// the journals of the arrays when they are set.
void add_nodal_force(const MechArrays& a, FView<double, 2> reac, std::size_t eq, int node, int c,
                     double v);

// The element values of the element loop as a stress point reads them.
ElementInputs element_inputs_of(const flow::ElementState& st);
// Bulk density of the element for the body force: the solid and the liquid in its pores,
// (1 - por) rho_s + por rho_l Sl.
double bulk_density(const flow::ElementState& st, const MechArrays& a, double por);

// The pressure form of the Biot term: 0 the increment of the step (matrix block and
// right-hand side), 1 the rate of the last converged step times dtime (right-hand side only),
// any other value neither.  Parameter 10 of law column 50 of material 1, truncated.
int biot_pressure_form(FView<const double, 3> parcl);

// The terms of point pt.ip of the element pt.element.  law_only (pt.flag = 1, a material with
// an advanced model) stops after the law driver; so does a material of the TP model.  A point
// whose laws return a status other than ok (w.lr.status) adds nothing: the caller stops the
// run for input the laws cannot evaluate.
void mech_elem(const ElementDims& d, const RunData& rd, const MechArrays& a, const MechPoint& pt,
               GlobalMatrix& gm, MechElemWork& w);

}  // namespace porvane::mechanics
