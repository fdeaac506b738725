// Distorted patches of elements around interior nodes, for the patch tests.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace porvane::test {

struct Patch {
  int ndim = 2;
  std::vector<std::vector<double>> nodes;
  std::vector<std::pair<int, std::vector<int>>> elements;  // (ltype, nodes)
  std::vector<int> interior;                                // interior node numbers
};

// A named patch for the tables of cases.
struct PatchCase {
  const char* name;
  std::function<Patch()> make;
};

namespace patch_detail {
inline double area2(const std::vector<std::vector<double>>& p, int a, int b, int c) {
  return (p[b - 1][0] - p[a - 1][0]) * (p[c - 1][1] - p[a - 1][1]) -
         (p[c - 1][0] - p[a - 1][0]) * (p[b - 1][1] - p[a - 1][1]);
}
inline double vol6(const std::vector<std::vector<double>>& p, int a, int b, int c, int d) {
  double e[3][3];
  const int o[3] = {b, c, d};
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 3; ++x) e[k][x] = p[o[k] - 1][x] - p[a - 1][x];
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
         e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}
// Adds mid-side nodes to straight-sided elements: edges given as corner pairs.
inline int midside(Patch& pt, std::map<std::pair<int, int>, int>& made, int a, int b) {
  auto key = std::minmax(a, b);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  std::vector<double> m(pt.ndim);
  for (int x = 0; x < pt.ndim; ++x) m[x] = (pt.nodes[a - 1][x] + pt.nodes[b - 1][x]) / 2;
  pt.nodes.push_back(m);
  const int id = static_cast<int>(pt.nodes.size());
  made[key] = id;
  return id;
}
}  // namespace patch_detail

// Four distorted quadrilaterals around node 5 (3 x 3 nodes).
inline Patch quad_patch(int ltype) {
  Patch p;
  p.ndim = 2;
  p.nodes = {{0, 0},     {1, 0.1},   {2, 0},   {-0.1, 1}, {1.2, 0.9},
             {2.1, 1.1}, {0, 2},     {0.9, 2.1}, {2, 2}};
  p.elements = {{ltype, {1, 2, 5, 4}}, {ltype, {2, 3, 6, 5}}, {ltype, {4, 5, 8, 7}},
                {ltype, {5, 6, 9, 8}}};
  p.interior = {5};
  return p;
}

// Eight triangles of the same nodes (counter-clockwise).
inline Patch triangle_patch() {
  Patch q = quad_patch(2);
  Patch p;
  p.ndim = 2;
  p.nodes = q.nodes;
  for (auto& e : q.elements) {
    const auto& n = e.second;
    p.elements.push_back({1, {n[0], n[1], n[2]}});
    p.elements.push_back({1, {n[0], n[2], n[3]}});
  }
  p.interior = {5};
  return p;
}

// Straight-sided six-node triangles over the triangle patch.
inline Patch triangle6_patch() {
  Patch p = triangle_patch();
  std::map<std::pair<int, int>, int> made;
  for (auto& e : p.elements) {
    auto c = e.second;
    e = {12, {c[0], c[1], c[2], patch_detail::midside(p, made, c[0], c[1]),
              patch_detail::midside(p, made, c[1], c[2]),
              patch_detail::midside(p, made, c[2], c[0])}};
  }
  return p;
}

// 3 x 3 x 3 nodes of a distorted grid, eight hexahedra around node 14.  With affine = true
// the grid is only sheared and stretched (every hexahedron a parallelepiped of its own).
inline Patch hex_patch(bool affine = false) {
  Patch p;
  p.ndim = 3;
  auto id = [](int i, int j, int k) { return 1 + i + 3 * j + 9 * k; };
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (affine) {
          const double x = i * (i == 2 ? 1.3 : 1.0), y = j * (j == 2 ? 0.8 : 1.0),
                       z = k * (k == 2 ? 1.2 : 1.0);
          p.nodes.push_back({x + 0.3 * y + 0.1 * z, 0.9 * y + 0.2 * z, 1.1 * z + 0.1 * x});
          continue;
        }
        const double s = 0.12;
        p.nodes.push_back({i + s * std::sin(1.3 * i + 2.1 * j + 0.7 * k),
                           j + s * std::cos(0.9 * i + 1.7 * j + 2.3 * k),
                           k + s * std::sin(2.2 * i + 0.4 * j + 1.1 * k + 0.5)});
      }
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        p.elements.push_back({3,
                              {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                               id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                               id(i, j + 1, k + 1)}});
  p.interior = {14};
  return p;
}

// Each hexahedron of the grid split into six tetrahedra (right-handed).
inline Patch tet_patch() {
  Patch h = hex_patch();
  Patch p;
  p.ndim = 3;
  p.nodes = h.nodes;
  p.interior = h.interior;
  constexpr int split[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                               {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  for (auto& e : h.elements) {
    for (auto& s : split) {
      std::vector<int> t = {e.second[s[0]], e.second[s[1]], e.second[s[2]], e.second[s[3]]};
      if (patch_detail::vol6(p.nodes, t[0], t[1], t[2], t[3]) < 0) std::swap(t[1], t[2]);
      p.elements.push_back({1, t});
    }
  }
  return p;
}

inline Patch tet10_patch() {
  Patch p = tet_patch();
  std::map<std::pair<int, int>, int> made;
  constexpr int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
  for (auto& e : p.elements) {
    auto c = e.second;
    std::vector<int> n = c;
    for (auto& ed : edge) n.push_back(patch_detail::midside(p, made, c[ed[0]], c[ed[1]]));
    e = {33, n};
  }
  return p;
}

// Right prisms over the triangle patch, in two layers (interior node 14 in the middle plane).
inline Patch prism_patch(int ltype) {
  Patch t = triangle_patch();
  Patch p;
  p.ndim = 3;
  const double z[3] = {0.0, 1.0, 2.3};
  for (int l = 0; l < 3; ++l)
    for (auto& n : t.nodes) p.nodes.push_back({n[0], n[1], z[l]});
  const int nn = static_cast<int>(t.nodes.size());
  for (int l = 0; l < 2; ++l)
    for (auto& e : t.elements) {
      const auto& c = e.second;
      p.elements.push_back({ltype,
                            {c[0] + l * nn, c[1] + l * nn, c[2] + l * nn, c[0] + (l + 1) * nn,
                             c[1] + (l + 1) * nn, c[2] + (l + 1) * nn}});
    }
  p.interior = {5 + nn};
  return p;
}

}  // namespace porvane::test
