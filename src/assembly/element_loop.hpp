// The element loop: the assembly of the Newton-Raphson system of one iteration.
//
// element_loop visits every element once, works out the element's state from the nodal
// unknowns at the two time levels, lets every active equation add its element terms (the
// mechanics, the flow and heat balances, the water exchange with an internal storage, the
// component transport, the boundary terms) into gmat and grhs through the add operations of
// GlobalMatrix, and in block-sparse mode scatters the element matrix into gmat.  The caller
// zeroes gmat and grhs before the call and solves the system after it.
//
// Per element, in this order: construction law (ICL 50), element state, element
// preparation, solid density, gradient products and strain-displacement matrices, ice
// pressure and mechanics (with displacements), flow and heat element, internal-storage terms,
// component transport, boundary terms (flux boundary conditions and the atmosphere), scatter of
// the element matrix.
//
// The working gravity (grav(1..ndim)) that the caller set for the step (the ramp of a
// loading interval included) is saved at the start, scaled per element by the construction
// law and restored at the end.
//
// All working storage is sized once, when the ElementLoop is made for the run; nothing is
// allocated per assembly or per element.
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "boundary/flux_bc.hpp"
#include "chemistry/chemistry_service.hpp"
#include "elements/element_dims.hpp"
#include "elements/strains.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/flow_laws.hpp"
#include "flow/phase_properties.hpp"
#include "mechanics/mech_elem.hpp"
#include "mechanics/mechanics_service.hpp"
#include "system/global_matrix.hpp"

namespace porvane::assembly {

// The subsystem services the assembly calls for the mechanical and the chemical terms, created
// by the run and handed in.
struct Services {
  mechanics::MechanicsService& mechanics;
  chemistry::ChemistryService& chemistry;
};

// ---- laws of the element loop ---------------------------------------------------------

// Mode of the construction law: the integer part (towards zero) of the material's switch p1
// (flow::ConstructionModel::switch_value).  <= -1 an excavated element, 1 gradual gravity,
// 2 gradual release of stresses.
int construction_mode(double p1);

// Factor of the construction law at the relative position trel of the end of the step in
// the time interval: mode 1: trel^p3 for trel > 0, else 0; mode 2: p4 - p5 trel^p3 for
// trel > 0, else 1; any other mode 1.  p3, p4, p5 are taken as 1 when <= 1e-10.
double construction_factor(int mode, double p3, double p4, double p5, double trel);

// Choice of the mechanical routine of a material: `advanced` when one of the law columns 70,
// 21, 71, 81, 90 has a variant > 0; per point `tangent` (mech_elem_tangent rather than
// mech_elem_tangent_el) when one of 81, 90, 71, 70 has a variant > 0, or parcl(5, 27) < 0 with
// column 21 in use while the step is not being repeated; `elastic` when the material also has
// parameters of linear elasticity or creep (mech::elastic_or_creep_parameters, the test the
// stress-point loop makes for the same choice).
struct MechChoice {
  bool advanced = false;
  bool tangent = false;
  bool elastic = false;  // the advanced branch calls mech_elem first (elastic parameters given)
};
MechChoice mech_choice(FView<const int, 2> itycl, FView<const double, 3> parcl, int imat,
                       int step_repeat);

// ---- the loop ---------------------------------------------------------------------------

// What the run control hands the element loop besides the work arrays.
struct LoopInputs {
  int nstep0 = 1;       // step at which the current materials and boundary conditions began
  int step_repeat = 0;  // 1 while the convergence control repeats the step with a smaller dtime
  int ivalueonly = 0;   // 1: residuals only, no matrix terms
  std::span<const double> nodwidth;       // numnp node widths (read for 2-D ltype 7)
  std::span<const double> plfix;          // numnp liquid pressures of the interval start
};

// Failure of an assembly: an element met a state for which its terms are undefined (a
// transformed liquid pressure outside (-1, 1), a zero gas pressure in a diffusion law, ...).
// The iteration then counts as failed and the step is reduced.
inline constexpr int assembly_ok = 0;
inline constexpr int assembly_failed = 1;

class ElementLoop {
 public:
  // Sizes the working storage of the run once from the general data.  The settings, the
  // models of the materials, the law memory, the atmospheric state and the services are the
  // run's, kept by the caller for as long as the loop.
  ElementLoop(Channels& ch, const RunData& rd, const flow::FlowParams& params,
              const flow::MaterialModelSet& models, flow::LawMemory& laws,
              boundary::AtmModelState& atm, Services services);

  // Assembles gmat (band rows from mbndoff + 1, or block-sparse blocks) and grhs, both
  // zeroed by the caller.  Returns assembly_failed when an element could not be assembled.
  int element_loop(Channels& ch, const RunData& rd, WorkArrays& wa, const LoopInputs& in);

