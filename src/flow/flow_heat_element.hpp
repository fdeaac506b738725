// The balance equations of water mass, air mass, energy and solute mass of one element: the
// element's properties at its time-weighted state (flow_elem_prep), its residual and Jacobian
// (flow_heat_element with its term groups: storage, relative permeabilities, liquid and gas
// advection, heat conduction, thermal dispersion, vapour, dissolved-air, salt and solute
// diffusion), the water exchange with an internal storage (flow_elem_hv_term1..3) and the
// nodal dependent variables (nodal_depvar_start, nodal_depvar_upd, nodal_salt_from_elem).
//
// Sign convention: every term subtracts its residual from grhs (which so holds minus the
// residual) and adds the derivatives of the residual with respect to the new-level unknowns to
// the global matrix through the add operations of GlobalMatrix.  A derivative through an element
// mean carries epsilon/n per nodal unknown; one through a theta-weighted nodal value carries
// theta.
//
// Unknown f of node n is equation (n-1)*ndf + f (counted from 1); unk, unk2 and grhs are the
// flat arrays of the run, unk and unk2 read in their first numnu values.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/update_threads.hpp"
#include "elements/element_dims.hpp"
#include "flow/element_state.hpp"
#include "flow/flow_laws.hpp"
#include "flow/flow_params.hpp"
#include "flow/material_models.hpp"
#include "flow/nodal_law_cache.hpp"

namespace porvane {
class Channels;
class GlobalMatrix;
class RhsJournal;
class SharedWrites;
}  // namespace porvane

namespace porvane::flow {

// The arrays of the run that the balance equations read and write.  Views that a run does not
// need may stay empty (hvar without history variables, elfactor without element data, ...).
struct FlowArrays {
  // The models of the materials, the run's set (required).
  const MaterialModelSet* models = nullptr;
  FView<const int, 1> ihysmat;     // (nummat): 1 for a hysteretic retention law
  FView<const double, 3> gradn;    // (ngradn1, ngradn2, numel)
  FView<const double, 2> volgp;    // (mnval, numel)
  FView<double, 3> gradprod;       // (ndim*ndim, npairs, mnval): the current element's products
  FView<const double, 3> bmat;     // (nbrows, ndim*mnnel, mnval): the current element's matrices
  std::span<const double> grav;    // 2*ndim: the working gravity first
  std::span<const double> unk;     // start-of-step unknowns (first numnu values)
  std::span<const double> unk2;    // current iterate (first numnu values)
  std::span<double> unkinc;        // 2*numnu: the second half receives the nodal storage rates
  FView<double, 3> depvn;          // (nvdvn, ndvn, numnp)
  FView<double, 2> depve;          // (ndve, numel)
  FView<double, 3> hysnode;        // (4, numnp, nummat)
  FView<double, 2> hyselem;        // (4, numel)
  FView<const double, 2> elfactor; // (ndim + 3, numel): element data of the grid; may be empty
  FView<double, 3> hvar;           // (nhv, mnval, nelstr)
  std::span<double> salt_acc;      // numnp: nodal salt accumulator
  std::span<double> grhs;          // numnu
  // When set, the additions to grhs are kept here in their order instead (an element
  // assembled by a worker thread, added to grhs in the element order afterwards).
  RhsJournal* rhs_journal = nullptr;
  // Likewise the additions to salt_acc and to the storage rates of unkinc and the latest nodal
  // states of hysnode.
  SharedWrites* shared_writes = nullptr;

