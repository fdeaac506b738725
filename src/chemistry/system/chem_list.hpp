// A growable list of chemistry records counted from 1, as the phase list of a chemical system
// and the species list of a phase are: the indices that other records keep (a species' phase
// and position, the water species of an aqueous model) are the list's own, so they are used as
// they are.  In debug and sanitizer builds every index is checked against the length.
#pragma once

#include <span>
#include <vector>

#include "base/fview.hpp"

namespace porvane::chem {

template <class T>
class ChemList {
 public:
  T& operator()(idx_t i) {
    check(i);
    return items_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(idx_t i) const {
    check(i);
    return items_[static_cast<std::size_t>(i - 1)];
  }
  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  // Extends the list by one new record and returns it; the records before it are kept.
  T& append() { return items_.emplace_back(); }
  void clear() { items_.clear(); }
  // The records in order, record i at position i - 1.
  std::span<T> values() { return items_; }
  std::span<const T> values() const { return items_; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  void check([[maybe_unused]] idx_t i) const {
#ifdef PORVANE_BOUNDS_CHECK
    if (i < 1 || i > size()) detail::view_index_fault(1, i, 1, size());
#endif
  }
  std::vector<T> items_;
};

}  // namespace porvane::chem
