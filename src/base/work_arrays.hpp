// The work arrays of a run: all bulk data, 99 one-dimensional arrays sized once from the
// general data, allocated once at start-up, zeroed once, and never resized.  The main program
// owns the one WorkArrays object; every other routine receives it (or the arrays it needs) by
// reference.
//
// Arrays 1 to 20 hold integers, 21 to 99 doubles.  Each array keeps the number of its place in
// the allocation order (work_array_info); the places whose array nothing reads keep their number
// and extent but hold no array.  Arrays whose layout the system defines as a table
// (parcl(mpar, nicl, nummat), unk(numnu, 3), ...) are reached through the views below, which
// count from 1 in the defined index order.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane {

// X(number, element type, name): a work array, in allocation order.
// R(number, element type, name): a place of the allocation order whose array nothing reads.
// Its extent is computed and checked with the others, but it is neither allocated nor a
// member, so that a routine that comes to need it must make it an X entry first.
// Arrays without a name of their own are called wkNN after their number.
#define PORVANE_WORK_ARRAYS(X, R)                                                              \
  X(1, int, lnods)          /* nodes of every element, mnnel slots per element */              \
  X(2, int, imatel)         /* material of every element */                                    \
  X(3, int, ltype)          /* element type of every element */                                \
  X(4, int, nnel)           /* nodes of every element */                                       \
  X(5, int, nvalel)         /* integration points of every element */                          \
  X(6, int, wk06)           /* node list of the element being processed */                     \
  X(7, int, itycl)          /* law variant of every law column of every material */            \
  R(8, int, wk08)           /* homogenisation placeholder */                                   \
  R(9, int, wk09)           /* one integer per element, reserved */                            \
  X(10, int, ifdnode)       /* mechanical boundary-condition types, three columns of numnp */  \
  X(11, int, ifluxnode)     /* flux boundary-condition types, three columns of numnp */        \
  X(12, int, matflag)       /* one flag per material (retention variant 20) */                 \
  X(13, int, nelnode)       /* number of elements of every node */                             \
  X(14, int, wk14)          /* one integer per unknown (sparse pattern, assembly, solvers) */  \
  X(15, int, iasp)          /* block-sparse row pointer */                                     \
  X(16, int, jasp)          /* block-sparse column nodes */                                    \
  X(17, int, wk17)          /* one integer per node */                                         \
  R(18, int, wk18)          /* one integer per node */                                         \
  X(19, int, node_activity) /* element activity count of every node */                         \
  X(20, int, exdesc)        /* exchange descriptor (one element, not zeroed) */                \
  X(21, double, coord)      /* nodal coordinates, iupdc+1 sets */                              \
  X(22, double, orient)     /* orientation angles (direction vector) of every element */       \
  X(23, double, elanis)     /* anisotropy factors of every element */                          \
  X(24, double, shpdat)     /* shape-function data of every element */                         \
  X(25, double, ipvol)      /* volume of every integration point */                            \
  X(26, double, nodvol)     /* volumes associated with the nodes, three per node */            \
  X(27, double, bcnodq)     /* boundary quantities of every type distributed to the nodes */   \
  R(28, double, wk28)       /* one real per node */                                            \
  X(29, double, grav)       /* gravity: in use, then as given, times 1e-6 */                   \
  X(30, double, parcl)      /* material parameter table */                                     \
  X(31, double, pflux)      /* flux boundary-condition parameters */                           \
  X(32, double, tbcf)       /* boundary time-function table */                                 \
  X(33, double, pfd)        /* mechanical boundary-condition parameters */                     \
  X(34, double, wk34)       /* geometric work matrix */                                        \
  R(35, double, wk35)       /* geometric work vector */                                        \
  R(36, double, wk36)       /* geometric work vector */                                        \
  R(37, double, wk37)       /* geometric work matrix */                                        \
  X(38, double, elflux)     /* flux vectors of every element */                                \
  X(39, double, wk39)       /* element kernel work */                                          \
  X(40, double, wk40)       /* strain-displacement matrices of the element's points */         \
  R(41, double, wk41) R(42, double, wk42) R(43, double, wk43) R(44, double, wk44)              \
  R(45, double, wk45)                                                                          \
  X(46, double, stress)     /* stresses of every integration point, two time levels */         \
  X(47, double, stress_new) /* stresses at the end of the step: the current iterate */         \
  X(48, double, hvar)       /* history variables of every integration point */                 \
  X(49, double, hysnod)     /* hysteresis state per node and material */                       \
  X(50, double, hysel)      /* hysteresis state per element */                                 \
  X(51, double, hysel2)     /* hysteresis state per element */                                 \
  R(52, double, wk52) R(53, double, wk53) R(54, double, wk54) R(55, double, wk55)              \
  R(56, double, wk56) R(57, double, wk57) R(58, double, wk58) R(59, double, wk59)              \
  R(60, double, wk60) R(61, double, wk61) R(62, double, wk62) R(63, double, wk63)              \
  R(64, double, wk64) R(65, double, wk65) R(66, double, wk66) R(67, double, wk67)              \
  R(68, double, wk68) R(69, double, wk69) R(70, double, wk70) R(71, double, wk71)              \
  R(72, double, wk72) R(73, double, wk73) R(74, double, wk74) R(75, double, wk75)              \
  R(76, double, wk76) R(77, double, wk77) R(78, double, wk78)                                  \
  X(79, double, depve)      /* element dependent variables */                                  \
  R(80, double, wk80)       /* element work */                                                 \
  X(81, double, depvn)      /* nodal dependent variables */                                    \
  X(82, double, unk)        /* nodal unknowns: value, rate, increment (last converged step) */ \
  X(83, double, unk2)       /* nodal unknowns of the current iterate */                        \
  X(84, double, unkaux)     /* two further values per unknown */                               \
  X(85, double, grhs)       /* right-hand side of the global system */                         \
  X(86, double, gmat)       /* global matrix, band or block-sparse storage */                  \
  X(87, double, emat)       /* matrix of the current element (block-sparse mode) */            \
  X(88, double, wk88)       /* work vectors of the iterative solver */                         \
  X(89, double, poresrc)    /* nodal rate of change of pore volume */                          \
  R(90, double, wk90)       /* one block per element, reserved */                              \
  X(91, double, porrate)    /* porosity rate of every element */                               \
  R(92, double, wk92)       /* one real per element (precipitation update) */                  \
  R(93, double, wk93)       /* output work */                                                  \
  R(94, double, wk94)       /* output work */                                                  \
  X(95, double, atmdata)    /* atmospheric table */                                            \
  R(96, double, wk96)       /* one real per node */                                            \
  R(97, double, wk97)       /* one real per node (time loop) */                                \
  R(98, double, wk98)       /* further vectors of every element for output */                  \
  X(99, double, hetflag)    /* heterogeneity flag of every element */

