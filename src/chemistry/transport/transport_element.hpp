// Element terms of the component transport equations: one balance per chemical component, whose
// unknowns are the last nc unknowns of every node.  Each balance weighs the storage of the
// component in the liquid, the gas and the immobile phases against its advection with the
// liquid and gas fluxes, its dispersion and molecular diffusion in both fluid phases and the
// sources of the kinetic reactions.  Both chemistries assemble the same terms; they differ
// only in where the component totals, their derivatives and the kinetic sources come from
// (ComponentTotals).
#pragma once

#include <span>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/element_state.hpp"
#include "flow/flow_laws.hpp"
#include "flow/material_models.hpp"

namespace porvane {
class GlobalMatrix;
}

namespace porvane::chem::transport {

// The element of the component transport equations: its state, the models of its material,
// the phase fluxes the flow terms left, the run's law memory, its stresses at both time levels
// and its column of element data.
struct TransportElement {
  const flow::ElementState* element = nullptr;
  const flow::MaterialModels* models = nullptr;     // of the element's material
  flow::RetentionMemory* retention_memory = nullptr;  // the run's memory of the retention laws
  std::span<const double> ql, qg;  // liquid and gas Darcy flux vectors of the element
  // Stresses of the element's points at the start of the step and at the current iterate
  // (element iel with displacements, else element 1).
  FView<const double, 2> stress_old;  // (nstress, mnval)
  FView<const double, 2> stress_new;  // (nstress, mnval)
  // The element's column of element data (ndim + 3: anisotropy, then the three factors of the
  // retention law); empty without element data.
  FView<const double, 1> elfactor_e;
};

// The arrays of the component transport terms (the element's own slices are set for every
// element).
struct TransportArrays {
  FView<const double, 1> volgp_e;   // volume of every point of the element
  FView<const double, 2> gradn_e;   // shape data of every point (ngradn1, points)
  FView<const double, 3> gradprod;  // gradient products; block 1 the element sum
  FView<double, 1> depve_e;
  std::span<const double> unk2;
  std::span<double> grhs;
};

// The component totals of one node, as the element terms read them (nc components; the
// derivative matrices (nc, nc) stored column after column, row the component, column the
// transport unknown of the node).
struct NodeTotals {
  // Liquid and gas totals per unit volume of their phase, immobile totals per unit volume of
  // the medium; now and at the start of the step.
  std::vector<double> liq, gas, imm, liq_old, gas_old, imm_old;
  std::vector<double> dliq, dgas, dimm;
  // Kinetic source over the step per unit volume of the medium and time (weighted between the
  // two ends of the step as the chemistry weighs the rest of its kinetic terms), and its
  // derivatives; all zero for a chemistry whose sources come per element
  // (ComponentTotals::element_sources).
  std::vector<double> kin, dkin;

  void resize(int nc);
  FView<const double, 2> dliq_view() const;
  FView<const double, 2> dgas_view() const;
  FView<const double, 2> dimm_view() const;
  FView<const double, 2> dkin_view() const;
  int nc() const { return static_cast<int>(liq.size()); }
};

// Where the element terms take the chemistry of the nodes from.
class ComponentTotals {
 public:
  // The totals of global node `node` in an element whose porosity is `porosity` now and was
  // `porosity_old` over the last step (the totals of the start of the step are those that
  // step ended with).
  virtual void node_totals(int node, double porosity, double porosity_old, NodeTotals& t) = 0;
  // Sources of the kinetic reactions at the element's nodes per unit pore volume and time,
  // q(c, i) for component c at local node i, from the nodes' saturations at the start of the
  // step sl_old(i); false when the chemistry has none there.  No derivatives are formed.
  virtual bool element_sources(Channels& ch, const RunData& rd, const TransportElement& e,
                               std::span<const double> sl_old, FView<double, 2> q) {
    (void)ch, (void)rd, (void)e, (void)sl_old, (void)q;
    return false;
  }

 protected:
  ~ComponentTotals() = default;
};

// The working storage of the element terms, sized once for nc components and mnnel nodes and
// reused for every element.
class TransportScratch {
 public:
  void size_for(int nc, int mnnel);

  std::vector<NodeTotals> nodes;     // one per local node
  std::vector<double> em;            // element matrix (mnnel*nc square)
  std::vector<double> ml, mg;        // nnel x nnel advection, then conductance matrices
  std::vector<double> cl, cg;        // transported concentrations of one component
  std::vector<double> sl, sl_old;    // nodal saturations now and at the start of the step
  std::vector<double> sources;       // (nc, mnnel) kinetic sources per pore volume
  std::vector<double> tensor;        // ndim x ndim
  int nc = -1, mnnel = 0;
};

// Adds the component transport terms of one element: the residual into a.grhs (rows of the
// last nc unknowns of every node), the Jacobian with respect to the component unknowns into the
// global matrix (band storage) or the element matrix (block-sparse storage, scattered by the
// element loop).  The Jacobian holds no derivative with respect to pressures or temperature.
void reactive_transport_matrix(Channels& ch, const RunData& rd, const TransportArrays& a,
                               const TransportElement& e, GlobalMatrix& gm, ComponentTotals& chem,
                               TransportScratch& w);

}  // namespace porvane::chem::transport
