// Element terms of the component transport: the edge cases of one element, the Jacobian
// against central differences of the residual, conservation of a closed domain over many
// steps, and diffusion in a closed strip against the same discrete system written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "transport_fixture.hpp"

using namespace porvane;
using namespace porvane::chem::transport;
using namespace porvane::chem::transport::test;

namespace {

// A chemistry of closed forms in the node's unknowns u (nc of them), with a coupling between
// the components when `react` is set:
//   liquid    L(c) = u_c (1 + react u_next)        gas G(c) = gas u_c
//   immobile  I(c) = retard u_c + react u_c^2      kinetic K(c) = kin0 + kin1 u_c
// the old state the same forms of the unknowns u0 saved by save_old.  Element sources
// (per pore volume) `source` at every node when `per_element` is set.
struct ToyChemistry final : ComponentTotals {
  TransportMesh& m;
  double react = 0, gas = 0, retard = 0, kin0 = 0, kin1 = 0, source = 0;
  bool per_element = false;
  std::vector<double> u0;
  explicit ToyChemistry(TransportMesh& mesh) : m(mesh) { save_old(); }

  void save_old() {
    u0.clear();
    for (int n = 1; n <= m.rd.dims.numnp; ++n)
      for (int c = 1; c <= m.nc; ++c) u0.push_back(m.u(n, c));
  }
  int next(int c) const { return c % m.nc + 1; }
  void forms(const double* u, std::vector<double>& l, std::vector<double>& g,
             std::vector<double>& i) const {
    for (int c = 1; c <= m.nc; ++c) {
      const double x = u[c - 1], y = u[next(c) - 1];
      l[static_cast<std::size_t>(c - 1)] = x * (1 + react * y);
      g[static_cast<std::size_t>(c - 1)] = gas * x;
      i[static_cast<std::size_t>(c - 1)] = retard * x + react * x * x;
    }
  }
  void node_totals(int node, double, double, NodeTotals& t) override {
    const int nc = m.nc;
    std::vector<double> u(static_cast<std::size_t>(nc));
    for (int c = 1; c <= nc; ++c) u[static_cast<std::size_t>(c - 1)] = m.u(node, c);
    forms(u.data(), t.liq, t.gas, t.imm);
    forms(&u0[static_cast<std::size_t>((node - 1) * nc)], t.liq_old, t.gas_old, t.imm_old);
    std::fill(t.dliq.begin(), t.dliq.end(), 0.0);
    std::fill(t.dgas.begin(), t.dgas.end(), 0.0);
    std::fill(t.dimm.begin(), t.dimm.end(), 0.0);
    std::fill(t.dkin.begin(), t.dkin.end(), 0.0);
    const auto at = [&](int c, int k) { return static_cast<std::size_t>((k - 1) * nc + c - 1); };
    for (int c = 1; c <= nc; ++c) {
      const double x = u[static_cast<std::size_t>(c - 1)], y = u[static_cast<std::size_t>(next(c) - 1)];
      t.dliq[at(c, c)] += 1 + react * y;
      t.dliq[at(c, next(c))] += react * x;
      t.dgas[at(c, c)] = gas;
      t.dimm[at(c, c)] = retard + 2 * react * x;
      t.kin[static_cast<std::size_t>(c - 1)] = kin0 + kin1 * x;
      t.dkin[at(c, c)] = kin1;
    }
  }
  bool element_sources(Channels&, const RunData&, const TransportElement&,
                       std::span<const double>, FView<double, 2> q) override {
    if (!per_element) return false;
    for (idx_t i = 1; i <= q.extent(2); ++i)
      for (idx_t c = 1; c <= q.extent(1); ++c) q(c, i) = source * static_cast<double>(c);
    return true;
  }
  // Moles of component c in the mesh: the lumped storage of every element's nodes.
  double moles(int c) {
    double total = 0;
    NodeTotals t;
    t.resize(m.nc);
    for (int e = 1; e <= m.rd.dims.numel; ++e) {
      const double share = m.mesh.vol(e, element_points(m.rd.dims.ndim, m.mesh.ltype[e - 1])) /
                           m.mesh.d.mnnel;
      for (int k = 1; k <= m.mesh.d.mnnel; ++k) {
        const int node = m.mesh.node(k, e);
        node_totals(node, m.por, m.por, t);
        const double s = m.saturation(m.unk2[m.eq(node, 1)]);
        const std::size_t i = static_cast<std::size_t>(c - 1);
        total += share * (m.por * s * t.liq[i] + m.por * (1 - s) * t.gas[i] + t.imm[i]);
      }
    }
    return total;
  }
};

// Two triangles of the unit square, and a four-point quadrilateral, each with two components.
TransportMesh square_triangles() {
  return TransportMesh(2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, {1, 2, 3}}, {1, {1, 3, 4}}}, 2);
}

