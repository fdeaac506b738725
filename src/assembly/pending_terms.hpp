// The element routines of the mechanics driver and of the reactive transport that the element
// loop calls, under their final names and with their argument groups.  Until those
// subsystems land, the element routines add nothing (pending_terms.cpp); stress_invariants is
// the one-line law the element loop needs for the element means of the strain invariants.
// Replace each body by the real routine when its subsystem lands, and delete it here.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/phase_properties.hpp"

namespace porvane {
class Channels;
class GlobalMatrix;
}  // namespace porvane

namespace porvane::assembly {

// One integration point of a mechanical element with the element's state, as the element
// loop hands it to mech_elem, mech_elem_tangent_el and mech_elem_tangent.
struct MechPoint {
  int iel = 0, ip = 0, imat = 1, ltype = 0, n = 0, ngp = 0;
  std::span<const int> nodes;
  double por = 0.0;
  double pl_old = 0.0, pl_new = 0.0, pl_th = 0.0;
  double pg_old = 0.0, pg_new = 0.0, pg_th = 0.0;
  double t_old = 0.0, t_new = 0.0, t_th = 0.0;
  double xws_old = 0.0, xws_new = 0.0, xws_th = 0.0;
  double sl = 0.0, dsl_dpl = 0.0, dsl_dpg = 0.0;
  flow::SolidDensity rhos;   // solid density of the element and its derivatives
  int flag = 0;              // mech_elem: 0 from the plain branch, 1 from the advanced one
  int iswitch = 0;           // held by the element loop, never set
  double epsvel = 0.0, epsqel = 0.0;  // element means of the two strain invariants
  int nonlocal_flag = 0;     // mech_elem_tangent: 1 when the point's averaged value applies
  double nonlocal_value = 0.0;
};

// The arrays the mechanical element routines read and write.
struct MechArrays {
  FView<double, 4> stress;          // (nstress, mnval, nelstr, 2)
  FView<double, 3> strwk;           // (nstress, mnval, nelstr): stresses of the current state
  FView<double, 3> hvar;            // (nhv, mnval, nelstr)
  FView<const int, 2> itycl;        // (nicl, nummat)
  FView<const double, 3> parcl;     // (mpar, nicl, nummat)
  FView<const int, 1> ihysmat;      // (nummat)
  FView<const double, 2> gradn_e;   // (ngradn1, ngradn2): the element's columns
  FView<const double, 1> volgp_e;   // (mnval)
  FView<const double, 3> gradprod;  // the element's gradient products
  FView<const double, 3> bmat;      // the element's strain-displacement matrices
  std::span<const double> unk, unk2;
  std::span<double> grhs;
  std::span<const double> grav;     // working gravity first
  FView<const double, 2> elprop;    // (10, 4) of the element
  FView<const double, 2> depve;
  FView<const double, 3> depvn;
  std::span<double> nodal_work;     // numnp*ndf: the time loop's nodal work array
  // (nstress, nstress): the constitutive or tangent matrix the routines leave after a point;
  // the element loop averages its upper-left 3 x 3 block.
  FView<double, 2> dwork;
};

// Mechanical terms of one point (plain branch, and the advanced branch when the material has
// elastic parameters).
void mech_elem(Channels& ch, const RunData& rd, const MechArrays& a, const MechPoint& pt,
               GlobalMatrix& gm);
// Tangent stiffness of one point for the models without an advanced mechanism.
void mech_elem_tangent_el(Channels& ch, const RunData& rd, const MechArrays& a,
                          const MechPoint& pt, GlobalMatrix& gm);
// Tangent stiffness of one point for the advanced models.
void mech_elem_tangent(Channels& ch, const RunData& rd, const MechArrays& a, const MechPoint& pt,
                       GlobalMatrix& gm);

// The two invariants of every point: out(1, p, e) = s1 + s2 + s3 and
// out(2, p, e) = sqrt(2/3 ((s1-s2)^2 + (s2-s3)^2 + (s3-s1)^2) + s4^2 + s5^2 + s6^2) with
// s = -v(:, p, e), for p = 1..nvalel(e); every other slot 0.  v (nstress, mnval, nelstr),
// out (2, mnval, nelstr).
void stress_invariants(FView<const double, 3> v, FView<const int, 1> nvalel,
                       FView<double, 3> out);

// The element of the component transport equations.
struct TransportElement {
  int iel = 0, ltype = 0, imat = 1, n = 0, ngp = 0;
  double ve = 0.0;
  std::span<const int> nodes;
  double pl_th = 0.0, pg_th = 0.0, t_th = 0.0;
  int nstep0 = 1;
  std::span<const double> ql, qg;  // liquid and gas Darcy flux vectors of the element
  // Slices of the stress-point arrays (element iel with displacements, else element 1).
  FView<const double, 2> stress_e;  // (nstress, mnval)
  FView<const double, 2> hvar_e;    // (nhv, mnval)
};
struct TransportArrays {
  FView<const int, 2> itycl;
  FView<const double, 3> parcl;
  FView<const double, 1> volgp_e;
  FView<const double, 2> gradn_e;
  FView<const double, 3> gradprod;
  FView<double, 1> depve_e;
  FView<const double, 2> elprop;
  std::span<const double> unk, unk2;
  std::span<double> grhs;
};
// Component transport and reaction terms of one element (ioptxws 3 or 4).
void reactive_transport_matrix(Channels& ch, const RunData& rd, const TransportArrays& a,
                               const TransportElement& e, GlobalMatrix& gm);

}  // namespace porvane::assembly
