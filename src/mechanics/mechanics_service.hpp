// The mechanics as the rest of the program sees it: the stress integration of every stress
// point, the non-local averaging, the prescribed mechanical values, the tables of the nodal
// reactions and the element routines that the assembly calls.  The run creates one service
// and hands it by reference to the assembly and to the output block; what the service keeps
// between calls (the non-local tables, the nodal reactions) is its own.  The stress-point
// history itself stays in the contiguous arrays of the run (stress, stress_new, hvar).
#pragma once

#include <span>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "flow/element_state.hpp"

namespace porvane {
class GlobalMatrix;
class RhsJournal;
class SharedWrites;
}

namespace porvane::mechanics {

// What the stress integration of every point reports to the run control.
struct StressStatus {
  int ifail = 0;          // 1 a point failed (the step is repeated with a smaller dtime), 2 slow
  int argil_flag = 0;     // non-zero while a stress point is not converged
  double dsig_max = 0.0;  // largest change of a stress component between two iterations
  int iel_dsig_max = 0;   // the element of that change
};

// What the run control hands the stress integration besides the arrays.
struct StressLoopInputs {
  // 1 while the convergence control has cut the time step: the pass starts from the state
  // at the start of the step again.
  int stepcut = 0;
};

// One integration point of a mechanical element, as the element loop hands it to mech_elem,
// mech_elem_tangent_el and mech_elem_tangent: the element's state (its identity, the unknowns
// at both levels, porosity, saturation, solid density, strain invariants) and the point.
struct MechElemWork;

struct MechPoint {
  const flow::ElementState* element = nullptr;
  int ip = 0;
  int flag = 0;              // mech_elem: 0 from the plain branch, 1 from the advanced one
  int iswitch = 0;           // held by the element loop, never set
  int nonlocal_flag = 0;     // mech_elem_tangent: 1 when the point's averaged value applies
  double nonlocal_value = 0.0;
};

// The arrays the mechanical element routines read and write (the element's own slices are
// set for every element).
struct MechArrays {
  FView<double, 4> stress;          // (nstress, mnval, nelstr, 2)
  FView<double, 3> stress_new;      // (nstress, mnval, nelstr): stresses of the current iterate
  FView<double, 3> hvar;            // (nhv, mnval, nelstr)
  FView<const int, 2> itycl;        // (nicl, nummat)
  FView<const double, 3> parcl;     // (mpar, nicl, nummat)
  FView<const int, 1> ihysmat;      // (nummat)
  FView<const double, 2> hyst_state; // (4, numel): hysteresis state of every element (or empty)
  FView<const double, 2> elfactor;  // (ndim + 3, numel): element data; ndim+1..ndim+3 scale the retention law
  FView<const double, 2> gradn_e;   // (ngradn1, ngradn2): the element's columns
  FView<const double, 1> volgp_e;   // (mnval)
  FView<const double, 3> gradprod;  // the element's gradient products
  FView<const double, 3> bmat;      // the element's strain-displacement matrices
  std::span<const double> unk, unk2;
  std::span<const double> unk_rate;  // second column of unk: rates of the last converged step
  std::span<double> grhs;
  std::span<const double> grav;     // working gravity first
  FView<const double, 2> elprop;    // (10, 4) of the element
  FView<const double, 2> depve;
  FView<const double, 3> depvn;
  FView<const double, 2> orient;    // (ndim, numel): orientation angles of every element
  FView<const double, 1> elem_rate; // (numel): porosity rate of every element (may be empty)
  std::span<double> reactions;      // (numnp, ndf) nodal reactions of the assembly
  // (nstress, nstress): the constitutive or tangent matrix the routines leave after a point;
  // the element loop averages its upper-left 3 x 3 block.
  FView<double, 2> dwork;
  // An element assembled by a worker thread: the thread's work arrays of the element terms
  // (else the service's own), and the journals that keep its additions to grhs and to the
  // reactions until they are made in element order.
  MechElemWork* work = nullptr;
  RhsJournal* rhs_journal = nullptr;
  SharedWrites* shared_writes = nullptr;
};

// The non-local averaging as the element loop reads it: the point count (> 0 when active),
// the entry of every element in the table (< 1 for none; the points of an element with entry
// k are k, k+1, ...) and the averaged value of every point.
struct NonlocalValues {
  int npoints = 0;
  std::span<const int> entry;
  std::span<const double> value;
  // The averaged value of point ip of element iel, when the averaging applies to it.
  bool at(int iel, int ip, double& v) const;
};

class MechanicsService {
 public:
  virtual ~MechanicsService() = default;

