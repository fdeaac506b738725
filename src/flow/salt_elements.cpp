/*
 * Averages, per element, the two salt quantities over its nodes, each blended between its two time
 * levels by epsilon, into two element variables. Only ioptxhl = 2 does anything, and elements with
 * no nodes keep their values.
 */
#include "flow/salt_elements.hpp"

namespace porvane::flow {

void salt_elem_accum(const SaltElemParams& prm, FView<const int, 2> lnods,
                     FView<const int, 1> nnel, FView<double, 2> depve,
                     std::span<const double> x, std::span<const int> desc) {
  if (prm.ioptxhl != 2) return;
  const FView<const int, 1> d(desc.data(), desc.size());
  const FView<const double, 1> xv(x.data(), x.size());
  const int k = d(8);
  const int ia = d(k + 17), ib = d(k + 18);
  const double e = prm.epsilon;
  for (idx_t el = 1; el <= nnel.extent(1); ++el) {
    const int nn = nnel(el);
    if (nn < 1) continue;
    double sa = 0.0, sb = 0.0;
    for (int j = 1; j <= nn; ++j) {
      const int n = lnods(j, el);
      // The pair of node n starts at offset 2(n - 1), so eps = 1 reads only the second level.
      sb += (1.0 - e) * xv(ib + 2 * (n - 1)) + e * xv(ib + 2 * (n - 1) + 1);
      sa += (1.0 - e) * xv(ia + 2 * (n - 1)) + e * xv(ia + 2 * (n - 1) + 1);
    }
    depve(prm.iordxhle, el) = sb / nn;
    depve(prm.iordxhle + 1, el) = sa / nn;
  }
}

}  // namespace porvane::flow
