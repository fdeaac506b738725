// Stress integration of BExM at one point over one step, its initial state and its tangent.
//
// The step is split into sub-increments of strain, suction and time that double after every
// accepted one and halve after every rejected one (at most 100 halvings per step).  Each
// sub-increment checks that its elastic response is linear enough (start against midpoint
// moduli), forms the elastic trial state, decides which of the mechanisms LC, SD and SI are
// active and solves the elastoplastic (or, with a viscosity eta, overstress-viscoplastic)
// equations by Newton iterations in twelve unknowns: sigma (6), p0*, X_SD, X_SI and the three
// multipliers.  The Jacobian is the exact derivative of the residual, the viscous term
// included, so that a viscous point converges as fast as a rate-independent one.
//
// Everything is compression positive, in MPa and seconds; vectors in the order xx, yy, zz,
// xy, yz, zx with engineering shear strains.  The routines keep nothing between calls and
// allocate nothing but the text of their messages, which come back as list-directed records
// for the BExM message file (fort.999); the caller writes them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/bexm/bexm_params.hpp"
#include "mechanics/bexm/bexm_yield.hpp"

namespace porvane::mechanics::bexm {

using Messages = std::vector<std::string>;

// ---- elastic moduli ----

struct Moduli {
  double k_macro = 0.0;  // K_M = max(K_M,min, (1 + e_M) p/kappa)
  double g = 0.0;        // shear modulus from K_M and Poisson's ratio
  double k_s = 0.0;      // suction modulus (1 + e_M)(s_M + 0.1)/kappa_s, 0 without kappa_s
  double k_micro = 0.0;  // K_m = max(K_m,min, (1 + e_m)(p + s_m)/kappa_m), 0 with it off
  double k = 0.0;        // bulk modulus of the double structure: 1/K = 1/K_M + (1 - chi_w)/K_m
};
Moduli bexm_moduli(const BexmParams& prm, const Vec6& sig, double s_macro, double s_micro,
                   double e_macro, double e_micro);

// The strain left for the stress after the suction strains of the macrostructure
// (ds_macro/(3 K_s) per normal component) and of the microstructure
// ((1 - chi_w) ds_micro/(3 K_m)) are taken out of de.
Vec6 net_strain(const BexmParams& prm, const Moduli& mod, const Vec6& de, double ds_macro,
                double ds_micro);

// ---- the state of a point ----

struct BexmState {
  Vec6 sig;
  double p0s = 0.0;            // p0*
  double x_sd = 0.0, x_si = 0.0;
  double s_macro = 0.0, s_micro = 0.0;
  double e_macro = 0.0, e_micro = 0.0;
  Vec6 eps, eps_macro;         // total and macrostructural strain since the start
  double mult_lc = 0.0, mult_sd = 0.0, mult_si = 0.0;  // multipliers of the last sub-increment
};

// ---- the local equations of one sub-increment ----

inline constexpr int nlocal = 12;
using Vec12 = std::array<double, nlocal>;
using Mat12 = std::array<double, nlocal * nlocal>;  // by columns, counted from 0

// Positions of the unknowns (from 0): sigma 0..5, then these.
namespace unk {
inline constexpr int p0s = 6, x_sd = 7, x_si = 8, mult_lc = 9, mult_sd = 10, mult_si = 11;
}

// What stays fixed while the local equations are solved.
struct LocalProblem {
  Mat6 d;                          // stiffness of the double structure at the start
  Vec6 de_net;                     // net strain of the sub-increment
  Vec6 sig0;                       // start values of the sub-increment
  double p0s0 = 0.0, x_sd0 = 0.0, x_si0 = 0.0;
  double s_macro = 0.0, s_micro = 0.0;  // suctions at the end of the sub-increment
  double e_macro = 0.0;
  double k_micro = 0.0;
  double visc = 0.0;               // eta/dt
  // Mechanisms whose equations are kept; the others have unit rows and columns and the
  // equation "multiplier = 0".
  bool lc = false, sd = false, si = false;
};

YieldPoint local_point(const LocalProblem& lp, const Vec12& x);
// Residual r(x) of the equations (zero at the solution).
Vec12 local_residual(const LocalProblem& lp, const Vec12& x, const BexmYield& y);
// J = -dr/dx at x, with y = bexm_yield(local_point(lp, x)).
Mat12 local_jacobian(const LocalProblem& lp, const Vec12& x, const BexmYield& y);

// Solves a x = b by Gaussian elimination without pivoting (n <= 12, a by columns); x comes
// back in b.  Returns 0, or -1 for a zero or non-finite pivot or a non-finite right-hand side.
int gauss_solve(int n, double* a, double* b);

// ---- one sub-increment ----

enum SubResult : int { sub_converged = 1, sub_halve = -1, sub_failed = -2 };

struct SubIncrement {
  Vec6 de;
  double ds = 0.0;  // suction increment (macro- and microstructural alike)
  double dt = 0.0;
};

// Integrates one sub-increment from st.  On success st holds the end state; on -1 and -2 only
// the multipliers may have changed.  iterations receives the Newton iterations made.
int bexm_newton(const BexmParams& prm, BexmState& st, const SubIncrement& inc, int& iterations,
                Messages& lines);

// ---- the step at a stress point ----

struct BexmLoad {
  Vec6 sig;               // start stress of the step
  Vec6 de;                // strain increment of the step
  double s_start = 0.0;   // Pg - Pl at the start of the step (negative counts as 0)
  double s_end = 0.0;     // Pg - Pl at the end of the step
  double porosity = 0.0;  // porosity of the element
  double dtime = 0.0;     // time step (s)
};

struct BexmCounts {
  int substeps = 0;    // accepted sub-increments
  int halvings = 0;
  int iterations = 0;  // local Newton iterations over all attempts
};

enum BexmStatus : int { bexm_ok = 0, bexm_failed = 1 };

struct BexmStep {
  Vec6 sig;                // end stress (on success)
  int status = bexm_ok;
  BexmCounts counts;
  Messages lines;          // records for the BExM message file
};

// The void ratios (e_M, e_m) from the porosity n and the microstructural porosity n_m.
std::array<double, 2> void_ratios(double porosity, double n_micro);

// Stress update of one point for one Newton-Raphson iteration.  hv(1..nhv), nhv >= 80, holds
// the point's history pairs: first every pair j <= (nhv - 4)/2 gets its start value in its end
// slot; after a successful integration the end state is written to the end slots.  A failed
// one writes nothing more.
BexmStep upd_stress_bexm(const BexmParams& prm, const BexmLoad& load, FView<double, 1> hv);

// ---- initial state ----

struct BexmInitial {
  Vec6 sig;               // the point's initial stress as the system holds it (total, tension +)
  double pl = 0.0, pg = 0.0;  // liquid and gas pressure of the element
  double porosity = 0.0;
  int element = 0, imat = 0;  // for the messages
};

// Initial history of a point: end stress slots 22..32 := -sig; X_SD (slot 4) and X_SI
// (slot 6), when 0, := p' + s -/+ ICL 88 P4, with p' the effective mean stress and s = Pg - Pl;
// slots 77, 78 := ICL 86 P10; then every start slot := its end slot.  The caller gives the
// other points of the element the history of their first point.  Returns the refusals, each
// naming the element: p0* (slot 2) not positive, microstructural porosity (slot 8) outside
// [0, n).
Messages bexm_initial_state(const BexmParams& prm, const BexmInitial& init, FView<double, 1> hv);

// ---- tangent ----

enum TangentStatus : int { tangent_ok = 0, tangent_singular = 1 };

struct BexmTangent {
  Mat6 d;              // d sigma = D d eps (not symmetric in general)
  Vec6 v_macro;        // d sigma/d s_M
  Vec6 v_micro;        // d sigma/d s_m
  Vec6 col_pl, col_pg, col_t;  // coupling columns of the liquid and gas pressure and temperature
  int status = tangent_ok;     // tangent_singular: a pivot below 1e-10 (the run must stop)
};

// The consistent tangent at a state with the multipliers of its last sub-increment (Lambda
// below tol: mechanism inactive).  dtime is the time step of the viscous term.
BexmTangent bexm_tangent_newton(const BexmParams& prm, const BexmState& st, double dtime);

// The tangent of a point from its end-of-step history (slots 2, 4, 6, 8, 14, 16, 18 and, with
// itycl(86) = 1, 78), its stress and the pressures Pl and Pg.
BexmTangent tangent_bexm(const BexmParams& prm, const Vec6& sig, double pl, double pg,
                         FView<const double, 1> hv, double porosity, double dtime);

}  // namespace porvane::mechanics::bexm