inline constexpr int n_work_arrays = 99;

// The extent of every work array; entry k-1 is the extent of array k.  An extent below 1
// gives an empty array.
using ArrayExtents = std::array<std::int64_t, n_work_arrays>;

// A work array whose extent does not fit in 64 bits, or that cannot be allocated.
class WorkArrayError : public std::runtime_error {
 public:
  WorkArrayError(int number, std::string name, std::int64_t extent, bool overflow);
  int number;
  std::string name;
  std::int64_t extent;  // 0 when it overflowed
  bool overflow;
};

// The extents of the 99 arrays from the general data (dimension cards, storage sequence and
// general information block), in 64-bit arithmetic.  Throws WorkArrayError when a product
// overflows.
ArrayExtents array_extents(const RunData& rd);

struct WorkArrayInfo {
  int number;
  const char* name;
  bool is_integer;
  bool allocated;  // false for a place whose array nothing reads
};
const std::array<WorkArrayInfo, n_work_arrays>& work_array_info();

class WorkArrays {
 public:
#define PORVANE_DECLARE_ARRAY(no, T, name) std::vector<T> name;
#define PORVANE_NO_ARRAY(no, T, name)
  PORVANE_WORK_ARRAYS(PORVANE_DECLARE_ARRAY, PORVANE_NO_ARRAY)
#undef PORVANE_NO_ARRAY
#undef PORVANE_DECLARE_ARRAY

