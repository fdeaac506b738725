// Hysteretic retention (law ICL 6, variant 20): the saturation at a suction depends on whether
// the suction has risen (drying) or fallen (wetting) since the reversal point, the converged
// state of the last update after a converged step.  Main wetting and drying curves are van
// Genuchten curves with their own air-entry pressures; scanning curves pass through the
// reversal point (Zhou-type scanning rule with exponents nw and nd).
//
// The state lives in sets of four values, one per node and material (hysnode) and one per
// element (hyselem): the reversal suction and saturation and the latest suction and saturation.
#pragma once

#include "base/fview.hpp"
#include "base/update_threads.hpp"
#include "flow/flow_params.hpp"
#include "flow/law_frame.hpp"
#include "flow/material_models.hpp"
#include "flow/retention_curve.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

// One hysteresis set: hysnode(1..4, n, imat) or hyselem(1..4, el).
struct HystSet {
  double s_rev = 0.0;    // suction of the reversal point
  double s_last = 0.0;   // suction of the latest evaluation
  double sl_rev = 0.0;   // saturation of the reversal point
  double sl_last = 0.0;  // saturation of the latest evaluation
  // Which latest values the evaluation wrote (an evaluation may leave one or both as they
  // were): the nodal update that evaluates the elements of a node on several threads puts
  // only these into the node's set, in element order.
  bool s_last_written = false;
  bool sl_last_written = false;

  static HystSet from(std::span<const double> v) { return {v[0], v[1], v[2], v[3]}; }
  void latest_suction(double s) {
    s_last = s;
    s_last_written = true;
  }
  void latest_saturation(double sl) {
    sl_last = sl;
    sl_last_written = true;
  }
};

// The hysteretic branch of the retention curve (h = 1).  Reads s_rev and sl_rev of the set;
// writes s_rev (floored at 0), s_last and sl_last.  Derivatives hold C, s_rev and the reversal
// saturation fixed.  A variant other than 20 stops the run with "Only itycl 20 implemented".
LawValue retention_curve_hysteretic(Channels& ch, int v, LawParams p, LawParams q,
                                    const RetentionInput& in, LawRequest req, HystSet& set);

// The retention curve as the callers reach it: the hysteretic branch when h = 1 (ihysmat of the
// material; set must then point to the caller's copy of the state set), else the closed forms.
LawValue retention_curve(Channels& ch, int h, int v, LawParams p, LawParams q,
                         const RetentionInput& in, LawRequest req, int ioptpc,
                         RetentionMemory& mem, HystSet* set);

// Arrays of the mesh and of the state, with the layouts of the run.
struct HystArrays {
  FView<const int, 2> lnods;       // (mnnel, numel)
  FView<const int, 1> nnel;        // (numel)
  FView<const int, 1> imatel;      // (numel)
  FView<const int, 1> ihysmat;     // (nummat)
  const MaterialModelSet* models = nullptr;  // the models of the materials (required)
  FView<double, 2> depve;          // (ndve, numel)
  FView<const double, 3> depvn;    // (nvdvn, ndvn, numnp); may be empty when ioptxhl = 0
  FView<const double, 2> elfactor; // (ndim + 3, numel); may be empty
  FView<double, 3> hysnode;        // (4, numnp, nummat)
  FView<double, 2> hyselem;        // (4, numel)
  FView<double, 1> suctelem;       // (numel)
};

// Preparation: every set of a hysteretic material at its initial point (p8, p9), or on a
// restart at the restored nodal state.  unk holds the nodal unknowns.  (The model set refuses
// a hysteretic material without the state storage, iopthys != 1.)
void hyst_state_init(const FlowParams& prm, const HystArrays& a, std::span<const double> unk);

// Start of a step: nodal saturations of every element from the current unknowns, the latest
// point of every hysteresis set, and at the first step the element sets and suctelem.  The
// elements are shared among the threads (the same results bit for bit on any count).
void hyst_update_start(Channels& ch, const FlowParams& prm, const HystArrays& a, int nstep,
                       std::span<const double> unk, RetentionMemory& mem,
                       const UpdateThreads& threads = {});

// After a converged step: the same nodal evaluation at the new level unk2, then (iopthys = 1)
// every set takes its latest point as its reversal point and suctelem is recomputed from
// the old (unk) and new (unk2) levels.
void hyst_update_conv(Channels& ch, const FlowParams& prm, const HystArrays& a, int nstep,
                      std::span<const double> unk, std::span<const double> unk2,
                      RetentionMemory& mem, const UpdateThreads& threads = {});

// Element suction: mean over the element's nodes of max(0, (1 - eps) s_old + eps s_new).
void suctelem_update(const FlowParams& prm, const HystArrays& a, std::span<const double> unk,
                     std::span<const double> unk2, const UpdateThreads& threads = {});

}  // namespace porvane::flow
