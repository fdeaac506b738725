// Grouped total-flux boundary conditions: a flux type of kind -5 prescribes a total flow for
// a group of types (those of kind -5 whose keys, parameter 21, lie within 0.1 of each other);
// it becomes an ordinary type of kind 2 whose flows are the total divided by the group's
// boundary quantity.
#pragma once

#include <span>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane::boundary {

// pflux(npflux, nfluxtype) is changed in place; bcnodq holds, for every node, nfdtype +
// nfluxtype boundary quantities (flux type j at entry j, or nfdtype + j with displacements).
// Stops the run on a group whose boundary quantity is zero.
void spread_group_flux(Channels& ch, const RunData& rd, FView<double, 2> pflux,
                       std::span<const double> bcnodq);

}  // namespace porvane::boundary