void fill_unknowns(TransportMesh& m, double base) {
  for (int n = 1; n <= m.rd.dims.numnp; ++n)
    for (int c = 1; c <= m.nc; ++c) m.u(n, c) = base * (1 + 0.3 * n + 0.7 * c * c);
}

TEST(TransportElement, StateAtItsOldStateWithoutFluxesLeavesOnlyTheKineticSource) {
  struct Case {
    const char* name;
    bool per_element;  // sources of the chemistry per element (per pore volume) or per node
  };
  for (const Case c : {Case{"node sources", false}, Case{"element sources", true}}) {
    TransportMesh m(1, strip_nodes(2, 0.5), strip_bars(2), 2);
    m.air = {};  // no molecular diffusion
    ToyChemistry chem(m);
    fill_unknowns(m, 1e-3);
    chem.save_old();
    chem.gas = 0.2;
    chem.retard = 3;
    chem.kin0 = 2e-4;
    chem.source = 5e-5;
    chem.per_element = c.per_element;
    if (c.per_element) chem.kin0 = 0;
    m.assemble(chem);
    const double V = 0.5;
    for (int n = 1; n <= 2; ++n)
      for (int k = 1; k <= 2; ++k) {
        const double want = c.per_element ? 5e-5 * k * m.por * V / 2 : 2e-4 * V / 2;
        EXPECT_NEAR(m.r(n, k), want, 1e-18) << c.name << " node " << n << " component " << k;
      }
  }
}

// The gas moves only with gas pressure solved; its molecular diffusion (the vapour law at the
// element's gas pressure) acts whether it is solved or not; a dispersivity of 1e-20 or less
// disperses nothing.
TEST(TransportElement, GasAdvectionDispersionAndDiffusion) {
  const auto residual = [](int ioptpg, double p1_vapour, double gas_long, double liquid_long) {
    TransportMesh m(1, strip_nodes(2, 0.5), strip_bars(2), 1);
    m.rd.opts.ioptpg = ioptpg;
    m.vapour = {p1_vapour, 2.3, 1.0};
    m.models.dispersion.gas_long = gas_long;
    m.models.dispersion.gas_trans = gas_long;
    m.models.dispersion.liquid_long = liquid_long;
    m.air = {};
    m.ql = {1e-3};
    m.qg = {2e-3};
    ToyChemistry chem(m);
    chem.gas = 0.5;
    m.u(1, 1) = 1.0;
    m.u(2, 1) = 3.0;
    m.assemble(chem);
    return std::vector<double>{m.r(1, 1), m.r(2, 1)};
  };
  // Gas pressure not solved: no gas advection or dispersion, but vapour diffusion.
  const std::vector<double> still = residual(0, 0.0, 0.0, 0.0);
  EXPECT_EQ(residual(0, 0.0, 0.5, 0.0), still);
  const std::vector<double> diffusing = residual(0, 5.9e-6, 0.5, 0.0);
  {
    TransportMesh m(1, strip_nodes(2, 0.5), strip_bars(2), 1);
    const double s = m.saturation(0.0);
    const double tk = m.temp + 273.15;
    const double dg = 5.9e-6 * std::pow(tk, 2.3) / (m.pg_e * 1e6);
    const double k = m.por * (1 - s) * dg / 0.5;  // conductance of the bar: phi (1 - S) D / L
    const double flux = k * 0.5 * (3.0 - 1.0);     // gas totals 0.5 u
    EXPECT_NEAR(diffusing[0] - still[0], flux, 1e-10 * flux);
    EXPECT_NEAR(diffusing[1] - still[1], -flux, 1e-10 * flux);
  }
  // Gas pressure solved: the gas flux carries and disperses.
  EXPECT_NE(residual(1, 0.0, 0.0, 0.0), still);
  EXPECT_NE(residual(1, 0.0, 0.5, 0.0), residual(1, 0.0, 0.0, 0.0));
  // Dispersivities at the threshold.
  EXPECT_EQ(residual(1, 0.0, 1e-20, 0.0), residual(1, 0.0, 0.0, 0.0));
  EXPECT_EQ(residual(0, 0.0, 0.0, 1e-20), still);
  EXPECT_NE(residual(0, 0.0, 0.0, 1e-3), still);
}

