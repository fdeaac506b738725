// Boundary values held by large transfer coefficients in small assembled systems: a steady
// saturated column (uniform and layered) and a semi-infinite bar heated at one end.  The
// element terms of the column and the bar are written out here (linear two-node elements);
// the boundary terms come from flux_bc and the systems are solved by the band LU solver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boundary/flux_bc.hpp"
#include "boundary_fixture.hpp"
#include "flux_fixture.hpp"
#include "system/band_solvers.hpp"

namespace porvane::boundary::test {

namespace {

constexpr double rho_g = 1000.0 * 9.81e-6;  // MPa per metre of water
constexpr double mu = 1e-9;                 // MPa s

// Calls flux_bc for every two-node element of a chain of nodes.
void boundary_terms(Channels& ch, FluxProblem& p, const std::vector<double>& volume) {
  const BcArrays a = p.arrays();
  GlobalMatrix gm = p.matrix();
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  for (int e = 1; e < p.numnp; ++e) {
    const int nodes[2] = {e, e + 1};
    ElementBc el;
    el.iel = e;
    el.nodes = nodes;
    el.volume = volume[e - 1];
    flux_bc(ch, p.rd, a, el, gm, st);
  }
}

// Nodal volumes of a chain: half of each element to each of its nodes.
std::vector<double> chain_volumes(const std::vector<double>& volume) {
  std::vector<double> v(volume.size() + 1, 0.0);
  for (std::size_t e = 0; e < volume.size(); ++e) {
    v[e] += volume[e] / 2;
    v[e + 1] += volume[e] / 2;
  }
  return v;
}

// Steady column of the given layers (thickness, permeability m2), pressures pb at z = 0 and
// pt at the top held by one flux type each; returns the nodal pressures.
std::vector<double> steady_column(Channels& ch, const std::vector<std::pair<double, double>>& layers,
                                  int per_layer, double pb, double pt, std::vector<double>& z,
                                  std::vector<double>& k) {
  z = {0.0};
  k.clear();
  for (auto [h, perm] : layers)
    for (int i = 0; i < per_layer; ++i) {
      z.push_back(z.back() + h / per_layer);
      k.push_back(perm);
    }
  const int n = static_cast<int>(z.size());
  FluxProblem p(n, 2, 1, 1, 0, 0, 2, 1);
  p.coord = z;
  std::vector<double> volume(n - 1);
  for (int e = 0; e < n - 1; ++e) volume[e] = z[e + 1] - z[e];
  p.nodvol = chain_volumes(volume);
  p.ifluxnode[0] = 1;
  p.ifluxnode[n - 1] = 2;
  for (int f : {1, 2}) {
    p.P(10, f) = f == 1 ? pb : pt;
    p.P(11, f) = 1e12;
    p.P(20, f) = 1.0;
  }
  // Darcy element terms: mass flux rho k/mu (dP/dz + rho g) in grhs (minus the residual)
  // and its derivative in the matrix, from the initial state P = 0.
  GlobalMatrix gm = p.matrix();
  for (int e = 1; e < n; ++e) {
    const double c = 1000.0 * k[e - 1] / mu / volume[e - 1];
    const double kd[4] = {c, -c, -c, c};
    const int nodes[2] = {e, e + 1};
    gm.assemble_mat(2, nodes, 1.0, FView<const double, 2>(kd, 2, 2), 1, 1);
    const double gravity = c * rho_g * volume[e - 1];
    p.grhs[e - 1] += gravity;
    p.grhs[e] -= gravity;
  }
  boundary_terms(ch, p, volume);
  std::vector<int> ipiv(n);
  EXPECT_EQ(band_lu_solve(p.sizes, p.gmat, p.grhs, ipiv), 0);
  return p.grhs;  // the correction from P = 0
}

}  // namespace

using HeldColumns = ScratchChannels;

TEST_F(HeldColumns, SteadyColumnHasTheLinearHeadAndTheDarcyFlux) {
  std::vector<double> z, k;
  const double pb = 0.05, pt = -0.01, height = 4.0;
  const auto pl = steady_column(ch(), {{height, 1e-12}}, 20, pb, pt, z, k);
  const double hb = pb / rho_g, ht = pt / rho_g + height;
  for (std::size_t i = 0; i < z.size(); ++i) {
    const double head = hb + (ht - hb) * z[i] / height;
    EXPECT_NEAR(pl[i], (head - z[i]) * rho_g, 1e-9) << i;
  }
  // Darcy flux from the pressures of every element against k rho g dh / (mu H).
  const double q = 1e-12 * rho_g * (hb - ht) / (mu * height);
  for (std::size_t e = 0; e + 1 < z.size(); ++e) {
    const double qe = -1e-12 / mu * ((pl[e + 1] - pl[e]) / (z[e + 1] - z[e]) + rho_g);
    EXPECT_NEAR(qe, q, 1e-8 * std::abs(q)) << e;
  }
}

TEST_F(HeldColumns, LayeredColumnIsPiecewiseLinear) {
  std::vector<double> z, k;
  const double pb = 0.08, pt = 0.0;
  const auto pl = steady_column(ch(), {{1.0, 1e-12}, {2.0, 4e-12}}, 5, pb, pt, z, k);
  // Heads: the flux is continuous, so the head drops in proportion to thickness / k.
  const double hb = pb / rho_g, ht = pt / rho_g + 3.0;
  const double r1 = 1.0 / 1e-12, r2 = 2.0 / 4e-12;
  const double hi = hb - (hb - ht) * r1 / (r1 + r2);  // head at the interface z = 1
  for (std::size_t i = 0; i < z.size(); ++i) {
    const double head = z[i] <= 1.0 ? hb + (hi - hb) * z[i] : hi + (ht - hi) * (z[i] - 1.0) / 2.0;
    EXPECT_NEAR(pl[i], (head - z[i]) * rho_g, 1e-9) << i;
  }
}

TEST_F(HeldColumns, BarHeldAtOneEndFollowsTheErfcSolution) {
  // Bar of 2 m, 400 elements, conductivity 2 W/m/K, heat capacity 2e6 J/m3/K (diffusivity
  // 1e-6 m2/s), initially at 0; T1 = 10 held at x = 0 from t = 0; implicit steps of 60 s to one
  // day.  Tolerance 0.01 (0.1 % of T1) at every node.
  const int ne = 400;
  const double len = 2.0, lambda = 2.0, cap = 2e6, t1 = 10.0, dt = 60.0, tend = 86400.0;
  const int n = ne + 1;
  const double dx = len / ne;
  std::vector<double> volume(ne, dx), t(n, 0.0);
  FluxProblem p(n, 1, 1, 0, 0, 1, 2, 1);
  for (int i = 0; i < n; ++i) p.coord[i] = i * dx;
  p.nodvol = chain_volumes(volume);
  p.ifluxnode[0] = 1;
  p.P(15, 1) = t1;
  p.P(16, 1) = 1e12;
  p.P(20, 1) = 1.0;
  std::vector<int> ipiv(n);
  for (double time = 0.0; time < tend - 1e-6; time += dt) {
    p.rd.ts.time = time;
    p.rd.ts.dtime = dt;
    for (int i = 0; i < n; ++i) p.u(i + 1, 1) = p.u2(i + 1, 1) = t[i];
    p.clear();
    GlobalMatrix gm = p.matrix();
    for (int e = 1; e <= ne; ++e) {
      const double c = lambda / dx, m = cap * dx / 2 / dt;
      const double kd[4] = {c + m, -c, -c, c + m};
      const int nodes[2] = {e, e + 1};
      gm.assemble_mat(2, nodes, 1.0, FView<const double, 2>(kd, 2, 2), 1, 1);
      // Residual of the step at the start value (the storage term is 0 there).
      const double flow = c * (t[e] - t[e - 1]);
      p.grhs[e - 1] += flow;
      p.grhs[e] -= flow;
    }
    boundary_terms(ch(), p, volume);
    ASSERT_EQ(band_lu_solve(p.sizes, p.gmat, p.grhs, ipiv), 0);
    for (int i = 0; i < n; ++i) t[i] += p.grhs[i];
  }
  const double alpha = lambda / cap;
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    const double exact = t1 * std::erfc(i * dx / (2.0 * std::sqrt(alpha * tend)));
    worst = std::max(worst, std::abs(t[i] - exact));
  }
  EXPECT_LT(worst, 0.01);
  EXPECT_NEAR(t[0], t1, 1e-9);
}

}  // namespace porvane::boundary::test
