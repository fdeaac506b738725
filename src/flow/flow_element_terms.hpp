// What the term groups of the flow and heat element share: a value with its derivatives with
// respect to the element's unknowns, the nodal state at either time level, and the term groups
// themselves in the order the element routine runs them.
#pragma once

#include <array>
#include <cmath>
#include <span>

#include "elements/element_dims.hpp"
#include "flow/flow_heat_element.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

// A value with its derivatives with respect to Pl, Pg, T and the solute unknown.
struct Dv {
  double v = 0.0;
  std::array<double, 4> d{};

  static Dv of(double v) { return {v, {}}; }
  static Dv of(const LawValue& x) { return {x.value, {x.dpl, x.dpg, x.dt, 0.0}}; }
};
inline Dv operator+(const Dv& a, const Dv& b) {
  return {a.v + b.v, {a.d[0] + b.d[0], a.d[1] + b.d[1], a.d[2] + b.d[2], a.d[3] + b.d[3]}};
}
inline Dv operator-(const Dv& a, const Dv& b) {
  return {a.v - b.v, {a.d[0] - b.d[0], a.d[1] - b.d[1], a.d[2] - b.d[2], a.d[3] - b.d[3]}};
}
inline Dv operator*(const Dv& a, const Dv& b) {
  Dv r{a.v * b.v, {}};
  for (int k = 0; k < 4; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
  return r;
}
inline Dv operator*(double c, const Dv& a) {
  return {c * a.v, {c * a.d[0], c * a.d[1], c * a.d[2], c * a.d[3]}};
}
inline Dv operator/(const Dv& a, const Dv& b) {
  Dv r{a.v / b.v, {}};
  for (int k = 0; k < 4; ++k) r.d[k] = (a.d[k] - r.v * b.d[k]) / b.v;
  return r;
}
inline Dv operator-(double c, const Dv& a) { return Dv::of(c) - a; }

// Column index of each unknown in Dv::d.
inline constexpr int cpl = 0, cpg = 1, ct = 2, cx = 3;

// Equation (counted from 1) of unknown dof of a node.
inline int eqn(const FlowParams& p, int node, int dof) { return (node - 1) * p.ndf + dof; }
inline double uval(const FlowParams& p, std::span<const double> u, int node, int dof) {
  return u[static_cast<std::size_t>(eqn(p, node, dof) - 1)];
}
inline void add_rhs(const FlowParams& p, const FlowArrays& a, int node, int dof, double v) {
  const auto eq = static_cast<std::size_t>(eqn(p, node, dof) - 1);
  if (a.rhs_journal != nullptr)
    a.rhs_journal->add(eq, v);
  else
    a.grhs[eq] += v;
}
// x += v, x = v into storage that other elements also write (FlowArrays::shared_writes).
inline void add_shared(const FlowArrays& a, double& x, double v) {
  if (a.shared_writes != nullptr)
    a.shared_writes->add(x, v);
  else
    x += v;
}
inline void set_shared(const FlowArrays& a, double& x, double v) {
  if (a.shared_writes != nullptr)
    a.shared_writes->set(x, v);
  else
    x = v;
}

// The physical state of a node at one time level: the unknowns transformed back.
struct NodeState {
  double pl = 0.0, pg = 0.0, t = 0.0, xws = 0.0;
  double c2 = 1.0;  // dPl/du of the transformed liquid unknown (ioptpc = 2), else 1
  bool ok = true;   // false when the transformed liquid unknown lies outside (-1, 1)
};
// level 1 reads unk with the start-of-step salt values of depvn, level 2 unk2 with the current.
NodeState node_state(const FlowParams& p, FView<const double, 3> depvn, std::span<const double> u,
                     int node, int level);

// How the gas pressure enters the liquid potential when the liquid unknown is Pl - Pg
// (ioptpc = 1, ioptpg = 1): weighted in time like the liquid unknown, or with epsilon.
enum class GasWeight { theta, epsilon };
// theta-weighted potential of the liquid at every element node (pk[0..n-1]): the liquid
// pressure transformed back, less sigma (the osmotic efficiency of the element's material,
// w.material) times the osmotic pressure for ioptxws = 2 when osmotic is true; cl[k] receives
// dPl/du of the node at the new level.  With the liquid unknown Pl - Pg (ioptpc = 1) the gas
// pressure is added to it when it is solved as such (ioptpg = 1, weighted by gw) or constant
// (ioptpg = 0, pgcons), and not with ioptpg = 2.  False when a transformed unknown lies
// outside (-1, 1).
bool liquid_potentials(const FlowParams& p, const FlowArrays& a, const FlowElement& e,
                       const FlowWork& w, bool osmotic, std::span<double> pk, std::span<double> cl,
                       GasWeight gw = GasWeight::theta);
// theta-weighted gas pressure of every element node: with vapour true the physical gas
// pressure (ioptpg = 2 adds the vapour pressure), else the gas unknown itself.
void gas_potentials(const FlowParams& p, const FlowArrays& a, const FlowElement& e,
                    const FlowWork& w, bool vapour, std::span<double> pk);

// The states of the element's nodes at both levels (and their osmotic pressures), evaluated
// once per element into the work storage; false when a transformed unknown is out of range.
bool cache_nodes(const FlowParams& p, const FlowArrays& a, const FlowElement& e, FlowWork& w);
// The cached state of local node k (1..n) at level 1 (old) or 2 (new).
inline NodeState cached(const FlowWork& w, int k, int level) {
  const double* b = &w.node_buf[static_cast<std::size_t>((k - 1) * 12 + (level - 1) * 4)];
  NodeState s;
  s.pl = b[0];
  s.pg = b[1];
  s.t = b[2];
  s.xws = b[3];
  if (level == 2) s.c2 = w.node_buf[static_cast<std::size_t>((k - 1) * 12 + 8)];
  return s;
}
inline double cached_pi(const FlowWork& w, int k, int level) {
  return w.node_buf[static_cast<std::size_t>((k - 1) * 12 + 8 + level)];
}

// Element values of the state table as values with derivatives (derivative slots of unknowns
// that are not solved are 0).
Dv ep_value(FlowWork& w, int row);

// The term groups, in the order flow_heat_element runs them.
// Element contents and salt shares, volumetric-strain coupling, lumped nodal storage.
void storage_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                   const FlowElement& e, FlowWork& w);
// The salt share k (1 s_w, 2 s_a, 3 s_T, 4 s_x) with its derivatives.
inline Dv share(const FlowWork& w, int k) {
  const auto& s = w.out.shares;
  const auto b = static_cast<std::size_t>(5 + 4 * (k - 1));
  return {s[static_cast<std::size_t>(k)], {s[b], s[b + 1], s[b + 2], s[b + 3]}};
}
void liquid_advection(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                      const FlowElement& e, FlowWork& w);
void gas_advection(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                   const FlowElement& e, FlowWork& w);
void heat_conduction(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                     const FlowElement& e, FlowWork& w);
void thermal_dispersion(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const FlowElement& e, FlowWork& w);
void vapour_diffusion_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                            const FlowElement& e, FlowWork& w);
void liquid_diffusion_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                            const FlowElement& e, FlowWork& w);
void solute_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                  const FlowElement& e, FlowWork& w);

// Element columns of gradn and the summed gradient products of the element.
inline FView<const double, 2> elem_gradn(const FlowArrays& a, int iel) {
  return element_gradn(a.gradn, iel);
}
inline FView<const double, 2> elem_products(const FlowArrays& a) {
  return FView<const double, 2>(gradprod_block(a.gradprod, 1));
}

}  // namespace porvane::flow::detail
