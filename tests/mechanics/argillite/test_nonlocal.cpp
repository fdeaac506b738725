#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/nonlocal.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

// Materials of the averaging: criterion code, ICL 76 variant, internal length.
struct NlMaterials {
  std::deque<Material> held;
  std::vector<mech::MaterialColumns> cols;
  void add(int icrit, int v76, double l, int v71 = 1, double p1_50 = 0.0) {
    Material& m = held.emplace_back();
    m.law(col::elastic, v71, {1000, 0.25});
    m.law(col::criterion, icrit, {});
    m.law(col::regularisation, v76, {});
    m.law(col::hardening, 1, {});
    m.set(10, col::hardening, l);
    m.set(1, 50, p1_50);
    cols.push_back(m.columns());
  }
};

// One-point elements (type 1) at the given x positions, of the given materials.
struct Row {
  std::vector<NonlocalElement> elements;
  std::vector<double> x;
};

Row row(std::vector<double> x, std::vector<int> material) {
  Row r;
  r.x = x;
  for (int m : material) r.elements.push_back({m, 1, 1});
  return r;
}

NonlocalTable build(const Row& r, const NlMaterials& m) {
  NonlocalTable t;
  nonlocal_select(t, 2, r.elements, m.cols);
  nonlocal_points(t, r.elements, m.cols, [&](int e, int) {
    return std::array<double, 3>{r.x[e - 1], 0.0, 0.0};
  });
  nonlocal_weights(t, r.elements, m.cols);
  return t;
}

double weight_of(const NonlocalTable& t, int i, int j) {
  for (int k = 0; k < t.count[i - 1]; ++k)
    if (t.neighbour[(i - 1) * t.max_neighbours + k] == j)
      return t.weight[(i - 1) * t.max_neighbours + k];
  return -1.0;
}

}  // namespace

// The weight (r/l) exp(-(r/l)^2) of each neighbour within 2 l, normalised: with l = 1 the raw
// weights 0.389400 at r = 0.5 and 0.428882 at r = 1/sqrt 2 (the largest), 0 at r = 0; r = 2 is
// a neighbour, 2.0001 is not.
TEST(Nonlocal, Weights) {
  NlMaterials m;
  m.add(6, 0, 1.0);
  const Row r = row({0.0, 0.5, 1 / std::sqrt(2.0), 2.0, -2.0001, 0.0}, {0, 0, 0, 0, 0, 0});
  const NonlocalTable t = build(r, m);
  ASSERT_EQ(t.npoints, 6);
  EXPECT_EQ(t.count[0], 4);  // 0.5, 0.707, 2 and the point on it; not -2.0001
  const double w05 = 0.5 * std::exp(-0.25), w07 = std::sqrt(0.5) * std::exp(-0.5), w2 = 2 * std::exp(-4.0);
  EXPECT_NEAR(w05, 0.389400, 1e-6);
  EXPECT_NEAR(w07, 0.428882, 1e-6);
  const double sum = w05 + w07 + w2;
  EXPECT_NEAR(weight_of(t, 1, 2), w05 / sum, 1e-15);
  EXPECT_NEAR(weight_of(t, 1, 3), w07 / sum, 1e-15);
  EXPECT_NEAR(weight_of(t, 1, 4), w2 / sum, 1e-15);
  EXPECT_EQ(weight_of(t, 1, 6), 0.0);
  EXPECT_EQ(weight_of(t, 1, 5), -1.0);
  EXPECT_EQ(t.count[4], 0);  // -2.0001 reaches nobody
  for (int i : {1, 2, 3, 4, 6}) {
    double s = 0.0;
    for (int k = 0; k < t.count[i - 1]; ++k) s += t.weight[(i - 1) * t.max_neighbours + k];
    EXPECT_NEAR(s, 1.0, 1e-15) << i;
    EXPECT_EQ(weight_of(t, i, i), -1.0) << "never its own neighbour";
  }
}