// The Jacobian of the element terms is minus the derivative of their residual in the chemical
// unknowns, for every time weighting, with and without the gas, on the supported elements.
TEST(TransportElement, JacobianMatchesCentralDifferences) {
  struct Case {
    const char* name;
    int ndim;
    Coords nodes;
    Elements elements;
    double theta;
    int ioptpg;
  };
  const std::vector<Case> cases = {
      {"bar, theta 1", 1, strip_nodes(3, 0.4), strip_bars(3), 1.0, 0},
      {"bar, theta 0.5, gas", 1, strip_nodes(3, 0.4), strip_bars(3), 0.5, 1},
      {"triangles, theta 0", 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, {1, 2, 3}}, {1, {1, 3, 4}}}, 0.0, 1},
      {"triangles, theta 0.7", 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, {1, 2, 3}}, {1, {1, 3, 4}}}, 0.7, 1},
      {"quadrilateral", 2, {{0, 0}, {1, 0}, {1.2, 1}, {0, 0.8}}, {{5, {1, 2, 3, 4}}}, 0.6, 1},
      {"tetrahedron", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, {1, 2, 3, 4}}}, 1.0, 1},
  };
  for (const Case& c : cases) {
    TransportMesh m(c.ndim, c.nodes, c.elements, 2);
    m.rd.info.theta = c.theta;
    m.rd.opts.ioptpg = c.ioptpg;
    m.models.dispersion.liquid_long = 0.1;
    m.models.dispersion.liquid_trans = 0.02;
    m.models.dispersion.gas_long = 0.2;
    m.models.dispersion.gas_trans = 0.05;
    m.vapour = {5.9e-6, 2.3, 1.0};
    for (std::size_t k = 0; k < m.ql.size(); ++k) {
      m.ql[k] = 1e-3 * (1.0 + static_cast<double>(k));
      m.qg[k] = -2e-3 * (0.5 + static_cast<double>(k));
    }
    ToyChemistry chem(m);
    fill_unknowns(m, 1e-2);
    chem.save_old();
    fill_unknowns(m, 1.3e-2);
    m.u(1, 2) *= 1.7;
    chem.react = 0.8;
    chem.gas = 0.3;
    chem.retard = 2.0;
    chem.kin1 = -1e-3;
    EXPECT_LT(m.jacobian_error(chem, [] {}), 1e-7) << c.name;
    if (c.theta == 0.0) {
      // Without weight on the current state, only the storage couples a node with itself.
      EXPECT_EQ(m.jac(1, 1, 2, 1), 0.0) << c.name;
      EXPECT_NE(m.jac(1, 1, 1, 1), 0.0) << c.name;
    }
  }
}

