// The results output of the run: the flux vectors of every element after a converged step and
// the writers of the listing, the history and boundary tables and the post-processing files,
// each fed from the run's arrays.  One RunOutput per run, owned by the time loop; the
// writers' shared state (OutputState, its tlastwr among it) lives in RunScalars.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "elements/element_dims.hpp"
#include "flow/flow_laws.hpp"
#include "output/cont_flux_table.hpp"
#include "output/flavia.hpp"
#include "output/flow_tables.hpp"
#include "output/post_results.hpp"
#include "output/results_listing.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

struct LoopArrays;

// The mesh as the writers read it (first coordinate set).
MeshRef mesh_ref(const RunData& rd, const WorkArrays& wa);

// The post-processing meshes of the preparation: the flavia mesh (iwrres 2, 3) and the GiD
// file pairs (iwrres 5, 6), with the grid's coordinates; in a continued run as in a fresh one
// (the results files of the run before are kept by the channels).
void open_post_files(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);

// The results output of the run, with the services whose results it writes: the reactions
// of the mechanics and the chemistry's own results and component totals.
class RunOutput {
 public:
  RunOutput(const RunData& rd, Services services, const flow::FlowParams& params,
            flow::LawMemory& laws, boundary::AtmModelState& atm);

  // Flux vectors of every element at the converged state of an output step.
  void flow_post_update(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);

  void write_results(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
  void write_cont_flux(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                       LoopArrays& la);
  void write_boundary_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                            LoopArrays& la);
  void write_root_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                        LoopArrays& la);
  void flavia_results(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc, int nhalve);
  // root_uptake_flag: 1 when the run has a vegetated boundary (the Water_uptake block).
  void post_results(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                    int root_uptake_flag);
  // The reaction tables of the mechanics (post-processing output steps with displacements).
  void write_reactions(Channels& ch, const RunData& rd, WorkArrays& wa, const RunScalars& sc,
                       const LoopArrays& la);
  void write_piezometric_head(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);

  // (ndim, numel, 3): liquid, gas, conductive heat; (ndim, numel, 4): air, vapour, heat, solute.
  std::vector<double> elem_flux, elem_flux_nd;
  std::vector<double> root_uptake;  // numnp

 private:
  FlowTableArrays flow_table_arrays(const RunData& rd, WorkArrays& wa, const RunScalars& sc,
                                    LoopArrays& la) const;
  static bool chemistry_coupled(const RunData& rd) {
    return rd.opts.ioptxws == 3 || rd.opts.ioptxws == 4;
  }
  Services svc_;
  ElementDims ed_;
  const flow::FlowParams& params_;
  flow::LawMemory& laws_;  // the run's law memory, shared with the iteration
  ListingScratch listing_;
  PostScratch post_;
  FlaviaScratch flavia_;
  ContFluxState cont_flux_;
  FlowTablesState tables_;
  std::vector<std::string> nodal_names_, element_names_;
  std::vector<double> secondary_conc_;  // (numnp, ns_total - nc) of the text-format chemistry
};

}  // namespace porvane::run
