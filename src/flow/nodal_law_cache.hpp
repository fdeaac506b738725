// The laws that the storage terms evaluate at each node of each element (the retention curve
// at the current iterate, the solid density at both time levels), kept per node with the exact
// inputs they were evaluated with.  A node is shared by several elements and its start-of-step
// level does not change within a step: an element whose inputs at a node are the same bit for
// bit as those kept (state, porosity, parameters of its material, request) takes the kept
// result, which is the law's own result bit for bit.  What the cache holds therefore never
// changes a result, whichever element or thread filled it; it only saves the evaluation.
//
// Inputs that differ between the elements of a node (the porosity of each element, its
// material's parameters, an element factor of the retention parameters) are part of the key:
// such elements evaluate their own values and the last one is kept.  The porosity is part of
// it only where the law reads it.  The retention variants
// that read or write the law memory (4 and 5, the value kept from the last call) and the
// hysteretic curve are never kept: they are evaluated in every call, in the element order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "flow/law_frame.hpp"
#include "flow/phase_properties.hpp"
#include "flow/retention_curve.hpp"

namespace porvane::flow {

class NodalLawCache {
 public:
  // The parameters of the current element, once per element before its nodes: the retention
  // variant v with its columns p and q and the run's ioptpc, and the solid phase's column.
  // Sizes the cache for numnp nodes at the first call.
  void begin_element(int numnp, int v, LawParams p, LawParams q, int ioptpc, LawParams solid);

  // The retention curve (closed forms, not the hysteretic branch) at node with the
  // parameters of begin_element.
  LawValue retention(int node, const RetentionInput& in, LawRequest req, RetentionMemory& mem);
  // The solid density at node and level (1 start of step, 2 current iterate) with the solid
  // column of begin_element.
  SolidDensity solid_density(int node, int level, const SolidInput& in, SolidRequest req);

  // Evaluations done and taken from the cache since the start (for measurements and tests).
  struct Counts {
    long long evaluated = 0, reused = 0;
  };
  Counts counts() const { return counts_; }
  // Off: every call evaluates its law (the comparison runs of the tests).
  void set_enabled(bool on) { enabled_ = on; }

 private:
  // A block of parameters seen, with the number it has in the keys.  Numbers are never given
  // twice, so that forgetting a block (at most max_sets are held) leaves no entry that could
  // match a later block.
  template <std::size_t N>
  struct ParamSet {
    std::array<double, N> values{};
    std::uint64_t id = 0;
  };
  static constexpr std::size_t max_sets = 16;
  // A node outside the sized tables (settings without the node count) is evaluated.
  bool holds(int node) const {
    return node >= 1 && static_cast<std::size_t>(node) <= retention_.size();
  }
  template <std::size_t N>
  std::uint64_t set_id(std::vector<ParamSet<N>>& sets, const std::array<double, N>& values);

  using RetentionKey = std::array<std::uint64_t, 10>;
  using SolidKey = std::array<std::uint64_t, 9>;
  struct RetentionEntry {
    RetentionKey key{};  // set number 0: empty
    LawValue value;
  };
  struct SolidEntry {
    SolidKey key{};
    SolidDensity value;
  };

  std::vector<ParamSet<2 + 2 * mpar>> retention_sets_;
  std::vector<ParamSet<mpar>> solid_sets_;
  std::uint64_t next_id_ = 1;
  std::uint64_t retention_id_ = 0, solid_id_ = 0;  // of the current element
  int variant_ = 0, ioptpc_ = 0;
  LawParams p_, q_, solid_;
  bool memory_law_ = false;  // the current variant reads the law memory: never kept
  // The laws of the current element read the porosity: else it is left out of their keys, so
  // that elements of other porosities share the node's values.
  bool retention_phi_ = true, solid_phi_ = true;
  bool enabled_ = true;
  std::vector<RetentionEntry> retention_;  // numnp
  std::vector<SolidEntry> solid_entries_;  // 2 per node: start of step, current iterate
  Counts counts_;
};

}  // namespace porvane::flow