// Band and block-sparse storage receive the same system; the residual does not depend on it.
TEST(TransportElement, BandAndBlockSparseStorageHoldTheSameSystem) {
  TransportMesh m = square_triangles();
  m.rd.opts.ioptpg = 1;
  m.models.dispersion.liquid_long = 0.1;
  m.ql = {1e-3, 2e-3, -1e-3, 5e-4};
  m.qg = {2e-3, -1e-3, 1e-3, 1e-3};
  ToyChemistry chem(m);
  fill_unknowns(m, 1e-2);
  chem.save_old();
  fill_unknowns(m, 2e-2);
  chem.react = 0.5;
  chem.retard = 1.0;
  m.assemble(chem);
  const std::vector<double> band_rhs = m.grhs;
  std::vector<double> band_j;
  for (int n = 1; n <= 4; ++n)
    for (int c = 1; c <= 2; ++c)
      for (int k = 1; k <= 4; ++k)
        for (int d = 1; d <= 2; ++d) band_j.push_back(m.jac(n, c, k, d));
  m.set_storage(true);
  m.assemble(chem);
  EXPECT_EQ(m.grhs, band_rhs);
  std::size_t i = 0;
  for (int n = 1; n <= 4; ++n)
    for (int c = 1; c <= 2; ++c)
      for (int k = 1; k <= 4; ++k)
        for (int d = 1; d <= 2; ++d) EXPECT_DOUBLE_EQ(m.jac(n, c, k, d), band_j[i++]);
  // The liquid-pressure rows and columns are not touched.
  EXPECT_EQ(m.jac(1, 0, 1, 0), 0.0);
  EXPECT_EQ(m.jac(1, 1, 1, 0), 0.0);
}

// The saturation of the start of the step: stored with liquid pressure solved, the current
// value of the law without (no stored value to read).
TEST(TransportElement, SaturationAtTheStartOfTheStep) {
  struct Case {
    const char* name;
    int iordsl;
  };
  for (const Case c : {Case{"stored", 1}, Case{"no liquid pressure", 0}}) {
    TransportMesh m(1, strip_nodes(2, 1.0), strip_bars(2), 1);
    m.air = {};
    m.rd.seq.iordsl = c.iordsl;
    for (int k = 1; k <= 2; ++k) m.depve[m.idx(1, k)] = 0.5;
    ToyChemistry chem(m);
    m.u(1, 1) = m.u(2, 1) = 2.0;
    chem.save_old();
    m.u(1, 1) = m.u(2, 1) = 3.0;
    m.assemble(chem);
    const double s = m.saturation(0.0);
    const double s0 = c.iordsl > 0 ? 0.5 : s;
    const double a = 1.0 / (1.0 * 2);  // V / (dtime nnel)
    EXPECT_NEAR(m.r(1, 1), -a * m.por * (s * 3.0 - s0 * 2.0), 1e-14) << c.name;
  }
}

// The contents of the start of the step take the porosity of the step before (the element
// variable after the porosity), so that a porosity update between the steps keeps the moles;
// the first step, and an element without a stored porosity, take the current porosity.
TEST(TransportElement, ContentsOfTheStartTakeThePorosityOfTheStepBefore) {
  struct Case {
    const char* name;
    int iordpor, nstep;
    double phi_old;
  };
  for (const Case c : {Case{"later step", 3, 2, 0.2}, Case{"first step", 3, 1, 0.3},
                       Case{"no stored porosity", 0, 2, 0.3}}) {
    TransportMesh m(1, strip_nodes(2, 1.0), strip_bars(2), 1);
    m.air = {};
    m.rd.seq.ndve = 4;
    m.depve.assign(4, 0.0);
    m.depve[0] = m.depve[1] = 0.5;  // the saturations of the start of the step
    m.depve[2] = m.por;              // the porosity now (0.3) and that of the step before
    m.depve[3] = 0.2;
    m.rd.seq.iordpor = c.iordpor;
    m.rd.ts.nstep = c.nstep;
    ToyChemistry chem(m);
    chem.retard = 2.0;  // immobile contents, per unit volume of the medium
    m.u(1, 1) = m.u(2, 1) = 2.0;
    chem.save_old();
    m.u(1, 1) = m.u(2, 1) = 3.0;
    m.assemble(chem);
    const double s = m.saturation(0.0), a = 1.0 / 2;  // V / (dtime nnel)
    EXPECT_NEAR(m.r(1, 1), -a * (m.por * s * 3.0 - c.phi_old * 0.5 * 2.0 + 2.0 * (3.0 - 2.0)),
                1e-14)
        << c.name;
  }
}

