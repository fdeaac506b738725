// Stress integration of the CASM model at one point over one strain increment.
//
// The stress-point driver tests loading with a hundredth of the increment; an elastic start
// is integrated with the pressure-dependent bulk modulus K = p/kappa* by an error-controlled
// two-stage scheme that stops at the sub-step reaching the yield surface; the crossing of the
// surface on that path is found by bisection; the plastic rest is integrated by modified-Euler
// substepping with relative error control (Sloan, Abbo and Sheng 2001), and every accepted
// substep is pulled back onto the surface by consistent drift corrections.
//
// Everything is compression positive, in MPa, vectors in the order xx, yy, zz, xy, yz, zx
// with engineering shear strains.  The routines keep nothing between calls and allocate
// nothing but the text of a failure message.  A failure returns its code (101 to 105) and one
// free-format line for the CASM message channel; the caller writes the line, and the point
// keeps its start stress and history.
#pragma once

#include <array>
#include <string>

#include "base/fview.hpp"
#include "mechanics/casm/casm_params.hpp"
#include "mechanics/casm/casm_surface.hpp"

namespace porvane::mechanics::casm {

// What an update did, for tests, traces and benchmarks.
struct CasmCounts {
  int elastic_substeps = 0;      // accepted elastic sub-steps
  int crossing_evaluations = 0;  // yield evaluations of the crossing search
  int plastic_substeps = 0;      // accepted plastic substeps
  int rejected_attempts = 0;     // plastic attempts rejected by the error test
  int drift_corrections = 0;     // consistent corrections made
  double largest_drift = 0.0;    // largest |F1| (|F2|) left after an accepted substep
};

// Isotropic elastic matrix at the mean stress of sig: K = max(p/kappa*, 0.01 MPa),
// G = 3K(1 - 2 nu)/(2(1 + nu)), kappa* = kappa/(1 + e).
Mat6 casm_elastic_matrix(const CasmParams& prm, const Vec6& sig, double e);

// Stress change per unit suction change of the unsaturated variant at the mean stress of sig:
// -(K/Ks) (1, 1, 1, 0, 0, 0) with K = max(p/kappa*, 0.1 MPa) and Ks = (s + 0.1)/kappa_s*;
// zero when kappa_s is 0.
Vec6 casm_suction_strain(const CasmParams& prm, const Vec6& sig, double e, double s);

// Elastic integration of de from start.  Stops at the first sub-step whose end reaches the
// yield surface (crossed): cur is the point before it, end its end, dsig_last its stress
// increment and de_sub its strain; de_rem is the strain not yet integrated.  Without a
// crossing cur = end is the stress at the end of the increment.  The unsaturated variant moves
// the suction with the strain, from v0.s by ds, and adds its suction stress term; s_cur and
// s_end are the suctions of cur and end.  The yield check uses the bonding v0.b (bonded) and
// F2 as well (two-surface).
struct ElasticPart {
  GenStress cur, end;
  Vec6 dsig_last, de_sub, de_rem;
  double s_cur = 0.0, s_end = 0.0;
  bool crossed = false;
  int code = code::ok;
  std::string message;
};
ElasticPart casm_elastic(const CasmParams& prm, double e, const Vec6& de, const GenStress& start,
                         CasmCounts& counts, const CasmVars& v0 = {}, double ds = 0.0);

// Crossing of F1 on the straight path from s0 (inside, F1 < -tol) to s_tr (outside,
// F1 = f1_tr > tol) with the hardening values of s0, found by bisection: alpha is the elastic
// fraction of the path and sig = s0 + alpha (s_tr - s0), with |F1(sig)| <= tol.  In the
// unsaturated variant the suction moves along the path from v0.s to s1 and s is its value at
// the crossing; the bonded variant evaluates F1 with v0.b.
struct Crossing {
  double alpha = 0.0;
  Vec6 sig;
  double s = 0.0;
  int code = code::ok;
  std::string message;
};
Crossing casm_cross_f1(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                       double f1_tr, CasmCounts& counts, const CasmVars& v0 = {}, double s1 = 0.0);

// The same search on F2 of the two-surface variant (F2 = f2_tr > tol at s_tr); a candidate is
// rejected when F2 > tol, and the 300th rejection fails with code 103.
Crossing casm_cross_f2(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                       double f2_tr, CasmCounts& counts);

// The older form of casm_cross_f2, beside it for comparison with earlier results: the same
// search on the older second surface casm_f2_old (J capped at 0.99999 Jmax), a candidate
// rejected when F2 > 0 (not above tol), and a failure (code 103) when the rejections reach
// 100, with their count after the message.
Crossing casm_cross_f2_inline(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                              double f2_tr, CasmCounts& counts);

// Which surface the elastic path from s0 to s_tr crosses first: alpha1 (F1) or alpha2 (F2,
// two-surface variant) with the other 0, or both when the two crossings lie within tol (MPa)
// of each other, with the flags of the surfaces active after it.
struct SurfaceCrossing {
  double alpha1 = 0.0, alpha2 = 0.0;
  Vec6 sig1, sig2;
  double s = 0.0;  // suction at the F1 crossing (unsaturated variant)
  Flags flags{0, 0};
  int code = code::ok;
  std::string message;
};
SurfaceCrossing casm_crossing(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                              CasmCounts& counts, const CasmVars& v0 = {}, double s1 = 0.0);

// The generalized elastic matrix of the plastic part: the elastic block and the hardening
// modulus of p0, both formed at the start state of the plastic integration and held over the
// whole increment (so the hardening is linear within one global step).
struct PlasticMatrix {
  Mat6 de;
  double h_p0 = 0.0;  // p0/(lambda* - kappa*)
  double h_x = 1.0;   // modulus of x, the hardening variable of F2
};

// What a plastic evaluation reads besides the stresses: the point's values (void ratio,
// suction, x and b at the start of the substep), the suction increment of the substep and the
// active surfaces, which the two-surface corner may clear; dx receives the increment of the
// bond degradation measure (bonded variant).
struct PlasticPoint {
  CasmVars v;
  double ds = 0.0;
  Flags flags;
  double dx = 0.0;
};

// One evaluation of the elasto-plastic increment at S for the strain de: the stress and
// hardening increments and the plastic strain.  False when the multiplier or the increments
// are not finite numbers, or when the two-surface corner leaves no surface active.
//
// The unsaturated variant adds the stress change of the suction increment ds of the substep:
// the elastic suction term v_s ds less its plastic share, (v_s - (De g)(a . v_s + Fs)/den) ds,
// and the same share (a . v_s + Fs) ds/den in the multiplier that hardens p0*, so that the
// increment keeps the state on F1 to first order in de and ds.
bool casm_plastic_increment(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S,
                            const Vec6& de, GenStress& dS, Vec6& dep, PlasticPoint& pt);
bool casm_plastic_increment(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S,
                            const Vec6& de, GenStress& dS, Vec6& dep);

// The two-surface corner: the multipliers (never negative) and the plastic matrix Dp of the
// active surfaces for the strain de at S.  Both active: Koiter's rule, the 2 x 2 system of
// the gradients, flows and hardening moduli; a surface whose multiplier comes out negative is
// dropped (flag cleared) and the other one is computed alone.  When both multipliers are
// negative both flags end at 0 with zero multipliers and Dp.
struct CornerStep {
  double lam1 = 0.0, lam2 = 0.0;
  Mat6 dp;
};
CornerStep casm_corner_step(const CasmParams& prm, Flags& flags, const PlasticMatrix& dm,
                            const Vec6& de, const GenStress& S, const CasmVars& v);

// Step sizes of the plastic substepping over the pseudo-time T from 0 to 1.  The first
// substep is the whole plastic part; an attempt whose relative error R reaches 1e-4 is
// repeated with its step cut by max(q, 0.1), q = 0.9 sqrt(1e-4/R); an accepted one sets the
// next step to min(q, 1.1) times its own (min(q, 1.0) after three or more attempts); no step
// set by a factor falls below 1e-4, and no step passes T = 1.  The 200th attempt of one
// substep fails.
class SubstepController {
 public:
  enum class Verdict { accepted, rejected, failed };

