// The preparation before the time loop.
#include <algorithm>
#include <cmath>
#include <limits>

#include "input/card_io.hpp"
#include "input/general_data_input.hpp"
#include "input/grid_file.hpp"
#include "run/activity.hpp"
#include "run/flow_services.hpp"
#include "run/material_laws.hpp"
#include "run/mesh_update.hpp"
#include "run/nr_iteration.hpp"
#include "run/output_services.hpp"
#include "run/boundary_services.hpp"
#include "run/exchange_services.hpp"
#include "flow/porosity_updates.hpp"
#include "output/output_step.hpp"
#include "run/continuation.hpp"
#include "boundary/group_flux.hpp"
#include "run/run_control.hpp"
#include "base/fatal.hpp"
#include "chemistry/legacy/ionic_strength.hpp"
#include "base/fortran_format.hpp"
#include "elements/nodal_volumes.hpp"
#include "system/sparse_pattern.hpp"

namespace porvane::run {

namespace {

// The list of time cards holds no interval (left) to run: nothing can be computed.
[[noreturn]] void no_interval(Channels& ch, const RunData& rd) {
  fatal_stop(ch, rd.units.genout_unit, {" Error, no parameters and b.c. read"});
}

}  // namespace

void read_materials(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                    int first_reading) {
  input::read_materials(ch, rd, wa.itycl_view(rd), wa.parcl_view(rd), first_reading);
  sc.models.build(ch, rd, {wa.itycl_view(rd), wa.parcl_view(rd)});
  // The ionic strength of the text-format chemistry goes to the history variables of the
  // materials whose mechanical model takes it.
  if (rd.opts.ioptxws == 3 && rd.opts.ioptdispl == 1)
    chem::legacy::check_ionic_strength_room(ch, rd.units.genout_unit, rd.dims.nhv,
                                            wa.itycl_view(rd));
  // With displacements solved, the mechanical laws a material cannot use.
  check_mechanical_laws(ch, rd, wa);
}

bool prepare_run(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc,
                 chemistry::ChemistryService& chem, const RunStart& start) {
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

  // The block-sparse pattern.
  if (rd.dims.isolve == 5) {
    const SystemSizes sizes = SystemSizes::from(rd.dims);
    sparse_structure(FView<const int, 2>(wa.lnods_view(rd)), ielnode.view(rd.dims.numnp), wa.nnel,
                     wa.iasp, wa.jasp, sizes, ch, rd.units.genout_unit);
  }

  // First time card.  A list without any interval leaves nothing to run.
  rd.ts.facttime = 1;
  if (input::read_time_card(ch, rd) == 1) no_interval(ch, rd);
  new_time_card(rd, sc);

  read_materials(ch, rd, wa, sc, 0);

  compute_element_geometry(ch, rd, wa, sc);
  if (rd.opts.iflag2 == 3) compute_element_geometry(ch, rd, wa, sc);
  if (rd.opts.iupdpor == 1) std::fill(wa.porrate.begin(), wa.porrate.end(), 0.0);
  {
    const ElementDims d = element_dims(rd);
    node_element_count(d, FView<int, 1>(wa.nelnode.data(), rd.dims.numnp),
                       FView<const int, 1>(wa.nnel.data(), rd.dims.numel),
                       FView<const int, 2>(wa.lnods_view(rd)));
  }

  input::read_bc_params(ch, rd, wa.pflux_view(rd), wa.pfd_view(rd));

  // A run that continues from a restart file: its state and the state of the time loop that
  // the restart file lacks (the step file, with the restart time to the last bit and the
  // number of the time card read there), then the time cards already done, so that the first
  // step of the continued run is the uninterrupted run's.  The meshes are written with the
  // grid's coordinates (kept where the mesh moves), as the run before wrote them.
  double restart_time = 0.0;
  RestartHeader restart;
  if (rd.opts.iupdc > 0 && rd.opts.ioptdispl == 1)
    sc.output.grid_coord.assign(
        wa.coord.begin(), wa.coord.begin() + static_cast<long>(rd.dims.ndim) * rd.dims.numnp);
  if (rd.files.irestart == 1) {
    // The cards up to the restart file's time, each with the output unit the run before
    // printed its records' times in.
    const auto card_unit = [&] { return CardUnit{rd.ts.timei, rd.ts.timef, rd.ts.facttime}; };
    sc.restart_cards = {card_unit()};
    restart = read_restart(ch, rd, wa);
    restart_time = restart.saved_time;
    sc.restored_step = read_step_file(ch, rd, wa, restart_time, start.step_file);
    if (!sc.restored_step)
      warn_on_console(ch, "no step file beside the restart file " + rd.files.save_file +
                              " (written by an earlier version, or deleted): the run continues "
                              "from the restart file alone, without the step sizes that the "
                              "time cards do not give and without the convergence control's "
                              "memory; its results then differ from those of the uninterrupted "
                              "run by more than rounding");
    const PassedCards passed = pass_done_intervals(
        ch, rd,
        [&] {
          sc.restart_cards.push_back(card_unit());
          read_materials(ch, rd, wa, sc, 1);
        },
        wa.pflux_view(rd), wa.pfd_view(rd), restart,
        sc.restored_step ? sc.restored_step->boundary : std::nullopt);
    if (passed.at == PassedCards::At::end_of_list) no_interval(ch, rd);
    if (passed.at != PassedCards::At::card_start)
      fatal_stop(ch, rd.units.genout_unit,
                 off_boundary_lines(rd.files.save_file, rd.files.gen_file, restart, passed, false));
    // The last step lies between the earliest start of the intervals run up to the restart
    // time and the latest end of those before the card the run continues with.
    double earliest_start = sc.restart_cards.front().start;
    double latest_end = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < sc.restart_cards.size(); ++k) {
      earliest_start = std::min(earliest_start, sc.restart_cards[k].start);
      if (k + 1 < sc.restart_cards.size())
        latest_end = std::max(latest_end, sc.restart_cards[k].end);
    }
    check_last_step_size(ch, rd, restart, earliest_start, latest_end);
    // The restart files of the boundaries before, which the runs before wrote: the starts of
    // the cards passed (the first opens the run), and the boundary of the restart file itself.
    for (std::size_t k = 1; k + 1 < sc.restart_cards.size(); ++k)
      note_restart_written(rd, sc.restart_cards[k].start / sc.restart_cards[k].facttime);
    note_restart_written(rd, restart.saved_time);
    // The records after the restart time were written under the card that starts there as the
    // run before read it, in the unit of the restart file's first record (a card added after a
    // run that ended there may give another: it has no records yet).
    sc.restart_cards.back().facttime = restart.factor;
    new_time_card(rd, sc);
    // The run that wrote the restart file wrote its results at that time, the end of an
    // interval; the writers go on from that write.
    carry_on_output_state(rd, sc.output);
    if (sc.restored_step) {
      rd.files.step_file = 1;
      sc.output.tlastwr = sc.restored_step->tlastwr;
      rd.ts.dtime = input::card_step_size(rd.ts.last_card, sc.restored_step->dtnext);
      // The coordinates the mesh updates of the run before left.
      if (!sc.output.grid_coord.empty()) {
        compute_element_geometry(ch, rd, wa, sc);
        if (rd.opts.iflag2 == 3) compute_element_geometry(ch, rd, wa, sc);
      }
    }
  }

