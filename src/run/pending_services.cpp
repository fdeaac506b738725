// Services of subsystems that are not built yet: each adds nothing (see the header).
#include "run/pending_services.hpp"

#include "run/time_loop.hpp"

namespace porvane::run {

void stress_update_loop(Channels&, const RunData&, WorkArrays&, LoopArrays&, NrState&) {}
void mech_bc_time(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void rot_stress_matrix(FView<double, 2>, double, double) {}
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
void nodal_depvar_upd(Channels&, const RunData&, WorkArrays&) {}
void nodal_depvar_start(Channels&, const RunData&, WorkArrays&) {}
void flow_post_update(Channels&, const RunData&, WorkArrays&) {}
void distribute_bc(Channels&, const RunData&, WorkArrays&, std::span<const int>) {}
void write_results(Channels&, const RunData&, WorkArrays&, RunScalars&) {}
void write_cont_flux(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void write_boundary_flows(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void write_root_flows(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void flavia_results(Channels&, const RunData&, WorkArrays&) {}
void write_cont_react(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void write_react_nodes(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void post_results(Channels&, const RunData&, WorkArrays&, LoopArrays&) {}
void write_piezometric_head(Channels&, const RunData&, WorkArrays&) {}
void flavia_mesh(Channels&, const RunData&, WorkArrays&) {}
void post_mesh(Channels&, const RunData&, WorkArrays&, int) {}
void post_restart(Channels&, const RunData&, double, int, int) {}
void copy_velmora(Channels&, const RunData&, WorkArrays&, RunScalars&) {}
void exchange_element_flows(Channels&, const RunData&, WorkArrays&, RunScalars&) {}
void gas_phase_flows(Channels&, const RunData&, WorkArrays&, RunScalars&) {}
void exchange_gas_pressure(Channels&, const RunData&, WorkArrays&, RunScalars&) {}

}  // namespace porvane::run
