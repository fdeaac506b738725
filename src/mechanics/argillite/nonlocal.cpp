/*
 * Builds and applies the non-local averaging table in four calls that must come in this order.
 * nonlocal_select marks the participating elements and numbers their points. nonlocal_points fills
 * the coordinates and neighbour counts, and nonlocal_weights stores neighbours and normalised
 * weights in columns sized by the largest count. nonlocal_average then turns a per-point measure
 * into the values that NonlocalTable::at hands back. Each stage reads the sizes the earlier ones
 * left in the shared table.
 */
#include "mechanics/argillite/nonlocal.hpp"

#include <algorithm>
#include <cmath>

#include "mechanics/argillite/argil_records.hpp"

namespace porvane::mechanics::argillite {

namespace {

// The neighbour relation of point i (material mi) to point j (material mj): the same kind of
// material within twice the internal length of i's material.
bool same_kind(const mech::MaterialColumns& a, const mech::MaterialColumns& b) {
  // Only the three column variants are compared, not the internal length. The relation can
  // therefore be one-sided: j may lie within 2 l_i while i lies beyond 2 l_j.
  return a.variant(col::elastic) == b.variant(col::elastic) &&
         a.variant(col::criterion) == b.variant(col::criterion) &&
         a.variant(col::regularisation) == b.variant(col::regularisation);
}

double length(const mech::MaterialColumns& m) { return m.p(10, col::hardening); }

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Calls f(j) for every neighbour j of point i (from 0), in ascending order.
template <typename F>
void for_neighbours(const NonlocalTable& t, const std::vector<NonlocalElement>& elements,
                    const std::vector<mech::MaterialColumns>& materials, int i, F&& f) {
  // point[i][1] is the element counted from 1, while the element's material index counts from 0.
  const auto& mi = materials[elements[t.point[i][1] - 1].material];
  const double reach = 2.0 * length(mi);
  for (int j = 0; j < t.npoints; ++j) {
    if (j == i) continue;
    const auto& mj = materials[elements[t.point[j][1] - 1].material];
    const double r = distance(t.coord[i], t.coord[j]);
    // The callback gets the normalised distance x = r / l_i. With l_i = 0.5 the reach is 1.0, and
    // a point at r = 0.8 is a neighbour with x = 1.6. A point at the same place (r = 0) still
    // counts.
    if (same_kind(mi, mj) && r <= reach) f(j, r / length(mi));
  }
}

}  // namespace

bool NonlocalTable::at(int e, int k, double& v) const {
  v = 0.0;
  // Both e and k count from 1, so point number first[e-1] + k - 1 sits at index first[e-1] + k -
  // 2: with first 5 and k 2 that is value[5]. Without averaging, or for an element that does not
  // take part, v stays 0.
  if (npoints <= 0 || e < 1 || e > static_cast<int>(first.size()) || first[e - 1] <= 0) return false;
  v = value[first[e - 1] + k - 2];
  return true;
}

bool nonlocal_element_type(int ndim, int ltype) {
  if (ndim == 2) return ltype == 1 || ltype == 5 || ltype == 12;
  if (ndim == 3) return ltype == 1 || ltype == 3 || ltype == 33;
  return false;
}

bool nonlocal_material(const mech::MaterialColumns& m) {
  if (m.variant(col::elastic) < 1) return false;
  const int code = m.variant(col::criterion), v76 = m.variant(col::regularisation);
  const bool criterion = (code == 1 && (v76 == 2 || v76 == 3)) || code == 6 || code == 7;
  return criterion && length(m) > 0.0 && m.p(1, 50) == 0.0;
}

void nonlocal_select(NonlocalTable& t, int ndim, const std::vector<NonlocalElement>& elements,
                     const std::vector<mech::MaterialColumns>& materials) {
  t = NonlocalTable{};
  t.first.assign(elements.size(), 0);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const NonlocalElement& el = elements[e];
    if (!nonlocal_element_type(ndim, el.ltype) || !nonlocal_material(materials[el.material]))
      continue;
    // Point numbers run from 1 without gaps: elements of 4 and 3 points get first 1 and 5, and
    // npoints ends at 7.
    t.first[e] = t.npoints + 1;
    t.npoints += el.npoints;
  }
}

