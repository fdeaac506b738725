// The element library: geometry of every element type, node-level quantities of the mesh and
// the element kernels of the balance equations and of the mechanics.
#pragma once

#include "elements/element_dims.hpp"      // ElementDims, element types, views into the arrays
#include "elements/element_geometry.hpp"  // element_geometry, save_element_sections
#include "elements/flow_kernels.hpp"      // gradient products, conductance, fluxes, gravity, dispersion
#include "elements/mech_kernels.hpp"      // strain-displacement, stiffness, coupling, forces
#include "elements/nodal_volumes.hpp"     // nodal volumes, valences, segments, neighbourhood
#include "elements/strains.hpp"           // calc_strain, strains_all_points
