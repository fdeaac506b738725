// Views over arrays whose layout the system defines: column-major, indices counted from 1,
// as in gradn(ngradn1, ngradn2, numel) or stress(nstress, mnval, nelstr, 2).  A formula is
// written with the indices it is defined with: gradn(i, j, ie).  The view owns nothing; it
// looks into a std::vector (or any contiguous storage) that lives elsewhere.
//
// With PORVANE_BOUNDS_CHECK (debug and sanitizer builds) every index is checked against its
// extent and a wrong one aborts with the index and the extent; in release builds the checks
// compile away.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <vector>

namespace porvane {

using idx_t = std::int64_t;

// A count or position as a size of the standard containers; a negative one is 0.
inline std::size_t usize(long long v) { return static_cast<std::size_t>(v < 0 ? 0 : v); }

namespace detail {
[[noreturn]] inline void view_index_fault(int dim, idx_t index, idx_t lower, idx_t upper) {
  std::fprintf(stderr, "array index out of bounds: dimension %d, index %lld, bounds %lld..%lld\n",
               dim, static_cast<long long>(index), static_cast<long long>(lower),
               static_cast<long long>(upper));
  std::abort();
}
}  // namespace detail

// A column-major view of Rank dimensions, each counted from its lower bound (1 unless given).
template <class T, int Rank>
class FView {
  static_assert(Rank >= 1 && Rank <= 5);

 public:
  FView() = default;

  // Extents counted from 1.
  template <class... Ext>
    requires(sizeof...(Ext) == Rank && (std::is_integral_v<Ext> && ...))
  FView(T* data, Ext... extents) : data_(data) {
    idx_t e[] = {static_cast<idx_t>(extents)...};
    for (int k = 0; k < Rank; ++k) {
      lower_[k] = 1;
      extent_[k] = e[k] < 0 ? 0 : e[k];
    }
    set_strides();
  }

  // Explicit lower bounds and extents, for arrays such as a(0:n).
  FView(T* data, std::array<idx_t, Rank> lower, std::array<idx_t, Rank> extents)
      : data_(data), lower_(lower), extent_(extents) {
    for (auto& e : extent_) e = e < 0 ? 0 : e;
    set_strides();
  }

  // A view of const values from a view of the same array.
  template <class U>
    requires std::is_same_v<const U, T>
  FView(const FView<U, Rank>& o)
      : data_(o.data_), lower_(o.lower_), extent_(o.extent_), stride_(o.stride_), size_(o.size_) {}

  template <class... Idx>
    requires(sizeof...(Idx) == Rank)
  T& operator()(Idx... index) const {
    idx_t i[] = {static_cast<idx_t>(index)...};
    idx_t off = 0;
    for (int k = 0; k < Rank; ++k) {
#ifdef PORVANE_BOUNDS_CHECK
      if (i[k] < lower_[k] || i[k] >= lower_[k] + extent_[k])
        detail::view_index_fault(k + 1, i[k], lower_[k], lower_[k] + extent_[k] - 1);
#endif
      off += (i[k] - lower_[k]) * stride_[k];
    }
    return data_[off];
  }

  idx_t extent(int dim) const { return extent_[dim - 1]; }   // dimension counted from 1
  idx_t lower(int dim) const { return lower_[dim - 1]; }
  idx_t size() const { return size_; }
  T* data() const { return data_; }
  std::span<T> span() const { return {data_, static_cast<std::size_t>(size_)}; }
  // The contiguous column a(:, j, k, ...) from its first entry: the trailing indices given.
  template <class... Idx>
    requires(sizeof...(Idx) == Rank - 1)
  std::span<T> column(Idx... trailing) const {
    return {&(*this)(lower_[0], trailing...), static_cast<std::size_t>(extent_[0])};
  }

 private:
  template <class, int>
  friend class FView;
  void set_strides() {
    idx_t s = 1;
    for (int k = 0; k < Rank; ++k) {
      stride_[k] = s;
      s *= extent_[k];
    }
    size_ = s;
  }
  T* data_ = nullptr;
  std::array<idx_t, Rank> lower_{};
  std::array<idx_t, Rank> extent_{};
  std::array<idx_t, Rank> stride_{};
  idx_t size_ = 0;
};

// A view over a vector, checked in debug builds against the vector's size.
template <int Rank, class T, class... Ext>
FView<T, Rank> view(std::vector<T>& v, Ext... extents) {
  FView<T, Rank> f(v.data(), extents...);
#ifdef PORVANE_BOUNDS_CHECK
  if (f.size() > static_cast<idx_t>(v.size())) detail::view_index_fault(0, f.size(), 0, v.size());
#endif
  return f;
}
template <int Rank, class T, class... Ext>
FView<const T, Rank> view(const std::vector<T>& v, Ext... extents) {
  FView<const T, Rank> f(v.data(), extents...);
#ifdef PORVANE_BOUNDS_CHECK
  if (f.size() > static_cast<idx_t>(v.size())) detail::view_index_fault(0, f.size(), 0, v.size());
#endif
  return f;
}

}  // namespace porvane