  // Sizes what the service keeps for the run (called once at the start of the time loop).
  virtual void start(const RunData& rd) = 0;
  // Whether the mechanical element terms are assembled.  Without them the prescribed
  // mechanical values are left out (mech_bc_time).
  virtual bool element_terms() const = 0;

  // Stress integration of every stress point at the current iterate.
  virtual StressStatus stress_update_loop(Channels& ch, const RunData& rd, WorkArrays& wa,
                                          const StressLoopInputs& in) = 0;
  // The largest stress change of the last stress integration and its element, which the
  // step control reads until the next integration (a step's first pass integrates nothing at
  // the start of a time interval); a run that continues from a restart file puts back the
  // values the run before it left (after start).
  virtual StressStatus largest_change() const { return {}; }
  virtual void restore_largest_change(double /*dsig_max*/, int /*iel*/) {}

  // Non-local averaging: the points whose values are averaged (at the start of the run and of
  // every interval), their coordinates and weights, and the averaged values after every
  // stress integration.
  virtual void nonlocal_select(const RunData& rd, WorkArrays& wa) = 0;
  virtual void nonlocal_points(const RunData& rd, WorkArrays& wa) = 0;
  virtual void nonlocal_weights(const RunData& rd, WorkArrays& wa) = 0;
  virtual void nonlocal_average(const RunData& rd, WorkArrays& wa) = 0;
  virtual NonlocalValues nonlocal() const = 0;

  // Nodal reactions of the last assembly, reac(node, f) in a (numnp, ndf) column-major array,
  // zeroed by the element loop: the sum over the elements of the node of every force the
  // mechanical element terms put into its displacement rows, with the opposite sign.
  virtual std::span<double> reactions() = 0;

  // Element routines of one integration point: the mechanical terms (plain branch, and the
  // advanced branch when the material has elastic parameters), the tangent stiffness of the
  // models without an advanced mechanism, and that of the advanced models.
  virtual void mech_elem(Channels& ch, const RunData& rd, const MechArrays& a,
                         const MechPoint& pt, GlobalMatrix& gm) = 0;
  virtual void mech_elem_tangent_el(Channels& ch, const RunData& rd, const MechArrays& a,
                                    const MechPoint& pt, GlobalMatrix& gm) = 0;
  virtual void mech_elem_tangent(Channels& ch, const RunData& rd, const MechArrays& a,
                                 const MechPoint& pt, GlobalMatrix& gm) = 0;

  // The prescribed mechanical values (forces and penalty displacements) of every node, after
  // the assembly.  While the element terms are not assembled, forces without a stiffness
  // would leave the system singular: the values wait, and the listing says so once.
  void mech_bc_time(Channels& ch, const RunData& rd, WorkArrays& wa);

 private:
  bool held_note_written_ = false;
};

// The mechanics of a build without mechanical models: no element terms (the run holds the
// displacement rows), stresses that stay as they are, no non-local points and no reactions.
class HeldMechanics : public MechanicsService {
 public:
  void start(const RunData& rd) override;
  bool element_terms() const override { return false; }
  StressStatus stress_update_loop(Channels&, const RunData&, WorkArrays&,
                                  const StressLoopInputs&) override {
    return {};
  }
  void nonlocal_select(const RunData& rd, WorkArrays& wa) override;
  void nonlocal_points(const RunData&, WorkArrays&) override {}
  void nonlocal_weights(const RunData&, WorkArrays&) override {}
  void nonlocal_average(const RunData&, WorkArrays&) override {}
  NonlocalValues nonlocal() const override;
  std::span<double> reactions() override { return reacnod_; }
  void mech_elem(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                 GlobalMatrix&) override {}
  void mech_elem_tangent_el(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                            GlobalMatrix&) override {}
  void mech_elem_tangent(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                         GlobalMatrix&) override {}

 private:
  std::vector<double> reacnod_;  // nodal reactions, (numnp, ndf) column-major
  // Non-local table: entry of every element, point count and averaged values (none here).
  std::vector<int> inlflag_;
  int nnlpts_ = 0;
  std::vector<double> nl_value_;
};

}  // namespace porvane::mechanics
