// Porosity of the elements after a converged step of the reactive transport.
#pragma once

#include <functional>
#include <span>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane::chem::transport {

// The porosity change of one element over the step (volume per medium volume: the mineral
// volume dissolved less the volume precipitated), from its node list and its porosity.
using PorosityChange = std::function<double(std::span<const int> nodes, double porosity)>;

// Changes the porosity of every element (element variable iordpor) by change(nodes, phi),
// bounded below by the floor of the material's intrinsic-permeability law (parameter 5).
// A porosity that reaches 1 leaves no solid: the run stops with a message on the listing.
void update_chem_porosity(Channels& ch, const RunData& rd, WorkArrays& wa,
                          const PorosityChange& change);

}  // namespace porvane::chem::transport
