// Flux boundary conditions of the balance equations (water mass, air mass, energy, solute):
// prescribed flows, transfers towards prescribed pressures or temperatures, seepage faces and
// the composition of what enters, added node by node to the Newton-Raphson system.  Flows are
// positive when they leave the domain; a node's weighted flow J enters as grhs -= w J and its
// derivatives as +w dJ/dX.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "boundary/atm_boundary.hpp"
#include "boundary/bc_chemistry.hpp"
#include "boundary/bc_tables.hpp"
#include "flow/flow_laws.hpp"
#include "flow/material_models.hpp"
#include "system/global_matrix.hpp"

namespace porvane {
class Channels;
}

namespace porvane::boundary {

// Stops the run on a parameter set of flux type `type` that its law does not define: the
// message `line`, " boundary condition is not complet", and where to mend it: the type, the
// node and the parameters the message names (`slots`, e.g. "betal = P12, rhol0 = P13").
[[noreturn]] void incomplete_flux_type(Channels& ch, int unit, std::string_view line, int type,
                                       int node, std::string_view slots);
// The names of the outside liquid density as the messages give them: below the reference
// level of a hydrostatic type its value is taken from P33.
inline constexpr std::string_view rhol0_slot =
    "rhol0 = P13 (P33 below the reference level P18 of a hydrostatic type)";

// Kinds of a flux boundary-condition type (P20 rounded).
inline constexpr int kind_atmosphere = 5;
inline constexpr int kind_vegetation = 6;

// The arrays of the run that the boundary routines read and write.
struct BcArrays {
  FView<const int, 2> ifluxnode;    // (numnp, 3)
  FView<const double, 2> coord;     // (ndim, numnp) current coordinates
  FView<double, 2> pflux;           // (npflux, nfluxtype); P10 may be overwritten (ramp end)
  BcfTable bcf;                     // the boundary time-function table
  FView<const double, 3> depvn;     // (nvdvn, ndvn, numnp)
  FView<const double, 2> depve;     // (ndve, numel)
  FView<const double, 2> elfactor;  // (ndim + 3, numel): element data; ndim+1..ndim+3 scale the retention law
  std::span<const double> nodvol;   // nodal volumes, numnp first values
  FView<const double, 2> unk;       // (numnu, 3): value at the start of the step in column 1
  FView<const double, 2> unk2;      // (numnu, 3): current iterate in column 1
  std::span<const double> pl_interval;  // liquid pressure of every node at the interval start (P10 = -997)
  std::span<double> salt_flow;      // per-node salt-flow accumulator (ioptxhl = 1, iupdpor = 1)
  std::span<double> grhs;           // numnu
  RhsJournal* rhs_journal = nullptr;  // when set, the additions to grhs are kept here instead
  SharedWrites* shared_writes = nullptr;  // and those to salt_flow here
  FView<const double, 2> dist;      // distribution table D(nfdtype + nfluxtype, numnp)
  const flow::MaterialModelSet* models = nullptr;  // the models of the materials (required)
  std::span<const int> ihysmat;     // per material: 1 = hysteretic retention curve
  FView<double, 3> hysnode;         // (4, numnp, nummat) hysteresis state (iopthys = 1)
  FView<const double, 2> atmdata;   // (nrowatm, ncolatm); empty extent when absent
  bool atm_read = false;            // whether <root>_atm.dat was read

  const flow::MaterialModels& material(int imat) const { return models->material(imat); }
  const flow::SharedModels& shared() const { return models->shared(); }
};

// The views of BcArrays over the work arrays of the run, with the run's models of the
// materials.  pl_interval and salt_flow are the time loop's per-node liquid-pressure table and
// salt accumulator (numnp values each).
BcArrays make_bc_arrays(const RunData& rd, WorkArrays& wa, const flow::MaterialModelSet& models,
                        std::span<const double> pl_interval, std::span<double> salt_flow);

// The coupling factors of the salt (solute) flow that the flow and heat element routine left
// for the current element: fw, fa, fe, fs (water, air, energy, solute balances), fr (salt
// accumulator) and the derivatives of fw, fa, fe, fs with respect to Pl, Pg, T and the solute
// unknown S (index 0..3).  All 0 when ioptxhl = 2 or without salt.
struct SaltCoupling {
  double fw = 0, fa = 0, fe = 0, fs = 0, fr = 0;
  std::array<double, 4> dfw{}, dfa{}, dfe{}, dfs{};

  // From the 21 salt shares the flow and heat element leaves: s_0 (the accumulator factor),
  // s_w, s_a, s_T, s_x, then the derivatives of s_w, s_a, s_T and s_x with respect to Pl, Pg,
  // T and the solute unknown.
  static SaltCoupling from_shares(std::span<const double, 21> s) {
    SaltCoupling c;
    c.fr = s[0];
    c.fw = s[1];
    c.fa = s[2];
    c.fe = s[3];
    c.fs = s[4];
    for (int k = 0; k < 4; ++k) {
      c.dfw[k] = s[5 + k];
      c.dfa[k] = s[9 + k];
      c.dfe[k] = s[13 + k];
      c.dfs[k] = s[17 + k];
    }
    return c;
  }
};

// The element the boundary routines are called for.
struct ElementBc {
  int iel = 0;                       // element number
  std::span<const int> nodes;        // global node numbers, nnel of them
  double volume = 0.0;               // sum of the integration-point weights
  std::span<const double> sl;        // degree of saturation at each node (element variables from iordsl)
  int imat = 1;                      // material
  SaltCoupling coupling;
  int nnel() const { return static_cast<int>(nodes.size()); }
};

// Values the boundary routines keep for the whole run (one object, owned by the assembly).
// The law memory and the atmospheric state are the run's own, shared with the element terms
// and the tables, so that every caller sees what the last call of a law left.
struct BoundaryState {
  BoundaryState(flow::LawMemory& law_memory, AtmModelState& atm_state)
      : laws(law_memory), atm(atm_state) {}
  flow::LawMemory& laws;
  AtmModelState& atm;          // values the atmospheric model keeps between calls
  int root_uptake_flag = 0;    // set when a vegetated boundary has been evaluated; cleared once
  // The chemistry of the nodes and boundary waters (ioptxws = 3 or 4); none: no chemistry terms.
  BoundaryChemistry* chemistry = nullptr;
  // Scratch of the chemistry terms, sized on first use and reused.
  std::vector<double> chem_block, chem_c, chem_c0, chem_d;
};

// Adds the flux boundary terms of the element's nodes (kinds 1, -1, -3 and 2).  Stops the run
// on incomplete parameter sets (transfer coefficients without the outside composition).
void flux_bc(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
             GlobalMatrix& gm, BoundaryState& st);

// Atmospheric terms of the element's nodes of kind 5 (atm_boundary) and of kind 6, the
// vegetated surface (atm_boundary_ext).  Both return at once without an atmospheric table.
void atm_bc_nodes(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
                  GlobalMatrix& gm, BoundaryState& st);
void atm_bc_nodes_ext(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
                      GlobalMatrix& gm, BoundaryState& st);

}  // namespace porvane::boundary
