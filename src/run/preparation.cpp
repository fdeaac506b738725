// The preparation before the time loop.
#include <algorithm>
#include <cmath>
#include <vector>

#include "boundary/bc_checks.hpp"
#include "boundary/distribute_bc.hpp"
#include "input/general_data_input.hpp"
#include "input/grid_file.hpp"
#include "run/activity.hpp"
#include "run/group_flux.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

bool prepare_run(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc) {
  // Gravity.
  input::read_gravity(ch, rd, wa.grav);

  // The grid: nodes, elements, initial state, element data, output selections.
  input::read_grid(ch, rd, wa, sc.grid, sc.selections);

  // The elements of every node and the faces of every element type (the time loop builds
  // both again at its start).
  const NodeElemIncidence ielnode = node_elem_incidence(rd, wa.lnods);
  std::vector<int> ibndact(rd.dims.numnp, 0);
  std::array<int, mxltype> nfaces{};
  if (rd.dims.ndim == 2 || rd.dims.ndim == 3) nfaces = faces(ch, rd, wa.ltype);

  // With the liquid pressure transformed by ioptpc = 2, the unknown is its hyperbolic tangent.
  if (rd.opts.ioptpc == 2 && rd.opts.ioptpl == 1 && rd.seq.iordpl > 0) {
    auto u = view<2>(wa.unk, rd.dims.ndf, rd.dims.numnp);
    for (int n = 1; n <= rd.dims.numnp; ++n) u(rd.seq.iordpl, n) = std::tanh(u(rd.seq.iordpl, n));
  }

  // Optional tables.
  if (rd.units.atm_unit != 0) input::read_atm_table(ch, rd, wa.atmdata_view(rd));
  if (rd.units.bcf_unit != 0) input::read_bcf_table(ch, rd, wa.tbcf_view(rd));

  // The block-sparse pattern follows the grid.

  // First time card.
  rd.ts.facttime = 1;
  if (input::read_time_card(ch, rd) == 1) {
    ch.write_list(rd.units.genout_unit, {" Error, no parameters and b.c. read"});
    return false;
  }

  input::read_materials(ch, rd, wa.itycl_view(rd), wa.parcl_view(rd), 0);

  // Element geometry follows the grid.
  if (rd.opts.iupdpor == 1) std::fill(wa.porrate.begin(), wa.porrate.end(), 0.0);

  input::read_bc_params(ch, rd, wa.pflux_view(rd), wa.pfd_view(rd));

  // The restart file follows with the time loop.

  // Element activity at the start: activity count of every node and the flux boundary
  // condition of the nodes of inactive materials.
  const FView<const double, 3> parcl = wa.parcl_view(rd);
  elem_activity(rd, wa.node_activity, wa.nnel, wa.imatel, wa.lnods, wa.ifluxnode, parcl);
  // Nodal volumes follow with the element library.
  active_nodes(rd, ielnode, ibndact, wa.lnods, wa.nnel, wa.ltype, wa.imatel, parcl, nfaces);
  // The share of every node in the boundary length or area of each boundary-condition type,
  // then the grouped total fluxes, which divide by those shares.  The meshes follow with the
  // output.
  boundary::check_flux_params(ch, rd, FView<const double, 2>(wa.pflux_view(rd)));
  {
    // A node is active when it belongs to at least one active element.
    std::vector<int> node_active(rd.dims.numnp, 0);
    for (int n = 0; n < rd.dims.numnp; ++n) node_active[n] = wa.node_activity[n] > 0 ? 1 : 0;
    const boundary::DistributeArrays da{wa.ifdnode_view(rd),
                                        wa.ifluxnode_view(rd),
                                        node_active,
                                        FView<const double, 2>(wa.coord.data(), rd.dims.ndim,
                                                               rd.dims.numnp),
                                        wa.lnods_view(rd),
                                        wa.nnel,
                                        wa.ltype,
                                        wa.imatel,
                                        parcl,
                                        nfaces};
    boundary::distribute_bc(ch, rd, da,
                            FView<double, 2>(wa.bcnodq.data(), rd.dims.nfdtype + rd.dims.nfluxtype,
                                             rd.dims.numnp));
  }
  spread_group_flux(ch, rd, wa.pflux_view(rd), wa.bcnodq);

  // Materials whose retention curve has hysteresis (the set-up of their state follows the grid).
  if (rd.opts.iopthys == 1)
    input::flag_mat_itycl20(rd, FView<const int, 2>(wa.itycl_view(rd)), wa.matflag);

  // Output at the start and the chemistry follow the output subsystem and the chemistry.
  if (rd.files.irestart == 0) rd.ts.nstep = 0;
  return true;
}

}  // namespace porvane::run
