// The iterative solver of the block-sparse system: Conjugate Gradient Squared (Sonneveld)
// with a block-Jacobi preconditioner (the inverse of every node's ndf x ndf diagonal block).
//
// A solve runs in one parallel region: its matrix-vector products, preconditioner products
// and vector updates are loops over node rows or over chunks of unknowns shared out among the
// region's threads, which wait for one another four times per iteration.  Every output value
// is formed by one thread, and the dot products are summed over chunks of a fixed length
// (independent of the thread count) in a fixed order, so that the result is the same, bit for
// bit, with any number of threads.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "system/system_sizes.hpp"

namespace porvane {

class Channels;

// Settings of the general data.
struct CgsSettings {
  double tolcorr = 0.0;  // tolerance of the largest correction; <= 0 switches the measure off
  double tolres = 0.0;   // tolerance of the largest absolute residual; <= 0 off
  double tolrres = 0.0;  // tolerance of the largest relative residual; <= 0 off
  int itersol = 0;       // iteration limit (at least one iteration is made)
  int nthreads = 1;      // threads of every parallel loop
  int iowit = 0;         // 1 or 2: summary in the echo listing (2 with the measures)
  int iflag3 = 0;        // 57: one trace line per iteration on trace_unit
  int iter = 0;          // Newton-Raphson iteration of the step, printed in the summary
  int listing_unit = 0;  // channel of the echo listing <root>_gen.out
  int trace_unit = 19;

  // The settings of the general information block, the options and the time state.
  static CgsSettings from(const RunData& rd) {
    CgsSettings c;
    c.tolcorr = rd.info.tolcorr;
    c.tolres = rd.info.tolres;
    c.tolrres = rd.info.tolrres;
    c.itersol = rd.info.itersol;
    c.nthreads = threads_now(rd);
    c.iowit = rd.info.iowit;
    c.iflag3 = rd.opts.iflag3;
    c.iter = rd.ts.iter;
    c.listing_unit = rd.units.genout_unit;
    return c;
  }
};

// Solver status.
inline constexpr int cgs_converged = 0;
inline constexpr int cgs_failed = 1;  // iteration limit without convergence, or a breakdown

// The caller's vectors of numnu values each (x the solution) and the preconditioner P
// (ndf x numnu); in a run they are consecutive slices of the solver work array.
struct CgsVectors {
  std::span<double> x, r, rt, u, v, p, q, t, xbest, P;
  // The slices of a work array of ncgsvec*numnu values: x, r, r~, u, v, p, q, t, xbest,
  // then P.
  static CgsVectors slices(std::span<double> work, const SystemSizes& sizes);
};

// What one call did, for the caller's records and the benchmarks.
struct CgsReport {
  int iterations = 0;
  double correction = 0.0;    // reported correction measure
  double abs_residual = 0.0;  // of the last iterate
  double rel_residual = 0.0;
  int singular_blocks = 0;    // diagonal blocks replaced by their point-Jacobi form
  int breakdowns = 0;         // rho or sigma found zero
};

// Solves A x = b for the block-sparse matrix gmat(ndf, ndf*nz) with the pattern iasp, jasp.
// x starts from 0.  status: cgs_converged, or cgs_failed when the iteration limit ended the
// call without any measure passing (x is then the best iterate when the correction measure is
// on) or when the recurrence broke down twice.  A right-hand side that is exactly zero
// returns x = 0 at once.  Writes the summary to the echo listing when iowit is 1 or 2.
CgsReport CGS_SPARSE(const SystemSizes& sizes, const CgsSettings& settings,
                     FView<const double, 2> gmat, std::span<const double> b, CgsVectors& w,
                     std::span<const int> iasp, std::span<const int> jasp, int& status,
                     Channels& ch);

// y = A x for the block-sparse matrix, parallel over node rows.
void MATRIX_TIMES_VECTOR(const SystemSizes& sizes, FView<const double, 2> gmat,
                         std::span<const double> x, std::span<double> y,
                         std::span<const int> iasp, std::span<const int> jasp, int nthreads);

// y = P x node by node, P(ndf, numnu) holding the inverse diagonal blocks; parallel over nodes.
void BLOCK_PRECONDIT_TIMES_VECTOR(const SystemSizes& sizes, FView<const double, 2> P,
                                  std::span<const double> x, std::span<double> y, int nthreads);

// Fills P with the inverse of every node's diagonal block of gmat (LU with partial pivoting
// as in DGETRF, then the inverse from the factors).
// A singular block is replaced by its point-Jacobi form (the inverse of its diagonal, 1 where
// a diagonal entry is 0) and one warning line goes to the listing for the call.  Stops the run
// when ndf > 10.  Parallel over nodes.  Returns the number of singular blocks.
int invert_block_preconditioner(const SystemSizes& sizes, FView<const double, 2> gmat,
                                std::span<const int> iasp, std::span<const int> jasp,
                                FView<double, 2> P, Channels& ch, int listing_unit,
                                int nthreads = 1);

}  // namespace porvane
