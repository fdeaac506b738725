// The coupling exchange set: the state of the flow problem handed over at output steps of a
// run whose iflag2 is -999 (node and element saturations, liquid density, water fraction,
// temperature and gas pressure as pairs of start and end values, the boundary flows of the
// nodes and the element pressure gradients).
#pragma once

#include <span>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/material_models.hpp"
#include "boundary/atm_boundary.hpp"
#include "flow/flow_laws.hpp"

namespace porvane {

class Channels;

// The exchange set, sized from the mesh.  Pair blocks hold two values per node or element,
// the first at 2(i-1) and the second at 2(i-1) + 1 (i counted from 1); apart from the
// saturations the first value is the start and the second the end of the step.
struct ExchangeSet {
  int numnp = 0, numel = 0, ndim = 0;
  std::vector<double> node_sat;     // (element-node saturations, retention curve), pore-volume means
  std::vector<double> node_rhol;    // liquid density
  std::vector<double> node_water;   // water fraction of the liquid
  std::vector<double> node_tk;      // temperature in kelvin
  std::vector<double> node_pg;      // gas pressure
  std::vector<double> elem_sat;     // (mean element-node saturation, end-of-step saturation)
  std::vector<double> elem_por;     // porosity
  // Boundary flows of every node, positive when they enter: water of the liquid phase (kg/s),
  // gas (mol/s), water vapour (kg/s) and air (kg/s).
  std::vector<double> q_liquid, q_gas_mol, q_vapour, q_air;
  // Nodal water and air flows completed with the gas phase (kg/s while they are built, mol/s
  // once the gas-phase flows have converted them).
  std::vector<double> qwnode, qanode;
  std::vector<double> gradient;     // (ndim, numel): pressure gradient of every element
  bool temperatures_set = false;    // the constant temperature has been written once

  ExchangeSet() = default;
  ExchangeSet(int numnp, int numel, int ndim);
  double first(const std::vector<double>& block, int i) const { return block[2 * (i - 1)]; }
  double second(const std::vector<double>& block, int i) const { return block[2 * (i - 1) + 1]; }
};

// What the exchange routines read of the run.
struct ExchangeArrays {
  FView<const double, 2> unk, unk2;   // (numnu, 3)
  FView<const double, 3> depvn;       // (nvdvn, ndvn, numnp)
  FView<const double, 2> depve;       // (ndve, numel)
  FView<const int, 2> lnods;          // (mnnel, numel)
  FView<const int, 1> nnel, nvalel, ltype, imatel;  // (numel)
  FView<const double, 2> ipvol;       // (mnval, numel)
  const flow::MaterialModelSet* models = nullptr;  // the models of the materials (required)
  FView<const double, 2> elanis;      // (ndim + 3, numel): factors ndim+1..ndim+3 scale the retention law
  std::span<const int> ihysmat;       // (nummat)
  FView<double, 3> hysnode;           // (4, numnp, nummat): values 2 and 4 are updated
  // Boundary flows.
  FView<const int, 2> ifluxnode;      // (numnp, 3)
  FView<const double, 2> pflux;       // (npflux, nfluxtype)
  FView<const double, 2> bcnodq;      // (nfdtype + nfluxtype, numnp) boundary quantities
  std::span<const double> nodvol;     // (numnp) nodal volumes
  FView<const double, 2> atmdata;     // (nrowatm, ncolatm)
  // Gradients.
  FView<const double, 3> gradn;       // (ngradn1, ngradn2, numel) shape-function gradients
};

// The run's law memory and atmospheric state, for the boundary models and the retention laws.
struct ExchangeState {
  ExchangeState(flow::LawMemory& law_memory, boundary::AtmModelState& atm_state)
      : laws(law_memory), atm(atm_state) {}
  flow::LawMemory& laws;
  boundary::AtmModelState& atm;
};

// Node and element state.  Stops the run (message on the echo listing) when the liquid
// pressure is not solved or epsilon is 0.  A node of no pore volume keeps 0 saturations.
void copy_velmora(Channels& ch, const RunData& rd, const ExchangeArrays& a, ExchangeState& st,
                  ExchangeSet& ex);

// Boundary flows of the nodes with flux boundary conditions; also starts qwnode (liquid water
// plus vapour) and qanode (air) for the gas-phase flows.
void exchange_bc_flows(Channels& ch, const RunData& rd, const ExchangeArrays& a, ExchangeState& st,
                       ExchangeSet& ex);

// Weight of each of the np integration points of an element type in the gradient average:
// 1/np, except 0.3333 for the three-point and 0.1666 for the six-point wedge in three
// dimensions (types 25 and 26).
double gradient_point_weight(int ndim, int ltype, int np);

// Element gradient of the unknown at position pos, at the time level theta: the weighted sum
// over the element's integration points.
void exchange_gradient(const RunData& rd, const ExchangeArrays& a, int pos, ExchangeSet& ex);

}  // namespace porvane