  // Allocates every array once, array 1 first (max(extent, 0) elements); the places whose
  // array nothing reads are passed over.  Throws WorkArrayError naming the first array that
  // cannot be allocated.  Array 20 (exdesc) is value-initialised like the rest.
  void allocate(const ArrayExtents& extents);
  // Sets every element of every array but array 20 to zero.
  void zero_arrays();
  const ArrayExtents& extents() const { return extents_; }
  std::int64_t size_of(int number) const;  // current size of array `number` (0: no array)

  // Views of the arrays with a defined layout (indices from 1, first index fastest).
  FView<int, 2> lnods_view(const RunData& rd) { return view<2>(lnods, rd.dims.mnnel, rd.dims.numel); }
  FView<int, 2> itycl_view(const RunData& rd) { return view<2>(itycl, rd.dims.nicl, rd.dims.nummat); }
  FView<double, 3> parcl_view(const RunData& rd) {
    return view<3>(parcl, rd.dims.mpar, rd.dims.nicl, rd.dims.nummat);
  }
  FView<int, 2> ifdnode_view(const RunData& rd) { return view<2>(ifdnode, rd.dims.numnp, 3); }
  FView<int, 2> ifluxnode_view(const RunData& rd) { return view<2>(ifluxnode, rd.dims.numnp, 3); }
  FView<double, 3> coord_view(const RunData& rd) {
    return view<3>(coord, rd.dims.ndim, rd.dims.numnp, rd.opts.iupdc + 1);
  }
  FView<double, 2> pflux_view(const RunData& rd) { return view<2>(pflux, rd.dims.npflux, rd.dims.nfluxtype); }
  FView<double, 2> pfd_view(const RunData& rd) { return view<2>(pfd, rd.dims.npfd, rd.dims.nfdtype); }
  // tbcf(ncolbcf+1, |nrowbcf|): value k of row r.
  FView<double, 2> tbcf_view(const RunData& rd) {
    return view<2>(tbcf, rd.dims.ncolbcf + 1, rd.dims.nrowbcf < 0 ? -rd.dims.nrowbcf : rd.dims.nrowbcf);
  }
  // atmdata(nrowatm, ncolatm).
  FView<double, 2> atmdata_view(const RunData& rd) {
    return view<2>(atmdata, rd.seq.nrowatm, rd.seq.ncolatm);
  }
  // unk(numnu, 3), unk2(numnu, 3): value, rate and increment of every unknown.
  FView<double, 2> unk_view(const RunData& rd) { return view<2>(unk, rd.dims.numnu, 3); }
  FView<double, 2> unk2_view(const RunData& rd) { return view<2>(unk2, rd.dims.numnu, 3); }
  FView<double, 4> stress_view(const RunData& rd) {
    return view<4>(stress, rd.dims.nstress, rd.dims.mnval, rd.dims.nelstr, 2);
  }
  FView<double, 3> hvar_view(const RunData& rd) {
    return view<3>(hvar, rd.dims.nhv, rd.dims.mnval, rd.dims.nelstr);
  }
  // depvn(nvdvn, ndvn, numnp), depve(ndve, numel).
  FView<double, 3> depvn_view(const RunData& rd) {
    return view<3>(depvn, rd.seq.nvdvn, rd.seq.ndvn, rd.dims.numnp);
  }
  FView<double, 2> depve_view(const RunData& rd) { return view<2>(depve, rd.seq.ndve, rd.dims.numel); }
  // elanis(ndim + 3, numel) as its readers take it: the element data of the grid, whose values
  // ndim + 1 .. ndim + 3 scale the retention law; empty where it is not sized for the elements.
  FView<const double, 2> elfactor_view(const RunData& rd) const {
    const std::size_t n = static_cast<std::size_t>(rd.dims.ndim + 3) * static_cast<std::size_t>(rd.dims.numel);
    if (rd.dims.numel <= 0 || elanis.size() < n) return {};
    return FView<const double, 2>(elanis.data(), rd.dims.ndim + 3, rd.dims.numel);
  }

 private:
  ArrayExtents extents_{};
};

}  // namespace porvane
