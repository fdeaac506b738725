// The balance equations of whole elements: a transient conduction problem whose discrete
// solution is known exactly, hydrostatic and linear-pressure patches, the Jacobian against
// central differences of the residual, and the conservation of the flux terms.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "flow_problem.hpp"

namespace porvane::flow::test {
namespace {

using std::numbers::pi;

// A bar of n elements on [0, len].
FlowProblem bar(int n, double len, const FlowOptions& o) {
  std::vector<std::vector<double>> nodes;
  std::vector<std::pair<int, std::vector<int>>> els;
  for (int i = 0; i <= n; ++i) nodes.push_back({len * i / n});
  for (int i = 1; i <= n; ++i) els.push_back({1, {i, i + 1}});
  return FlowProblem(1, nodes, els, o);
}

// A 3 x 3 node patch of four distorted quadrilaterals (ltype 2) or eight triangles (ltype 1);
// node 5 is the interior node.
FlowProblem patch(bool triangles, const FlowOptions& o) {
  const std::vector<std::vector<double>> nodes{{0.0, 0.0}, {1.0, 0.0},  {2.0, 0.0},
                                               {0.0, 1.1}, {1.27, 0.83}, {2.1, 1.0},
                                               {0.0, 2.0}, {0.9, 2.2},  {2.0, 2.0}};
  std::vector<std::pair<int, std::vector<int>>> els;
  const std::array<std::array<int, 4>, 4> q{{{1, 2, 5, 4}, {2, 3, 6, 5}, {4, 5, 8, 7}, {5, 6, 9, 8}}};
  for (auto& c : q) {
    if (triangles) {
      els.push_back({1, {c[0], c[1], c[2]}});
      els.push_back({1, {c[0], c[2], c[3]}});
    } else {
      els.push_back({2, {c[0], c[1], c[2], c[3]}});
    }
  }
  return FlowProblem(2, nodes, els, o);
}

// Constant solid and liquid properties for the closed-form checks.
void constant_solid(FlowProblem& fp) {
  fp.par(3, 10) = 0.0;  // no thermal expansion of the solid
  fp.par(7, 10) = 0.0;  // nor compressibility
}

// ---------------------------------------------------------------------------------------------
// Transient conduction in a bar without boundary terms: the mode cos(pi x / L) of the lumped
// scheme decays by exactly 1/(1 + dt lam_h) per step (theta = 1) or (1 - dt lam_h/2)/(1 +
// dt lam_h/2) (theta = 1/2), lam_h = 4 kappa/h^2 sin^2(pi h/(2L)), and the mean stays T0.
struct HeatCase {
  double theta;
  const char* name;
};
class HeatConduction : public ::testing::TestWithParam<HeatCase> {};

TEST_P(HeatConduction, CosineModeDecaysByTheDiscreteFactor) {
  const HeatCase c = GetParam();
  const int n = 10;
  const double len = 1.0, h = len / n, lam = 2.0, rho = 2700.0, cs = 1000.0, t0 = 15.0, amp = 3.0;
  FlowOptions o;
  o.iopttemp = 1;
  o.theta = c.theta;
  o.epsilon = c.theta;
  o.dtime = 1.0e5;
  FlowProblem fp = bar(n, len, o);
  constant_solid(fp);
  fp.par(1, 10) = cs;
  fp.par(2, 10) = rho;
  fp.geometry();
  fp.set_elements(0.0, 0.0, lam, lam);
  const int dof = fp.rd.seq.iordt;
  for (int i = 1; i <= n + 1; ++i) fp.u_old(i, dof) = fp.u_new(i, dof) = t0 + amp * std::cos(pi * (i - 1) * h / len);

  const double kappa = lam / (rho * cs);
  const double lh = 4.0 * kappa / (h * h) * std::pow(std::sin(pi * h / (2.0 * len)), 2);
  const double x = o.dtime * lh;
  const double factor = c.theta == 1.0 ? 1.0 / (1.0 + x) : (1.0 - 0.5 * x) / (1.0 + 0.5 * x);
  double a = amp;
  for (int step = 1; step <= 3; ++step) {
    fp.start_of_step();
    ASSERT_EQ(fp.assemble(), 0);
    ASSERT_EQ(fp.solve(), 0);
    for (int i = 1; i <= n + 1; ++i) fp.u_new(i, dof) += fp.grhs[static_cast<std::size_t>(fp.eq(i, dof) - 1)];
    // The problem is linear: one Newton iteration leaves no residual.
    fp.assemble();
    for (double r : fp.grhs) EXPECT_NEAR(r, 0.0, 1e-9 * rho * cs * h * amp / o.dtime);
    a *= factor;
    double mean = 0.0;
    for (int i = 1; i <= n + 1; ++i) {
      const double ti = fp.u_new(i, dof);
      EXPECT_NEAR(ti, t0 + a * std::cos(pi * (i - 1) * h / len), 1e-10 * amp) << "step " << step << " node " << i;
      mean += (i == 1 || i == n + 1 ? 0.5 : 1.0) * ti;
    }
    EXPECT_NEAR(mean / n, t0, 1e-10 * amp);
    for (int i = 1; i <= n + 1; ++i) fp.u_old(i, dof) = fp.u_new(i, dof);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, HeatConduction,
                         ::testing::Values(HeatCase{1.0, "implicit"}, HeatCase{0.5, "midpoint"}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Patches: a hydrostatic pressure gives no residual whatever the relative permeability, and a
// linear pressure without gravity leaves the interior node in balance.
struct PatchCase {
  bool triangles;
  bool gravity;
  double p0;         // pressure level (negative: unsaturated)
  int relperm;       // variant of law 14 (with p5 = 0: constant 1)
  double relperm_p5;
  const char* name;
};
class PressurePatch : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PressurePatch, ResidualVanishes) {
  const PatchCase c = GetParam();
  FlowOptions o;
  o.ioptpl = 1;
  FlowProblem fp = patch(c.triangles, o);
  fp.par(2, 15) = 0.0;  // incompressible, isothermal liquid: constant density
  fp.par(3, 15) = 0.0;
  fp.par(1, 6) = 0.1;
  fp.par(3, 6) = 0.4;
  fp.par(5, 6) = 1.0;
  fp.itycl[13] = c.relperm;
  fp.par(2, 14) = 1.0;
  fp.par(3, 14) = 3.0;
  fp.par(5, 14) = c.relperm_p5;
  fp.geometry();
  fp.set_elements(1e-12, 0.3);
  const double g = 9.81e-6;
  if (c.gravity) fp.grav = {0.0, -g, 0.0, -g};
  const double rho = fp.par(1, 15);
  auto pressure = [&](int node) {
    const double x = fp.coord_of(node, 1), y = fp.coord_of(node, 2);
    return c.gravity ? c.p0 - rho * g * y : c.p0 + 0.01 * x - 0.02 * y;
  };
  const int dof = fp.rd.seq.iordpl;
  for (int i = 1; i <= 9; ++i) fp.u_old(i, dof) = fp.u_new(i, dof) = pressure(i);
  fp.start_of_step();
  ASSERT_EQ(fp.assemble(), 0);
  // Scale: the residual of the same state with the interior node raised by 1 kPa.
  std::vector<double> r0 = fp.grhs;
  fp.u_old(5, dof) += 1e-3;
  fp.u_new(5, dof) += 1e-3;
  fp.start_of_step();
  fp.assemble();
  double scale = 0.0;
  for (double r : fp.grhs) scale = std::max(scale, std::abs(r));
  ASSERT_GT(scale, 0.0);
  for (int i = 1; i <= 9; ++i) {
    if (!c.gravity && i != 5) continue;  // a linear field carries flux out of the patch
    EXPECT_NEAR(r0[static_cast<std::size_t>(i - 1)], 0.0, 1e-9 * scale) << "node " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, PressurePatch,
    ::testing::Values(PatchCase{false, true, 0.05, 1, 0.0, "quad_hydrostatic_saturated"},
                      PatchCase{false, true, -0.3, 6, 1.0, "quad_hydrostatic_unsaturated"},
                      PatchCase{true, true, -0.3, 6, 1.0, "triangle_hydrostatic_unsaturated"},
                      PatchCase{false, false, -0.2, 1, 0.0, "quad_linear"},
                      PatchCase{true, false, 0.05, 1, 0.0, "triangle_linear"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// The Jacobian of the storage, liquid and gas advection and heat conduction terms against
// central differences of the residual, over combinations of the options.  With the gas unknown
// above the vapour pressure (ioptpg = 2) the gas pressure of a node moves with its liquid
// pressure through the vapour pressure, a slope the flow equations leave out: the differences
// then hold, in every liquid-pressure column, the node's gas-unknown column times dpv/dPl.
struct JacCase {
  FlowOptions o;
  const char* name;
};

FlowOptions opts(int pl, int pg, int t, int pc, double eps, double theta, int displ = 0) {
  FlowOptions o;
  o.ioptdispl = displ;
  o.ioptpl = pl;
  o.ioptpg = pg;
  o.iopttemp = t;
  o.ioptpc = pc;
  o.epsilon = eps;
  o.theta = theta;
  o.dtime = 3600.0;
  return o;
}

// Two distorted quadrilaterals and one triangle with laws whose derivatives are all carried.
FlowProblem jacobian_problem(const FlowOptions& o) {
  const std::vector<std::vector<double>> nodes{{0.0, 0.0}, {1.0, 0.1}, {2.1, 0.0}, {0.0, 1.0},
                                               {1.1, 1.2}, {2.0, 0.9}, {1.6, 2.0}};
  std::vector<std::pair<int, std::vector<int>>> els{{2, {1, 2, 5, 4}}, {2, {2, 3, 6, 5}}, {1, {5, 6, 7}}};
  FlowProblem fp(2, nodes, els, o);
  fp.par(1, 6) = 0.1;
  fp.par(3, 6) = 0.4;
  fp.par(5, 6) = 1.0;
  fp.itycl[13] = 6;
  fp.par(2, 14) = 1.0;
  fp.par(3, 14) = 3.0;
  fp.par(5, 14) = 1.0;
  fp.geometry();
  fp.set_elements(1e-13, 0.35, 0.6, 1.8);
  fp.grav = {0.0, -9.81e-6, 0.0, -9.81e-6};
  const FlowParams p = fp.params();
  for (int i = 1; i <= fp.ed.numnp; ++i) {
    const double s = std::sin(1.3 * i), c = std::cos(0.7 * i);
    if (p.ioptpl == 1) {
      double pl_old = -0.15 + 0.05 * s, pl_new = pl_old + 0.01 * c;
      if (p.ioptpc == 1) {
        pl_old -= 0.1;
        pl_new -= 0.1;
      }
      if (p.ioptpc == 2) {
        pl_old = std::tanh(pl_old);
        pl_new = std::tanh(pl_new);
      }
      fp.u_old(i, p.iordpl) = pl_old;
      fp.u_new(i, p.iordpl) = pl_new;
    }
    if (p.gas()) {
      fp.u_old(i, p.iordpg) = 0.1 + 0.01 * c;
      fp.u_new(i, p.iordpg) = 0.105 + 0.012 * s;
    }
    if (p.iopttemp == 1) {
      fp.u_old(i, p.iordt) = 25.0 + 3.0 * c;
      fp.u_new(i, p.iordt) = 26.0 + 2.0 * s;
    }
    if (p.ioptxws == 1 || p.ioptxws == 2) {
      fp.u_old(i, p.iordxws) = 0.01 + 0.002 * c;
      fp.u_new(i, p.iordxws) = 0.012 + 0.003 * s;
    }
    if (p.ioptdispl == 1)
      for (int d = 1; d <= 2; ++d) fp.u_new(i, d) = 1e-4 * std::sin(0.9 * i + d);
  }
  return fp;
}

class Jacobian : public ::testing::TestWithParam<JacCase> {};

TEST_P(Jacobian, MatchesCentralDifferencesOfTheResidual) {
  FlowProblem fp = jacobian_problem(GetParam().o);
  fp.start_of_step();
  ASSERT_EQ(fp.assemble(), 0);
  const int nu = static_cast<int>(fp.rd.dims.numnu);
  std::vector<std::vector<double>> a(static_cast<std::size_t>(nu), std::vector<double>(static_cast<std::size_t>(nu)));
  for (int j = 1; j <= nu; ++j)
    for (int m = 1; m <= nu; ++m) a[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(m - 1)] = fp.entry(j, m);
  std::vector<std::vector<double>> num = a;
  const FlowParams p = fp.params();
  if (p.ioptpg == 2) {
    auto col = [&](int node, int dof) { return static_cast<std::size_t>(fp.eq(node, dof) - 1); };
    for (int k = 1; k <= fp.ed.numnp; ++k) {
      const double pl = fp.u_new(k, p.iordpl), t = p.tcons, h = 1e-6;
      const double dpv = (vapour_pressure_p(pl + h, t, 0.0, 0.0) - vapour_pressure_p(pl - h, t, 0.0, 0.0)) / (2.0 * h);
      for (auto& r : a) r[col(k, p.iordpl)] += dpv * r[col(k, p.iordpg)];
    }
  }
  for (int m = 1; m <= nu; ++m) {
    double& u = fp.unk2[static_cast<std::size_t>(m - 1)];
    const double u0 = u, h = 1e-6 * std::max(0.1, std::abs(u0));
    u = u0 + h;
    fp.assemble();
    const std::vector<double> gp = fp.grhs;
    u = u0 - h;
    fp.assemble();
    u = u0;
    for (int j = 1; j <= nu; ++j)
      num[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(m - 1)] =
          -(gp[static_cast<std::size_t>(j - 1)] - fp.grhs[static_cast<std::size_t>(j - 1)]) / (2.0 * h);
  }
  // Every unknown, the displacements of the strain coupling included, reaches some balance.
  for (int m = 1; m <= nu; ++m) {
    double colmax = 0.0;
    for (int j = 1; j <= nu; ++j) colmax = std::max(colmax, std::abs(a[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(m - 1)]));
    EXPECT_GT(colmax, 0.0) << "column " << m;
  }
  for (int j = 1; j <= nu; ++j) {
    double rowmax = 0.0;
    for (int m = 1; m <= nu; ++m) rowmax = std::max(rowmax, std::abs(num[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(m - 1)]));
    for (int m = 1; m <= nu; ++m) {
      const double an = a[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(m - 1)];
      const double nm = num[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(m - 1)];
      EXPECT_NEAR(an, nm, 2e-5 * std::max(std::abs(an), std::abs(nm)) + 1e-7 * rowmax)
          << "row " << j << " column " << m;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, Jacobian,
    ::testing::Values(JacCase{opts(1, 0, 0, 0, 1.0, 1.0), "liquid"},
                      JacCase{opts(1, 0, 0, 0, 0.6, 0.7), "liquid_weighted"},
                      JacCase{opts(1, 0, 0, 2, 1.0, 1.0), "liquid_tanh_unknown"},
                      JacCase{opts(1, 0, 1, 0, 0.5, 0.5), "liquid_heat"},
                      JacCase{opts(0, 0, 1, 0, 1.0, 1.0), "heat"},
                      JacCase{opts(0, 1, 0, 0, 1.0, 1.0), "gas"},
                      JacCase{opts(1, 1, 0, 0, 0.8, 1.0), "two_phase"},
                      JacCase{opts(1, 1, 0, 1, 1.0, 1.0), "two_phase_suction_unknown"},
                      JacCase{opts(1, 2, 0, 0, 0.8, 1.0), "gas_above_vapour"},
                      JacCase{opts(1, 2, 0, 1, 1.0, 1.0), "suction_unknown_gas_above_vapour"},
                      JacCase{opts(1, 2, 0, 1, 0.6, 0.8), "suction_unknown_gas_above_vapour_weighted"},
                      JacCase{opts(1, 1, 1, 0, 0.7, 0.6), "two_phase_heat"},
                      JacCase{opts(1, 0, 1, 0, 0.8, 1.0, 1), "liquid_heat_strain_coupling"},
                      JacCase{opts(1, 1, 0, 0, 1.0, 1.0, 1), "two_phase_strain_coupling"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Conservation: with no boundary terms the flux terms add up to nothing over the nodes, so the
// sum of each balance's residual is minus the total storage change.
TEST(Conservation, HeatOnlyResidualSumIsMinusTheStoredEnergyChange) {
  FlowOptions o = opts(0, 0, 1, 0, 1.0, 1.0);
  FlowProblem fp = jacobian_problem(o);
  const FlowParams p = fp.params();
  fp.par(3, 10) = 0.0;  // constant solid density and specific heat
  fp.par(7, 10) = 0.0;
  fp.start_of_step();
  ASSERT_EQ(fp.assemble(), 0);
  // Lumped volumes of the nodes and the energy change rho_s c_s (1 - por) dT.
  const double rc = fp.par(2, 10) * fp.par(1, 10) * (1.0 - 0.35);
  double stored = 0.0, sum = 0.0;
  for (int iel = 1; iel <= fp.ed.numel; ++iel) {
    const FlowElement e = fp.element(iel, p);
    for (int node : e.nodes) stored += e.ve / e.n * rc * (fp.u_new(node, p.iordt) - fp.u_old(node, p.iordt)) / o.dtime;
  }
  for (int i = 1; i <= fp.ed.numnp; ++i) sum += fp.grhs[static_cast<std::size_t>(fp.eq(i, p.iordt) - 1)];
  EXPECT_NEAR(sum, -stored, 1e-10 * std::abs(stored));
}

struct ConservationCase {
  int temp;
  bool transport;  // vapour, dissolved air and salt with their diffusion and dispersion
  int ioptxws;
  const char* name;
  int ioptpc = 0;
};
class Conservation : public ::testing::TestWithParam<ConservationCase> {};

TEST_P(Conservation, FluxTermsCancelOverTheNodesInEveryBalance) {
  const ConservationCase c = GetParam();
  {
    const int temp = c.temp;
    FlowOptions o = opts(1, 1, temp, c.ioptpc, 0.7, 0.6);
    o.ioptxws = c.ioptxws;
    if (c.transport) {
      o.ioptxwg = 0;
      o.ioptxal = 0;
      o.ioptxhl = 1;
    }
    FlowProblem fp = jacobian_problem(o);
    if (c.transport) {
      fp.par(1, 8) = 0.3;  // dispersivities of the liquid and of the gas
      fp.par(2, 8) = 0.1;
      fp.par(6, 8) = 0.5;
      fp.par(7, 8) = 0.2;
      fp.par(4, 8) = 0.2;  // thermal dispersivities
      fp.par(5, 8) = 0.05;
    }
    if (c.ioptxws == 1) fp.par(1, 13) = 1e-3;  // temperature-gradient flux of the solute
    const FlowParams p = fp.params();
    fp.start_of_step();
    ASSERT_EQ(fp.assemble(), 0);
    const std::vector<double> with_flux = fp.grhs;
    fp.set_elements(0.0, 0.35, 1e-300, 1e-300);  // nothing flows, nothing conducts
    fp.par(1, 11) = 1e-300;                      // nothing diffuses
    fp.par(1, 12) = 1e-300;
    fp.par(1, 13) = 0.0;
    fp.assemble();
    for (int dof = 1; dof <= fp.ndf(); ++dof) {
      double s1 = 0.0, s0 = 0.0, scale = 0.0, moved = 0.0;
      for (int i = 1; i <= fp.ed.numnp; ++i) {
        const auto q = static_cast<std::size_t>(fp.eq(i, dof) - 1);
        s1 += with_flux[q];
        s0 += fp.grhs[q];
        scale = std::max(scale, std::abs(with_flux[q]));
        moved = std::max(moved, std::abs(with_flux[q] - fp.grhs[q]));
      }
      EXPECT_GT(moved, 1e-6 * scale) << "balance " << dof << " without transport";
      EXPECT_NEAR(s1, s0, 1e-10 * scale) << "balance " << dof;
    }
    (void)p;
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, Conservation,
                         ::testing::Values(ConservationCase{0, false, 0, "two_phase"},
                                           ConservationCase{1, false, 0, "two_phase_heat"},
                                           ConservationCase{1, true, 0, "vapour_air_salt"},
                                           ConservationCase{1, true, 1, "salt_solute"},
                                           ConservationCase{1, false, 2, "dissolved_solute"},
                                           ConservationCase{0, false, 0, "mean_nodal_saturation", -1},
                                           ConservationCase{0, false, 0, "averaged_nodal_relperm", -3},
                                           ConservationCase{0, false, 0, "upwind_relperm", -4}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace porvane::flow::test