  // Element activity at the start: activity count of every node and the flux boundary
  // condition of the nodes of inactive materials.
  elem_activity(rd, wa.node_activity, wa.nnel, wa.imatel, wa.lnods, wa.ifluxnode, sc.models);
  // The flux boundary-condition types as the run before left them (materials switched off in
  // earlier intervals added theirs).
  if (sc.restored_step && sc.restored_step->ifluxnode.size() == wa.ifluxnode.size())
    std::transform(sc.restored_step->ifluxnode.begin(), sc.restored_step->ifluxnode.end(),
                   wa.ifluxnode.begin(), [](double t) { return static_cast<int>(t); });
  compute_nodal_volumes(ch, rd, wa, sc);
  active_nodes(rd, ielnode, ibndact, wa.lnods, wa.nnel, wa.ltype, wa.imatel, sc.models, nfaces);
  distribute_bc(ch, rd, wa, sc.models, ibndact);
  if (rd.opts.ioptpl + rd.opts.ioptpg + rd.opts.iopttemp > 0)
    boundary::spread_group_flux(ch, rd, wa.pflux_view(rd), wa.bcnodq);

  // Meshes of the post-processing files.
  open_post_files(ch, rd, wa, sc);

  // Materials whose retention curve has hysteresis and their state.
  if (rd.opts.iopthys == 1) {
    input::flag_mat_itycl20(rd, FView<const int, 2>(wa.itycl_view(rd)), wa.matflag);
    // (A continued run has the hysteresis state of the run before, from the step file.)
    if (!sc.restored_step) init_elem_depvar(rd, wa, sc);
  }

  // Output at the start.
  int flag = 0;
  output_step(rd, sc, flag);
  if (rd.opts.iflag2 == -999 && flag == 1) {
    rd.ts.ntiter = 0;
    copy_velmora(ch, rd, wa, sc);
  }
  if (rd.files.irestart == 0) rd.ts.nstep = 0;

  // Chemistry.
  if (rd.opts.ioptxws == 3) chem.init_chem_dat(ch, rd, wa);
  if (rd.opts.ioptxws == 4) chem.ChemInit(ch, rd, wa);
  // A continued run takes the node chemistries where the run before left them.
  if ((rd.opts.ioptxws == 3 || rd.opts.ioptxws == 4) && rd.files.irestart == 1)
    read_chem_restart(ch, rd, wa, chem, restart_time, start.chem_file);
  // The old level of the unknowns as the run before left it, once the chemistry has started
  // from the grid's initial unknowns (and taken its own state from its restart file).
  if (sc.restored_step && sc.restored_step->unk.size() <= wa.unk.size())
    std::copy(sc.restored_step->unk.begin(), sc.restored_step->unk.end(), wa.unk.begin());
  // The restart files read and checked: where the run continues.
  if (rd.files.irestart == 1) note_run_start(ch, rd, start, restart);
  return true;
}

}  // namespace porvane::run
