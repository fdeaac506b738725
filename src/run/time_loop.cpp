// The time loop: intervals, steps, the work after a converged step and the end of the run.
#include "run/time_loop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "input/general_data_input.hpp"
#include "run/balance_logs.hpp"
#include "run/flow_services.hpp"
#include "boundary/group_flux.hpp"
#include "run/mesh_update.hpp"
#include "run/nr_iteration.hpp"
#include "run/output_carry.hpp"
#include "run/boundary_services.hpp"
#include "run/exchange_services.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/porosity_updates.hpp"
#include "flow/salt_elements.hpp"
#include "run/step_file.hpp"

namespace porvane::run {

void LoopArrays::allocate(const RunData& rd) {
  const std::size_t numnp = static_cast<std::size_t>(rd.dims.numnp);
  active_flag.assign(numnp, 0);
  plfix.assign(numnp, 0.0);
  zelem.assign(static_cast<std::size_t>(rd.dims.nelstr), 0.0);
  qrootn.assign(numnp, 0.0);
  saved_activity.assign(static_cast<std::size_t>(rd.dims.nummat), 0);
}

// ---- step-size rules ------------------------------------------------------------------

StepSize interval_step_size(double time, double dtime, double timef, double timeflast) {
  StepSize s{dtime, false};
  if (timef > time && time + 1.00001 * s.dtime >= timef) {
    s.last = true;
    s.dtime = timef - time;
  } else if (timef > time && time + 2.00001 * s.dtime >= timef) {
    s.dtime = (timef - time) * 0.5;
  }
  if (time + s.dtime >= timeflast) s.dtime = timeflast - time;
  return s;
}

double next_step_size(double time, double dtime, double dt_factor, double time1, double dtimec,
                      double timef) {
  double next;
  if (time1 > time)
    next = dtime * dt_factor;
  else if (dtimec <= (dt_factor - 0.01) * dtime)
    next = dtimec;
  else
    next = dtime * dt_factor;
  // No step longer than the rest of the interval, so that a large growth factor cannot make
  // the end-of-run test fire before the interval (and the later ones) are done.
  const double rest = timef - time;
  if (rest > 0.0 && next > rest) next = rest;
  // An unbounded factor at the end of an interval keeps the step size.
  if (rest <= 0.0 && !std::isfinite(next)) next = dtime;
  return next;
}

double step_floor(const TimeState& ts) {
  return std::max(step_floor_fraction * (ts.timef - ts.timei), 1e-15 * std::fabs(ts.time));
}

bool cut_below_floor(const TimeState& ts, double planned) {
  return ts.dtime < planned && ts.dtime < step_floor(ts);
}

void step_below_floor(Channels& ch, const RunData& rd, double time, double dtime) {
  fatal_stop_records(ch, rd.units.genout_unit,
                     "(/' Error: the time step has fallen below its floor, stop'/"
                     "' Time:',E15.6,'  Dtime:',E15.6,'  Floor:',E15.6/"
                     "' (the floor is 1.0E-12 of the interval length: the steps no longer'/"
                     "' advance the problem; check its material laws and boundary conditions)')",
                     {time, dtime, step_floor(rd.ts)});
}

void copy_pl_column(const RunData& rd, std::span<const double> unk, std::span<double> plfix) {
  if (rd.seq.iordpl <= 0) return;
  for (int n = 1; n <= rd.dims.numnp; ++n)
    plfix[static_cast<std::size_t>(n - 1)] =
        unk[static_cast<std::size_t>(static_cast<long long>(n - 1) * rd.dims.ndf + rd.seq.iordpl - 1)];
}

void zero_disp(const RunData& rd, std::span<double> unk, std::span<double> unk2) {
  for (int n = 1; n <= rd.dims.numnp; ++n)
    for (int k = 1; k <= rd.dims.ndim; ++k) {
      const std::size_t i = static_cast<std::size_t>(static_cast<long long>(n - 1) * rd.dims.ndf + k - 1);
      unk[i] = 0.0;
      unk2[i] = 0.0;
    }
}

void write_vector(Channels& ch, int unit, int rows, int columns, std::span<const double> a) {
  if (rows <= 0 || columns <= 0) return;
  auto v = FView<const double, 2>(a.data(), rows, columns);
  std::vector<double> row(static_cast<std::size_t>(columns));
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= columns; ++j) row[j - 1] = v(i, j);
    ch.write(unit, "(10(1X,E9.3))", {std::span<const double>(row)});
  }
}

