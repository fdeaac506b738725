// Relative permeabilities of the liquid (law ICL 14) and gas (law ICL 19) phases as functions
// of the degree of liquid saturation, and the blend of the gas relative permeability for
// elements whose intrinsic permeability has grown above its initial value.  The saturation
// comes with its derivatives from the retention curve; the laws apply the chain rule.
#pragma once

#include "flow/law_frame.hpp"

namespace porvane::flow {

// krl of variant v (itycl(14, imat)) with dkrl/dPl and dkrl/dPg; no temperature derivative is
// returned (dt stays 0).  Variant 1 (default): van Genuchten-Mualem with a cubic end towards
// Se = 1 from Se = 0.95.
LawValue rel_perm_liquid(int v, LawParams p, const ChainInput& sl, LawRequest req);

// krg of variant v (itycl(19, imat)).  The default variant is 1 - krl (krl with its
// derivatives as returned by rel_perm_liquid); the others depend on the gas saturation.
LawValue rel_perm_gas(int v, LawParams p, const LawValue& krl, const ChainInput& sl,
                      LawRequest req);

// For elements whose mean intrinsic permeability k exceeds the initial one k0 (from p1..p3 of
// the material's ICL 7 column, geometric mean over ndim), the share above k0 carries the
// relative permeability Sge'^n (n = p6 of ICL 19): krg and its derivatives are changed in place.
void gas_relperm_blend(LawParams icl7, LawParams icl19, int ndim, double k, const ChainInput& sl,
                       LawValue& krg);

}  // namespace porvane::flow