  // The state of the last element assembled (kept after the call for inspection).
  const flow::ElementState& state() const { return run_lane_.st; }
  // Element means of the two strain invariants of the last assembly (numel values).
  std::span<const double> epsvel() const { return epsvel_; }
  std::span<const double> epsqel() const { return epsqel_; }
  flow::LawMemory& law_memory() { return run_lane_.work.mem; }
  flow::FlowWork& flow_work() { return run_lane_.work; }
  // What the boundary terms keep from call to call.
  boundary::BoundaryState& boundary_state() { return run_lane_.bst; }
  const boundary::BoundaryState& boundary_state() const { return run_lane_.bst; }

  // Whether the assembly with these inputs shares its elements among the general data's
  // threads: block-sparse storage, more than one thread, enough elements to pay for the
  // threads, and none of the terms whose values pass from one element to the next through
  // shared storage that later elements read (a chemistry, the atmosphere, a boundary ramp that
  // ends) or that an element assembled again would read changed (the gradual release of
  // stresses by the construction law).  What elements only write into shared nodal storage
  // (the salt accumulators of the porosity update, second-order storage rates, the latest
  // state of a hysteretic node, the nodal reactions) is kept per element and written in
  // element order.
  // The result does not depend on it: the elements are added in their order either way.
  bool shares_elements(const RunData& rd, WorkArrays& wa);
  // Fewest elements for which an assembly is shared among threads, measured (bench_run
  // BM_SharedAssembly, docs/PERFORMANCE.md): an element of the flow and heat terms takes 4 to
  // 6 us on one thread.  On a machine whose cores were all busy, the shared assembly (one
  // parallel region per assembly) gained on 2 threads from 1024 elements and on 4 from 4096,
  // while 8 threads lost at every size up to 16 384 (20 to 30 ms of waits per assembly); with
  // one region per block it was slower than one thread up to 4096 elements at every thread
  // count.  (Tests lower it to share small meshes.)
  static constexpr int default_min_parallel_elements = 8192;
  void set_min_parallel_elements(int n) { min_parallel_elements_ = n; }
  // Most elements of a block of a shared assembly (fewer when their element matrices would
  // exceed a few MiB).  (Tests lower it to cut small meshes into several blocks.)
  static constexpr int default_block_elements = 2048;
  void set_block_elements(int n) { block_elements_ = std::max(n, 1); }

 private:
  // The run's arrays as the terms see them, set once per assembly; the element's own slices
  // (gradn_e, volgp_e, elprop, depve_e) are set for every element.
  struct Views {
    FView<const int, 2> lnods;
    // The material table as the mechanics and the transport terms read it (their models are
    // not in the model set).
    FView<const int, 2> itycl;
    FView<const double, 3> parcl;
    FView<const double, 3> gradn;
    FView<const double, 2> volgp;
    FView<double, 3> gradprod, bmat, stress_new, hvar, depvn;
    FView<double, 4> stress;
    FView<double, 2> depve;
    FView<const int, 1> inodact;
    FView<double, 1> grav;
    std::span<const double> unk, unk2;
    std::span<const double> unk_rate;  // second column of unk
    FView<const double, 2> orient;
    FView<const double, 1> elem_rate;
    std::span<double> unkinc, grhs;
    std::span<int> nodes;  // node list of the current element (mnnel)
    flow::FlowArrays flow;
    mechanics::MechArrays mech;
    chemistry::TransportArrays transport;
    boundary::BcArrays bc;
  };
  // What the terms of one element work in: the run's own (the loop on one thread, and an
  // element done again in its turn) or a worker thread's.
  struct Lane {
    Lane(const flow::FlowParams& params, Channels& ch, flow::LawMemory& laws,
         boundary::AtmModelState& atm, int mnnel);
    flow::FlowWork work;
    boundary::BoundaryState bst;
    flow::FlowElement st;
    std::vector<double> nodal_sl;  // nodal saturations of the element (mnnel)
  };
  // A worker thread's lane: channels that refuse every message (an element with something to
  // say is done again in its turn), its own copy of the law memory, its own copies of the
  // arrays that the element loop rewrites per element (gravity, node list, gradient products
  // and strain-displacement matrices, the mechanics' constitutive matrix) and the work arrays
  // of the mechanical element terms.
  struct WorkerLane {
    WorkerLane(const flow::FlowParams& params, boundary::AtmModelState& atm, int mnnel);
    Channels ch;
    flow::LawMemory laws;
    Lane lane;
    std::vector<double> grav, gradprod, bmat, dwork;
    std::vector<int> nodes;
    mechanics::MechElemWork mech;
  };
  // One element of a block assembled by the workers, waiting for its turn: its element
  // matrix, its right-hand side additions, its state and what it left in the law memory.
  struct Slot {
    std::vector<double> emat;
    RhsJournal rhs;
    SharedWrites writes;  // its writes into nodal storage that other elements also write
    std::vector<double> hvar;  // its history variables before the workers assembled it
    flow::FlowElement st;
    flow::LawMemory laws;
    bool assembled = false;     // not excavated: st holds its state
    bool failed = false;        // its terms are undefined at this state
    bool redo = false;          // it stopped (a message, a fault): done again in its turn
    bool laws_changed = false;  // it changed the law memory: later elements must see it
  };