namespace {

// Flux types whose liquid pressure is kept from the start of the interval.
bool keeps_liquid_pressure(const RunData& rd, WorkArrays& wa) {
  const auto pflux = wa.pflux_view(rd);
  if (rd.dims.npflux < 10) return false;
  for (int j = 1; j <= rd.dims.nfluxtype; ++j)
    if (pflux(10, j) == -997.0) return true;
  return false;
}

void select_nonlocal(LoopContext& c) {
  mechanics::MechanicsService& mech = c.svc.mechanics;
  mech.nonlocal_select(c.rd, c.wa);
  if (mech.nonlocal().npoints > 0) {
    mech.nonlocal_points(c.rd, c.wa);
    mech.nonlocal_weights(c.rd, c.wa);
    mech.nonlocal_average(c.rd, c.wa);
  }
}

// What the next step takes from the time loop besides the restart file's arrays.
StepState step_state(const LoopContext& c) {
  StepState s;
  s.dtnext = c.sc.dtnext;
  s.dt_factor = c.st.dt_factor;
  s.err_tolerance = c.st.err_tolerance;
  s.tlastwr = c.sc.output.tlastwr;
  const mechanics::StressStatus largest = c.svc.mechanics.largest_change();
  s.dsig_max = largest.dsig_max;
  s.iel_dsig_max = largest.iel_dsig_max;
  s.divhist = c.st.divhist;
  s.corrprev = c.st.corrprev;
  s.elem_flux = c.out.elem_flux;
  s.elem_flux_nd = c.out.elem_flux_nd;
  s.unk.assign(c.wa.unk.begin(), c.wa.unk.begin() + 3 * static_cast<long>(c.rd.dims.numnu));
  s.zelem = c.la.zelem;
  s.ifluxnode.assign(c.wa.ifluxnode.begin(), c.wa.ifluxnode.end());
  return s;
}

// A run that continues from a restart file takes up the time loop's state that the run before
// it left in the step file (the arrays are in place already).
void take_up_step_state(LoopContext& c) {
  if (!c.sc.restored_step) return;
  const StepState& s = *c.sc.restored_step;
  c.st.dt_factor = s.dt_factor;
  c.st.err_tolerance = s.err_tolerance;
  c.st.dsig_max = s.dsig_max;
  c.st.iel_dsig_max = s.iel_dsig_max;
  c.svc.mechanics.restore_largest_change(s.dsig_max, s.iel_dsig_max);
  c.st.divhist = s.divhist;
  c.st.corrprev = s.corrprev;
  if (s.elem_flux.size() == c.out.elem_flux.size()) c.out.elem_flux = s.elem_flux;
  if (s.elem_flux_nd.size() == c.out.elem_flux_nd.size()) c.out.elem_flux_nd = s.elem_flux_nd;
  if (s.zelem.size() == c.la.zelem.size()) c.la.zelem = s.zelem;
  c.sc.restored_step.reset();
}

void write_restart_if_asked(LoopContext& c) {
  if (c.rd.info.isaveopt == 1 || c.rd.info.isaveopt == 2) {
    const StepState step = step_state(c);
    write_restart_files(c.ch, c.rd, c.wa, &c.svc.chemistry, &step);
    note_restart_written(c.rd, c.rd.ts.timei / c.rd.ts.facttime);
  }
}

// Start of a time interval; false when the list of time cards has ended.
bool start_interval(LoopContext& c) {
  RunData& rd = c.rd;
  WorkArrays& wa = c.wa;
  // The restart file of the boundary is written once the card is read, with the start of the
  // interval it opens (a card that cannot be read stops the run before, leaving the restart
  // file of the boundary before).
  const int endflag = input::read_time_card(c.ch, rd);
  new_time_card(rd, c.sc);
  if (endflag == 1) {
    rd.ts.timei = rd.ts.timef;
    write_restart_if_asked(c);
    return false;
  }
  // An interval opened by a card in the extended form starts its displacements from zero.
  if (rd.ts.ltcext == 1 && rd.opts.ioptdispl == 1) zero_disp(rd, wa.unk, wa.unk2);
  write_restart_if_asked(c);

  // The construction switches of the interval that ends, before the new materials replace them.
  for (int m = 1; m <= rd.dims.nummat; ++m)
    c.la.saved_activity[static_cast<std::size_t>(m - 1)] =
        static_cast<int>(std::trunc(c.sc.models.material(m).construction.switch_value));
  read_materials(c.ch, rd, wa, c.sc, rd.ts.nstep);
  input::read_bc_params(c.ch, rd, wa.pflux_view(rd), wa.pfd_view(rd));
  if (rd.opts.ioptpl == 1 && keeps_liquid_pressure(rd, wa)) copy_pl_column(rd, wa.unk, c.la.plfix);

  // Activation changes: the first material whose activity value changed.
  for (int m = 1; m <= rd.dims.nummat; ++m) {
    if (c.sc.models.material(m).construction.switch_value !=
        static_cast<double>(c.la.saved_activity[static_cast<std::size_t>(m - 1)])) {
      elem_activity(rd, wa.node_activity, wa.nnel, wa.imatel, wa.lnods, wa.ifluxnode, c.sc.models);
      active_nodes(rd, c.la.ielnode, c.la.active_flag, wa.lnods, wa.nnel, wa.ltype, wa.imatel,
                   c.sc.models, c.la.nfaces);
      compute_nodal_volumes(c.ch, rd, wa, c.sc);
      break;
    }
  }
  distribute_bc(c.ch, rd, wa, c.sc.models, c.la.active_flag);
  if (rd.opts.ioptpl + rd.opts.ioptpg + rd.opts.iopttemp > 0)
    boundary::spread_group_flux(c.ch, rd, wa.pflux_view(rd), wa.bcnodq);
  rd.ts.nstep_int0 = rd.ts.nstep;
  select_nonlocal(c);
  return true;
}

// Salt of the liquid carried by the text-format chemistry (ioptxhl = 2): the nodal salt values
// of the chemistry over the step just converged (before the first step: its initial state at
// both levels), then their element means at the time weighting of the step.
void chemistry_salt(LoopContext& c) {
  const RunData& rd = c.rd;
  std::vector<double> x;
  std::vector<int> desc;
  if (rd.opts.ioptxhl != 2 || !c.svc.chemistry.salt_values(x, desc)) return;
  WorkArrays& wa = c.wa;
  flow::nodal_salt_from_elem(flow::FlowParams::from(rd, 0), wa.depvn_view(rd), desc, x,
                             rd.ts.dtime);
  flow::salt_elem_accum({rd.opts.ioptxhl, rd.seq.iordxhle, rd.ts.epsilon}, wa.lnods_view(rd),
                        FView<const int, 1>(wa.nnel.data(), rd.dims.numel), wa.depve_view(rd), x,
                        desc);
}

// Start of a step: counters, first-step strain, permeabilities, chemical unknowns.
void step_start(LoopContext& c) {
  RunData& rd = c.rd;
  NrState& st = c.st;
  rd.ts.iter = 0;
  st.nr_restart = st.nhalve = st.nreduce = 0;
  st.planned_dtime = rd.ts.dtime;
  st.nconv_corr = st.nconv_res = st.nconv_corr_act = st.nconv_res_act = 0;
  st.mech_fail = st.solver_fail = st.chem_fail = st.assembly_fail = 0;
  if (rd.opts.ioptdispl == 1 && rd.ts.nstep == 1)
    flow::first_step_strain(c.ch, rd, c.wa, c.sc.models, c.ps);
  upd_permeability(c.ch, rd, c.wa, c.sc);
  if (rd.ts.nstep == 1) {
    chemistry::ChemistryService& chem = c.svc.chemistry;
    if (rd.opts.ioptxws == 3) chem.gather_primaries(rd, c.wa);
    chemistry_salt(c);
    if (rd.opts.ioptxws == 4) {
      chem.ChemGetUnknowns(rd, c.wa, st.nc);
      const auto unk = c.wa.unk_view(rd), unk2 = c.wa.unk2_view(rd);
      for (int n = 1; n <= rd.dims.numnp; ++n)
        for (int f = rd.dims.ndf - st.nc + 1; f <= rd.dims.ndf; ++f) {
          const idx_t i = static_cast<idx_t>(n - 1) * rd.dims.ndf + f;
          unk(i, 1) = unk2(i, 1);
        }
    }
  }
}

// Results of the converged step, written at the start of the next pass.
void output_converged_step(LoopContext& c) {
  Channels& ch = c.ch;
  const RunData& rd = c.rd;
  WorkArrays& wa = c.wa;
  const Options& o = rd.opts;
  c.out.write_results(ch, rd, wa, c.sc);
  if (o.ioptpl == 1 || o.ioptpg == 1 || o.iopttemp == 1) {
    c.out.write_cont_flux(ch, rd, wa, c.sc, c.la);
    c.out.write_boundary_flows(ch, rd, wa, c.sc, c.la);
    c.out.write_root_flows(ch, rd, wa, c.sc, c.la);
  }
  const int iwrres = rd.info.iwrres;
  if (iwrres >= 2 && iwrres <= 4) c.out.flavia_results(ch, rd, wa, c.sc, c.st.nhalve);
  if ((iwrres == 5 || iwrres == 6) && rd.files.irestart == 0) {
    if (o.ioptdispl == 1) c.out.write_reactions(ch, rd, wa, c.sc, c.la);
    c.out.post_results(ch, rd, wa, c.sc, c.assembly.root_uptake_flag());
  }
  if (c.sc.selections.iwhead == 1) c.out.write_piezometric_head(ch, rd, wa, c.sc);
  // (The run before a continued run updated the mesh with the state it starts from before it
  // wrote the restart file: the coordinates are those of the step file.)
  const bool updated = rd.files.irestart == 1 && rd.files.step_file == 1;
  if (o.iupdc == 1 && o.ioptdispl == 1 && !updated)
    mesh_update(ch, rd, wa, c.sc, c.la, c.svc.mechanics);
}

// Work after a converged step; false when the run ends here.
bool after_converged_step(LoopContext& c) {
  Channels& ch = c.ch;
  RunData& rd = c.rd;
  WorkArrays& wa = c.wa;
  NrState& st = c.st;
  TimeState& ts = rd.ts;
  const Options& o = rd.opts;

  ts.time += ts.dtime;
  ts.dtime_conv = ts.dtime;
  ts.ntiter += ts.iter - 1;
  flow::save_porosity(rd, wa);
  if (o.ioptdispl == 1) flow::mech_porosity_update(ch, rd, wa, c.sc.models, c.ps);
  if ((o.ioptxhl == 1 || o.ioptxws == 1) && o.iupdpor == 1)
    flow::precip_porosity_update(rd, wa, c.sc.models);
  if ((o.ioptxws == 3 || o.ioptxws == 4) && o.iupdpor == 3)
    c.svc.chemistry.porosity_update_chem(ch, rd, wa);
  if (o.iflag5 == 444) flow::solid_loss_porosity(rd, wa, c.sc.models);
  chemistry_salt(c);
  if (o.iflag5 == 1) {
    int flag = 0;
    output_step(rd, c.sc, flag);
    if (flag == 1) {
      ch.claim(22, salt_balance_owner);
      ch.write_list(22, {" ** salt balance at time:", ts.time});
      write_vector(ch, 22, rd.dims.numnp, 1, wa.poresrc);
    }
  }
  if (o.ioptpl + o.ioptpg + o.iopttemp > 0) c.out.flow_post_update(ch, rd, wa, c.sc);

  c.sc.dtnext = next_step_size(ts.time, ts.dtime, st.dt_factor, ts.time1, ts.dtimec, ts.timef);
  const double dtnext = c.sc.dtnext;
  // A step size that shrinks below the floor (the rest of an interval excepted).
  const double floor = step_floor(ts);
  if (dtnext < ts.dtime && dtnext < floor && ts.timef - ts.time > floor)
    step_below_floor(ch, rd, ts.time, dtnext);

  if (ts.time < ts.timeflast - 1e-4 * dtnext || st.last) {
    if (rd.info.iowit > 0) {
      st.cputotal = cputime() - st.cpustart;
      ch.write(rd.units.genout_unit, "(' Newton-Raphson Iterations (iter,ntiter):',I4,I15)",
               {ts.iter - 1, ts.ntiter});
    }
    conv_log_row(ch, rd, st, st.cputotal, st.cpusolver);
    if (st.last) cpu_summary(ch, rd, st);
    int flag = 0;
    output_step(rd, c.sc, flag);
    if (o.iflag2 == -999 && flag == 1) {
      copy_velmora(ch, rd, wa, c.sc);
      exchange_element_flows(ch, rd, wa, c.sc);
      gas_phase_flows(ch, rd, wa, c.sc);
      if (o.ioptpg == 1) exchange_gas_pressure(ch, rd, wa, c.sc);
    }
    hyst_update_conv(ch, rd, wa, c.sc);
    return true;
  }
  hyst_update_conv(ch, rd, wa, c.sc);
  cpu_summary(ch, rd, st);
  return false;
}

}  // namespace

