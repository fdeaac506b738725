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
  double largest_drift = 0.0;    // largest |F1| left after an accepted substep
};

// Isotropic elastic matrix at the mean stress of sig: K = max(p/kappa*, 0.01 MPa),
// G = 3K(1 - 2 nu)/(2(1 + nu)), kappa* = kappa/(1 + e).
Mat6 casm_elastic_matrix(const CasmParams& prm, const Vec6& sig, double e);

// Elastic integration of de from start.  Stops at the first sub-step whose end reaches the
// yield surface (crossed): cur is the point before it, end its end, dsig_last its stress
// increment and de_sub its strain; de_rem is the strain not yet integrated.  Without a
// crossing cur = end is the stress at the end of the increment.
struct ElasticPart {
  GenStress cur, end;
  Vec6 dsig_last, de_sub, de_rem;
  bool crossed = false;
  int code = code::ok;
  std::string message;
};
ElasticPart casm_elastic(const CasmParams& prm, double e, const Vec6& de, const GenStress& start,
                         CasmCounts& counts);

// Crossing of F1 on the straight path from s0 (inside, F1 < -tol) to s_tr (outside,
// F1 = f1_tr > tol) with the hardening values of s0, found by bisection: alpha is the elastic
// fraction of the path and sig = s0 + alpha (s_tr - s0), with |F1(sig)| <= tol.
struct Crossing {
  double alpha = 0.0;
  Vec6 sig;
  int code = code::ok;
  std::string message;
};
Crossing casm_cross_f1(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                       double f1_tr, CasmCounts& counts);

// The generalized elastic matrix of the plastic part: the elastic block and the hardening
// modulus of p0, both formed at the start state of the plastic integration and held over the
// whole increment (so the hardening is linear within one global step).
struct PlasticMatrix {
  Mat6 de;
  double h_p0 = 0.0;  // p0/(lambda* - kappa*)
};

// One evaluation of the elasto-plastic increment at S for the strain de: the stress and p0
// increments and the plastic strain.  False when the multiplier or the increments are not
// finite numbers.
bool casm_plastic_increment(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S,
                            const Vec6& de, GenStress& dS, Vec6& dep);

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

 private:
  double t_ = 0.0;
  double dt_ = 1.0;
  int attempts_ = 0;
  bool slowed_ = false;
};

// Drift correction: repeated consistent corrections of S (whose |F1| = m1 exceeds tol) until
// |F1| <= tol, at most 199.
struct Drift {
  GenStress S;
  double m1 = 0.0;  // |F1| after the last correction
  int code = code::ok;
  std::string message;
};
Drift casm_drift(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S, double m1,
                 CasmCounts& counts);

// Plastic integration of de from start (on or outside the surface).
struct PlasticPart {
  GenStress S;
  int code = code::ok;
  std::string message;
};
PlasticPart casm_plastic(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& start,
                         const Vec6& de, CasmCounts& counts);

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

// Initial state of a point, written into hv(1..nhv) before the first step: p0 is the
// parameter P9 unless the history already holds a positive value; 0 computes it from the
// initial stress sig (model measure), the value that puts that stress on F1,
//     p0 = p r^((sqrt(3) J / (M(theta) p))^n);
// e0 is P8 when positive, else porosity/(1 - porosity).  Both slots of every pair are set.
// Returns the refusal message (" Material m, law ICL 90: ...") when the preconsolidation
// pressure is not positive, which would leave the point elastic for ever; empty on success.
std::string casm_initial_state(const CasmParams& prm, const Vec6& sig, double porosity, int imat,
                               FView<double, 1> hv);

}  // namespace porvane::mechanics::casm
