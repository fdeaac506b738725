/*
 * Splits every material-interface node of the mesh into one copy per material. First each node
 * gets the material of its elements, or −1 when they differ, and every element holding such a node
 * is marked. Those elements are then walked in order, and each (node, material) pair is given a
 * copy numbered after numnp. The element position is rewritten in lnods_copy, and each copy's
 * parent and use count are recorded. The table is reset at the start, so a later call rebuilds it
 * from scratch.
 */
#include <algorithm>
#include <array>

#include "output/flavia.hpp"

namespace porvane {

void build_node_copies(const RunData& rd, const MeshRef& m, CopyTable& t) {
  const int numnp = rd.dims.numnp, numel = rd.dims.numel, mnnel = rd.dims.mnnel;
  t = CopyTable{};
  t.built = true;
  t.mnnel = mnnel;
  t.node_mat.assign(numnp + 1, 0);
  t.elem_touch.assign(numel + 1, 0);
  t.lnods_copy.assign(static_cast<size_t>(mnnel) * numel, 0);
  auto node_at = [&](int k, int e) {
    const int n = m.lnods(k, e);
    // Out-of-range node numbers map to 0 and are skipped in every pass.
    return n >= 1 && n <= numnp ? n : 0;
  };

  // Material of every node: that of its elements, or -1 where they differ.
  std::vector<char> seen(numnp + 1, 0);
  for (int e = 1; e <= numel; ++e)
    for (int k = 1; k <= m.nnel(e); ++k) {
      const int n = node_at(k, e);
      if (n == 0) continue;
      if (!seen[n]) {
        seen[n] = 1;
        t.node_mat[n] = m.imatel(e);
      } else if (t.node_mat[n] != m.imatel(e)) {
        t.node_mat[n] = -1;
      }
    }
  for (int e = 1; e <= numel; ++e)
    for (int k = 1; k <= m.nnel(e); ++k) {
      const int n = node_at(k, e);
      if (n != 0 && t.node_mat[n] == -1) t.elem_touch[e] = -1;
    }

  // Copies: per interface node up to six (material, copy) slots in the order of creation.
  constexpr int slots = 6;
  std::vector<std::array<std::array<int, 2>, slots>> node_slots(numnp + 1);
  t.numnp_tot = numnp;
  t.copy_of.assign(numnp + 1, 0);
  t.copy_uses.assign(numnp + 1, 0);
  for (int e = 1; e <= numel; ++e) {
    if (t.elem_touch[e] != -1) continue;
    const int mat = m.imatel(e);
    for (int k = 1; k <= m.nnel(e); ++k) {
      const int n = node_at(k, e);
      int& entry = t.lnods_copy[static_cast<size_t>(e - 1) * mnnel + (k - 1)];
      entry = m.lnods(k, e);
      if (n == 0 || t.node_mat[n] != -1) continue;
      auto& sl = node_slots[n];
      // A slot that already holds this material reuses its copy and counts one more use. The first
      // empty slot creates copy numnp_tot + 1. For example, with numnp 100, node 7 shared by
      // materials 1 and 2 gets copy 101 in the first material-1 element and copy 102 in the first
      // material-2 element.
      for (int s = 0; s < slots; ++s) {
        if (sl[s][0] == mat) {
          entry = sl[s][1];
          ++t.copy_uses[entry];
          break;
        }
        if (sl[s][0] == 0) {
          const int r = ++t.numnp_tot;
          t.copy_of.push_back(n);
          t.copy_uses.push_back(1);
          sl[s] = {mat, r};
          entry = r;
          break;
        }
      }
      // A seventh material at one node keeps the node itself.
    }
  }
}

}  // namespace porvane
