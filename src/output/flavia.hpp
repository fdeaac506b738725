// The older flavia post-processing layout: the mesh file (<root>.flavia.dat in two
// dimensions, <root>.flavia.msh in three) and the results file <root>.flavia.res (channel
// 114), with element quantities extrapolated to the nodes and averaged by element volume.
// With iwrres = 4 the nodes shared by elements of different materials get one copy per
// material, so that element quantities stay discontinuous across material boundaries.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/update_threads.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

inline constexpr int flavia_mesh_unit = 77;
// Owner name of the mesh file's channel (the plain mesh and the mesh with copies).
inline constexpr std::string_view flavia_mesh_owner = "flavia mesh";

// Builds the copy table of the material-interface nodes from the element node lists: every
// node shared by elements of different materials gets one copy per material (up to six),
// numbered after the nodes in the order of creation; elements that hold such a node refer
// to their material's copy.  Sized from the mesh.
void build_node_copies(const RunData& rd, const MeshRef& m, CopyTable& t);

// The plain mesh file (the preparation's call for iwrres 2 and 3).  Zero node entries that
// the element layout needs are filled in lnods (node 3 from node 2, and so on).
void flavia_mesh(Channels& ch, const RunData& rd, OutputState& st, const MeshRef& m,
                 FView<int, 2> lnods);
// The mesh file with the node copies of st.copies (iwrres = 4).
void flavia_mesh_copies(Channels& ch, const RunData& rd, OutputState& st, const MeshRef& m);

// What flavia_results reads.
struct FlaviaArrays {
  std::span<const double> unk2;       // nodal unknowns, ndf per node
  FView<const double, 3> stress_ip;   // (nstress, mnval, nelstr)
  FView<const double, 3> hvar;        // (nhv, mnval, nelstr)
  FView<const double, 3> elem_flux;   // (ndim, numel, 3): liquid, gas, conductive heat
  MeshRef mesh;
  std::span<const double> grav;       // gravity in use (ndim values)
  FView<const double, 3> depvn;       // (nvdvn, ndvn, numnp)
  FView<const double, 2> depve;       // (ndve, numel)
  FView<const int, 1> nvalel;
  FView<const double, 2> ipweight;    // (mnval, numel) weights of the integration points
  std::span<const int> element_work_list;   // elements of type 7: node of every point
  std::span<const double> node_card_reals;  // elements of type 7: weight factor per node
  std::span<const std::string> nodal_names;    // 10 characters: unknowns, then dependent variables
  std::span<const std::string> element_names;  // 10 characters: saturation, porosity
  int nhalve = 0;      // halvings of the time step within the step
  int iwhead = 0;      // 2: piezometric head block
};

// Scratch of flavia_results, sized once for the run (nodal sums of every node and copy).
struct FlaviaScratch {
  std::vector<double> nodesum;  // rows: nodes and copies; columns: max(ndim, nstress, nhv)
  std::vector<double> v;        // values of one element at its nodes: mnnel x columns
  std::vector<double> weight;   // W(n) of the averaging, numnp values
  int rows = 0, cols = 0;
  explicit FlaviaScratch(const RunData& rd);
  void reserve_rows(int n);  // room for n nodes and copies
};

// Appends the results of an output step to channel 114 (output_step, or a step halved 18
// times), sets st.tlastwr = time; at the first write of the run under iwrres = 4 (step 1, or
// the first write of a run that continues from a restart file) builds the node copies and
// writes the mesh with copies.  Returns whether it wrote.  The records of the nodes are
// formatted on the threads (the same bytes).
bool flavia_results(Channels& ch, const RunData& rd, OutputState& st, const FlaviaArrays& a,
                    FlaviaScratch& scratch, const UpdateThreads& threads = {});

// Nodal values of one element from its integration-point values g(k) (k = 1..nvalel) by the
// extrapolation of its type; false for a type without a rule.  coord only for type 12.
bool extrapolate_to_nodes(int ndim, int ltype, int nvalel, std::span<const double> g,
                          std::span<double> nodal, FView<const double, 2> coord,
                          std::span<const int> nodes);

}  // namespace porvane
