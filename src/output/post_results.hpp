// The results of one output time in the GiD post-processing results files: the nodal
// results (unknowns, nodal dependent variables, head, root uptake, ice pressure, relative
// humidity) and the element results (element variables, fluxes, stresses and their derived
// quantities, history variables of the mechanical models).
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/material_models.hpp"
#include "elements/element_dims.hpp"
#include "elements/strains.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

// The state written at an output time, as the time loop holds it after a converged step.
struct PostArrays {
  std::span<const double> unk2;         // nodal unknowns, ndf per node (first numnu values)
  FView<const double, 3> stress_ip;     // (nstress, mnval, nelstr), current stresses
  FView<const double, 3> hvar;          // (nhv, mnval, nelstr)
  FView<const double, 3> elem_flux;     // (ndim, numel, 3): liquid, gas, conductive heat
  FView<const double, 3> elem_flux_nd;  // (ndim, numel, 4): air, vapour, heat, solute
  MeshRef mesh;                         // coord, lnods, ltype, nnel, imatel
  std::span<const double> grav;         // gravity in use (ndim values)
  FView<const double, 3> depvn;         // (nvdvn, ndvn, numnp)
  FView<const double, 2> depve;         // (ndve, numel)
  FView<const int, 1> nvalel;           // (numel)
  const flow::MaterialModelSet* models = nullptr;  // the models of the materials (required)
  // Variants of the mechanical models, which select the history variables written.
  FView<const int, 2> itycl;            // (nicl, nummat)
  // Shape-function data for the strains (only read when strains are written).
  const ElementDims* element_dims = nullptr;
  FView<const double, 3> gradn;
  std::span<const double> root_uptake;  // (numnp)
  int root_uptake_flag = 0;
  // Text-format chemistry (ioptxws = 3): the concentrations of its species after the
  // components, species nc+1, nc+2, ... in the columns, from its node records.
  FView<const double, 2> secondary_conc;  // (numnp, ns_total - nc)
  // The chemistry of the chemical-system file (ioptxws = 4): writes the blocks of its node
  // chemistries (one scalar block per item of its output lists) to the results channel
  // given, at the output time given.  Called in the place of the Concentration result when
  // that result is selected and its results file is open.
  std::function<void(int unit, double time_out)> system_chemistry;
};

// Scratch of post_results, sized once for the run.
struct PostScratch {
  explicit PostScratch(const RunData& rd, const ElementDims* element_dims = nullptr);
  int ncol = 0;                  // max(ndim, nstress) * mnval
  std::vector<double> values;    // (ncol, numel)
  std::vector<int> elemlist;
  std::vector<double> nodal;     // (numnp)
  std::vector<double> eff;       // (nstress, mnval, nelstr)
  std::vector<double> strain;    // (nstress, mnval, nelstr)
  std::vector<double> inv3;      // (3, mnval, nelstr)
  std::vector<double> inv2;      // (2, mnval, nelstr)
  std::vector<StrainScratch> strain_scratch;  // one when shape data are given
};

// Writes the results of the step when it is an output step (output_step with st.tlastwr),
// and then sets st.tlastwr = time: a line in the echo listing (iowit = 0), the nodal
// results, the element results; flushes every open channel.  Called by the time loop after
// every converged step while iwrres is 5 or 6 and the run is not in its first step after a
// restart.  Returns whether it wrote.
bool post_results(Channels& ch, const RunData& rd, const PostSelection& sel, OutputState& st,
                  const PostArrays& a, PostScratch& scratch);

// The element part of an output time (called by post_results).
void post_element_results(Channels& ch, const RunData& rd, const PostSelection& sel,
                          OutputState& st, const PostArrays& a, PostScratch& scratch,
                          double time_out);

}  // namespace porvane