// The element's retention factors scale the law for the element's nodes, on a copy: the
// factors (f1, f2, f3) multiply P1, P3 and P4 of the law, so that the terms equal those of the
// scaled law; the material's parameters stay as they were, also for factors (x, 0, 0).
TEST(TransportElement, RetentionFactorsScaleACopy) {
  using Params = std::array<double, 5>;
  const auto run = [](std::array<double, 3> factors, Params p) {
    TransportMesh m(1, strip_nodes(2, 1.0), strip_bars(2), 1);
    m.air = {};
    std::copy(p.begin(), p.end(), m.ret_p.begin());
    m.elfactor = {0.0, factors[0], factors[1], factors[2]};
    ToyChemistry chem(m);
    m.u(1, 1) = m.u(2, 1) = 2.0;
    chem.save_old();
    m.u(1, 1) = m.u(2, 1) = 2.5;
    m.depve[m.idx(1, 1)] = m.depve[m.idx(1, 2)] = 0.9;
    m.assemble(chem);
    return std::make_pair(m.r(1, 1), m.ret_p);
  };
  const Params base{0.1, 0.072, 0.3, 0.05, 1.0};
  const auto scaled = run({2.0, 1.5, 0.4}, base);
  const auto plain = run({0.0, 0.0, 0.0}, {0.2, 0.072, 0.45, 0.02, 1.0});
  EXPECT_NEAR(scaled.first, plain.first, 1e-15 * std::abs(plain.first));
  EXPECT_NE(scaled.first, run({0.0, 0.0, 0.0}, base).first);  // the factors change the terms
  for (std::size_t k = 0; k < base.size(); ++k) EXPECT_EQ(scaled.second[k], base[k]) << k;
  const auto zeroed = run({3.0, 0.0, 0.0}, base);
  for (double p : zeroed.second) EXPECT_TRUE(std::isfinite(p));
  EXPECT_EQ(zeroed.second[0], 0.1);
  EXPECT_EQ(zeroed.second[2], 0.3);
}

// A closed domain keeps its moles over many steps, for a tracer (one Newton iteration) and for
// coupled components (iterated to round-off), whatever flows inside it.
TEST(TransportElement, ClosedDomainKeepsItsMoles) {
  struct Case {
    const char* name;
    double react;
    double theta;
  };
  for (const Case c : {Case{"tracer", 0.0, 1.0}, Case{"coupled", 0.6, 0.5}}) {
    TransportMesh m = square_triangles();
    m.rd.info.theta = c.theta;
    m.rd.opts.ioptpg = 1;
    m.models.dispersion.liquid_long = 0.1;
    m.models.dispersion.liquid_trans = 0.01;
    m.ql = {1e-3, 2e-3, -1e-3, 5e-4};
    m.qg = {2e-3, -1e-3, 1e-3, 1e-3};
    m.vapour = {5.9e-6, 2.3, 1.0};
    m.rd.ts.dtime = 5.0;
    ToyChemistry chem(m);
    chem.react = c.react;
    chem.gas = 0.4;
    chem.retard = 1.5;
    m.u(1, 1) = 1.0;
    m.u(3, 2) = 2.0;
    for (int n = 1; n <= 4; ++n)
      for (int k = 1; k <= 2; ++k) m.u(n, k) += 0.1;
    chem.save_old();
    const double start1 = chem.moles(1), start2 = chem.moles(2);
    for (int step = 1; step <= 40; ++step) {
      EXPECT_LT(m.newton(chem, [] {}, 1e-14), 30) << c.name << " step " << step;
      chem.save_old();
    }
    EXPECT_NEAR(chem.moles(1), start1, 1e-13 * start1) << c.name;
    EXPECT_NEAR(chem.moles(2), start2, 1e-13 * start2) << c.name;
    EXPECT_GT(std::abs(m.u(1, 1) - 1.1), 1e-3) << c.name << ": nothing moved";
  }
}

