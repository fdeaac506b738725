// Element values of the two salt quantities that the older text-format chemistry holds per
// node (salt carried by the chemistry, ioptxhl = 2): the node averages of each quantity at the
// time-weighted level of the step, stored in the two element variables reserved for salt.
#pragma once

#include <span>

#include "base/fview.hpp"

namespace porvane::flow {

struct SaltElemParams {
  int ioptxhl = 0;
  int iordxhle = 0;      // first of the two element variables reserved for salt
  double epsilon = 1.0;  // time weight of the second level
};

// depve(iordxhle, el) = mean over the nodes of quantity B, depve(iordxhle + 1, el) = that of A,
// each (1 - eps) X(first level) + eps X(second level).  X holds each quantity as two values per
// node, node after node, from the position that the descriptor gives: with k = desc(8),
// A from desc(k + 17) and B from desc(k + 18) (all counted from 1).  Nothing when ioptxhl != 2.
void salt_elem_accum(const SaltElemParams& prm, FView<const int, 2> lnods,
                     FView<const int, 1> nnel, FView<double, 2> depve,
                     std::span<const double> x, std::span<const int> desc);

}  // namespace porvane::flow
