// The boundary services of the run control: the share of every node in the boundary of each
// type after the boundary parameters have been read or the mesh has changed.
#pragma once

#include <span>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "flow/material_models.hpp"

namespace porvane::run {

// The checks of the parameter sets and the share of every node in the boundary length or area
// of each type.  A node is active when it belongs to at least one active element.
void distribute_bc(Channels& ch, const RunData& rd, WorkArrays& wa,
                   const flow::MaterialModelSet& models, std::span<const int> bnd_flag);

}  // namespace porvane::run