void time_loop(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc, Assembly& assembly,
               Services services) {
  LoopContext c(ch, rd, wa, sc, assembly, services);
  TimeState& ts = rd.ts;
  NrState& st = c.st;
  const Options& o = rd.opts;
  const int ndim = rd.dims.ndim;

  // Start of the loop: the arrays of the run, the active nodes, the logs and the non-local
  // tables.
  c.la.allocate(rd);
  c.la.nodwidth = sc.nodwidth;
  services.mechanics.start(rd);
  st.nc = (o.ioptxws == 3 || o.ioptxws == 4) ? services.chemistry.ChemSysNumCom(rd) : 0;
  c.la.ielnode = node_elem_incidence(rd, wa.lnods);
  if (ndim == 2 || ndim == 3) c.la.nfaces = faces(ch, rd, wa.ltype);
  if (rd.dims.numel == rd.dims.nelstr) {
    const auto coord = wa.coord_view(rd);
    const auto lnods = wa.lnods_view(rd);
    for (int e = 1; e <= rd.dims.numel; ++e) {
      const int n = wa.nnel[static_cast<std::size_t>(e - 1)];
      double z = 0.0;
      for (int k = 1; k <= n; ++k) z += coord(ndim, lnods(k, e), 1);
      c.la.zelem[static_cast<std::size_t>(e - 1)] = n > 0 ? z / n : 0.0;
    }
  }
  active_nodes(rd, c.la.ielnode, c.la.active_flag, wa.lnods, wa.nnel, wa.ltype, wa.imatel,
               c.sc.models, c.la.nfaces);
  if (ts.nstep == 0 || rd.files.irestart == 1) {
    st.cpustart = cputime();
    st.cpusolver = 0.0;
    st.wallstart = walltime();
    st.wallsolver = 0.0;
    ts.ntiter = 0;
    ts.nstep_int0 = 1;
    if (rd.info.iowit > 0) iter_log_header(ch, rd);
  }
  select_nonlocal(c);
  take_up_step_state(c);

  // One pass per time step.
  for (;;) {
    const double tlastwr = sc.output.tlastwr;
    if (ts.nstep > 0) output_converged_step(c);
    if (rd.files.irestart == 1) {
      // The state a continued run starts from is in the results of the run before it: what
      // this pass wrote of it is cut, and from here on the continued run writes on after
      // them.  The writers keep the time of the last write that run made: after a gap before
      // the card the run goes on with, that write was at the end of the card before, not at
      // the restart time, and the first step after the gap may be an output step.
      sc.output.tlastwr = tlastwr;
      ch.resume(carried_outputs(ch, rd, sc.restart_cards));
    }
    if (rd.files.irestart == 0) ++ts.nstep;
    ts.dtime = sc.dtnext;

    // Gravity in use: ramped over an interval that starts before time 0.  A continued run
    // starts with the gravity the run before it set for this step (from the step file).
    std::span<double> grav(wa.grav);
    const bool gravity_restored = rd.files.irestart == 1 && rd.files.step_file == 1;
    for (int i = 0; i < ndim && !gravity_restored; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      grav[k] = ts.timei >= 0.0 ? grav[k + ndim]
                                : grav[k + ndim] * (ts.time + ts.dtime - ts.timei) / (ts.timef - ts.timei);
    }

    if (rd.files.irestart == 1) {
      ts.nstep_int0 = ts.nstep;
      if (o.ioptpl == 1 && keeps_liquid_pressure(rd, wa)) copy_pl_column(rd, wa.unk, c.la.plfix);
      if (ts.ltcext == 1 && o.ioptdispl == 1) zero_disp(rd, wa.unk, wa.unk2);
    }

    if (std::fabs(ts.timef - ts.time) < 1e-10 && !start_interval(c)) return;

    const StepSize s = interval_step_size(ts.time, ts.dtime, ts.timef, ts.timeflast);
    ts.dtime = s.dtime;
    st.last = s.last;
    if (rd.info.iowit > 0)
      ch.write(rd.units.genout_unit, "(/' **Time step#',I15,' Time:',E15.6,' Dtime:',E15.6)",
               {ts.nstep, ts.time + ts.dtime, ts.dtime});

    step_start(c);
    newton_raphson(c);
    if (!after_converged_step(c)) return;
  }
}

}  // namespace porvane::run