  Views views(const RunData& rd, WorkArrays& wa, const LoopInputs& in);
  void flow_views(const RunData& rd, WorkArrays& wa, Views& v);
  void term_views(const RunData& rd, Views& v);  // the mechanics' and the transport's arrays
  // Start of the assembly: rates of this assembly, reactions, strain invariants, gravity.
  void start_assembly(Channels& ch, const RunData& rd, WorkArrays& wa, const Views& v);
  // The element, its node list and volume, and the construction law; false for an excavated
  // element, which only holds its inactive nodes.
  bool begin_element(const RunData& rd, WorkArrays& wa, Lane& ln, const Views& v,
                     const LoopInputs& in, int iel, double trel, GlobalMatrix& gm);
  // The element means of the unknowns at both levels; false when a mean is undefined.
  bool element_means(const RunData& rd, Lane& ln, const Views& v);
  // Element preparation of the flow terms, porosity, saturation, solid density and the
  // gradient products of the element.
  void prepare_element(Channels& ch, const RunData& rd, Lane& ln, Views& v);
  void mechanics_terms(Channels& ch, const RunData& rd, Lane& ln, Views& v, const LoopInputs& in,
                       GlobalMatrix& gm);
  void internal_storage_terms(const RunData& rd, Lane& ln, const Views& v, GlobalMatrix& gm);
  void transport_terms(Channels& ch, const RunData& rd, Lane& ln, Views& v, GlobalMatrix& gm);
  void boundary_terms(Channels& ch, const RunData& rd, Lane& ln, const Views& v, GlobalMatrix& gm);
  // Every term of element iel into emat (block-sparse storage: the caller scatters it) and
  // grhs (or the lane's journal).
  void assemble_element(Channels& ch, const RunData& rd, WorkArrays& wa, Lane& ln, Views& v,
                        const LoopInputs& in, int iel, double trel, GlobalMatrix& gm);
  // The elements in blocks, in one parallel region: each block assembled by the threads, then
  // added in element order by the same threads, each into its own rows of gmat and grhs.
  void parallel_elements(Channels& ch, const RunData& rd, WorkArrays& wa, Views& v,
                         const LoopInputs& in, double trel, GlobalMatrix& gm);
  // The threads the loop shares its elements among: the run's count for the pass.
  static int loop_threads(const RunData& rd);
  // The element matrices and right-hand side journals of the block's elements first..stop
  // (slots from `first` on) added in element order into the rows of one thread.
  void replay_rows(const RunData& rd, WorkArrays& wa, const Views& v, const GlobalMatrix& gm,
                   int first, int stop, GlobalMatrix::RowRange rows);
  // The views of a worker: the run's, with the worker's own copies of what elements rewrite.
  Views worker_views(const RunData& rd, const Views& v, WorkerLane& w);
  // Whether some element terms read and rewrite the history variables of the element's points
  // (internal storages solved in the element): an element assembled ahead of its turn and
  // assembled again gets them back first.
  bool rewrites_history(const RunData& rd, const Views& v) const;
  // End of the assembly: gravity restored, nodal velocities, stored second-order increments.
  void end_assembly(const RunData& rd, const Views& v, const LoopInputs& in);

  Services svc_;
  const flow::FlowParams& p_;
  const flow::MaterialModelSet& models_;
  flow::FlowParams value_only_;  // the settings with ivalueonly = 1, for a residual-only pass
  const flow::FlowParams* pass_ = nullptr;  // the settings of the current assembly
  ElementDims ed_;
  boundary::AtmModelState& atm_;
  Lane run_lane_;  // the run's law memory and channels; its state is that of the last element
  StrainScratch strain_;
  std::vector<double> epsip_, epsinv_, epsvel_, epsqel_;
  std::vector<double> dwork_;     // nstress x nstress work matrix of the mechanics
  std::vector<double> grav0_;     // working gravity saved at the start of the assembly
  std::vector<double> zero_stress_;  // (6, mnval) zero stresses for elements without stress points
  std::vector<std::unique_ptr<WorkerLane>> workers_;  // made at the first shared assembly
  std::vector<Slot> slots_;                           // one block of elements
  int min_parallel_elements_ = default_min_parallel_elements;
  int block_elements_ = default_block_elements;
};

}  // namespace porvane::assembly
