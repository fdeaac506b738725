// Nonlinear elasticity of unsaturated soil written as a state surface (ICL 4): the volumetric
// strain is a1 ln(-p) + a2 L(s) + a3 ln(-p) L(s) of the net mean stress p (tension positive,
// so -p > 0 in compression) and the suction s, L(s) = ln((s + 0.1)/0.1) with the reference
// pressure 0.1 MPa (Lloret and Alonso's state surface), and the shear response is linear with a
// shear modulus.  Evaluated in increments between the start and the end of the step, after the
// driver's time scaling, so that its compliance enters the tangent as an elastic compliance;
// its strains add to those of ICL 1.
//
//   variants 1 and 4  the surface above, with a shift t of the mean stress and a minimum bulk
//                     modulus Kmin (variant 1: P6, P7; variant 4, whose P6 and P7 belong to the
//                     internal water storage: t = 0 and no minimum), and the ice pressure of
//                     freezing soil in the pressure derivatives;
//   variants 2 and 3  with a delayed suction st (hv(1), hv(2)) that relaxes towards the suction
//                     at the rate P9 and its own terms a6 ln(-p) + a7 L(st) + a8 ln(-p) L(st);
//                     variant 3 adds the suction hv(3), hv(4) of the internal storage;
//   variant 5         with Kmin, a shift of the mean stress, a term a4 s ln(-p), a reference
//                     pressure of the cross term and an optional saturation-weighted pore
//                     pressure.
//
// A tensile net mean stress switches variants 1, 4 and 5 to the linear law of Kmin; without a
// positive Kmin the surface then has no bulk stiffness and the point fails.  Variants 2 and 3
// take the compressibility 0.1 1/MPa there and leave a warning for the echo listing.
#pragma once

#include <string_view>

#include "mechanics/laws/law_steps.hpp"

namespace porvane::mech {

namespace state_surface_records {
inline constexpr std::string_view error = " error in constitutive law: state surface";
inline constexpr std::string_view a1_positive = " a1 cannot be positive";
inline constexpr std::string_view warning = " warning: mean stress positive";
inline constexpr std::string_view warning_where = " in state surface subr. ";
}  // namespace state_surface_records

// Suction logarithm L(x) = ln((0.1 + x)/0.1) when x > 0, else 0.
double suction_log(double x);

// Variants 1 and 4.
void state_surface_1_4(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                       const LawContext& ctx, LawResult& out);
// Variants 2 and 3: writes the delayed suction at the end of the step into hv(2).
void state_surface(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                   const LawContext& ctx, LawResult& out);
// Variant 5.
void state_surface_5(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                     const LawContext& ctx, LawResult& out);

}  // namespace porvane::mech
