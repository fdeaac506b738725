// The thermo-elastoplastic model for unsaturated soils (Alonso, Gens and Josa 1990, the
// Barcelona Basic Model, with temperature and a deviatoric-plane shape): elastic moduli, the
// yield surface and plastic potential in (p, J, theta), their derivatives, the elasto-plastic
// tangent terms, the crossing of the yield surface and the drift correction.
//
// Every routine is a pure function of its arguments: net stresses with compression positive,
// strains with contraction positive, engineering shear strains, suction s in MPa and
// temperature T in degrees Celsius.  The point's state is p0* (preconsolidation pressure in
// saturated conditions at the reference temperature), the void ratio e and the salinity that
// scales the suction swelling index.
#pragma once

#include "mechanics/laws/point_vectors.hpp"
#include "mechanics/tp/tp_params.hpp"

namespace porvane::mechanics::tp {

using mech::Mat6;
using mech::Vec6;

// Reference pressure of the suction and pressure laws (MPa).
inline constexpr double p_atm = 0.1;

// State of a point read by the laws: history slots 1, 2 and 23.
struct TpPoint {
  double p0s = 0.0;       // p0* (MPa)
  double e = 0.0;         // void ratio
  double salinity = 0.0;  // > 0 scales the suction swelling index
};

// Which of suction and temperature the run solves (liquid pressure, temperature unknowns).
struct TpSwitches {
  bool suction = false;
  bool temperature = false;
};

// ---- helpers and elastic law ----

double stress_p(const Vec6& sig);
double stress_j(const Vec6& sig, double p);
double vol_strain_tp(const Vec6& x);

// Bulk modulus: BBM K = max(Kmin, (1 + e) p/kappa_h), VUNT K = max(Kmin, 1/kappa_h), with
// kappa_h = kappa max(0.001, 1 + a_k1 ln((s + 0.1)/0.1) + a_k2 s).
double bulk_modulus_tp(const TpParams& prm, const TpPoint& pt, double p, double s);
// Shear modulus: from Poisson's ratio when G0 <= 0, otherwise G0, degraded with the element
// mean q_mean of the deviatoric stress when q_lim > 0.
double shear_modulus_tp(const TpParams& prm, double k, double p, double q_mean);

// Isotropic elastic matrix De (engineering shear strains).
Mat6 elastic_moduli_tp(const TpParams& prm, const TpPoint& pt, double p, double s, double q_mean);
// Elastic stress change per unit temperature at fixed strain.
Vec6 thermal_modulus_tp(const TpParams& prm, const TpPoint& pt, double p, double s, double t);
// Elastic stress change per unit suction at fixed strain.
Vec6 suction_modulus_tp(const TpParams& prm, const TpPoint& pt, double p, double s);

// p0* hardened by a plastic volumetric strain increment, never below bound.
double upd_p0_tp(const TpParams& prm, const TpPoint& pt, double deps_vp, double bound);
// Void ratio after a volumetric strain increment.
double upd_void_ratio_tp(const TpPoint& pt, double deps_v);

// ---- yield surface and plastic potential ----

// Lode angle, -pi/6 (triaxial compression) to pi/6; 0 when J <= 1e-6.
double lode_angle_tp(const Vec6& sig, double p, double j);
// d theta/d sigma; zero when J <= 1e-6; held finite near the meridians.
Vec6 lode_angle_deriv_tp(const Vec6& sig, double p, double j, double theta);

// The quantities of the loading-collapse curve, the tensile strength and the critical-state
// slope at (p0*, s, T), with the derivatives the surface routines share.
struct Hardening {
  double ps = 0.0, dps_ds = 0.0;  // tensile strength and its suction derivative
  double p0 = 0.0;                // preconsolidation pressure at (s, T)
  double p0t = 0.0;               // form 1: thermal p0*
  double lambda = 0.0;            // form 1: compressibility at s (exponential form)
  double a = 1.0;                 // form 1: exponent (lambda0 - kappa)/(lambda - kappa)
  double c = 0.0;                 // form 3: suction term
  double mv = 0.0;                // critical-state slope
  double dmv = 0.0;               // its derivative with respect to p0 and to ps
  double dp0_dp0s = 0.0;          // dp0/dp0*
  double dp0s_deps = 0.0;         // dp0*/d eps_v per unit plastic volumetric strain
};
Hardening hardening_state_tp(const TpParams& prm, const TpPoint& pt, double s, double t);

// dF/dp0 and dF/dps of the yield function at mean stress p, with mhat = Mv/gref.
struct HardeningSlopes {
  double mhat = 0.0, dp0 = 0.0, dps = 0.0;
};
HardeningSlopes yield_hardening_slopes(const Hardening& h, double gref, double p);

// Shape g(theta), its reference value g(-pi/6) and dg/dtheta.
struct ShapeValue {
  double g = 1.0, gref = 1.0, dg = 0.0;
};
ShapeValue dev_shape_tp(const DevShape& shape, double theta);

// F = 3 J^2/g^2 - (Mv/gref)^2 (p + ps)(p0 - p).
double yield_value_tp(const TpParams& prm, const TpPoint& pt, double s, double t, double p,
                      double j, double theta);
// F of a stress.
double yield_of_stress_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig);
// G = alpha 3 J^2/gG^2 - (Mv/gG,ref)^2 (p + ps)(p0 - p) of a stress.
double potential_value_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig);
Vec6 yield_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig);
Vec6 potential_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig);
// H = -dF/dp0 dp0/dp0* dp0*/d eps_v tr, tr the volumetric part of dG/d sigma.
double hardening_modulus_tp(const TpParams& prm, const TpPoint& pt, double s, double t, double p,
                            double tr);
double dyield_dtemp_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig);
double dyield_dsuction_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig);

// ---- elasto-plastic tangent terms: d sigma = Dep d eps + bT dT + bs ds ----

// plastic is false when f.De.g + H is not positive or not finite: the terms are then the
// elastic ones (De, t, w), and the stress integration treats the point as failed.
struct TangentMatrix {
  Mat6 d;
  bool plastic = true;
};
struct TangentColumn {
  Vec6 b;
  bool plastic = true;
};
TangentMatrix elastoplastic_matrix_tp(const TpParams& prm, const TpPoint& pt, const Vec6& sig,
                                      double s, double t);
TangentColumn dstress_dtemp_tp(const TpParams& prm, const TpPoint& pt, const Vec6& sig, double s,
                               double t, const TpSwitches& sw);
TangentColumn dstress_dsuction_tp(const TpParams& prm, const TpPoint& pt, const Vec6& sig, double s,
                                  double t, const TpSwitches& sw);

}  // namespace porvane::mechanics::tp