  const MaterialModels& material(int imat) const { return models->material(imat); }
  const SharedModels& shared() const { return models->shared(); }
};

// One element as the element loop hands it over: its state, and the solute part of the solid
// (the element mean xws_th; the element preparation sets it to 0 when the solute is the salt of
// the liquid).
struct FlowElement : ElementState {
  double xws_solid = 0.0;
};

// What the element leaves for the boundary terms and the reactive transport.
struct FlowElementOut {
  // s_0, s_w, s_a, s_T, s_x, then the derivatives of s_w, s_a, s_T, s_x with respect to Pl,
  // Pg, T and xws, in that order (21 values).
  std::array<double, 21> shares{};
  std::array<double, 3> ql{}, qg{};  // liquid and gas Darcy flux vectors of the element
};

// The working storage of the balance equations, one per run (or per thread): sized once from
// the general data, reused for every element, so that nothing is allocated per element.
class FlowWork {
 public:
  FlowWork(const FlowParams& p, Channels& ch, LawMemory& mem);

  Channels& ch;
  LawMemory& mem;

  // The models of the current element's material and the laws every element takes from
  // material 1, taken by flow_elem_prep for the element that flow_heat_element then assembles.
  MaterialModels material;
  SharedModels shared;

  // Element property table elprop(10, 4): value, then derivatives (rows 1-8, 10: Pl, Pg, T;
  // row 9, the solid density: T, xws, mean stress).
  std::array<double, 40> elprop_buf{};
  FView<double, 2> elprop() { return FView<double, 2>(elprop_buf.data(), 10, 4); }

  FlowElementOut out;

  // Set when an element meets a state for which its terms are undefined (a transformed
  // liquid pressure outside (-1, 1), a zero gas pressure in a diffusion law, a zero divisor of
  // the internal storage, ...).  The element then adds nothing undefined; the caller treats the
  // iteration as failed and reduces the step.  The caller clears it before an assembly.
  int failed = 0;

  // Scratch of one element (mnnel-sized), shared by the term groups.
  int mnnel = 0;
  std::vector<double> m_buf, m0_buf, md_buf, h, g, v, s, pk, xk, yk, zk;
  std::vector<double> nodal_sl;  // 4*mnnel: Sl, dSl/dPl, dSl/dPg, dSl/dT of the nodes
  std::vector<double> nodal_p;   // 2*mnnel: Pl, Pg of the nodes
  std::vector<double> cbuf, csum;  // (ndim*mnnel, mnnel): coupling matrices of the strain terms
  std::vector<double> node_buf;    // 12 per node: the nodal states of both levels, evaluated once
  // The nodal laws of the storage terms kept per node of the mesh, shared by the elements of
  // the node that this work storage assembles (sized at the first element).
  NodalLawCache nodal_laws;
  bool failed_element = false;     // the current element stopped short (see failed)
  bool ioptpc1_gas = false;        // liquid unknown Pl - Pg with the gas pressure solved
  FView<double, 2> mat(std::vector<double>& b, int n) { return FView<double, 2>(b.data(), n, n); }

