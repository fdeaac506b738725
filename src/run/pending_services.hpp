// Services of subsystems that are not built yet, called by the run control under their final
// names: the stress integration and the mechanical boundary values, the non-local averaging,
// the chemistry, and the results of the mechanics and the chemistry.
// Each adds nothing until its subsystem replaces it; replace a body here by a call of the real
// service when its subsystem lands.  The boundary distribution and the coupling exchange
// (exchange_services.cpp) are declared here too, under the names the run control calls.
#pragma once

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "flow/material_models.hpp"

namespace porvane::run {

struct LoopArrays;
struct NrState;
struct RunScalars;

// Mechanics (stress integration and prescribed mechanical values).
void stress_update_loop(Channels& ch, const RunData& rd, WorkArrays& wa, LoopArrays& la,
                        NrState& st);
void mech_bc_time(Channels& ch, const RunData& rd, WorkArrays& wa, LoopArrays& la);
// Until the mechanical element terms are assembled, the displacement unknowns are held at
// their values: a unit diagonal and a zero residual in every displacement row (otherwise those
// rows are empty and the system singular).  Called after every assembly with ioptdispl = 1.
void hold_displacements(const RunData& rd, WorkArrays& wa);

// Non-local averaging.
void nonlocal_select(const RunData& rd, WorkArrays& wa, LoopArrays& la);
void nonlocal_points(const RunData& rd, WorkArrays& wa, LoopArrays& la);
void nonlocal_weights(const RunData& rd, WorkArrays& wa, LoopArrays& la);
void nonlocal_average(const RunData& rd, WorkArrays& wa, LoopArrays& la);

// Chemistry.
int ChemSysNumCom(const RunData& rd);
void ChemInit(Channels& ch, const RunData& rd, WorkArrays& wa);
void init_chem_dat(Channels& ch, const RunData& rd, WorkArrays& wa);
void ChemSaveOld(const RunData& rd);
void ChemGetUnknowns(const RunData& rd, WorkArrays& wa, int nc);
void chem_save_old_text(const RunData& rd);
void gather_primaries(const RunData& rd, WorkArrays& wa);
void scatter_primaries(const RunData& rd, WorkArrays& wa);
void ionic_strength(const RunData& rd, WorkArrays& wa);
void nodal_speciation(const RunData& rd, WorkArrays& wa, int& chem_fail);
void porosity_update_chem(const RunData& rd, WorkArrays& wa);

// Boundary conditions.
void distribute_bc(Channels& ch, const RunData& rd, WorkArrays& wa,
                   const flow::MaterialModelSet& models, std::span<const int> bnd_flag);

// Results output of the mechanics and the chemistry.
void write_cont_react(Channels& ch, const RunData& rd, WorkArrays& wa, LoopArrays& la);
void write_react_nodes(Channels& ch, const RunData& rd, WorkArrays& wa, LoopArrays& la);

// Coupling exchange of an output step (iflag2 = -999), into RunScalars::exchange
// (exchange_services.cpp).
void copy_velmora(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
void exchange_element_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
void gas_phase_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
void exchange_gas_pressure(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);

}  // namespace porvane::run