  double step() const { return dt_; }
  double time() const { return t_; }
  bool done() const { return t_ >= 1.0; }
  int attempts() const { return attempts_; }

  // Judges one attempt of the current step with relative error r.
  Verdict judge(double r);

  // Takes back the substep just accepted (two-surface variant: its corrected state lies
  // outside a surface): the same substep is tried again with half the step, not below floor
  // nor past T = 1, its attempts counting on.
  void discard(double floor);

 private:
  double t_ = 0.0;
  double dt_ = 1.0;
  int attempts_ = 0;
  bool slowed_ = false;
  // Before the last acceptance.
  double t_before_ = 0.0, dt_taken_ = 0.0;
  int attempts_before_ = 0;
  bool slowed_before_ = false;
};

// Drift correction: repeated consistent corrections of S (whose |F1| = m1 or |F2| = m2 of the
// active surfaces exceeds tol) until every active yield value is within tol, at most 199.
// The bonded variant advances x and b with the plastic strain of every correction; dep is the
// plastic strain of the last correction.
struct Drift {
  GenStress S;
  double m1 = 0.0;  // |F1| after the last correction
  double m2 = 0.0;  // |F2| after the last correction
  double x = 0.0, b = 0.0;
  Vec6 dep;
  int code = code::ok;
  std::string message;
};
Drift casm_drift(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S, double m1,
                 double m2, const CasmVars& v, Flags flags, CasmCounts& counts);
Drift casm_drift(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S, double m1,
                 CasmCounts& counts);

// Plastic integration of de from start (on or outside the surface), the suction running from
// v0.s to s_end (unsaturated), x and b from those of v0 (bonded), with the active surfaces
// flags (two-surface: updated).  In the two-surface variant a substep whose corrected state
// lies outside a surface by more than tol is tried again with half the step; one whose
// corrected state lies on both surfaces makes both active.  A corner that leaves no surface
// active fails with code 104.
struct PlasticPart {
  GenStress S;
  double s = 0.0, x = 0.0, b = 0.0;
  Vec6 dep;  // plastic strain of the last accepted substep
  int code = code::ok;
  std::string message;
};
PlasticPart casm_plastic(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& start,
                         const Vec6& de, const CasmVars& v0, double s_end, Flags& flags,
                         CasmCounts& counts);
PlasticPart casm_plastic(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& start,
                         const Vec6& de, CasmCounts& counts);

// Suction derivative of the stresses of the unsaturated variant at a plastic point: the stress
// change per unit suction change under continued loading at fixed strain, v + w with the
// elastic suction column v and its plastic share w = -(De g)(a . v + Fs)/den,
// den = a . De g - a_p0 h_p0 (g1 + g2 + g3); the derivative of the plastic increment.
Vec6 casm_tangent(const CasmParams& prm, Flags flags, const GenStress& S, const PlasticMatrix& dm,
                  const CasmVars& v);

// The stress and state of a point at the end of one increment.
struct CasmStep {
  Vec6 sig;
  std::array<double, 9> state{};  // state_count(variant) values
  int code = code::ok;
  std::string message;
  CasmCounts counts;
};

// What the stress-point driver receives besides the parameters and the start state.
struct CasmLoad {
  Vec6 sig;                // stress at the start of the step (model measure)
  Vec6 de;                 // strain increment of the step
  double porosity = 0.0;   // porosity of the element: the state keeps e = n/(1 - n)
  double s_start = 0.0;    // suction at the start of the step (unsaturated variant)
  double s_end = 0.0;      // suction at the end of the step
};

// Stress-point driver: from the start state (state_count values) to the end of the step.
CasmStep casm_driver(const CasmParams& prm, const CasmLoad& load, const double* state_start);

// Stress update of one point for one Newton-Raphson iteration.  hv(1..nhv) holds the point's
// history pairs: the start state is read from the odd slots, and after a successful update
// the end state is written to the even slots (a pair beyond the model's state gets its start
// value) and sig_end receives the end stress.  A failed update writes neither; its code and
// message line come back in the result.
CasmStep upd_stress_casm(const CasmParams& prm, const CasmLoad& load, FView<double, 1> hv,
                         Vec6& sig_end);

// Elastic tangent of a point: the elastic matrix at its stress with the void ratio of its
// state (end slots of the history pairs); the plastic state does not change it.
Mat6 tangent_casm(const CasmParams& prm, const Vec6& sig, FView<const double, 1> hv);

// Suction derivative of the stresses of a point for the pressure columns of the element
// matrix (unsaturated variant; zero otherwise): the elastic column casm_suction_strain when
// the point's F1 flag is 0, casm_tangent when it is positive, zero when negative.
Vec6 casm_tangent_suction(const CasmParams& prm, const Vec6& sig, double s, FView<const double, 1> hv);

// Initial state of a point, written into hv(1..nhv) before the first step: p0 (p0* of the
// unsaturated and bonded variants) is the parameter P9 unless the history already holds a
// positive value; 0 computes it, in the saturated and two-surface variants, from the initial
// stress sig (model measure), the value that puts that stress on F1,
//     p0 = p r^((sqrt(3) J / (M(theta) p))^n);
// e0 is P8 when positive, else porosity/(1 - porosity).  The bonded variant also writes the
// bonding of its initial x and what follows from it, the two-surface variant c(x) and
// phi2(x).  Both slots of every pair are set.
// Returns the refusal message (" Material m, law ICL 90: ...") when the preconsolidation
// pressure is not positive, which would leave the point elastic for ever; empty on success.
std::string casm_initial_state(const CasmParams& prm, const Vec6& sig, double porosity, int imat,
                               FView<double, 1> hv);

}  // namespace porvane::mechanics::casm
