// Per-step updates of the element porosities: the porosity at the start of the step, its
// change with the volumetric strain and the solid density, the share of the nodal pore-volume
// rate of dissolution and precipitation, the directional strain of the first step, and the
// declining solid-loss source (iflag5 = 444) with its source terms.
#pragma once

#include <span>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "elements/element_dims.hpp"
#include "elements/strains.hpp"
#include "flow/material_models.hpp"

namespace porvane::flow {

// Scratch of the strain-based updates, sized once for the run.
struct PorosityScratch {
  explicit PorosityScratch(const ElementDims& d)
      : strain(d), eps(nstress), mean(nstress), nodes_count() {}
  StrainScratch strain;
  std::vector<double> eps, mean;
  std::vector<int> nodes_count;
};

// depve(iordpor+1, e) := depve(iordpor, e) for every element.
void save_porosity(const RunData& rd, WorkArrays& wa);

// Porosity from the volumetric strain of the step and the change of the solid density;
// accumulates the directional strain and the relative porosity change.
void mech_porosity_update(Channels& ch, const RunData& rd, WorkArrays& wa,
                          const MaterialModelSet& models, PorosityScratch& s);

// Shares the nodal pore-volume rate (poresrc) out to the elements around every node and
// sets their porosity rate (porrate).
void precip_porosity_update(const RunData& rd, WorkArrays& wa, const MaterialModelSet& models);

// Adds the directional strain of the displacements present at the first step.
void first_step_strain(Channels& ch, const RunData& rd, WorkArrays& wa,
                       const MaterialModelSet& models, PorosityScratch& s);

// Source terms of the solid loss at the end of the step being iterated, added to grhs.
void solid_loss_terms(const RunData& rd, WorkArrays& wa, const MaterialModelSet& models,
                      std::span<double> grhs);

// Porosity growth of the solid loss over the converged step ending at time.
void solid_loss_porosity(const RunData& rd, WorkArrays& wa, const MaterialModelSet& models);

}  // namespace porvane::flow