  // Element values handed from one term group to the next.
  struct Values {
    double por = 0.0;
    LawValue sl;           // element saturation (replaced by the mean nodal one for ioptpc -1, -2)
    double c2 = 1.0;       // dPl/du of the element for ioptpc = 2
    double kappa = 0.0;    // gas partition coefficient of the solute
    double pg_e = 0.0;     // element gas pressure (the gas viscosity may raise it)
    LawValue krl, krg;
    double visl = 1.0, visg = 1.0;
    bool visg_set = false;
    std::array<double, 9> k{};  // intrinsic permeability tensor (ndim, ndim)
    // Energies at the element state.
    double eh = 0, ea = 0, ew = 0, deh = 0, dea = 0, dew = 0;  // liquid components
    double ev = 0, eag = 0, dev = 0, deag = 0, deag_dpg = 0;   // gas components
    double es = 0, ex = 0, des = 0, dex = 0;                   // solid, solute part
    LawValue el, eg;  // energy of the liquid and of the gas per phase volume
  } val;
  FView<double, 2> kten(int ndim) { return FView<double, 2>(val.k.data(), ndim, ndim); }
};

// Element preparation: fills elprop at the element's time-weighted state, stores the element
// saturation in depve(iordsl + n, iel) and updates the element hysteresis state.  With the salt
// of ioptxws = 2 it sets e.xws_solid to 0.
void flow_elem_prep(const FlowParams& p, const FlowArrays& a, FlowElement& e, FlowWork& w);

// All flow and heat terms of one element (called right after flow_elem_prep).  Leaves the salt
// shares and the flux vectors in w.out and the mean nodal saturation in depve.
void flow_heat_element(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                       const FlowElement& e, FlowWork& w);

// Relative permeabilities of an element from its saturation (ioptpc 0, -1; 1 and 2 as 0) or
// from nodal values (ioptpc -2 to -5).  nodal_sl holds four blocks of n values (Sl_k and its
// derivatives with respect to Pl, Pg, T), nodal_p two (Pl_k, Pg_k).  krl and krg on return.
void rel_perm_elem(const FlowParams& p, const LiquidRelPermModel& liquid,
                   const GasRelPermModel& gas, int n, const LawValue& sl_e,
                   std::span<const double> nodal_sl, std::span<const double> nodal_p,
                   LawValue& krl, LawValue& krg);

// Water exchange with an internal storage of the element (water row): the element's state
// (pl_old, pg_old the start-of-step means, por), and pl, pg the means of the level the term
// uses; cbar the current solute mean (term 1 only); rhol and xwl of the liquid; stress_e
// (6, mnval) the stresses of the element's points (term 1 only).
struct InternalStorageElement : ElementState {
  double pl = 0.0, pg = 0.0, cbar = 0.0;
  double rhol = 0.0, xwl = 1.0;
  FView<const double, 2> stress_e;  // (6, mnval)
  FView<double, 2> hvar_e;          // (nhv, mnval)
};
void flow_elem_hv_term1(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const InternalStorageElement& e, FlowWork& w);
void flow_elem_hv_term2(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const InternalStorageElement& e, FlowWork& w);
void flow_elem_hv_term3(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const InternalStorageElement& e, FlowWork& w);

// Highest history variable that the internal-storage terms write for the variants v4 (ICL 4)
// and v86 (ICL 86) of a material (0 when they write none): the model set refuses a material
// that needs more than nhv.
int internal_storage_nhv_needed(int v4, int v86);

// Nodal dependent variables.  nodal_depvar_start: at iter = 1 of a step nstep > 1 with a
// non-negative state flag, value 1 <- value 2; then value 2 and its derivatives from unk2.
// nodal_depvar_upd: value 1 from the start-of-step unknowns unk, without derivatives.
// Both return 1 when a transformed liquid pressure lies outside (-1, 1) (nothing undefined is
// stored; the caller reduces the step), else 0.
// Nodes have no material: the laws are those of material 1 (m1).
// The nodes are shared among the threads (the same results bit for bit on any count).
int nodal_depvar_start(const FlowParams& p, int iter, int nstep, std::span<const double> unk2,
                       FView<double, 3> depvn, const SharedModels& m1, int state_flag,
                       FlowWork& w, const UpdateThreads& threads = {});
int nodal_depvar_upd(const FlowParams& p, std::span<const double> unk, FView<double, 3> depvn,
                     const SharedModels& m1, FlowWork& w, const UpdateThreads& threads = {});
// ioptxhl = 2: both salt values of every node from the value table x at the positions that
// the index table desc gives (k = desc(8), xhl pairs from desc(k + 18), the second value from
// desc(k + 17)), value 2 interpolated over the reference increment h.
void nodal_salt_from_elem(const FlowParams& p, FView<double, 3> depvn, std::span<const int> desc,
                          std::span<const double> x, double h);

// Liquid pressure of a transformed unknown u = tanh(Pl) (ioptpc = 2): 0.5 ln((1 + u)/(1 - u));
// false when |u| >= 1.
bool pl_from_tanh(double u, double& pl);

}  // namespace porvane::flow
