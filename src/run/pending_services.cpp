// Services of subsystems that are not built yet: each adds nothing (see the header), and
// the services that have landed, reached under the names the run control calls.
#include "run/pending_services.hpp"

#include "run/time_loop.hpp"

#include <algorithm>
#include <vector>

#include "boundary/bc_checks.hpp"
#include "boundary/distribute_bc.hpp"
#include "run/activity.hpp"
#include "run/nr_iteration.hpp"
#include "system/global_matrix.hpp"

#include <array>

namespace porvane::run {

void stress_update_loop(Channels&, const RunData&, WorkArrays&, LoopArrays&, NrState&) {}
// The prescribed mechanical values (boundary::mech_bc_time) wait for the mechanical element
// terms: forces alone, without a stiffness, leave the system singular.
void mech_bc_time(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void hold_displacements(const RunData& rd, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  const SystemSizes sizes = SystemSizes::from(rd.dims);
  GlobalMatrix gm(sizes, wa.gmat, wa.emat, wa.iasp, wa.jasp);
  std::array<double, 9> k{};
  for (int b = 1; b <= d.ndim; ++b)
    for (int a = 1; a <= d.ndim; ++a) k[static_cast<std::size_t>((b - 1) * d.ndim + a - 1)] = a == b ? 1.0 : 0.0;
  const FView<const double, 2> K(k.data(), d.ndim, d.ndim);
  for (int n = 1; n <= d.numnp; ++n) {
    gm.assemble_disp_nodal(n, 1.0, K);
    for (int a = 1; a <= d.ndim; ++a)
      wa.grhs[static_cast<std::size_t>(static_cast<long long>(n - 1) * d.ndf + a - 1)] = 0.0;
  }
}
void nonlocal_select(const RunData&, WorkArrays&, LoopArrays&) {}
void nonlocal_points(const RunData&, WorkArrays&, LoopArrays&) {}
void nonlocal_weights(const RunData&, WorkArrays&, LoopArrays&) {}
void nonlocal_average(const RunData&, WorkArrays&, LoopArrays&) {}
int ChemSysNumCom(const RunData& rd) { return rd.dims.nc; }
void ChemInit(Channels&, const RunData&, WorkArrays&) {}
void init_chem_dat(Channels&, const RunData&, WorkArrays&) {}
void ChemSaveOld(const RunData&) {}
void ChemGetUnknowns(const RunData&, WorkArrays&, int) {}
void chem_save_old_text(const RunData&) {}
void gather_primaries(const RunData&, WorkArrays&) {}
void scatter_primaries(const RunData&, WorkArrays&) {}
void ionic_strength(const RunData&, WorkArrays&) {}
void nodal_speciation(const RunData&, WorkArrays&, int&) {}
void porosity_update_chem(const RunData&, WorkArrays&) {}
// The boundary parameters have just been read, or the mesh has changed: the checks of the
// parameter sets and the share of every node in the boundary length or area of each type.
// A node is active when it belongs to at least one active element.
void distribute_bc(Channels& ch, const RunData& rd, WorkArrays& wa,
                   const flow::MaterialModelSet& models, std::span<const int>) {
  const Dimensions& d = rd.dims;
  boundary::check_flux_params(ch, rd, FView<const double, 2>(wa.pflux_view(rd)));
  std::vector<int> node_active(static_cast<std::size_t>(d.numnp), 0);
  for (int n = 0; n < d.numnp; ++n) node_active[n] = wa.node_activity[n] > 0 ? 1 : 0;
  std::vector<int> nfaces(mxltype, 0);
  if (d.ndim == 2 || d.ndim == 3) {
    const auto f = faces(ch, rd, wa.ltype);
    std::copy(f.begin(), f.end(), nfaces.begin());
  }
  const boundary::DistributeArrays a{wa.ifdnode_view(rd),
                                     wa.ifluxnode_view(rd),
                                     node_active,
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
void write_cont_react(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void write_react_nodes(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}

}  // namespace porvane::run
