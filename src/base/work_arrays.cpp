/*
 * Sizes and allocates the run's work arrays, all driven by the PORVANE_WORK_ARRAYS list.
 * array_extents computes every extent in overflow-checked 64-bit arithmetic. WorkArrays::allocate
 * then builds each listed array in list order, asking for huge pages for large ones. zero_arrays
 * clears the arrays and size_of reports their sizes. Each function expands the same list with its
 * own per-entry macro, so the info table, the members and the switch cases all follow the same
 * numbering. Errors name the array through work_array_info, indexed by number minus 1.
 */
#include "base/work_arrays.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace porvane {

// The places whose array nothing reads have no member: no code for them.
#define PORVANE_NO_ARRAY(no, T, name)

// The message is built in the base initialiser, which runs before the members, so name_ is read
// before it is moved into `name`.
WorkArrayError::WorkArrayError(int number_, std::string name_, std::int64_t extent_,
                               bool overflow_)
    : std::runtime_error(overflow_ ? "extent of work array " + name_ + " does not fit in 64 bits"
                                   : "not enough memory for work array " + name_),
      number(number_),
      name(std::move(name_)),
      extent(extent_),
      overflow(overflow_) {}

const std::array<WorkArrayInfo, n_work_arrays>& work_array_info() {
  // This static local is built once, on the first call. Entry k-1 describes array k because the
  // list runs from 1 to 99 in order.
  static const std::array<WorkArrayInfo, n_work_arrays> info = {{
#define PORVANE_ARRAY_INFO(no, T, name) {no, #name, std::is_same_v<T, int>, true},
#define PORVANE_PLACE_INFO(no, T, name) {no, #name, std::is_same_v<T, int>, false},
      PORVANE_WORK_ARRAYS(PORVANE_ARRAY_INFO, PORVANE_PLACE_INFO)
#undef PORVANE_PLACE_INFO
#undef PORVANE_ARRAY_INFO
  }};
  return info;
}

namespace {

// The product of the factors in 64 bits; overflow names the array.
std::int64_t product(int number, std::initializer_list<std::int64_t> factors) {
  // An empty factor list gives 1. Negative factors pass through, and allocate later treats a
  // negative extent as empty.
  std::int64_t p = 1;
  for (std::int64_t f : factors)
    if (__builtin_mul_overflow(p, f, &p))
      throw WorkArrayError(number, work_array_info()[number - 1].name, 0, true);
  return p;
}

// This checks the "+1" terms that appear inside products, such as numnp+1 for array 15.
std::int64_t sum(int number, std::int64_t a, std::int64_t b) {
  std::int64_t s;
  if (__builtin_add_overflow(a, b, &s))
    throw WorkArrayError(number, work_array_info()[number - 1].name, 0, true);
  return s;
}

}  // namespace

ArrayExtents array_extents(const RunData& rd) {
  const Dimensions& d = rd.dims;
  const StoragePositions& s = rd.seq;
  const GeneralInfo& g = rd.info;
  // The dimensions are widened to 64 bits so that every product, such as mnnel*numel, is formed
  // without int overflow.
  const std::int64_t numnp = d.numnp, numel = d.numel, ndim = d.ndim, mnnel = d.mnnel,
                     mnval = d.mnval, ndf = d.ndf, nstress = d.nstress, nummat = d.nummat;
  // Starts all 99 entries at 0; every entry is then set below.
  ArrayExtents e{};
  auto set = [&](int no, std::initializer_list<std::int64_t> f) { e[no - 1] = product(no, f); };
  set(1, {mnnel, numel});
  for (int no = 2; no <= 5; ++no) set(no, {numel});
  set(6, {mnnel});
  set(7, {d.nicl, nummat});
  set(8, {d.nhom[0]});
  set(9, {numel});
  set(10, {3, numnp});
  set(11, {3, numnp});
  set(12, {d.nmatflag});
  set(13, {numnp});
  set(14, {d.numnu});
  set(15, {sum(15, numnp, 1)});
  set(16, {d.nz});
  set(17, {numnp});
  set(18, {numnp});
  set(19, {numnp});
  // Entry 19 is array 20 (exdesc), which always has one element whatever the general data say.
  e[19] = 1;  // exdesc
  set(21, {ndim, numnp, sum(21, rd.opts.iupdc, 1)});
  set(22, {ndim, numel});
  set(23, {ndim + 3, numel});
  set(24, {d.nshp, d.nshpip, numel});
  set(25, {mnval, numel});
  set(26, {s.nelwk[0], numnp});
  set(27, {sum(27, d.nfdtype, d.nfluxtype), numnp});
  set(28, {numnp});
  set(29, {2, ndim});
  set(30, {d.mpar, d.nicl, nummat});
  set(31, {d.npflux, d.nfluxtype});
  set(32, {sum(32, d.ncolbcf, 1), d.nrowbcf < 0 ? -std::int64_t(d.nrowbcf) : d.nrowbcf});
  set(33, {d.npfd, d.nfdtype});
  set(34, {ndim, ndim});
  set(35, {ndim});
  set(36, {ndim});
  set(37, {ndim, ndim});
  set(38, {s.ndfdv, numel, ndim});
  set(39, {d.ndim2, d.nnpair, mnval});
  set(40, {d.nstrel, ndim, mnnel, mnval});
  set(41, {ndim, ndim, mnnel, mnnel});
  set(42, {4, mnnel});
  set(43, {mnnel});
  set(44, {mnnel, mnnel});
  set(45, {ndf});
  set(46, {2, nstress, mnval, d.nelstr});
  set(47, {nstress, mnval, d.nelstr});
  set(48, {d.nhv, mnval, d.nelstr});
  set(49, {d.nhys[0], d.nhys[1], d.nhys[2]});
  set(50, {d.nhys[3], d.nhys[4]});
  set(51, {d.nhys[5]});
  set(52, {d.nhom[1]});
  set(53, {d.nhom[2], d.nhom[3], d.nhom[4]});
  set(54, {d.nhom[5], d.nhom[6], d.nhom[7]});
  set(55, {d.nhom[8], d.nhom[9]});
  // These places are each sized nstress; the next line's places are nstress by nstress.
  for (int no : {56, 57, 58, 59, 60, 64, 65, 66, 68, 69, 70}) set(no, {nstress});
  for (int no : {61, 62, 63, 67}) set(no, {nstress, nstress});
  set(71, {d.ntep, nstress});
  set(72, {d.ndvflow, d.ndfflow, mnnel});
  set(73, {sum(73, product(73, {mnnel, ndim}), 2), mnnel});
  set(74, {ndim});
  set(75, {nstress, d.nhom[10]});
  set(76, {ndim + 3, mnnel, mnnel});
  set(77, {4, ndim, ndf, mnnel});
  set(78, {ndf, mnnel});
  set(79, {s.ndve, numel});
  set(80, {s.nelwk[1], s.nelwk[2]});
  set(81, {s.ndvn, s.nvdvn, numnp});
  set(82, {3, d.numnu});
  set(83, {3, d.numnu});
  set(84, {2, d.numnu});
  set(85, {d.numnu, sum(85, 1, d.nrhsx)});
  set(86, {d.ldgmat, d.ncgmat});
  set(87, {product(87, {ndf, mnnel}), product(87, {ndf, mnnel})});
  set(88, {d.numnu, d.ncgsvec});
  set(89, {numnp});
  set(90, {sum(90, product(90, {3, d.mfronth}), 1), numel});
  set(91, {numel});
  set(92, {numel});
  set(93, {g.nwrwk, g.nwrmx[0]});
  set(94, {mnnel, g.nwrmx[1]});
  set(95, {s.nrowatm, s.ncolatm});
  set(96, {numnp});
  set(97, {numnp});
  set(98, {s.ndfdv2, numel, ndim});
  set(99, {d.nelextra, numel});
  return e;
}

