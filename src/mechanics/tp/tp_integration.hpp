// Explicit stress integration of the TP model at one stress point, with its yield-surface
// crossing and drift correction (sub-increments with a two-stage error estimate; Sloan's
// modified Euler scheme with the evaluation point at a fraction xi of the sub-increment).
//
// History slots of a TP point: 1 p0*, 2 void ratio, 3 +1 after an elastic end, -1 after a
// plastic end (current values); 4, 5, 6 the same at the start of the step; from 7 (nhv 18)
// or 9 (nhv 21 and more) six pairs (start, current) of the accumulated strain components;
// 23 the salinity when nhv >= 23.  Every call starts again from slots 4 to 6.
#pragma once

#include <string>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/tp/tp_model.hpp"

namespace porvane::mechanics::tp {

// Messages of the integration, each a list-directed record for the echo listing.
using Messages = std::vector<std::string>;

// The state the model reads from the history slots of a point (slots 23 only when present).
TpPoint point_of(FView<const double, 1> hv);

// ---- crossing of the yield surface ----

struct CrossResult {
  Vec6 sig;            // stress on the surface
  double s = 0.0;      // suction there
  double t = 0.0;      // temperature there
  double eps_c = 0.0;  // fraction of the stress path up to it
  bool failed = false;
};
// The point where the path from (sig_a, s_a, t_a), inside the yield surface, to
// (sig_b, s_b, t_b), outside it, meets the surface.
CrossResult cross(const TpParams& prm, const TpPoint& pt, const TpSwitches& sw, const Vec6& sig_a,
                  const Vec6& sig_b, double s_a, double s_b, double t_a, double t_b, int iel,
                  Messages& lines);

// ---- drift correction ----

struct CorrectResult {
  Vec6 sig;         // stress returned to the surface
  double f = 0.0;   // yield function there
  bool failed = false;
};
// Returns sig, off the yield surface by f, to it along De dG/d sigma; p0* (pt.p0s) hardens
// with the plastic volumetric strain of the correction.
CorrectResult correct_yield(const TpParams& prm, TpPoint& pt, const Vec6& sig, double s, double t,
                            double f, Messages& lines);

// ---- stress integration ----

struct TpStep {
  Vec6 sig0;                  // start stress (net, compression positive)
  Vec6 deps;                  // strain increment of the step (contraction positive)
  double s_old = 0.0, s_new = 0.0;  // suction at the start and at the end of the step
  double t_old = 0.0, t_new = 0.0;  // temperature at the start and at the end
  // An extra strain removed from the increment before it is integrated; its volumetric part
  // hardens p0* by itself (the hardening law depends on neither suction nor temperature).
  bool with_extra = false;
  Vec6 extra;                 // tension positive, as the driver holds it
  // Element mean of the deviatoric measure, the second of the driver's two element means (the
  // first, volumetric, is not read): it degrades the shear modulus when qlim > 0.
  double q_mean = 0.0;
  TpSwitches sw;
  int iel = 0, igp = 0;       // for the messages
};

enum TpStatus : int { tp_ok = 0, tp_failed = 1, tp_slow = 2 };

struct TpResult {
  Vec6 sig;           // end stress (written on success)
  // The extra strain as the call leaves it: sign-changed (compression positive) once it has been
  // taken out of the increment, as given otherwise.
  Vec6 extra;
  int status = tp_ok; // 1: the point failed; 2: more than half the allowed sub-increments
  int iter_e = 0;     // tries of the last elastic sub-increment (0 when none ran)
  int iter_p = 0;     // tries of the last plastic sub-increment
  Messages lines;     // records for the echo listing
};

// Integrates the step at one point.  hv holds the point's nhv history slots: read from the
// start slots, written at the current ones (slot 3 only on success).
TpResult upd_stress_tp(const TpParams& prm, const TpStep& step, FView<double, 1> hv);

}  // namespace porvane::mechanics::tp
