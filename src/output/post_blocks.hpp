// Result blocks of the GiD post-processing results files: a "Result" header naming the
// result, the time, the kind and the location, "Values", one record per node or element,
// "End Values".  The blocks go to the single results file (channel 115) or, with separate
// files, to the file of the result variable; a block whose file is not open is skipped.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

// The results channel of result variable ivar (1..64): 115 with one file, else its own.
int post_channel(const RunData& rd, int ivar);

// The first 15 characters of a name, blank-padded to 15.
std::string name15(std::string_view name);

// The format text of a record that begins with a node or element number n: I5 after
// fixed-format input (widened when n does not fit), else the default integer width.
std::string number_field(int readmode, long long n);

// Nodal block of ncomp components of the nodal unknowns: component c of node n is
// unk2[(n-1) ndf + pos + c - 1].  The kind follows ncomp (Scalar, Vector, Matrix).
void post_node_result(Channels& ch, const RunData& rd, OutputState& st, std::string_view name,
                      double time_out, std::span<const double> unk2, int pos, int ncomp,
                      int ivar);

// Nodal scalar block of values[n-1], n = 1..numnp.
void post_node_scalar(Channels& ch, const RunData& rd, std::string_view name, double time_out,
                      std::span<const double> values, int ivar);

// Nodal block of the nodal dependent variables j0+1 .. j0+ncomp (value 2 of each) of
// depvn(nvdvn, ndvn, numnp).
void post_nodal_block(Channels& ch, const RunData& rd, OutputState& st, std::string_view name,
                      double time_out, FView<const double, 3> depvn, int j0, int ncomp,
                      int ivar);

// Element result tables: values(ncol, numel) with component c of point k of element e at
// ((k-1) ncomp + c, e); elemlist the numbers of the listed elements, in list order.
struct GpTables {
  FView<const double, 2> values;
  std::span<const int> elemlist;
};

// One "onGaussPoints" block per element family that has listed elements: one value set per
// element (element_values 0, the EL_ sets) or one per integration point (1).
void post_gp_result(Channels& ch, const RunData& rd, OutputState& st, std::string_view name,
                    double time_out, const GpTables& t, FView<const int, 1> ltype, int ncomp,
                    int element_values, int ivar);

// The block of one family (set name, family dimension and element type, points written).
void post_gp_block(Channels& ch, const RunData& rd, std::string_view name, double time_out,
                   std::string_view kind, const GpTables& t, FView<const int, 1> ltype,
                   int ncomp, std::string_view set, int fam_ndim, int fam_ltype, int npoints,
                   int ivar);

}  // namespace porvane