namespace {

// Asks the system to back the storage of a large array with huge pages (on Linux,
// transparent huge pages on request): the zeroing of the allocation, the array's first touch,
// then costs one page fault per 2 MiB instead of one per 4 KiB (on a virtual machine the
// faults of the 3-D benchmark's 230 MB took a second), and the loops over the shape data and
// the matrix miss the address cache less.  Values are unchanged; without the request the
// storage is as before.
template <class T>
void prefer_huge_pages(std::vector<T>& v, std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t huge = std::size_t{2} << 20, page = 4096;
  const std::size_t bytes = n * sizeof(T);
  // Arrays under 8 MiB are left alone. For doubles, that means 1,048,576 or more elements qualify.
  if (bytes < 4 * huge) return;
  // The storage is reserved before the advice. The later assign then stays within capacity and
  // does not reallocate, so the advised range stays the array's own.
  v.reserve(n);
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(v.data());
  // Rounds the start up and the end down to 4 KiB pages, because madvise needs an aligned start.
  // For example, a start of 0x1010 becomes 0x2000, so only whole pages inside the storage are
  // named.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes) / page * page;
  // The result is ignored; if the request is refused, the storage keeps ordinary pages.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)v;
  (void)n;
#endif
}

}  // namespace

void WorkArrays::allocate(const ArrayExtents& extents) {
  extents_ = extents;
  auto alloc = [&](int no, auto& v) {
    // A negative extent gives an empty array.
    const std::int64_t n = std::max<std::int64_t>(extents[no - 1], 0);
    try {
      // Only a vector that is still empty gets the advice, since any reservation made here must
      // come before its storage exists.
      if (v.empty()) prefer_huge_pages(v, static_cast<std::size_t>(n));
      // assign value-initialises, so every element of an int or double array starts at 0.
      v.assign(static_cast<std::size_t>(n), {});
    } catch (const std::bad_alloc&) {
      // Both failures are reported as a lack of memory (overflow false), carrying the requested
      // element count.
      throw WorkArrayError(no, work_array_info()[no - 1].name, n, false);
    } catch (const std::length_error&) {
      throw WorkArrayError(no, work_array_info()[no - 1].name, n, false);
    }
  };
#define PORVANE_ALLOCATE_ARRAY(no, T, name) alloc(no, name);
  // R entries expand to nothing, so reserved places are skipped. Because allocation goes in list
  // order, the error names the first array that failed.
  PORVANE_WORK_ARRAYS(PORVANE_ALLOCATE_ARRAY, PORVANE_NO_ARRAY)
#undef PORVANE_ALLOCATE_ARRAY
}

void WorkArrays::zero_arrays() {
#define PORVANE_ZERO_ARRAY(no, T, name) \
  if (no != 20) std::fill(name.begin(), name.end(), T{});
  PORVANE_WORK_ARRAYS(PORVANE_ZERO_ARRAY, PORVANE_NO_ARRAY)
#undef PORVANE_ZERO_ARRAY
}

std::int64_t WorkArrays::size_of(int number) const {
  switch (number) {
#define PORVANE_SIZE_OF(no, T, name) \
  case no:                           \
    return static_cast<std::int64_t>(name.size());
    // Only X entries get a case.
    PORVANE_WORK_ARRAYS(PORVANE_SIZE_OF, PORVANE_NO_ARRAY)
#undef PORVANE_SIZE_OF
  }
  // A number in range with no case is a reserved place and gives 0; a number out of range gives
  // -1.
  return number >= 1 && number <= n_work_arrays ? 0 : -1;
}

#undef PORVANE_NO_ARRAY

}  // namespace porvane
