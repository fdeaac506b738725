// The boundary services of the run control.
#include "run/boundary_services.hpp"

#include <algorithm>
#include <vector>

#include "boundary/bc_checks.hpp"
#include "boundary/distribute_bc.hpp"
#include "run/activity.hpp"

namespace porvane::run {

// The active nodes are those of bnd_flag: the nodes on the boundary of the active region
// (active_nodes), so that an edge or face between two nodes inside the active region gives
// no mechanical share and half its flux share.
void distribute_bc(Channels& ch, const RunData& rd, WorkArrays& wa,
                   const flow::MaterialModelSet& models, std::span<const int> bnd_flag) {
  const Dimensions& d = rd.dims;
  boundary::check_flux_params(ch, rd, FView<const double, 2>(wa.pflux_view(rd)));
  std::vector<int> nfaces(mxltype, 0);
  if (d.ndim == 2 || d.ndim == 3) {
    const auto f = faces(ch, rd, wa.ltype);
    std::copy(f.begin(), f.end(), nfaces.begin());
  }
  const boundary::DistributeArrays a{wa.ifdnode_view(rd),
                                     wa.ifluxnode_view(rd),
                                     bnd_flag,
                                     FView<const double, 2>(wa.coord.data(), d.ndim, d.numnp),
                                     wa.lnods_view(rd),
                                     wa.nnel,
                                     wa.ltype,
                                     wa.imatel,
                                     &models,
                                     nfaces};
  boundary::distribute_bc(ch, rd, a,
                          FView<double, 2>(wa.bcnodq.data(), d.nfdtype + d.nfluxtype, d.numnp));
}

}  // namespace porvane::run
