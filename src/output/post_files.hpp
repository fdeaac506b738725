// The GiD post-processing files: the mesh file (<root>.post.msh, or <root>_<name>.post.msh
// per selected result) and the header of its results file.
#pragma once

#include <string>
#include <string_view>

#include "base/general_data.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

// Mesh channel of a file pair: 77, or 1149 + 2 ivar with separate files.
inline constexpr int post_mesh_unit = 77;
// Owner names of the channels of the results and mesh files.
inline constexpr std::string_view post_results_owner = "post results";
inline constexpr std::string_view post_mesh_owner = "post mesh";

// Names of the file pair of ivar (0: the single pair): the results file and the mesh file.
std::string post_results_name(const RunData& rd, const PostSelection& sel, int ivar);
std::string post_mesh_name(const RunData& rd, const PostSelection& sel, int ivar);

// Opens one file pair and writes the whole mesh file (nodes, one block per element family)
// and the header of the results file (title, GaussPoints blocks); the results file stays
// open for the run.  ivar > 0 whose result is not selected opens nothing.  A run that
// continues from a restart file does the same: its channels keep the results file of the run
// before up to the restart time (Channels::carry_on), dropping the header written again, and
// the mesh file, given by the input alone, is written anew.
void post_mesh(Channels& ch, const RunData& rd, const PostSelection& sel, const MeshRef& m,
               int ivar);

// The preparation's entry for iwrres 5 and 6: every file pair of the run (one, or one per
// selected result with iwrsep > 0, none with iwrsep < 0).
void post_open_files(Channels& ch, const RunData& rd, const PostSelection& sel,
                     const MeshRef& m);

}  // namespace porvane