void nonlocal_points(NonlocalTable& t, const std::vector<NonlocalElement>& elements,
                     const std::vector<mech::MaterialColumns>& materials,
                     const PointCoordinates& coords) {
  const auto n = static_cast<std::size_t>(t.npoints);
  t.point.assign(n, {0, 0});
  t.coord.assign(n, {0.0, 0.0, 0.0});
  t.count.assign(n, 0);
  t.value.assign(n, 0.0);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    if (t.first[e] <= 0) continue;
    for (int k = 1; k <= elements[e].npoints; ++k) {
      const int i = t.first[e] + k - 2;
      t.point[i] = {k, static_cast<int>(e) + 1};
      t.coord[i] = coords(static_cast<int>(e) + 1, k);
    }
  }
  // This pass only counts neighbours, so that nonlocal_weights can size every column by the
  // largest count.
  t.max_neighbours = 0;
  for (int i = 0; i < t.npoints; ++i) {
    for_neighbours(t, elements, materials, i, [&](int, double) { ++t.count[i]; });
    t.max_neighbours = std::max(t.max_neighbours, t.count[i]);
  }
}

void nonlocal_weights(NonlocalTable& t, const std::vector<NonlocalElement>& elements,
                      const std::vector<mech::MaterialColumns>& materials) {
  const auto size = static_cast<std::size_t>(t.max_neighbours) * t.npoints;
  t.neighbour.assign(size, 0);
  t.weight.assign(size, 0.0);
  for (int i = 0; i < t.npoints; ++i) {
    const std::size_t col = static_cast<std::size_t>(i) * t.max_neighbours;
    int m = 0;
    double sum = 0.0;
    for_neighbours(t, elements, materials, i, [&](int j, double x) {
      t.neighbour[col + m] = j + 1;
      // The raw weight x exp(-x^2) is 0 at x = 0, about 0.368 at x = 1 and about 0.037 at x = 2,
      // the edge of the reach.
      t.weight[col + m] = x * std::exp(-x * x);
      sum += t.weight[col + m];
      ++m;
    });
    // Neighbours that all lie on the point leave no weight: the point keeps its own value.
    if (sum > 0.0)
      for (int k = 0; k < m; ++k) t.weight[col + k] /= sum;
  }
}

void nonlocal_average(NonlocalTable& t, const PointMeasure& measure) {
  for (int i = 0; i < t.npoints; ++i) {
    const std::size_t col = static_cast<std::size_t>(i) * t.max_neighbours;
    double v = 0.0, sum = 0.0;
    for (int k = 0; k < t.count[i]; ++k) {
      const auto& pj = t.point[t.neighbour[col + k] - 1];
      v += t.weight[col + k] * measure(pj[1], pj[0]);
      sum += t.weight[col + k];
    }
    // A point whose weights sum to 0 takes its own measure. Otherwise v is already the average,
    // because the weights were normalised. measure takes the element first, then the point.
    t.value[i] = sum > 0.0 ? v : measure(t.point[i][1], t.point[i][0]);
  }
}

std::array<double, 3> nonlocal_point_coordinates(int ltype, const std::vector<std::array<double, 3>>& x,
                                                 const std::vector<double>& n_at_point) {
  std::array<double, 3> out{0.0, 0.0, 0.0};
  const std::size_t nnode = x.size();
  for (std::size_t a = 0; a < nnode; ++a) {
    // Type 1 uses equal weights 1/nnode, which gives the centroid. Other types need one entry of
    // n_at_point per node.
    const double n = ltype == 1 ? 1.0 / static_cast<double>(nnode) : n_at_point[a];
    for (int c = 0; c < 3; ++c) out[c] += n * x[a][c];
  }
  return out;
}

}  // namespace porvane::mechanics::argillite
