// The mechanics of a run that solves displacements: the stresses of every integration point
// (stress point) of every mechanical element are integrated once per Newton-Raphson
// iteration, and the mechanical element terms of every point are assembled (mech_elem.hpp).
//
// One call of stress_update_loop does, in this order:
//
//   1. the time levels of the points (stress_time_levels.hpp): the initial state at the first
//      iteration of the run (nothing is integrated then), the acceptance of the step just
//      converged at the first iteration of every later step (nothing is integrated at the
//      first step of a time interval either), the restart reset while the convergence
//      control has cut the time step, with the non-local averages of the reset points;
//   2. the integration pass: the inputs of every element (pore pressures, temperature,
//      porosity, degree of saturation at both time levels), then every point by the basic
//      update (stress_upd_basic.hpp) or, for a material that selects an advanced model, by
//      the advanced models;
//   3. the end of the pass: the largest stress change of the iteration (which the convergence
//      control reads), the points in tension and the iteration trace.
//
// A point that cannot be integrated ends the pass with ifail = 1 and the message
// "Convergence problems at element " in the echo listing; the convergence control then cuts
// the time step.  A slow point (2) is kept as the status of the pass.  The pass reports what
// the elements before the failed one reported (the largest change, the iteration counts); the
// elements after it have been integrated too (they run at the same time), which the restart
// reset of the next pass undoes with the rest, so that a failed pass leaves the same state
// whatever the thread count.
//
// The points are integrated in parallel over the elements (the thread count of the general
// data, as the solver): every element works on its own points and inputs only, and the
// largest change, the iteration counts and the worst status are reduced afterwards in
// element order, so the results do not depend on the thread count.  The elements' inputs,
// which evaluate the retention law with the run's law memory, are formed before, in element
// order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "elements/element_dims.hpp"
#include "flow/retention_curve.hpp"
#include "mechanics/argillite/nonlocal.hpp"
#include "mechanics/laws/law_driver.hpp"
#include "mechanics/mech_elem.hpp"
#include "mechanics/mechanics_service.hpp"
#include "mechanics/stress_point_arrays.hpp"
#include "mechanics/stress_upd.hpp"
#include "mechanics/stress_upd_basic.hpp"

namespace porvane::mechanics {

// The values of the loop that the convergence control and the tests read.
struct StressLoopState {
  double dsig_max = 0.0;       // largest stress change of the last pass
  int iel_dsig_max = 0;        // its element (the first that reached it)
  double dsig_max_prev = 0.0;  // dsig_max when the pass began
  int iel_dsig_max_prev = 0;
  int itmax = 0;               // largest local iteration count of the last pass
  int n_tension = 0;           // points of the last pass in tension
  int argil_flag = 0;
  int ifail = 0;               // status of the last pass
};

class StressPointMechanics : public HeldMechanics {
 public:
  // The retention law's memory is the run's one (retention variants 4 and 5 keep a value from
  // call to call).  A material that selects a model the set does not have stops the run.
  explicit StressPointMechanics(flow::RetentionMemory& retention,
                                const mech::ModelSet& models = {});

  void start(const RunData& rd) override;
  bool element_terms() const override { return true; }
  // The element terms of one point (serial, in element order).
  void mech_elem(Channels& ch, const RunData& rd, const MechArrays& a, const MechPoint& pt,
                 GlobalMatrix& gm) override;
  // The element terms of a point of an advanced material: the models' tangent, and the
  // elastic tangent of the TP model.
  void mech_elem_tangent(Channels& ch, const RunData& rd, const MechArrays& a,
                         const MechPoint& pt, GlobalMatrix& gm) override;
  void mech_elem_tangent_el(Channels& ch, const RunData& rd, const MechArrays& a,
                            const MechPoint& pt, GlobalMatrix& gm) override;
  StressStatus stress_update_loop(Channels& ch, const RunData& rd, WorkArrays& wa,
                                  const StressLoopInputs& in) override;

  // The non-local averaging of the rock model: the points that take part, their coordinates
  // and neighbours, and the averaged hardening measure of every point, which the stress
  // integration and the element terms hand to the points.  A pass that starts the step again
  // averages the measure of the reset state first, not that of the pass that failed.
  void nonlocal_select(const RunData& rd, WorkArrays& wa) override;
  void nonlocal_points(const RunData& rd, WorkArrays& wa) override;
  void nonlocal_weights(const RunData& rd, WorkArrays& wa) override;
  void nonlocal_average(const RunData& rd, WorkArrays& wa) override;
  NonlocalValues nonlocal() const override;
  const argillite::NonlocalTable& nonlocal_table() const { return nl_; }

