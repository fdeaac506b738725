// Porosity of the elements after a converged step of the reactive transport: the change of
// every element, the floor of its material, and the stop when no solid is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../elements/mesh_fixture.hpp"
#include "base/fatal.hpp"
#include "chemistry/transport/porosity_chem.hpp"

using namespace porvane;
using namespace porvane::test;
using porvane::chem::transport::update_chem_porosity;

namespace {

// Three elements of two materials (floors 0.05 and 0.1) on four nodes, the porosity the
// second element variable of three.
struct PorosityMesh {
  RunData rd;
  WorkArrays wa;
  explicit PorosityMesh(std::vector<double> porosity) {
    Dimensions& d = rd.dims;
    d.numel = 3;
    d.numnp = 4;
    d.mnnel = 3;
    d.nummat = 2;
    rd.seq.ndve = 3;
    rd.seq.iordpor = 2;
    wa.lnods = {1, 2, 3, 2, 3, 0, 3, 4, 1};
    wa.nnel = {3, 2, 3};
    wa.imatel = {1, 2, 1};
    wa.parcl.assign(static_cast<std::size_t>(d.mpar) * d.nicl * d.nummat, 0.0);
    wa.parcl_view(rd)(5, 7, 1) = 0.05;
    wa.parcl_view(rd)(5, 7, 2) = 0.1;
    wa.depve.assign(9, -1.0);
    for (int e = 1; e <= 3; ++e) wa.depve_view(rd)(2, e) = porosity[static_cast<std::size_t>(e - 1)];
  }
  double phi(int e) { return wa.depve_view(rd)(2, e); }
};

}  // namespace

// The change each element receives from its own nodes and porosity, then the floor of its
// material: +0.01 of dissolution, a precipitation that would leave a negative porosity, no
// reaction at a porosity below the floor, and dissolution with no cap short of 1.  The other
// element variables stay as they were.
TEST(ChemPorosity, ChangeAndFloorPerElement) {
  struct Case {
    const char* name;
    std::vector<double> before, change, after;
  };
  const std::vector<Case> cases = {
      {"dissolution", {0.2, 0.3, 0.4}, {0.01, 0.01, 0.01}, {0.21, 0.31, 0.41}},
      {"precipitation", {0.2, 0.3, 0.02}, {-0.5, -0.25, -0.01}, {0.05, 0.1, 0.05}},
      {"no reaction", {0.01, 0.05, 0.3}, {0, 0, 0}, {0.05, 0.1, 0.3}},
      {"strong dissolution", {0.5, 0.3, 0.6}, {0.49, 0.6, 0.3}, {0.99, 0.9, 0.9}},
  };
  for (const Case& c : cases) {
    PorosityMesh m(c.before);
    Channels ch(scratch_dir().string());
    std::vector<std::vector<int>> seen;
    std::vector<double> seen_phi;
    update_chem_porosity(ch, m.rd, m.wa, [&](std::span<const int> nodes, double phi) {
      seen.emplace_back(nodes.begin(), nodes.end());
      seen_phi.push_back(phi);
      return c.change[seen.size() - 1];
    });
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1, 2, 3}, {2, 3}, {3, 4, 1}})) << c.name;
    EXPECT_EQ(seen_phi, c.before) << c.name;
    for (int e = 1; e <= 3; ++e) {
      EXPECT_NEAR(m.phi(e), c.after[static_cast<std::size_t>(e - 1)], 1e-15) << c.name << " " << e;
      EXPECT_EQ(m.wa.depve_view(m.rd)(1, e), -1.0);
      EXPECT_EQ(m.wa.depve_view(m.rd)(3, e), -1.0);
    }
  }
}

// A porosity that reaches 1 stops the run at that element, with its number on the listing.
TEST(ChemPorosity, PorosityReachingOneStops) {
  PorosityMesh m({0.2, 0.7, 0.4});
  const auto dir = scratch_dir();
  {
    Channels ch(dir.string());
    EXPECT_THROW(update_chem_porosity(ch, m.rd, m.wa,
                                      [](std::span<const int>, double phi) { return phi >= 0.7 ? 0.3 : 0.0; }),
                 RunStop);
  }
  EXPECT_EQ(slurp(dir / "fort.111"), " Porosity of element 2 reached 1, stop\n");
  EXPECT_EQ(m.phi(1), 0.2);
  EXPECT_EQ(m.phi(2), 0.7);
  EXPECT_EQ(m.phi(3), 0.4);
}
