// Nodal atmospheric terms: nothing without a table, the rows against a direct call of the
// model, derivatives against central differences at a time level theta < 1, and the
// vegetation flag.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "boundary/boundary.hpp"
#include "boundary_fixture.hpp"
#include "flux_fixture.hpp"

namespace porvane::boundary::test {

namespace {

// A one-node problem with liquid, gas and temperature, a van Genuchten material and a
// harmonic 14-column table of constant variables.
struct AtmProblem : FluxProblem {
  std::vector<double> atm;
  AtmProblem() : FluxProblem(1, 1, 2, 1, 1, 1, 1, 0), atm(8 * 14, 0.0) {
    const double mean[7] = {20.0, 0.1, 0.6, 300.0, 0.5, 1e-5, 2.0};
    for (int k = 1; k <= 7; ++k) atm[(2 * k - 1) * 8 + 1] = mean[k - 1];
    rd.seq.iordpor = 4;
    depve[3] = 0.4;   // porosity of element 1
    depve[0] = 0.55;  // saturation of element 1 at its node, last converged state
    itycl[5] = 1;     // retention law: van Genuchten
    parcl[5 * 10 + 0] = 0.1;
    parcl[5 * 10 + 2] = 0.4;
    parcl[5 * 10 + 4] = 1.0;
    ifluxnode[0] = 1;
    const double p[23] = {0,   0.7, 0, 0,   2.0, 0.01, 1.0, 1.2, 0.3, 0.1, 1e-3, 1e-6,
                          1.0, 1.0, 1.0, 0, 0,   0,    0,   2.0, 5.0, 0,   0.0};
    for (int k = 1; k <= 22; ++k) P(k, 1) = p[k];
  }
  BcArrays atm_arrays() {
    BcArrays a = arrays();
    a.atmdata = FView<const double, 2>(atm.data(), 8, 14);
    a.atm_read = true;
    return a;
  }
  // Unknowns at both levels; the dependent variables of each level follow them linearly.
  void set(const double* x2, const double* x1) {
    for (int lvl = 0; lvl < 2; ++lvl) {
      const double* x = lvl == 0 ? x2 : x1;
      for (int k = 1; k <= 3; ++k) (lvl == 0 ? u2(1, k) : u(1, k)) = x[k - 1];
      const double lin[4][4] = {{0.012 + 0.002 * x[0] + 0.0004 * x[2], 0.002, 0.0, 0.0004},
                                {1.1 + 0.1 * x[0] + 8.0 * x[1] - 0.003 * x[2], 0.1, 8.0, -0.003},
                                {0.015 + 0.01 * x[1], 0.0, 0.01, 0.0},
                                {1000.0 + 0.45 * x[0] - 0.2 * x[2], 0.45, 0.0, -0.2}};
      for (int v = 0; v < 4; ++v) {
        dv(lvl == 0 ? 2 : 1, v + 1, 1) = lin[v][0];
        for (int dd = 1; dd <= 3; ++dd) dv(2 + dd, v + 1, 1) = lin[v][dd];
      }
    }
  }
  void run(Channels& ch, BoundaryState& st, bool vegetation = false) {
    BcArrays a = atm_arrays();
    GlobalMatrix gm = matrix();
    const int nodes[1] = {1};
    ElementBc el;
    el.iel = 1;
    el.nodes = nodes;
    el.volume = 1.0;
    if (vegetation)
      atm_bc_nodes_ext(ch, rd, a, el, gm, st);
    else
      atm_bc_nodes(ch, rd, a, el, gm, st);
  }
};

}  // namespace

using AtmBcNodes = ScratchChannels;

TEST_F(AtmBcNodes, NothingWithoutTheTable) {
  AtmProblem p;
  const double x[3] = {0.05, 0.12, 18.0};
  p.set(x, x);
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  BcArrays a = p.arrays();  // no atmospheric table read
  GlobalMatrix gm = p.matrix();
  const int nodes[1] = {1};
  ElementBc el;
  el.nodes = nodes;
  el.volume = 1.0;
  el.iel = 1;
  element_boundary_terms(ch(), p.rd, a, el, gm, st);
  p.P(20, 1) = 6.0;
  element_boundary_terms(ch(), p.rd, a, el, gm, st);
  for (double g : p.grhs) EXPECT_EQ(g, 0.0);
  EXPECT_EQ(st.root_uptake_flag, 0);
}

TEST_F(AtmBcNodes, RowsAreTheModelFlowsTimesTheBoundaryShare) {
  AtmProblem p;
  const double x[3] = {0.05, 0.12, 18.0};
  p.set(x, x);
  p.dist[0] = 2.5;  // D(1, 1): the node's share of the boundary length
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  p.run(ch(), st);
  // The model at the same state (theta = 1: the new level; saturation from the material).
  AtmNodeState s;
  s.pl = x[0];
  s.pg = x[1];
  s.t = x[2];
  flow::RetentionMemory mem;
  flow::RetentionInput in{x[0], x[1], x[2], 0.4, {}};
  s.sl = flow::retention_curve(1, flow::LawParams{std::span<const double>(p.parcl).subspan(50, 10)},
                               flow::LawParams{std::span<const double>(p.parcl).subspan(650, 10)}, in,
                               flow::LawRequest::all(), 0, mem);
  s.omega = {p.dv(2, 1, 1), 0.002, 0.0, 0.0004};
  s.rhog = {p.dv(2, 2, 1), 0.1, 8.0, -0.003};
  AtmContext c;
  c.atmdata = FView<const double, 2>(p.atm.data(), 8, 14);
  AtmModelState ms;
  flow::HeatLawMemory heat;
  const AtmFlows f = atm_boundary(ch(), c, std::span<const double>(p.pflux).first(40), 0.0, 10.0, s,
                                  ms, heat);
  EXPECT_NEAR(p.rhs(1, 1), 2.5 * f.water.value, 1e-12 * std::abs(f.water.value));
  EXPECT_NEAR(p.rhs(1, 2), 2.5 * f.air.value, 1e-12 * std::abs(f.air.value));
  EXPECT_NEAR(p.rhs(1, 3), 2.5 * f.energy.value, 1e-12 * std::abs(f.energy.value));
}

// The saturation of an atmospheric node is that of the element's own retention curve, the
// one the flow takes: P1 = 0.05 MPa with the element's retention factors (2, 1, 1) gives the
// rows and the matrix of P1 = 0.1 MPa without factors, bit for bit (0.05 x 2 is 0.1 to the
// last bit); P1 = 0.05 MPa without factors changes them.
TEST_F(AtmBcNodes, SaturationOfTheElementsRetentionFactors) {
  auto terms = [&](double p1, double factor) {
    AtmProblem p;
    p.rd.info.theta = 0.7;
    const double x1[3] = {0.02, 0.1, 16.0};
    const double x0[3] = {0.05, 0.12, 18.0};
    p.set(x0, x1);
    p.parcl[5 * 10 + 0] = p1;
    const int ndim = p.rd.dims.ndim;
    p.elfactor[static_cast<std::size_t>(ndim)] = factor;
    p.elfactor[static_cast<std::size_t>(ndim + 1)] = p.elfactor[static_cast<std::size_t>(ndim + 2)] =
        factor > 0.0 ? 1.0 : 0.0;
    flow::LawMemory laws;
    AtmModelState atm;
    BoundaryState st(laws, atm);
    p.run(ch(), st);
    return std::pair{p.grhs, p.gmat};
  };
  const auto plain = terms(0.1, 0.0), scaled = terms(0.05, 2.0), other = terms(0.05, 0.0);
  EXPECT_TRUE(scaled.first == plain.first) << "rows";
  EXPECT_TRUE(scaled.second == plain.second) << "matrix";
  EXPECT_FALSE(other.first == plain.first);
  EXPECT_FALSE(other.second == plain.second);
}

TEST_F(AtmBcNodes, DerivativesAgreeWithCentralDifferencesAtThetaBelowOne) {
  for (bool vegetation : {false, true}) {
    AtmProblem p;
    p.rd.info.theta = 0.7;
    if (vegetation) {
      const double q[19] = {0, 2.0, 0.1, 1.0, 100.0, 1.0, 50.0, 500.0, 0, 0.2,
                            0.4, 0.95, 0, 0, 1.0, 0.5, 0.001, 1.0, 1.0};
      for (int k = 1; k <= 18; ++k) p.P(k, 1) = q[k];
      p.P(20, 1) = 6.0;
    }
    const double x1[3] = {0.02, 0.1, 16.0};
    const double x0[3] = {0.05, 0.12, 18.0};
    flow::LawMemory laws;
    AtmModelState atm;
    BoundaryState st(laws, atm);
    p.set(x0, x1);
    p.clear();
    p.run(ch(), st, vegetation);
    GlobalMatrix gm = p.matrix();
    double jac[3][3];
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) jac[r - 1][k - 1] = gm.entry(r, k);
    for (int k = 1; k <= 3; ++k) {
      const double h = k == 3 ? 1e-4 : 1e-7;
      double rp[3], rm[3];
      for (int sgn : {1, -1}) {
        double x[3] = {x0[0], x0[1], x0[2]};
        x[k - 1] += sgn * h;
        p.set(x, x1);
        p.clear();
        p.run(ch(), st, vegetation);
        for (int r = 1; r <= 3; ++r) (sgn == 1 ? rp : rm)[r - 1] = p.rhs(1, r);
      }
      for (int r = 1; r <= 3; ++r) {
        const double fd = -(rp[r - 1] - rm[r - 1]) / (2 * h);
        EXPECT_NEAR(jac[r - 1][k - 1], fd, 1e-5 * (1.0 + std::abs(fd)))
            << "row " << r << " column " << k << (vegetation ? " vegetation" : "");
      }
    }
    EXPECT_EQ(st.root_uptake_flag, vegetation ? 1 : 0);
  }
}

}  // namespace porvane::boundary::test