  const StressLoopState& state() const { return st_; }
  StressStatus largest_change() const override { return {0, 0, st_.dsig_max, st_.iel_dsig_max}; }
  void restore_largest_change(double dsig_max, int iel) override {
    st_.dsig_max = dsig_max;
    st_.iel_dsig_max = iel;
  }
  // Start-of-step strain measures: the total strain of every point (nstress, mnval, nelstr,
  // tensor shears), its two invariants (2, mnval, nelstr) and their element means (numel).
  const std::vector<double>& strain_pt() const { return strain_pt_; }
  const std::vector<double>& strain_inv() const { return strain_inv_; }
  const std::vector<double>& elem_inv1() const { return elem_inv1_; }
  const std::vector<double>& elem_inv2() const { return elem_inv2_; }

 private:
  // What the pass does with an element.
  enum class Plan : unsigned char { skip, inputs_only, basic, advanced };
  // What the points of an element report, reduced in element order after the pass.
  struct ElementOutcome {
    int ifail = 0;
    int failed_igp = 0;
    double dsig = 0.0;
    int itmax = 0;
    int argil_flag = 0;
    mech::LawStatus status = mech::LawStatus::ok;
    int stop_igp = 0;
    std::string_view law;
    std::array<std::string_view, 3> stop_lines{};
    int nstop_lines = 0;
    // Points (bit igp - 1, the first 64) whose laws wrote a warning, and its records.
    std::uint64_t warned = 0;
    std::array<std::string_view, 2> warning_lines{};
    int nwarning_lines = 0;
    bool work_size = false;                   // the TP model's work area is too small
    std::vector<std::string> lines;           // records of the models for the echo listing
    std::vector<std::string> model_lines;     // and for a model's own message file
    int model_unit = 0;
    bool model_latest = false;                // that file keeps only the latest record
  };
  // Scratch of one thread: the strain-displacement matrices and displacements of an element.
  struct ThreadScratch {
    std::vector<double> bmat, ue_start, ue_inc, tp_work;
  };

  void check_history_slots(Channels& ch, const RunData& rd, const StressPointArrays& a);
  void initial_state(Channels& ch, const RunData& rd, const StressPointArrays& a);
  void accept(Channels& ch, const RunData& rd, const StressPointArrays& a);
  void restart_reset(const RunData& rd, const StressPointArrays& a);
  void average_nonlocal(const RunData& rd, const StressPointArrays& a);
  void strain_measures(Channels& ch, const RunData& rd, const StressPointArrays& a);
  void element_inputs(Channels& ch, const RunData& rd, const StressPointArrays& a);
  // The points of one element, on one thread: outcome_ of the element.
  void integrate_element(Channels& ch, const RunData& rd, const StressPointArrays& a,
                         const BasicStep& step, const NonlocalValues& nonlocal, int iel,
                         ThreadScratch& w, Channels* trace);
  StressStatus status() const;
  // The warnings of the laws of element iel's points, once per point and step.
  void write_warnings(Channels& ch, const RunData& rd, const ElementOutcome& o, int iel, int imat);

  flow::RetentionMemory& retention_;
  // The memory of the retention laws as the last stress integration left it, which the
  // element terms of the assembly that follows read (each a copy of its own).
  flow::RetentionMemory tangent_retention_;
  mech::ModelSet models_;
  // A point of the element terms whose tangent could not be formed: the next pass fails.
  bool tangent_failed_ = false;
  ElementDims ed_;
  StressLoopState st_;
  bool slots_checked_ = false;
  std::vector<double> strain_pt_, strain_inv_, elem_inv1_, elem_inv2_;
  std::vector<ElementInputs> inputs_;
  std::vector<Plan> plan_;
  std::vector<ElementOutcome> outcome_;
  // Points (mnval, numel) whose warning the echo listing has had in the current step.
  std::vector<unsigned char> warned_;
  std::vector<ThreadScratch> scratch_;
  std::vector<double> axis_bmat_;  // serial check of the axisymmetric matrices
  MechElemWork elem_work_;         // the element terms' work arrays
  argillite::NonlocalTable nl_;    // the non-local points, neighbours and averaged values
};

// Whether point p of an element passes its p-dash test: the effective mean stress
// -(s1 + s2 + s3)/3 - max(pl, pg) below -0.001 counts the point in tension.
bool in_tension(FView<const double, 1> s, double pl, double pg);

}  // namespace porvane::mechanics
