// All flow and heat constitutive laws, and the values they keep between calls.
#pragma once

#include "flow/heat_laws.hpp"
#include "flow/hysteresis.hpp"
#include "flow/law_defaults.hpp"
#include "flow/law_frame.hpp"
#include "flow/phase_properties.hpp"
#include "flow/redlich_kwong.hpp"
#include "flow/relative_permeability.hpp"
#include "flow/retention_curve.hpp"
#include "flow/vapour_gas_laws.hpp"

namespace porvane::flow {

// The values that some laws keep from one call to the next (the X of retention variants 4 and
// 5, the molar masses and constants of the gas laws, the liquid specific heat and the
// conductivity factor).  One object per run, owned by the run control and passed to every
// caller of those laws.
struct LawMemory {
  RetentionMemory retention;
  GasLawMemory gas;
  HeatLawMemory heat;
};

}  // namespace porvane::flow
