// The GiD post-processing files: the mesh file (<root>.post.msh, or <root>_<name>.post.msh
// per selected result) and the header of its results file, and the positioning of an
// existing results file when a run continues from a restart file.
#pragma once

#include <optional>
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
// open for the run.  ivar > 0 whose result is not selected opens nothing.  When the run
// continues from a restart file and the results file exists, only its first nskip non-empty
// lines are kept (nskip_element for the element results 12..64 with separate files,
// nskip_nodal otherwise), writing resumes after them and the mesh file is left as it is.
void post_mesh(Channels& ch, const RunData& rd, const PostSelection& sel, const MeshRef& m,
               long nskip_nodal, long nskip_element, int ivar);

// The number of non-empty lines of an existing results file that precede the results after
// the restart time t (in output units, compared as written with E15.6): the header and every
// block whose time is at most t.  The whole file when no later block exists; nothing when
// the file does not exist.
std::optional<long> post_restart(Channels& ch, const RunData& rd, const PostSelection& sel,
                                 double t, int ivar);

// The preparation's entry for iwrres 5 and 6: every file pair of the run (one, or one per
// selected result with iwrsep > 0, none with iwrsep < 0), each results file positioned on
// restart by its own count.  restart_time: the restart time in output units.
void post_open_files(Channels& ch, const RunData& rd, const PostSelection& sel,
                     const MeshRef& m, double restart_time);

}  // namespace porvane