// A uniform field stays uniform; materials of another kind never average together, even
// within reach; a lone point, and a point whose neighbours all lie on it, keep their own
// value; the reach is that of the point's own material.
TEST(Nonlocal, Averages) {
  NlMaterials m;
  m.add(6, 0, 1.0);
  m.add(7, 0, 1.0);  // another criterion
  m.add(6, 0, 0.1);  // same kind, short length
  const Row r = row({0.0, 0.5, 1.0, 0.6, 10.0, 20.0, 20.0, 1.3}, {0, 0, 0, 1, 0, 0, 0, 2});
  NonlocalTable t = build(r, m);
  nonlocal_average(t, [](int, int) { return 0.25; });
  for (int i = 0; i < t.npoints; ++i) EXPECT_NEAR(t.value[i], 0.25, 1e-15) << i;

  nonlocal_average(t, [](int e, int) { return 0.1 * e; });
  // Point 1: neighbours 2 and 3 (and 8 of the same kind within 2), never 4.
  EXPECT_EQ(weight_of(t, 1, 4), -1.0);
  EXPECT_EQ(t.count[3], 0);
  EXPECT_NEAR(t.value[3], 0.4, 1e-15);   // lone point of its kind
  EXPECT_NEAR(t.value[4], 0.5, 1e-15);   // far from all
  EXPECT_NEAR(t.value[5], 0.6, 1e-15);   // its one neighbour lies on it
  EXPECT_NEAR(t.value[6], 0.7, 1e-15);
  EXPECT_EQ(t.count[7], 0);              // length 0.1: nobody within 0.2
  EXPECT_GT(weight_of(t, 3, 8), 0.0);    // but it is within 2 of point 3

  double v = 0.0;
  EXPECT_TRUE(t.at(2, 1, v));
  EXPECT_EQ(v, t.value[1]);
}

// Which elements take part: the element types of the dimension and the materials with the
// plastic elastic law, criterion 1 with ICL 76 variant 2 or 3, or 6 or 7, a positive internal
// length and P1 of ICL 50 at 0.  The points are numbered element after element.
TEST(Nonlocal, Selection) {
  NlMaterials m;
  m.add(6, 0, 1.0);
  m.add(1, 2, 1.0);
  m.add(1, 1, 1.0);   // code 1 without its option
  m.add(7, 0, 0.0);   // no length
  m.add(7, 0, 1.0, 0);  // no plastic elastic law
  m.add(6, 0, 1.0, 1, 1.0);  // P1 of ICL 50
  std::vector<NonlocalElement> el = {{0, 5, 4}, {1, 12, 3}, {2, 5, 4}, {3, 5, 4},
                                     {4, 5, 4}, {5, 5, 4}, {0, 2, 4}, {0, 1, 1}};
  NonlocalTable t;
  nonlocal_select(t, 2, el, m.cols);
  EXPECT_EQ(t.first, (std::vector<int>{1, 5, 0, 0, 0, 0, 0, 8}));
  EXPECT_EQ(t.npoints, 8);
  nonlocal_select(t, 3, el, m.cols);
  EXPECT_EQ(t.first, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
  double v = 1.0;
  EXPECT_FALSE(t.at(1, 1, v));
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(nonlocal_element_type(3, 33));
  EXPECT_FALSE(nonlocal_element_type(3, 23));
  EXPECT_FALSE(nonlocal_element_type(2, 3));

  // Coordinates: the centroid of a one-point element, the shape functions otherwise.
  const std::vector<std::array<double, 3>> x = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
  const auto c = nonlocal_point_coordinates(1, x, {});
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  EXPECT_DOUBLE_EQ(c[1], 1.0);
  const auto q = nonlocal_point_coordinates(12, x, {0.5, 0.25, 0.25});
  EXPECT_DOUBLE_EQ(q[0], 0.75);
  EXPECT_DOUBLE_EQ(q[1], 0.75);
}
