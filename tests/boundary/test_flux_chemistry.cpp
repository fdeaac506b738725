// Components carried by the boundary flows: the chemistry runtime's totals (ioptxws = 4) and
// the older chemistry's species (ioptxws = 3), through a chemistry of fixed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../chemistry/legacy/legacy_fixture.hpp"
#include "base/work_arrays.hpp"
#include "boundary/flux_bc.hpp"
#include "chemistry/legacy_chemistry.hpp"
#include "boundary_fixture.hpp"
#include "flux_fixture.hpp"

namespace porvane::boundary::test {

namespace {

// Chemistry of node 1 and of the boundary water 7 (key -7) with two components; the derivatives of
// every group are the matrix [[1, 2], [3, 4]] (column-major) times a factor per group.
class FixedChemistry : public BoundaryChemistry {
 public:
  int num_components() const override { return 2; }
  void get_com(int index, std::string_view group, std::span<double> t) override {
    const auto& v = totals.at(std::to_string(index) + std::string(group));
    t[0] = v[0];
    t[1] = v[1];
  }
  // The waters are kept apart from the nodes, so that a water read as a node (or the
  // reverse) finds no values.
  void water_com(int index, std::string_view group, std::span<double> t) override {
    get_com(-index, group, t);
  }
  void get_der_com(int, std::string_view group, std::span<double> d) override {
    const double f = group == "liq" ? 1.0 : 10.0;
    for (int i = 0; i < 4; ++i) d[i] = f * (i + 1);
  }
  LegacyChemRecord legacy_record(int node) override {
    EXPECT_EQ(node, 1);
    return {conc_node, flags, FView<const double, 2>(u.data(), 2, 3)};
  }
  LegacyChemRecord legacy_water(int type) override {
    EXPECT_EQ(type, 7);
    return {conc_water, flags, FView<const double, 2>(u.data(), 2, 3)};
  }
  std::map<std::string, std::vector<double>> totals{{"1liq", {1.0, 2.0}},
                                                    {"1gas", {0.5, 0.1}},
                                                    {"-7liq", {3.0, 4.0}},
                                                    {"-7gas", {0.2, 0.3}}};
  // Three species: the first two are the components, the third counts for both.
  std::vector<double> conc_node{1.0, 2.0, 0.5}, conc_water{3.0, 4.0, 0.0};
  std::vector<int> flags{1, 1, 1};
  std::vector<double> u{1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
};

struct ChemProblem : FluxProblem {
  FixedChemistry chem;
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st{laws, atm};
  explicit ChemProblem(int ioptxws) : FluxProblem(1, 2, 2, 1, 0, 0, 1, 0) {
    rd.opts.ioptxws = ioptxws;
    add_components(2);
    ifluxnode[0] = 1;
    for (int f : {1, 2}) {
      P(7, f) = 7.0;  // the boundary water
      P(13, f) = 1100.0;
      P(20, f) = 1.0;
    }
    dv(2, 3, 1) = 1000.0;  // liquid density of the node
    st.chemistry = &chem;
  }
  void run(Channels& ch) {
    clear();
    const BcArrays a = arrays();
    GlobalMatrix gm = matrix();
    const int nodes[1] = {1};
    ElementBc el;
    el.nodes = nodes;
    el.volume = 1.0;
    flux_bc(ch, rd, a, el, gm, st);
  }
  double entry(int r, int c) { return matrix().entry(r, c); }
};

}  // namespace

using FluxChemistry = ScratchChannels;

TEST_F(FluxChemistry, LeavingWaterCarriesTheNodeTotalsEnteringWaterTheBoundaryWater) {
  ChemProblem p(4);
  p.P(9, 1) = -2.0;  // 2 leaves
  p.run(ch());
  EXPECT_DOUBLE_EQ(p.rhs(1, 2), -2.0 * 1.0 / 1000.0);
  EXPECT_DOUBLE_EQ(p.rhs(1, 3), -2.0 * 2.0 / 1000.0);
  EXPECT_DOUBLE_EQ(p.entry(2, 2), 2.0 / 1000.0 * 1.0);
  EXPECT_DOUBLE_EQ(p.entry(3, 2), 2.0 / 1000.0 * 2.0);
  EXPECT_DOUBLE_EQ(p.entry(2, 3), 2.0 / 1000.0 * 3.0);
  p.P(9, 1) = 2.0;  // 2 enters with the boundary water
  p.run(ch());
  EXPECT_DOUBLE_EQ(p.rhs(1, 2), 2.0 * 3.0 / 1100.0);
  EXPECT_DOUBLE_EQ(p.rhs(1, 3), 2.0 * 4.0 / 1100.0);
  EXPECT_EQ(p.entry(2, 2), 0.0);
  // A second type on the node adds its own terms to the same block.
  p.ifluxnode[1] = 2;
  p.P(9, 1) = -2.0;
  p.P(9, 2) = -1.0;
  p.run(ch());
  EXPECT_DOUBLE_EQ(p.entry(2, 2), 3.0 / 1000.0);
  // With the seepage law only what leaves carries components.
  p.ifluxnode[1] = 0;
  p.P(9, 1) = 1.0;
  p.P(11, 1) = -1.0;
  p.P(10, 1) = 5.0;
  p.run(ch());
  EXPECT_EQ(p.rhs(1, 2), 0.0);
  EXPECT_EQ(p.rhs(1, 3), 0.0);
}

TEST_F(FluxChemistry, TransferAndRefusalOfWaterWithoutDensity) {
  ChemProblem p(4);
  p.P(12, 1) = 0.1;  // transfer towards the boundary water
  p.P(8, 1) = 0.01;
  p.run(ch());
  EXPECT_DOUBLE_EQ(p.rhs(1, 2), -0.1 * (1.0 - 3.0));
  EXPECT_DOUBLE_EQ(p.entry(3, 3), 0.1 * 4.0);
  p.P(12, 1) = 0.0;
  p.P(13, 1) = 0.0;
  p.P(9, 1) = 1.0;
  EXPECT_THROW(p.run(ch()), RunStop);
  // No flow: nothing is divided.
  p.P(9, 1) = 0.0;
  EXPECT_NO_THROW(p.run(ch()));
}

TEST_F(FluxChemistry, OlderChemistrySumsTheFlaggedSpecies) {
  ChemProblem p(3);
  p.P(9, 1) = -2.0;
  p.run(ch());
  // Component 1: species 1 and 3; component 2: species 2 and 3.  The block is the leaving
  // water times the derivatives of the node's liquid totals that the chemistry gives.
  EXPECT_DOUBLE_EQ(p.rhs(1, 2), -2.0 * (1.0 + 0.5));
  EXPECT_DOUBLE_EQ(p.rhs(1, 3), -2.0 * (2.0 + 0.5));
  EXPECT_DOUBLE_EQ(p.entry(2, 2), 2.0 * 1.0);
  EXPECT_DOUBLE_EQ(p.entry(3, 2), 2.0 * 2.0);
  EXPECT_DOUBLE_EQ(p.entry(2, 3), 2.0 * 3.0);
  EXPECT_DOUBLE_EQ(p.entry(3, 3), 2.0 * 4.0);
  p.chem.flags[2] = 0;
  p.P(9, 1) = 2.0;
  p.run(ch());
  EXPECT_DOUBLE_EQ(p.rhs(1, 2), 2.0 * 3.0);
  EXPECT_DOUBLE_EQ(p.rhs(1, 3), 2.0 * 4.0);
}

// The text-format chemistry at a boundary: a carbonate water (H+, Ca+2 and CO3-2 primary,
// OH- and HCO3- secondary) leaving a node and held towards a boundary water by a large
// transfer coefficient.  The block of the component rows is the derivative of their residual
// with respect to the node's primary concentrations, the secondaries following them by the
// speciation: central differences of the residual, the node speciated at every perturbed state.
TEST_F(FluxChemistry, OlderChemistryBlockMatchesCentralDifferences) {
  chem::legacy::test::LegacyFiles files;
  files.write("case_chem.dat", chem::legacy::test::carbonate_def);
  files.write("case_chem_ini.dat", "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n2 3e-8 2e-3 2e-4 1e-3 0.1\n");
  ChemProblem p(3);
  p.add_components(1);  // the three components of the carbonate water
  p.rd.files.rootname = "case";
  p.rd.dims.nc = 3;
  chemistry::LegacyChemistry legacy;
  WorkArrays wa;
  wa.unk = p.unk;
  wa.unk[1] = 1.0;  // node 1 of chemical type 1
  wa.unk2 = wa.unk;
  legacy.init_chem_dat(files.ch(), p.rd, wa);
  legacy.gather_primaries(p.rd, wa);
  p.unk2 = wa.unk2;
  p.st.chemistry = &legacy;
  for (const double flow : {-2.0, 3.0}) {  // leaving and entering water
    p.P(7, 1) = 2.0;                        // the boundary water: chemical type 2
    p.P(9, 1) = flow;
    p.P(12, 1) = 1e3;  // transfer towards the boundary water
    p.P(13, 1) = 1000.0;
    const auto speciate = [&] {
      wa.unk2 = p.unk2;
      for (int pass = 0; pass < 3; ++pass) legacy.scatter_primaries(p.rd, wa);
    };
    speciate();
    p.run(ch());
    double largest = 0.0;
    std::vector<double> block;
    for (int c = 1; c <= 3; ++c)
      for (int k = 1; k <= 3; ++k) {
        block.push_back(p.entry(1 + c, 1 + k));
        largest = std::max(largest, std::abs(block.back()));
      }
    for (int k = 1; k <= 3; ++k) {
      const double u0 = p.u2(1, 1 + k), h = 1e-6 * u0;
      std::vector<double> plus, minus;
      for (const double x : {u0 + h, u0 - h}) {
        p.u2(1, 1 + k) = x;
        speciate();
        p.run(ch());
        (x > u0 ? plus : minus) = p.grhs;
      }
      p.u2(1, 1 + k) = u0;
      speciate();
      for (int c = 1; c <= 3; ++c) {
        const double fd = -(plus[static_cast<std::size_t>(c)] - minus[static_cast<std::size_t>(c)]) / (2 * h);
        EXPECT_NEAR(block[static_cast<std::size_t>((c - 1) * 3 + k - 1)], fd, 1e-6 * largest)
            << "flow " << flow << ", component " << c << ", primary " << k;
      }
    }
  }
}

}  // namespace porvane::boundary::test