// Diffusion in a closed strip of bars: every step equals the solution of the lumped system
//   m_i (u_i - u0_i) / dt + sum_j K_ij (theta u_j + (1 - theta) u0_j) = 0,
//   m_i = sum over the bars at i of phi S h / 2,   K of a bar = phi S D / h [1 -1; -1 1],
// solved here; after long enough the strip holds the mean everywhere.
TEST(TransportElement, DiffusionInAClosedStripMatchesTheDiscreteSystem) {
  const int n = 6;
  const double h = 0.2, dt = 20.0, D = 1e-3;
  for (const double theta : {1.0, 0.5}) {
    TransportMesh m(1, strip_nodes(n, h), strip_bars(n), 1);
    m.rd.info.theta = theta;
    m.rd.ts.dtime = dt;
    m.air = {D, 0.0, 1.0};
    ToyChemistry chem(m);
    std::vector<double> u(n, 0.0);
    u[0] = 1.0;
    u[1] = 0.5;
    for (int k = 1; k <= n; ++k) m.u(k, 1) = u[static_cast<std::size_t>(k - 1)];
    chem.save_old();
    const double s = m.saturation(0.0), phi = m.por;
    std::vector<double> mass(n, 0.0);
    for (int e = 1; e < n; ++e) {
      mass[static_cast<std::size_t>(e - 1)] += phi * s * h / 2;
      mass[static_cast<std::size_t>(e)] += phi * s * h / 2;
    }
    const double k = phi * s * D / h;
    double mean = 0, total = 0;
    for (int i = 0; i < n; ++i) {
      mean += mass[static_cast<std::size_t>(i)] * u[static_cast<std::size_t>(i)];
      total += mass[static_cast<std::size_t>(i)];
    }
    mean /= total;
    for (int step = 1; step <= 400; ++step) {
      // The discrete step written out.
      std::vector<double> A(static_cast<std::size_t>(n) * n, 0.0), b(n, 0.0);
      for (int i = 0; i < n; ++i) {
        A[static_cast<std::size_t>(i) * n + i] = mass[static_cast<std::size_t>(i)] / dt;
        b[static_cast<std::size_t>(i)] = mass[static_cast<std::size_t>(i)] / dt * u[static_cast<std::size_t>(i)];
      }
      for (int e = 0; e + 1 < n; ++e) {
        const int i = e, j = e + 1;
        const auto add = [&](int r, int c, double v) { A[static_cast<std::size_t>(r) * n + c] += theta * v; };
        add(i, i, k);
        add(i, j, -k);
        add(j, j, k);
        add(j, i, -k);
        const double flux = (1 - theta) * k * (u[static_cast<std::size_t>(i)] - u[static_cast<std::size_t>(j)]);
        b[static_cast<std::size_t>(i)] -= flux;
        b[static_cast<std::size_t>(j)] += flux;
      }
      u = TransportMesh::dense_solve(A, b, n);
      m.newton(chem, [] {}, 1e-15);
      chem.save_old();
      if (step == 1 || step == 10 || step == 400) {
        for (int i = 1; i <= n; ++i)
          EXPECT_NEAR(m.u(i, 1), u[static_cast<std::size_t>(i - 1)], 1e-13)
              << "theta " << theta << " step " << step << " node " << i;
      }
    }
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(m.u(i, 1), mean, 1e-9) << "node " << i;
  }
}

}  // namespace
