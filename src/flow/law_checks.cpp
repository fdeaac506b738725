/*
 * Validates one material's flow-law parameters and stops the run at the first failing check with a
 * message naming the material and the law. The fluid laws and liquid-density variant 3 are checked
 * only for material 1. Then come the solid density, the permeability laws when a reference
 * porosity is set, and the listed retention variants when the saturation slot reaches 1e-5.
 */
#include "flow/law_checks.hpp"

#include <cmath>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/law_frame.hpp"

namespace porvane::flow {

namespace {

// Builds one line such as " Material 3, law ICL 7: ..."; the function is declared noreturn, so
// callers need nothing after it.
[[noreturn]] void refuse(Channels& ch, int imat, int icl_number, const char* what) {
  const std::string line = " Material " + std::to_string(imat) + ", law ICL " +
                           std::to_string(icl_number) + ": " + what;
  fatal_stop(ch, ChannelNumbers::genout_unit, {line});
}

}  // namespace

void check_flow_law_parameters(Channels& ch, FView<const double, 3> parcl,
                               FView<const int, 2> itycl, int imat) {
  auto p = [&](int k, int icl_number) { return parcl(k, icl_number, imat); };
  auto v = [&](int icl_number) { return itycl(icl_number, imat); };
  if (imat == 1) {
    if (v(icl::liquid_density) == 3)
      fatal_stop(ch, ChannelNumbers::genout_unit, {" Liquid Density ITYCL=3 not available, STOP ",
                                 " we recommend to use ITYCL=6 instead "});
    // The negated comparison also refuses NaN, which fails every ordered comparison.
    if (!(p(1, icl::liquid_density) > 0.0))
      refuse(ch, imat, icl::liquid_density, "the reference density P1 must be positive");
    if (!(p(1, icl::liquid_viscosity) > 0.0))
      refuse(ch, imat, icl::liquid_viscosity, "the viscosity factor P1 must be positive");
    if (!(p(1, icl::gas_viscosity) > 0.0))
      refuse(ch, imat, icl::gas_viscosity, "the viscosity factor P1 must be positive");
  }
  if (!(p(2, icl::solid_phase) > 0.0))
    refuse(ch, imat, icl::solid_phase, "the solid density P2 must be positive");

  // Intrinsic permeability: the divisions of its laws.
  const int v7 = v(icl::intrinsic_perm);
  const double phi0 = p(4, icl::intrinsic_perm);
  // A zero or negative P4 skips every permeability check.
  if (phi0 > 0.0) {
    if (phi0 >= 1.0) refuse(ch, imat, icl::intrinsic_perm, "the reference porosity P4 must be below 1");
    if ((v7 == 4 || v7 == 5 || v7 == 15) && p(8, icl::intrinsic_perm) == 0.0)
      refuse(ch, imat, icl::intrinsic_perm, "the fracture spacing P8 must not be 0");
    if ((v7 == 4 || v7 == 5 || v7 == 6 || v7 == 15) && p(1, icl::intrinsic_perm) == 0.0)
      refuse(ch, imat, icl::intrinsic_perm, "the permeability P1 must not be 0");
    if (v7 == 6 && p(7, icl::intrinsic_perm) == 0.0)
      refuse(ch, imat, icl::intrinsic_perm, "the strain threshold P7 must not be 0");
    if (v7 == 7 && p(3, icl::intrinsic_perm) == -1.0)
      refuse(ch, imat, icl::intrinsic_perm, "the strain threshold P3 must not be -1");
  }

  // Retention curve: an entry pressure and a shape parameter in range where the law is given.
  const int v6 = v(icl::retention);
  // Variant 19 reads this slot from P10; the others read it from P5.
  const double sls = v6 == 19 ? p(10, icl::retention) : p(5, icl::retention);
  // Below 1e-5 the retention checks are skipped; for example, variant 6 with P5 = 0 passes with
  // any P1 and P3.
  if (sls >= 1e-5 && (v6 == 1 || v6 == 6 || v6 == 20 || v6 == 3 || v6 == 17)) {
    if (!(p(1, icl::retention) > 0.0))
      refuse(ch, imat, icl::retention, "the air-entry pressure P1 must be positive");
    const double lam = p(3, icl::retention);
    // Both bounds are strict, so 0, 1 and NaN are refused.
    if (!(lam > 0.0 && lam < 1.0)) refuse(ch, imat, icl::retention, "the shape parameter P3 must lie in (0, 1)");
  }
}

}  // namespace porvane::flow
