// Construction and excavation tables.
#include "run/activity.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"

namespace porvane::run {
namespace {

// Raw construction switch of material m. Here it is compared exactly with -1 and -2 and tested by
// sign, while material_inactive relies on the construction's own inactive() test.
double activity_value(const flow::MaterialModelSet& models, int m) {
  return models.material(m).construction.switch_value;
}

}  // namespace

int count_mxelnode(const RunData& rd, std::span<const int> lnods) {
  // Counts are indexed directly by node number, so entry 0 is unused. Slots outside 1..numnp, such
  // as 0 padding, are not counted. A node listed in three elements, or twice in one element and
  // once in another, gives 3.
  std::vector<int> count(rd.dims.numnp + 1, 0);
  for (int n : lnods)
    if (n >= 1 && n <= rd.dims.numnp) ++count[n];
  return count.empty() ? 0 : *std::max_element(count.begin(), count.end());
}

NodeElemIncidence node_elem_incidence(const RunData& rd, std::span<const int> lnods) {
  const Dimensions& d = rd.dims;
  NodeElemIncidence inc;
  inc.mxelnode = count_mxelnode(rd, lnods);
  // Rows are sized by count_mxelnode, which counts repeated slots. Since repeats take only one row
  // here, every distinct element of a node always finds a free row.
  inc.table.assign(static_cast<std::size_t>(inc.mxelnode) * d.numnp, 0);
  auto iel = inc.view(d.numnp);
  auto ln = FView<const int, 2>(lnods.data(), d.mnnel, d.numel);
  // counter[n] is the number of rows filled for node n. Elements are visited in increasing e, so
  // each column comes out sorted, and unused rows stay 0 to end the list.
  std::vector<int> counter(d.numnp + 1, 0);
  for (int e = 1; e <= d.numel; ++e) {
    for (int k = 1; k <= d.mnnel; ++k) {
      const int n = ln(k, e);
      // A 0 slot ends the element's node list, so later slots are not read.
      if (n == 0) break;
      bool listed = false;
      // A node repeated within one element is entered only once.
      for (int s = 1; s <= counter[n]; ++s)
        if (iel(s, n) == e) listed = true;
      if (listed) continue;
      iel(++counter[n], n) = e;
    }
  }
  return inc;
}

std::array<int, mxltype> faces(Channels& ch, const RunData& rd, std::span<const int> ltype) {
  std::array<int, mxltype> nf{};
  const int ndim = rd.dims.ndim;
  // Without a 2-D or 3-D mesh every count stays 0. Entry t-1 holds the count for type t, and
  // unlisted types keep 0, which active_nodes uses in 3-D to skip the element.
  if (ndim != 2 && ndim != 3) return nf;
  const int highest = ltype.empty() ? 0 : *std::max_element(ltype.begin(), ltype.end());
  // Only the highest type is checked, which is enough to keep every nf[t-1] index in range.
  if (highest > mxltype)
    fatal_stop(ch, rd.units.genout_unit, {" ltype is higher than 33. Problem in subroutine faces"});
  if (ndim == 2) {
    for (int t : {1, 12, 14}) nf[t - 1] = 3;
    for (int t : {2, 3, 4, 5, 6, 9}) nf[t - 1] = 4;
  } else {
    nf[0] = 4;
    nf[2] = 6;
    nf[25] = 5;
    nf[32] = 16;
  }
  return nf;
}

bool material_inactive(const flow::MaterialModelSet& models, int m) {
  return models.material(m).construction.inactive();
}

void elem_activity(const RunData& rd, std::span<int> node_activity, std::span<const int> nnel,
                   std::span<const int> imatel, std::span<const int> lnods,
                   std::span<int> ifluxnode, const flow::MaterialModelSet& models) {
  const Dimensions& d = rd.dims;
  const Options& o = rd.opts;
  // The counts are cleared first, so each call rebuilds them from the current materials.
  std::fill(node_activity.begin(), node_activity.end(), 0);
  const bool flow = std::abs(o.ioptpl + o.ioptpg + o.iopttemp + o.ioptxws) > 0;
  auto ln = FView<const int, 2>(lnods.data(), d.mnnel, d.numel);
  auto iflux = FView<int, 2>(ifluxnode.data(), d.numnp, 3);
  for (int e = 1; e <= d.numel; ++e) {
    const int m = imatel[e - 1];
    // A node in two active elements and one inactive element ends at 1999. A node only in inactive
    // elements ends negative, and balance_residuals then skips it.
    int contribution = 1000;
    if (material_inactive(models, m)) {
      contribution = -1;
      if (flow) {
        const int t = models.material(m).construction.inactive_flux_type;
        for (int k = 1; k <= nnel[e - 1]; ++k) {
          const int n = ln(k, e);
          // Up to three flux types are kept per node. A type already in column 1 or 2 is not added
          // again. The first column holding 0 or less receives it, and when columns 1 and 2 hold
          // other types, column 3 is overwritten.
          if (iflux(n, 1) == t) continue;
          if (iflux(n, 1) <= 0) {
            iflux(n, 1) = t;
          } else if (iflux(n, 2) == t) {
            continue;
          } else if (iflux(n, 2) <= 0) {
            iflux(n, 2) = t;
          } else {
            iflux(n, 3) = t;
          }
        }
      }
    }
    for (int k = 1; k <= nnel[e - 1]; ++k) node_activity[ln(k, e) - 1] += contribution;
  }
}

void active_nodes(const RunData& rd, const NodeElemIncidence& ielnode, std::span<int> active_flag,
                  std::span<const int> lnods, std::span<const int> nnel,
                  std::span<const int> ltype, std::span<const int> imatel,
                  const flow::MaterialModelSet& models,
                  const std::array<int, mxltype>& nfaces) {
  const Dimensions& d = rd.dims;
  std::fill(active_flag.begin(), active_flag.end(), 0);
  // In 1-D every node is flagged.
  if (d.ndim == 1) {
    std::fill(active_flag.begin(), active_flag.end(), 1);
    return;
  }
  auto ln = FView<const int, 2>(lnods.data(), d.mnnel, d.numel);
  auto iel = ielnode.view(d.numnp);
  auto v = [&](int e) { return activity_value(models, imatel[e - 1]); };

  // Whether element e contains every node of the side.
  auto contains_all = [&](int e, std::span<const int> side) {
    for (int n : side) {
      bool found = false;
      for (int k = 1; k <= nnel[e - 1] && !found; ++k) found = ln(k, e) == n;
      if (!found) return false;
    }
    return true;
  };
  // A side is on the boundary when no counting element besides the scanned one contains all
  // its corner nodes.  Triangular faces in three dimensions do not count elements with v = -2.
  auto mark_if_boundary = [&](int e, std::span<const int> side, bool triangle3d) {
    bool interior = false;
    const int n0 = side[0];
    // Only the elements of the side's first node are scanned. Any element containing the whole
    // side must contain that node, so it appears in that node's incidence column.
    for (int s = 1; s <= ielnode.mxelnode && !interior; ++s) {
      const int other = iel(s, n0);
      if (other == 0) break;
      if (other == e) continue;
      const double vo = v(other);
      // A neighbour with v = -1 never hides a side, so the side still counts as boundary.
      if (vo == -1.0) continue;
      if (triangle3d && vo == -2.0) continue;
      if (contains_all(other, side)) interior = true;
    }
    if (!interior)
      for (int n : side) active_flag[n - 1] = 1;
  };

  // Flags only accumulate within this loop. A node on any boundary side of any element with v >= 0
  // stays 1.
  for (int e = 1; e <= d.numel; ++e) {
    if (v(e) < 0) continue;
    const int t = ltype[e - 1];
    const int n = nnel[e - 1];
    if (d.ndim == 2) {
      // In 2-D, type 8 is skipped and nfaces is not consulted.
      if (t == 8) continue;
      if (t == 12) {
        // Type 12 is checked as six sides: local nodes 1-4, 4-2, 2-5, 5-3, 3-6 and 6-1.
        static constexpr int pairs[6][2] = {{1, 4}, {2, 5}, {3, 6}, {4, 2}, {5, 3}, {6, 1}};
        for (const auto& pr : pairs) {
          const int side[2] = {ln(pr[0], e), ln(pr[1], e)};
          mark_if_boundary(e, side, false);
        }
      } else {
        for (int k = 1; k <= n; ++k) {
          // Consecutive local nodes with wrap-around; for example, n = 4 gives 1-2, 2-3, 3-4 and
          // 4-1.
          const int side[2] = {ln(k, e), ln(k % n + 1, e)};
          mark_if_boundary(e, side, false);
        }
      }
    } else {
      // 3-D types with a face count of 0 are skipped.
      if (t < 1 || t > mxltype || nfaces[t - 1] == 0) continue;
      auto face = [&](std::initializer_list<int> local, bool tri) {
        // Four slots suffice, since no face listed below has more nodes.
        int nodes[4];
        int c = 0;
        for (int k : local) nodes[c++] = ln(k, e);
        mark_if_boundary(e, std::span<const int>(nodes, c), tri);
      };
      if (t == 1 || t == 33) {
        static constexpr int tri[4][3] = {{1, 2, 3}, {2, 4, 3}, {1, 4, 3}, {1, 2, 4}};
        static constexpr int mid[4][3] = {{5, 6, 7}, {6, 9, 10}, {7, 8, 10}, {5, 8, 9}};
        for (int f = 0; f < 4; ++f) {
          face({tri[f][0], tri[f][1], tri[f][2]}, true);
          // For type 33, the three nodes in mid[f] are flagged when all three corners are flagged,
          // whether by this face or by earlier sides.
          if (t == 33) {
            bool all = true;
            for (int k : tri[f]) all = all && active_flag[ln(k, e) - 1] == 1;
            if (all)
              for (int k : mid[f]) active_flag[ln(k, e) - 1] = 1;
          }
        }
      } else if (t == 3) {
        face({1, 2, 3, 4}, false);
        face({2, 6, 7, 3}, false);
        face({3, 7, 8, 4}, false);
        face({1, 5, 8, 4}, false);
        face({1, 2, 6, 5}, false);
        face({5, 6, 7, 8}, false);
      } else if (t == 26) {
        face({1, 2, 3}, true);
        face({4, 5, 6}, true);
        face({1, 2, 4, 5}, false);
        face({2, 3, 5, 6}, false);
        face({3, 1, 6, 4}, false);
      }
    }
  }
}

}  // namespace porvane::run
