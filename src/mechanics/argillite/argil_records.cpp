/*
 * Translates an ARGILLITE material's columns into the Records the integrations use: control
 * switches, tolerances, element data and a parameter array addressed by slot number. argil_control
 * applies defaults to the integration column and takes the switch codes from the column variants.
 * It then fills the damage, elastic, coupling, criterion (through criterion_block) and
 * delayed-strain slots, with the orientation angles last. check_argillite applies its own tests to
 * the same columns and returns readable refusals. check_argillite_porosity and effective_shift
 * serve the per-point work.
 */
#include "mechanics/argillite/argil_records.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/fatal.hpp"

namespace porvane::mechanics::argillite {

namespace {

using std::numbers::pi;
// Converts an angle in degrees to radians.
constexpr double deg = pi / 180.0;
constexpr double default_angle = 0.4363323129985824;  // 25 degrees

// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0.
int truncated(double x) { return static_cast<int>(x); }

// Mapped elastic-law code: the variants of the linear law act alike.
int elastic_code(int v) {
  // After mapping, only codes 0, 1, 3 and 8 reach the elastic-law branches of argil_control; any
  // other code passes through unchanged.
  return (v == 1 || v == 2 || v == 4 || v == 5 || v == 6 || v == 7) ? 1 : v;
}

// Columns ICL 73 to 77 of the criterion codes 1 to 5.
void criterion_block(const mech::MaterialColumns& m, const Control& c, const ElementData& el,
                     Params& s) {
  auto p = [&](int k, int icl_number) { return m.p(k, icl_number); };
  const int code = c.icrit;
  const bool hardening_given = m.variant(col::hardening) != 0;
  // Without option 75 the factor is 1.0, whatever P1 of that column holds.
  const double factor = c.iopt75 == 0 ? 1.0 : p(1, col::criterion_factor);
  const double angle74 =
      p(1, col::criterion_shape) == 0.0 ? default_angle : p(1, col::criterion_shape) * deg;
  switch (code) {
    case 1:
    case 5: {
      // Codes 1 and 5 share one slot layout with angles in radians; slot 16 holds the tangent of
      // the P3 angle, not the angle.
      s(7) = p(1, col::criterion) * deg;
      s(8) = p(2, col::criterion);
      s(9) = angle74;
      s(14) = factor;
      s(16) = std::tan(p(3, col::criterion) * deg);
      s(17) = p(4, col::criterion);
      // The two anisotropy slots are 1 for code 1, and also for code 5 when P5 and P6 are both
      // zero; otherwise code 5 takes them as given.
      if (code == 1) {
        s(18) = s(19) = 1.0;
      } else if (p(5, col::criterion) == 0.0 && p(6, col::criterion) == 0.0) {
        s(18) = s(19) = 1.0;
      } else {
        s(18) = p(5, col::criterion);
        s(19) = p(6, col::criterion);
      }
      if (hardening_given) {
        s(10) = p(1, col::hardening);
        s(25) = p(2, col::hardening);
        // For code 5 a zero in slot 10 or 25 becomes 1, and only code 5 reads P7 into slot 43.
        if (code == 5) {
          if (s(10) == 0.0) s(10) = 1.0;
          if (s(25) == 0.0) s(25) = 1.0;
          s(43) = p(7, col::hardening);
        }
        s(11) = p(3, col::hardening);
        s(22) = p(4, col::hardening);
        s(23) = p(5, col::hardening);
        s(24) = p(6, col::hardening);
      } else {
        // Without a hardening column all six hardening slots become 1.
        s(10) = s(11) = s(22) = s(23) = s(24) = s(25) = 1.0;
      }
      break;
    }
    // Code 2 stores P1 as given, without conversion to radians, and reads the hardening column
    // whether or not it is given.
    case 2:
      s(7) = p(1, col::criterion);
      s(8) = p(2, col::criterion);
      s(9) = angle74;
      s(14) = factor;
      s(16) = p(3, col::criterion);
      s(17) = p(4, col::criterion);
      s(29) = p(7, col::criterion);
      s(30) = p(8, col::criterion);
      s(10) = p(1, col::hardening);
      s(11) = p(2, col::hardening);
      break;
    case 3: {
      // For code 3, slot 8 comes from P1 of the hardening column, not from the criterion column.
      s(7) = p(1, col::criterion);
      s(8) = p(1, col::hardening);
      s(9) = p(2, col::criterion);
      s(14) = factor;
      // A negative factor is derived from the slope M = P1: M = 1.2 gives (-7.8)(1.2)(-1.8) / (9 *
      // 4.8), which is 0.39.
      if (s(14) < 0.0) {
        const double mm = p(1, col::criterion);
        s(14) = (mm - 9.0) * mm * (mm - 3.0) / (9.0 * (6.0 - mm));
      }
      s(16) = p(3, col::criterion);
      s(17) = p(4, col::criterion);
      // A zero P5 leaves slot 18 at 0.1.
      s(18) = p(5, col::criterion) == 0.0 ? 0.1 : p(5, col::criterion);
      if (p(2, col::criterion) > 0.0) {
        // Slot 18 varies linearly with the element's height between P9 and P10.
        const double z9 = p(9, col::criterion), z10 = p(10, col::criterion);
        // Example: slot 18 of 0.1, P2 = 0.5, P9 = 0, P10 = 100 and height 25 give 0.1 + 0.4 * 0.25
        // = 0.2.
        s(18) += (p(2, col::criterion) - s(18)) * (el.z - z9) / (z10 - z9);
      }
      s(19) = p(6, col::criterion);
      break;
    }
    case 4:
      s(7) = p(1, col::criterion) * deg;
      s(8) = p(2, col::criterion);
      s(14) = factor;
      s(10) = p(1, col::hardening);
      s(25) = p(2, col::hardening);
      s(11) = p(3, col::hardening);
      s(22) = p(4, col::hardening);
      break;
    case 6:
    case 7: {
      // Codes 6 and 7 use the block from slot 60: three angles in radians, P4 as given, P5
      // negated, and P7..P10 into slots 76..79.
      s(60) = p(1, col::criterion) * deg;
      s(61) = p(2, col::criterion) * deg;
      s(62) = p(3, col::criterion) * deg;
      s(63) = p(4, col::criterion);
      s(64) = -p(5, col::criterion);
      for (int k = 7; k <= 10; ++k) s(69 + k) = p(k, col::criterion);
      s(65) = p(1, col::criterion_shape) == 0.0 ? 0.912 : p(1, col::criterion_shape);
      // The default of slot 66 follows slot 65, so with both zero it is 0.85 * sqrt(0.912), about
      // 0.81.
      s(66) = p(2, col::criterion_shape) == 0.0 ? 0.85 * std::sqrt(s(65))
                                                  : p(2, col::criterion_shape);
      s(67) = p(3, col::criterion_shape) == 0.0 ? -0.229 : p(3, col::criterion_shape);
      s(68) = factor;
      s(69) = p(1, col::hardening);
      s(70) = p(2, col::hardening);
      s(71) = p(3, col::hardening);
      // Zeros inherit along a chain: slot 72 falls back to 71, 73 to 72, and slot 80 to 74.
      s(72) = p(4, col::hardening) == 0.0 ? s(71) : p(4, col::hardening);
      s(73) = p(5, col::hardening) == 0.0 ? s(72) : p(5, col::hardening);
      s(74) = p(6, col::hardening) == 0.0 ? 1.0 : p(6, col::hardening);
      s(80) = p(7, col::hardening) == 0.0 ? s(74) : p(7, col::hardening);
      // A negative P8 is clamped to 0.
      s(75) = std::max(0.0, p(8, col::hardening));
      break;
    }
    default:
      break;  // code 21 and codes without parameters
  }
}

}  // namespace

Records argil_control(const mech::MaterialColumns& m, const PointSetting& at) {
  Records r;
  Control& c = r.ctrl;
  Params& s = r.par;
  auto p = [&](int k, int icl_number) { return m.p(k, icl_number); };

  c.iel = at.iel;
  c.igp = at.igp;
  c.imat = at.imat;
  c.nstep = at.nstep;
  c.iter = at.iter;
  c.iout = at.iout;
  r.el.z = at.z;
  // Void ratio e = n / (1 - n), so porosity 0.2 gives 0.25; check_argillite_porosity refuses
  // porosity 1 or above.
  r.el.void_ratio = at.porosity / (1.0 - at.porosity);

  // Integration column.
  r.tol.local = p(1, col::integration) > 0.0 ? p(1, col::integration) : 1e-8;
  // The iteration limit is truncated, and anything below 1 becomes 30.
  c.maxit = truncated(p(2, col::integration));
  if (c.maxit < 1) c.maxit = 30;
  c.maxred = truncated(p(3, col::integration));
  // Zero becomes 500 reductions; a negative value is kept, and argil_substeps reads it as no
  // limit.
  if (c.maxred == 0) c.maxred = 500;
  c.ihvopt = truncated(p(4, col::integration));
  // ihvopt 0 becomes 1, which argil_status maps to a stored status of 1.
  if (c.ihvopt == 0) c.ihvopt = 1;
  // The error estimate is used only for more than one part; P5 = 1 or less sets nsub to 0 and
  // switches it off.
  c.nsub = truncated(p(5, col::integration)) > 1 ? truncated(p(5, col::integration)) : 0;
  r.tol.substep = p(6, col::integration) > 0.0 ? p(6, col::integration) : 0.001;
  s(50) = p(10, col::integration) > 0.0 ? p(10, col::integration) : 0.1;

  // Switches.
  c.idam = m.variant(col::damage);
  // The elastic code is stored after mapping, so the integrations never see the variants 2 and 4
  // to 7.
  c.iela = elastic_code(m.variant(col::elastic));
  c.ihm = m.variant(col::coupling);
  c.icrit = m.variant(col::criterion);
  c.iopt74 = m.variant(col::criterion_shape);
  c.iopt75 = m.variant(col::criterion_factor);
  c.iopt76 = m.variant(col::regularisation);
  c.ihard = m.variant(col::hardening);
  // Criterion 1 always hardens by law 1; criterion 5 uses law 5 only when a hardening column is
  // given, otherwise law 1.
  if (c.icrit == 1) c.ihard = 1;
  if (c.icrit == 5) c.ihard = m.variant(col::hardening) != 0 ? 5 : 1;
  c.ivisc = m.variant(col::delayed);
  c.iint = m.variant(col::integration);
  // The effective-stress option is P5 of the coupling column truncated; effective_shift treats
  // only 1 specially.
  c.ieff = truncated(p(5, col::coupling));

  // Damage.
  if (c.idam != 0) {
    // P1..P9 of the damage column go to these slots in order, so P1 lands in slot 3 and P9 in slot
    // 38.
    constexpr int slots[] = {3, 4, 5, 20, 21, 41, 33, 37, 38};
    for (int k = 1; k <= 9; ++k) s(slots[k - 1]) = p(k, col::damage);
  }

  // Elastic law.
  const int e = c.iela;
  // Only codes 1, 3 and 8 fill the elastic slots; code 0 leaves them at their defaults.
  if (e == 1 || e == 3 || e == 8) {
    s(1) = p(1, col::elastic);
    s(2) = p(2, col::elastic);
    s(15) = p(3, col::elastic);
    // The flag records whether a suction modulus was given before a value below 1e-8 is replaced:
    // code 3 takes a tiny modulus, the others a large one.
    c.suction_modulus = s(15) > 1e-8;
    if (s(15) < 1e-8) s(15) = e == 3 ? 1e-19 : 1e9;
    s(42) = p(4, col::elastic);
    if (e == 3 || e == 8) {
      s(52) = p(5, col::elastic);
      // For code 8 a zero, negative or NaN P5 falls back to P1, and slot 31 then falls back to
      // slot 52.
      if (e == 8 && !(s(52) > 0.0)) s(52) = p(1, col::elastic);
    }
    s(31) = p(6, col::elastic);
    if (e == 8 && !(s(31) > 0.0)) s(31) = s(52);
    s(32) = p(7, col::elastic);
    // For code 8, slot 34 takes the larger of P7 and P8; other codes take P8.
    s(34) = e == 8 ? std::max(p(7, col::elastic), p(8, col::elastic)) : p(8, col::elastic);
    if (e == 1 || e == 3) {
      s(26) = p(9, col::elastic);
      s(27) = p(10, col::elastic);
    }
    if (e == 3) s(53) = p(7, col::integration) > 0.0 ? p(7, col::integration) : 1e-19;
  }

  // Hydraulic and thermal coupling.
  if (c.ihm != 0) {
    s(6) = p(1, col::coupling);
    // Zero in P3 or P4 takes the defaults 0.5 and 1.0.
    s(45) = p(3, col::coupling) == 0.0 ? 0.5 : p(3, col::coupling);
    s(40) = p(4, col::coupling) == 0.0 ? 1.0 : p(4, col::coupling);
  }
  // This coefficient is set even when the coupling switch is off. When P2 is below 1e-20 it is
  // derived: cs (1 - n) / k6 = 0.2 gives b = 0.8.
  double b = p(2, col::coupling);
  if (b < 1e-20) {
    const double cs = p(7, col::solid), k6 = p(6, col::elasticity);
    // Without the solid's compressibility, or without the modulus it is scaled by, b is 1.
    b = (cs < 1e-20 || k6 == 0.0) ? 1.0 : 1.0 - cs * (1.0 - at.porosity) / k6;
  }
  s(44) = b;
  s(28) = p(9, col::coupling);
  // A zero P10 falls back to P9.
  s(39) = p(10, col::coupling) == 0.0 ? p(9, col::coupling) : p(10, col::coupling);

  // The criterion slots are filled only when an elastic law is present; damage-only materials skip
  // them.
  if (c.iela >= 1) criterion_block(m, c, r.el, s);

  // Delayed strains.
  if (c.ivisc != 0) {
    s(13) = p(1, col::delayed);
    s(12) = p(2, col::delayed);
    s(51) = p(7, col::delayed);
  }
  // Delayed-strain codes 1 to 3 also fill slots 46..49 from P3..P6.
  if (c.ivisc >= 1 && c.ivisc <= 3)
    for (int k = 3; k <= 6; ++k) s(43 + k) = p(k, col::delayed);

  // The bedding orientation angles are written last, so no column read above can overwrite them.
  s(35) = at.alpha;
  s(36) = at.beta;
  return r;
}

namespace {

// Parameters of the criterion codes that leave a surface or a hardening law undefined.
template <class Say>
void criterion_checks(const mech::MaterialColumns& mat, int icrit, Say& say) {
  // Each test is written as a negated comparison, so a NaN parameter is refused as well.
  auto p = [&](int k, int icl_number) { return mat.p(k, icl_number); };
  const double theta_t = p(1, col::criterion_shape);
  // The rounding angle is checked for codes 1, 2 and 5; zero is allowed and means the default.
  if ((icrit == 1 || icrit == 2 || icrit == 5) && !(theta_t >= 0.0 && theta_t <= 29.9))
    say(col::criterion_shape, "rounding angle P1 " + message_value(theta_t) +
                                  " must lie in 0 (default 25) to 29.9 degrees");
  const bool hardening_given = mat.variant(col::hardening) != 0;
  switch (icrit) {
    case 2:
      if (!(p(1, col::criterion) > 0.0))
        say(col::criterion, "Hoek-Brown m (P1) must be positive");
      if (!(p(2, col::criterion) > 0.0))
        say(col::criterion, "uniaxial strength (P2) must be positive");
      if (!(p(2, col::hardening) > 0.0))
        say(col::hardening, "softening strain (P2) must be positive");
      break;
    case 3: {
      // For code 3 the compression index must exceed the elastic P1; the high-suction test applies
      // only when the first passes and P4 is not zero.
      const double lambda0 = p(1, col::hardening), kappa_e = p(1, col::elastic);
      const double r = p(3, col::criterion), bs = p(4, col::criterion);
      if (p(1, col::criterion) == 0.0)
        say(col::criterion, "critical-state slope M (P1) cannot be 0");
      if (!(lambda0 > kappa_e))
        say(col::hardening, "compression index (P1) must exceed the swelling index (P1 of ICL 71)");
      else if (bs != 0.0 && !(r * lambda0 > kappa_e))
        say(col::criterion, "the compression index at high suction (P3 times P1 of ICL 77) must "
                            "exceed the swelling index (P1 of ICL 71)");
      break;
    }
    case 4:
      // Each hardening constant is checked only when its companion parameter is nonzero.
      if (p(1, col::hardening) != 0.0 && !(p(2, col::hardening) > 0.0))
        say(col::hardening, "friction hardening constant (P2) must be positive");
      if (p(3, col::hardening) != 0.0 && !(p(4, col::hardening) > 0.0))
        say(col::hardening, "cohesion hardening constant (P4) must be positive");
      break;
    case 5: {
      // The two zero tests must agree: exactly one given is refused.
      if ((p(5, col::criterion) == 0.0) != (p(6, col::criterion) == 0.0))
        say(col::criterion, "anisotropy factors P5 and P6 must both be 0 or both be given");
      if (!hardening_given) break;
      const double r1 = p(1, col::hardening), rr = p(2, col::hardening);
      // Ratios 0 and 1 need no branch end, so only other values require P5 or the ordered P6 < P7.
      if (r1 != 0.0 && r1 != 1.0 && !(p(5, col::hardening) > 0.0))
        say(col::hardening, "end of the hardening branch (P5) must be positive");
      if (rr != 0.0 && rr != 1.0 && !(p(7, col::hardening) > p(6, col::hardening)))
        say(col::hardening, "end of the softening branch (P7) must exceed its start (P6)");
      break;
    }
    case 6:
    case 7: {
      // The bedding factor has no finite constants for a zero steepness or a transition
      // angle at 0 or 90 degrees.
      const double a7 = p(7, col::criterion), a8 = p(8, col::criterion);
      const double a9 = p(9, col::criterion), a10 = p(10, col::criterion);
      // The bedding test applies only when at least one of P7..P10 is nonzero.
      if ((a7 != 0.0 || a8 != 0.0 || a9 != 0.0 || a10 != 0.0) &&
          (a9 == 0.0 || a10 == 0.0 || a10 == 90.0))
        say(col::criterion, "bedding factor needs a steepness P9 other than 0 and a transition "
                            "angle P10 other than 0 and 90 degrees");
      // The Lode shape as (1 + bs sin 3 theta)^ns must stay positive and finite for every
      // Lode angle.
      const double as = p(1, col::criterion_shape) == 0.0 ? 0.912 : p(1, col::criterion_shape);
      // The same defaults as criterion_block's slots 65 and 66 are used, so the check tests the
      // values the model will use.
      const double bs =
          p(2, col::criterion_shape) == 0.0 ? 0.85 * std::sqrt(as) : p(2, col::criterion_shape);
      if (!(as > 0.0)) say(col::criterion_shape, "Lode shape factor P1 must be positive");
      if (!(std::fabs(bs) < 1.0))
        say(col::criterion_shape, "Lode shape factor P2 must lie between -1 and 1");
      // The hardening hyperbola kh + xi/cf of the friction coefficient has a pole before the
      // peak unless kh has the sign of the friction gain.
      const double gain = std::tan(p(2, col::criterion) * deg) - std::tan(p(1, col::criterion) * deg);
      // gain = tan(P2) - tan(P1) of the criterion angles; with hardening active, a shape P2 of
      // opposite sign is refused.
      if (p(1, col::hardening) > 0.0 && p(2, col::hardening) * gain < 0.0)
        say(col::hardening, "hardening shape P2 must have the sign of the friction gain from "
                            "P1 to P2 of ICL 73");
      break;
    }
    default:
      break;
  }
}

// The counts and tolerances of the local integration (ICL 79) within ranges that no sound
// problem leaves, so that no inner loop of a stress update runs beyond any time and every
// tolerance lies above the rounding of the quantities it is met by (stresses of MPa, relative
// errors).  A count's default (below 1 or 2, 0, negative) keeps its meaning within the range;
// a tolerance of 0 or below takes its default.
template <class Say>
void integration_checks(const mech::MaterialColumns& mat, Say& say) {
  auto p = [&](int k) { return mat.p(k, col::integration); };
  auto named = [&](const char* what, int k) {
    return std::string(what) + " P" + std::to_string(k) + " = " + message_value(p(k));
  };
  struct Count {
    int k;
    const char* what;
    double limit;
  };
  // The counts are bounded in absolute value, so negative defaults pass, and a NaN fails the
  // negated test.
  for (const Count c : {Count{2, "the iteration limit of the local iterations", 1000.0},
                        Count{3, "the limit of sub-step reductions", 10000.0},
                        Count{5, "the number of sub-steps of the error estimate", 100.0}})
    if (!(std::fabs(p(c.k)) <= c.limit))
      say(col::integration, named(c.what, c.k) + " must lie in -" + message_value(c.limit) + " to " +
                                message_value(c.limit));
  struct Tolerance {
    int k;
    const char* what;
    double low;
  };
  // A positive tolerance must lie between its floor and 1. Zero or a negative value selects the
  // default, and a NaN or infinite value is refused.
  for (const Tolerance t : {Tolerance{1, "the tolerance of the local iterations", 1e-14},
                            Tolerance{6, "the error tolerance of a sub-step", 1e-12}})
    if (p(t.k) > 0.0 ? !(p(t.k) >= t.low && p(t.k) <= 1.0) : !std::isfinite(p(t.k)))
      say(col::integration, named(t.what, t.k) + " must be 0 or below (the default) or lie in " +
                                message_value(t.low) + " to 1");
}

// The suction stiffness of elastic-law code 3 grows with the mean stress by 1 + P9 ln(p/P10).
template <class Say>
void elastic_law_checks(const mech::MaterialColumns& mat, int iela, Say& say) {
  const double p9 = mat.p(9, col::elastic), p10 = mat.p(10, col::elastic);
  // With P9 nonzero the logarithm needs a positive reference, so P10 <= 0 is refused for code 3.
  if (iela == 3 && p9 != 0.0 && !(p10 > 0.0))
    say(col::elastic, "the reference mean stress P10 = " + message_value(p10) +
                          " of code 3 must be positive when P9 is not 0");
}

}  // namespace

std::vector<std::string> check_argillite(const mech::MaterialColumns& mat, int imat, int ndim) {
  std::vector<std::string> msgs;
  // A material that does not select the model gets no messages.
  if (!argillite_selected(mat)) return msgs;
  auto say = [&](int icl_number, const std::string& text) {
    msgs.push_back(" Material " + std::to_string(imat) + ", law ICL " +
                   std::to_string(icl_number) + ": " + text);
  };
  const int idam = mat.variant(col::damage), v71 = mat.variant(col::elastic);
  const int iela = elastic_code(v71), icrit = mat.variant(col::criterion);
  const int iint = mat.variant(col::integration);

  if (ndim != 2 && ndim != 3)
    say(col::elastic, "the ARGILLITE model needs a two- or three-dimensional problem");
  if (v71 < 0 || v71 > 8)
    say(col::elastic, "elastic-law code " + std::to_string(v71) + " is not defined (0 to 8)");
  if (idam < 0)
    say(col::damage, "damage switch " + std::to_string(idam) +
                         " cannot be negative when ICL 71 selects the model");
  if (idam > 3) say(col::damage, "damage switch " + std::to_string(idam) + " is not defined (0 to 3)");
  // The integration option matters only with an elastic law and no damage, the one case in which
  // argil_driver chooses by iint.
  if (iela > 0 && idam == 0 && iint != 1 && iint != 2)
    say(col::integration, "integration option " + std::to_string(iint) + " is not defined (1 or 2)");
  // Code 21 is refused here, although criterion_block tolerates it.
  if (icrit == 21 || icrit < 0 || icrit > 7)
    say(col::criterion, "criterion code " + std::to_string(icrit) + " is not defined (0 to 7)");
  if (idam > 0 && iela == 8)
    say(col::elastic, "elastic-law code 8 cannot be combined with damage (ICL 70)");
  if (idam > 0 && iela >= 1 && (icrit == 6 || icrit == 0))
    say(col::criterion, "criterion code " + std::to_string(icrit) +
                            " cannot be combined with damage (ICL 70)");

  integration_checks(mat, say);
  elastic_law_checks(mat, iela, say);
  // Criterion parameters are checked only without damage, the case in which argil_driver uses the
  // criterion routines.
  if (iela >= 1 && idam == 0) criterion_checks(mat, icrit, say);
  if (idam >= 1 && idam <= 3 && iela >= 0 && !(mat.p(1, col::damage) > 0.0))
    say(col::damage, "Young's modulus P1 of the undamaged rock must be positive");

  // The predictor of option 2 with criterion code 3 takes its bulk modulus from P1 of ICL 71.
  if (iela >= 1 && idam == 0 && iint == 2 && icrit == 3 && !(mat.p(1, col::elastic) > 0.0))
    say(col::elastic, "integration option 2 with criterion code 3 needs a positive P1");
  return msgs;
}

std::string check_argillite_porosity(int imat, int iel, double porosity) {
  // Any porosity below 1 passes, including zero and negative values.
  if (porosity < 1.0) return {};
  return " Material " + std::to_string(imat) + ", law ICL 71: porosity " + message_value(porosity) +
         " of element " + std::to_string(iel) + " must lie below 1";
}

// With ieff 1 the shift is (1 - b) sl (pl - pg): b = 0.8, sl = 0.5, pl = 1 and pg = 0.2 give 0.08.
// Otherwise it is (1 - b) pl while pl >= pg, and 0 below.
double effective_shift(const Records& r, double pl, double pg, double sl) {
  const double b = r.par(44);
  if (r.ctrl.ieff == 1) return (1.0 - b) * sl * (pl - pg);
  return pl >= pg ? (1.0 - b) * pl : 0.0;
}

}  // namespace porvane::mechanics::argillite
