// The rock model's stress update of one integration point over one Newton-Raphson
// iteration: the stored stress turned into the model's effective stress, the history pairs
// read, the driver run, and on success the end stress and the end values of the pairs
// written back.
#pragma once

#include "base/fview.hpp"
#include "mechanics/argillite/argil_driver.hpp"
#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/local_solve.hpp"

namespace porvane::mechanics::argillite {

// The point's values over the step (compression positive stresses and strains).
struct PointStep {
  Vec6 deps;                            // strain increment from the start of the step
  Vec6 sig_start;                       // stored stress at the start of the step
  double pl_end = 0.0, pl_start = 0.0;  // liquid pressure, MPa
  double pg_end = 0.0, pg_start = 0.0;  // gas pressure, MPa
  double sl_end = 1.0, sl_start = 1.0;  // degree of liquid saturation
  double t_end = 0.0, t_start = 0.0;    // temperature, C
  double dtime = 0.0;                   // time increment of the step
  double time = 0.0;                    // time at the start of the step
  int nonlocal_flag = 0;
  double nonlocal_value = 0.0;
};

struct UpdateResult {
  bool failed = false;  // the step is to be cut; nothing of the point was changed
  bool forced = false;  // the rest of the step was accepted without integration
  Vec6 sig_end;         // stored stress at the end (on success)
  int reductions = 0, calls = 0;
};

// hv(1..nhv): the point's history pairs, hv(2i - 1) start and hv(2i) end value of state i.
// The end values restart from the start values; on success they take the end state, on
// failure they keep the start values.  Pairs beyond the model's 41 pass unchanged.
UpdateResult upd_stress_argil(const PointStep& in, const Records& rec, int ndim,
                              FView<double, 1> hv, PivotNote* messages);

}  // namespace porvane::mechanics::argillite
