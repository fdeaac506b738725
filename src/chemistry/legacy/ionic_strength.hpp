// The ionic strength of the pore water handed to the mechanical models of unsaturated soils:
// for every element whose material has such a model (law column 21), the mean over its nodes
// of I = 1/2 sum z^2 c of the liquid phase, stored in history variables 23 and 24 of every
// integration point of the element.
#pragma once

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

inline constexpr int ionic_strength_hvar = 23;  // history variables 23 and 24
inline constexpr int ionic_strength_law = 21;   // law column of the mechanical model

// The element tables the ionic strength reads.
struct ElementTables {
  FView<const int, 2> lnods;     // (mnnel, numel) nodes of every element
  FView<const int, 1> nnel;      // (numel) nodes of every element
  FView<const int, 1> nvalel;    // (numel) integration points of every element
  FView<const int, 1> imatel;    // (numel) material of every element
  FView<const int, 2> itycl;     // (nicl, nummat) law variants
};

// The liquid phase of the ionic strength, the phase with the aqueous model.  Stops the run
// with "stop because no liquid phase identified for I calculation" on channel listing when
// there is none.
const phase_record& liquid_phase_for_ionic_strength(Channels& ch, int listing,
                                                    const chem_def& def);

// Writes the element ionic strength of the liquid phase into hvar(nhv, mnval, nelstr).
void ionic_strength(const phase_record& liquid, const chem_nodes_t& nodes, const ElementTables& el,
                    FView<double, 3> hvar);

// Check of the materials as they are read (with displacements solved): every material whose
// mechanical model takes the ionic strength (law column 21 of itycl (nicl, nummat)) needs
// history variables 23 and 24 (nhv >= 24); otherwise the run stops with a message naming the
// material on channel listing.
void check_ionic_strength_room(Channels& ch, int listing, int nhv, FView<const int, 2> itycl);

}  // namespace porvane::chem::legacy
