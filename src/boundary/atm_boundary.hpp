// Atmospheric boundary model: the exchange of water, dry air and energy between a boundary
// node and the atmosphere over a time step (radiation, evaporation, rain, convection), and the
// transpiration of a vegetated surface.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/fview.hpp"
#include "boundary/atm_data.hpp"
#include "flow/heat_laws.hpp"
#include "flow/law_frame.hpp"

namespace porvane {
class Channels;
struct RunData;
}

namespace porvane::boundary {

// Values the model keeps from call to call.
struct AtmModelState {
  AtmVariables vars{};  // atmospheric variables of the last evaluation (0 at the start)
  double daily = 0.0;   // 1 when the time series has daily rows
  double r0 = 0.0;      // radiation before the last slope correction, for the listing
};

// The node's state: pressures (MPa), temperature (degrees Celsius), and the saturation,
// densities and mass fractions with their derivatives with respect to Pl, Pg and T.
struct AtmNodeState {
  double pl = 0.0, pg = 0.0, t = 0.0;
  flow::LawValue sl, rhol, rhog, omega, omegaa;
};

// What the call needs besides the node: the table, the channels and the listing selection.
struct AtmContext {
  FView<const double, 2> atmdata;  // (nrowatm, ncolatm)
  int message_unit = ChannelNumbers::genout_unit;  // echo listing
  int listing_node = 0;            // > 0: one record of the node's flux listing
  int nstep = 0;                   // the header of the listing is written while nstep = 1
  double facttime = 1.0;
  std::string_view rootname;       // the listing file is <root>_atm_flux_<node>.out
};

// The context of the run's current step: its table, echo listing, step and root name; no
// node listing.
AtmContext atm_context(const RunData& rd, FView<const double, 2> atmdata);

// Channel and file of the per-node flux listing: numbers far above every other output, so that
// no node number can make two outputs share a channel.
inline constexpr int atm_listing_base = 100000000;
inline int atm_listing_unit(int node) { return atm_listing_base + node; }
std::string atm_listing_file(std::string_view rootname, int node);

// Results of the kind-5 model: water, dry air and energy entering (positive = enters) with
// their derivatives with respect to Pl, Pg, T; the liquid flow entering (-Jl), the gas flow
// leaving (Fg) and the rain R.
struct AtmFlows {
  flow::LawValue water, air, energy;
  double liquid_in = 0.0, gas_out = 0.0, rain = 0.0;
};

// params holds P1..P40 of the node's type (P(k) at k - 1), read as given.
AtmFlows atm_boundary(Channels& ch, const AtmContext& ctx, std::span<const double> params,
                      double time, double dtime, const AtmNodeState& s, AtmModelState& st,
                      flow::HeatLawMemory& heat);

// Results of the kind-6 model (vegetated surface): the water flow -Tr and the energy flow
// -Tr uv with their derivatives, the raw rain variable and the transpiration Tr (positive =
// enters).
struct AtmExtFlows {
  flow::LawValue water, energy;
  double rain = 0.0, transpiration = 0.0;
};
AtmExtFlows atm_boundary_ext(Channels& ch, const AtmContext& ctx, std::span<const double> params,
                             double time, double dtime, const AtmNodeState& s, AtmModelState& st);

// Radiation of ISUN 1 over [t, t + dt] (W/m2 averaged over the step): the daily total
// G = 683.5 N (0.52 n + 0.29 cos phi) Es (1 + a) spread over the day length N by a sine law
// around solar noon.  Exposed for the checks of its daily integral.
double sun_radiation_isun1(double t, double dt, double phi, double p2, double p3, double sunshine);

}  // namespace porvane::boundary
