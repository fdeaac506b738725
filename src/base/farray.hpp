// Owning arrays counted from 1, stored column by column: the vectors and matrices of records
// whose entries the system numbers from 1 (the species of a phase, the reactions and
// components of a chemical system, the species and types of the text-format chemistry).  An
// FArray owns its values; its views are FViews (fview.hpp) with the same extents, so formulas
// read a(i, j) with the indices they are defined with.  In debug and sanitizer builds every
// index is checked against its extent.
#pragma once

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "base/fview.hpp"

namespace porvane {

template <class T, int Rank>
class FArray {
  static_assert(Rank >= 1 && Rank <= 5);

 public:
  FArray() = default;

  // An array of the given extents (a negative extent counts as 0), every value T{}.
  template <class... Ext>
    requires(sizeof...(Ext) == Rank && (std::is_integral_v<Ext> && ...))
  explicit FArray(Ext... extents) : extent_{clamp(extents)...}, a_(count(), T{}) {}

  // A vector of n values, each equal to value.
  FArray(idx_t n, T value)
    requires(Rank == 1)
      : extent_{clamp(n)}, a_(count(), value) {}

  template <class... Idx>
    requires(sizeof...(Idx) == Rank)
  T& operator()(Idx... index) {
    return view()(index...);
  }
  template <class... Idx>
    requires(sizeof...(Idx) == Rank)
  const T& operator()(Idx... index) const {
    return view()(index...);
  }

  // The number of values (for a vector, its length).
  int size() const { return static_cast<int>(a_.size()); }
  idx_t extent(int dim) const { return extent_[dim - 1]; }  // dimension counted from 1
  idx_t rows() const
    requires(Rank == 2)
  {
    return extent_[0];
  }
  idx_t cols() const
    requires(Rank == 2)
  {
    return extent_[1];
  }

  FView<T, Rank> view() { return make_view<T>(a_.data()); }
  FView<const T, Rank> view() const { return make_view<const T>(a_.data()); }
  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }
  std::vector<T>& values() { return a_; }
  const std::vector<T>& values() const { return a_; }
  void fill(T value) { std::fill(a_.begin(), a_.end(), value); }
  bool operator==(const FArray&) const = default;

 private:
  template <class I>
  static idx_t clamp(I e) {
    return std::max<idx_t>(static_cast<idx_t>(e), 0);
  }
  std::size_t count() const {
    idx_t n = 1;
    for (idx_t e : extent_) n *= e;
    return static_cast<std::size_t>(n);
  }
  template <class U, class P>
  FView<U, Rank> make_view(P data) const {
    std::array<idx_t, Rank> lower;
    lower.fill(1);
    return FView<U, Rank>(data, lower, extent_);
  }

  std::array<idx_t, Rank> extent_{};
  std::vector<T> a_;
};

}  // namespace porvane
