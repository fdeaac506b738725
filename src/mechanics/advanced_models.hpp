// The advanced mechanical models of this build behind the contract of laws/stress_model.hpp:
// the model for unsaturated soils TP (BBM, VUNT), ARGILLITE, BExM and CASM, in the table order.
// Each adapter reads the model's parameters from the material's columns at every call (the
// models keep nothing between calls), turns the driver's point into the model's own input and
// its result back, and hands the model's message records to the caller.
#pragma once

#include <string>
#include <vector>

#include "mechanics/laws/stress_model.hpp"

namespace porvane::mechanics {

// Channel of the message records of BExM and CASM (fort.999).
inline constexpr int model_message_unit = 999;

// The models of this build.
const mech::ModelSet& product_models();

// The refusals of every model that material imat selects (" Material m, law ICL k: ...").
std::vector<std::string> check_advanced_models(const mech::ModelSet& set,
                                               const mech::MaterialColumns& mat, int imat,
                                               int ndim);

}  // namespace porvane::mechanics
