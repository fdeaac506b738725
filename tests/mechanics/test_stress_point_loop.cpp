// The stress-point loop: the stress of a prescribed homogeneous strain on distorted meshes,
// the time levels of the stresses and history variables, the status of a pass (slow and
// failed points, values that are not finite, a singular compliance), the invariants of the
// start-of-step strains, results that do not depend on the thread count, and the non-local
// averages the points receive (after a failed pass, a repeat and a mesh update).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.hpp"
#include "laws/law_fixture.hpp"
#include "elements/strains.hpp"
#include "mechanics/stress_time_levels.hpp"
#include "elastic_test_model.hpp"
#include "stress_point_fixture.hpp"

namespace porvane::mechanics::test {
namespace {

namespace icl = mech::icl;
using porvane::test::hex_patch;
using porvane::test::quad_patch;
using porvane::test::tet_patch;
using porvane::test::triangle_patch;

// Displacement gradient H of the homogeneous strain: u = H x.
constexpr double H[3][3] = {{0.01, 0.004, -0.002}, {0.006, -0.003, 0.005}, {0.001, 0.007, 0.002}};

std::array<double, 3> linear_field(const std::vector<double>& x) {
  std::array<double, 3> u{};
  for (std::size_t a = 0; a < x.size(); ++a)
    for (std::size_t b = 0; b < x.size(); ++b) u[a] += H[a][b] * x[b];
  return u;
}

// The engineering strain of H in the component order xx, yy, zz, xy, yz, zx.
std::array<double, 6> strain_of_h(int ndim) {
  if (ndim == 2) return {H[0][0], H[1][1], 0.0, H[0][1] + H[1][0], 0.0, 0.0};
  return {H[0][0], H[1][1], H[2][2], H[0][1] + H[1][0], H[1][2] + H[2][1], H[2][0] + H[0][2]};
}

struct PatchCase {
  const char* name;
  Patch (*make)();
};

TEST(StressPointLoop, HomogeneousStrainGivesTheElasticStressAtEveryPointInOnePass) {
  const PatchCase cases[] = {
      {"distorted quadrilaterals with stored matrices", [] { return quad_patch(2); }},
      {"distorted quadrilaterals", [] { return quad_patch(4); }},
      {"triangles", triangle_patch},
      {"distorted hexahedra", [] { return hex_patch(); }},
      {"tetrahedra", tet_patch},
  };
  const double e = 100.0, nu = 0.3;
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    StressMesh m(c.make(), 0);
    m.law(1, icl::elasticity, 1, {e, 0.0, nu});
    flow::RetentionMemory mem;
    StressPointMechanics mech(mem);
    mech.start(m.rd);
    ASSERT_EQ(m.call(mech, 1, 1).ifail, 0);  // initial state: nothing integrated
    m.displace(linear_field);
    const StressStatus s = m.call(mech, 2, 2);
    EXPECT_EQ(s.ifail, 0);
    EXPECT_EQ(mech.state().itmax, 1);
    const auto want = isotropic_stress(e, nu, strain_of_h(m.rd.dims.ndim));
    double largest = 0.0;
    for (double x : want) largest = std::max(largest, std::fabs(x));
    const auto sn = m.stress_new();
    for (int el = 1; el <= m.rd.dims.numel; ++el)
      for (int p = 1; p <= m.npts(el); ++p)
        for (int k = 1; k <= 6; ++k)
          EXPECT_NEAR(sn(k, p, el), want[static_cast<std::size_t>(k - 1)], 1e-12 * largest)
              << "element " << el << " point " << p << " component " << k;
    EXPECT_NEAR(s.dsig_max, largest, 1e-12 * largest);
    EXPECT_GE(s.iel_dsig_max, 1);
  }
}

// History values of one point with a distinct value in every slot.
std::vector<double> numbered(int nhv) {
  std::vector<double> h(static_cast<std::size_t>(nhv));
  for (int k = 1; k <= nhv; ++k) h[static_cast<std::size_t>(k - 1)] = 100.0 + k;
  return h;
}

TEST(StressPointTimeLevels, AcceptanceAndResetOfEveryOwner) {
  // (start slot, end slot) pairs of an owner; acceptance copies end to start, the reset start
  // to end, and no other slot changes.
  struct Case {
    const char* owner;
    std::function<void(porvane::mech::test::Material&)> set;
    int igp;
    std::vector<std::pair<int, int>> pairs;
  };
  using porvane::mech::test::Material;
  const int nhv = 20;
  auto pairs_from = [](int a, int last) {
    std::vector<std::pair<int, int>> p;
    for (int k = a; k + 1 <= last; k += 2) p.push_back({k, k + 1});
    return p;
  };
  const std::vector<Case> cases = {
      {"creep variant 11", [](Material& m) { m.law(icl::creep, 11, {}); }, 1,
       {{9, 15}, {10, 16}, {11, 17}, {12, 18}, {13, 19}, {14, 20}}},
      {"second creep variant 3", [](Material& m) { m.law(icl::second_creep, 3, {1.0}); }, 1,
       {{1, 2}}},
      {"elasto-viscoplastic law", [](Material& m) { m.law(icl::evp, 1, {1.0}); }, 1,
       pairs_from(1, nhv)},
      {"elasto-viscoplastic law with creep variant 11",
       [](Material& m) {
         m.law(icl::evp, 1, {1.0});
         m.law(icl::creep, 11, {});
       },
       1, [] {
         std::vector<std::pair<int, int>> p = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
         for (int k = 9; k <= 14; ++k) p.push_back({k, k + 6});
         return p;
       }()},
      {"viscoplastic mechanisms", [](Material& m) { m.law(icl::vp_time, 1, {1.0}); }, 1,
       pairs_from(1, nhv)},
      {"state surface variant 2", [](Material& m) { m.law(icl::state_surface, 2, {}); }, 1,
       pairs_from(1, nhv)},
      {"ARGILLITE", [](Material& m) { m.law(icl::argillite_a, 1, {}); }, 1, pairs_from(1, nhv)},
      {"BExM", [](Material& m) { m.law(icl::bexm, 1, {}); }, 2, pairs_from(1, nhv)},
      {"TP", [](Material& m) { m.law(icl::tp, 1, {}); }, 1,
       [&] {
         std::vector<std::pair<int, int>> p = {{4, 1}, {5, 2}, {6, 3}};
         for (auto q : pairs_from(7, nhv)) p.push_back(q);
         return p;
       }()},
      {"orientation elasticity variant 15", [](Material& m) { m.law(icl::elasticity, 15, {}); }, 2,
       {{1, 2}, {3, 4}, {13, 14}, {15, 16}, {17, 18}, {19, 20}}},
      {"joint elasticity variant 16, second point",
       [](Material& m) { m.law(icl::elasticity, 16, {}); }, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    Material mat;
    mat.law(icl::elasticity, 1, {100.0, 0.0, 0.3});
    c.set(mat);
    std::vector<double> h = numbered(nhv);
    const std::vector<double> before = h;
    accept_history(mat.columns(), FView<double, 1>(h.data(), nhv), c.igp, 7.0);
    std::vector<double> want = before;
    for (auto [start, end] : c.pairs) want[static_cast<std::size_t>(start - 1)] = before[static_cast<std::size_t>(end - 1)];
    EXPECT_EQ(h, want) << "acceptance";
    h = before;
    reset_history(mat.columns(), FView<double, 1>(h.data(), nhv), c.igp);
    want = before;
    for (auto [start, end] : c.pairs) want[static_cast<std::size_t>(end - 1)] = before[static_cast<std::size_t>(start - 1)];
    EXPECT_EQ(h, want) << "reset";
  }
  // The joint's first point also refreshes slot 11 from its gradient block at acceptance.
  Material joint;
  joint.law(icl::elasticity, 16, {});
  std::vector<double> h = numbered(nhv);
  accept_history(joint.columns(), FView<double, 1>(h.data(), nhv), 1, 7.0);
  EXPECT_EQ(h[10], 7.0);
  EXPECT_EQ(h[8], 110.0);  // slot 9 := slot 10
}

TEST(StressPointLoop, AcceptanceRestartResetAndTheFirstIterationOfAStep) {
  StressMesh m(quad_patch(2), 0);
  m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
  m.rd.info.iowit = 2;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem);
  mech.start(m.rd);
  // Initial stresses: the end level starts from them.
  auto st = m.stress();
  for (int el = 1; el <= m.rd.dims.numel; ++el)
    for (int p = 1; p <= m.npts(el); ++p) st(1, p, el, 1) = -1.0;
  m.call(mech, 1, 1);
  EXPECT_EQ(m.stress_new()(1, 1, 1), -1.0);
  m.displace(linear_field);
  const StressStatus first = m.call(mech, 2, 2);
  const std::vector<double> integrated = m.wa.stress_new;

  // A cut of the time step: whatever the failed pass left, the pass starts again from the
  // accepted state and gives the same stresses.
  for (double& x : m.wa.stress_new) x = std::numeric_limits<double>::quiet_NaN();
  const StressStatus again = m.call(mech, 2, 3, 1);
  EXPECT_EQ(again.ifail, 0);
  EXPECT_EQ(m.wa.stress_new, integrated);
  EXPECT_EQ(again.dsig_max, first.dsig_max);
  EXPECT_NE(m.listing().find(" Stress          :    2"), std::string::npos);

  // The next step: the converged stresses become the start level; the changes of the first
  // iteration do not count in the largest stress change.
  const StressStatus next = m.call(mech, 3, 1);
  EXPECT_EQ(next.dsig_max, again.dsig_max);
  for (int el = 1; el <= m.rd.dims.numel; ++el)
    for (int p = 1; p <= m.npts(el); ++p)
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(m.stress()(k, p, el, 1), integrated[static_cast<std::size_t>((el - 1) * 6 * m.rd.dims.mnval + (p - 1) * 6 + k - 1)]);
  // The first iteration of the first step of an interval integrates nothing.
  m.rd.ts.nstep_int0 = 4;
  for (double& x : m.wa.stress_new) x += 1.0;
  const std::vector<double> held = m.wa.stress_new;
  m.call(mech, 4, 1);
  EXPECT_EQ(m.wa.stress_new, held);
}

TEST(StressPointLoop, PointsInTensionAreCountedAtTheFirstIterationOnly) {
  StressMesh m(quad_patch(2), 0);
  m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
  m.rd.info.iowit = 2;
  m.rd.info.pgcons = 0.0;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem);
  mech.start(m.rd);
  // Three points in tension: p' = -s_mean - max(pl, pg) < -0.001.
  auto st = m.stress();
  st(1, 1, 1, 1) = st(2, 1, 1, 1) = st(3, 1, 1, 1) = 0.01;
  st(1, 2, 1, 1) = st(2, 2, 1, 1) = st(3, 2, 1, 1) = 0.01;
  st(1, 1, 2, 1) = 0.01;
  st(1, 1, 3, 1) = 0.002;  // p' = -0.000667: not in tension
  m.call(mech, 1, 1);
  m.call(mech, 2, 1);
  m.call(mech, 2, 2);
  EXPECT_EQ(mech.state().n_tension, 3);
  const std::string out = m.listing();
  const std::string warning = " WARNING: number of stress points with\n p-dash in tension (p.gt.0.001):";
  const auto at = out.find(warning);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(warning, at + 1), std::string::npos);
  EXPECT_NE(out.find("           3", at), std::string::npos);
}

// The warning of the state surface in tension (variant 2) goes to the echo listing after the
// pass, in element order, followed by the point it concerns; the laws repeat it at every
// evaluation, the listing has it once per point and step.
TEST(StressPointLoop, WarningsOfTheLawsOncePerPointAndStep) {
  StressMesh m(quad_patch(2), 4);
  m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
  m.law(1, icl::state_surface, 2, {-0.01, -0.002, 0.0, 5.0});
  m.rd.info.pgcons = 0.0;
  auto st = m.stress();
  for (int el = 1; el <= m.rd.dims.numel; ++el)
    for (int p = 1; p <= m.npts(el); ++p)
      for (int k = 1; k <= 3; ++k) st(k, p, el, 1) = el == 2 && p == 3 ? 0.05 : -0.2;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem);
  mech.start(m.rd);
  m.call(mech, 1, 1);
  const std::string warning =
      " warning: mean stress positive\n in state surface subr. \n Element 2, material 1, point 3\n";
  auto count = [&] {
    const std::string out = m.listing();
    int n = 0;
    for (auto at = out.find(warning); at != std::string::npos; at = out.find(warning, at + 1)) ++n;
    return std::pair{n, out.find(" warning") == out.find(warning)};
  };
  for (int iter = 1; iter <= 3; ++iter) EXPECT_EQ(m.call(mech, 2, iter).ifail, 0);
  EXPECT_EQ(count(), std::pair(1, true)) << m.listing();
  m.call(mech, 3, 1);
  m.call(mech, 3, 2);
  EXPECT_EQ(count(), std::pair(2, true)) << m.listing();
}

TEST(StressPointLoop, StatusOfAPassWithAdvancedPoints) {
  // Element 1 of material 2 goes to the models; the other elements to the basic update.
  struct Case {
    const char* name;
    int model_ifail;
    bool not_finite;
    int want_ifail;
  };
  const Case cases[] = {
      {"converged", 0, false, 0},
      {"slow, with later basic points", 2, false, 2},
      {"failed", 1, false, 1},
      {"stress not finite", 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressMesh m(quad_patch(2), 82, 2);
    m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
    m.law(2, icl::elasticity, 1, {100.0, 0.0, 0.3});
    m.law(2, icl::argillite_a, 1, {100.0, 0.3});
    m.wa.imatel[0] = 2;
    flow::RetentionMemory mem;
    ElasticTestModel model(icl::argillite_a, 2, 3);
    model.status = c.model_ifail;
    model.not_finite = c.not_finite;
    mech::ModelSet set;
    set.table[1] = &model;
    StressPointMechanics mech(mem, set);
    mech.start(m.rd);
    m.call(mech, 1, 1);
    m.displace(linear_field);
    const StressStatus s = m.call(mech, 2, 2);
    EXPECT_EQ(s.ifail, c.want_ifail);
    const bool failed = c.want_ifail == 1;
    EXPECT_EQ(m.listing().find("Convergence problems at element            1") != std::string::npos, failed);
    // A failure ends the pass: the largest change is that of the points before it (none; a
    // failed model leaves the stress of its point).
    if (failed && !c.not_finite) {
      EXPECT_EQ(s.dsig_max, 0.0);
    } else {
      EXPECT_EQ(mech.state().itmax, 5);
    }
  }
}

TEST(StressPointLoop, SingularComplianceStopsTheRunNamingElementAndMaterial) {
  StressMesh m(quad_patch(2), 0, 2);
  m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
  m.law(2, icl::elasticity, 1, {100.0, 0.0, 0.5});
  m.wa.imatel[2] = 2;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem);
  mech.start(m.rd);
  m.call(mech, 1, 1);
  m.displace(linear_field);
  EXPECT_EQ(run_program(*m.ch, [&] { m.call(mech, 2, 2); }), exit_stopped);
  EXPECT_NE(m.listing().find(" Element 3, material 2: the compliance of the mechanical laws is singular"),
            std::string::npos)
      << m.listing();
}

TEST(StressPointLoop, HistoryVariablesTooFewStopTheRun) {
  StressMesh m(quad_patch(2), 4);
  m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
  m.law(1, icl::damage, 1, {0.01});
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem);
  mech.start(m.rd);
  EXPECT_EQ(run_program(*m.ch, [&] { m.call(mech, 1, 1); }), exit_stopped);
  EXPECT_EQ(m.listing(),
            "  Error, nhv should be at least equal 20    \n"
            "  Damage model requires history variables \n"
            "  Execution stops  \n");
}

TEST(StressInvariants, EdgeValues) {
  struct Case {
    std::array<double, 6> v;
    double r1, r2;
  };
  const Case cases[] = {
      {{1, 1, 1, 0, 0, 0}, -3.0, 0.0},
      {{-1, 0, 0, 0, 0, 0}, 1.0, std::sqrt(4.0 / 3.0)},
      {{0, 0, 0, 1, 0, 0}, 0.0, 1.0},
      {{0, 0, 0, 0, 1, 0}, 0.0, 1.0},
      {{0, 0, 0, 0, 0, 1}, 0.0, 1.0},
  };
  // One element of two points per case, with nvalel 1: the second point stays 0.
  for (const Case& c : cases) {
    std::vector<double> v(12, 9.0);
    std::copy(c.v.begin(), c.v.end(), v.begin());
    std::vector<double> r(4, -5.0);
    const std::vector<int> nvalel = {1};
    stress_invariants(view<3>(std::as_const(v), 6, 2, 1), view<1>(nvalel, 1), view<3>(r, 2, 2, 1));
    EXPECT_DOUBLE_EQ(r[0], c.r1);
    EXPECT_DOUBLE_EQ(r[1], c.r2);
    EXPECT_EQ(r[2], 0.0);
    EXPECT_EQ(r[3], 0.0);
  }
}

// An n x n x n grid of distorted hexahedra.
Patch hex_grid(int n) {
  Patch p;
  p.ndim = 3;
  auto id = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        p.nodes.push_back({i + 0.1 * std::sin(1.3 * i + 2.1 * j + 0.7 * k),
                           j + 0.1 * std::cos(0.9 * i + 1.7 * j + 2.3 * k),
                           k + 0.1 * std::sin(2.2 * i + 0.4 * j + 1.1 * k + 0.5)});
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        p.elements.push_back({3,
                              {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                               id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                               id(i, j + 1, k + 1)}});
  return p;
}

TEST(StressPointLoop, ResultsDoNotDependOnTheThreadCount) {
  struct Result {
    std::vector<double> stress_new, hvar;
    StressStatus status;
  };
  auto run = [](int nthreads) {
    StressMesh m(hex_grid(6), 20);
    m.rd.info.nthreads = nthreads;
    m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
    m.law(1, icl::damage, 2, {0.5, 0.0, 0.0, 0.001, 0.01});
    flow::RetentionMemory mem;
    StressPointMechanics mech(mem);
    mech.start(m.rd);
    m.call(mech, 1, 1);
    // A field whose strain varies from point to point, so that the damage does too.
    m.displace([](const std::vector<double>& x) {
      return std::array<double, 3>{0.01 * std::sin(x[0] + 0.5 * x[2]), 0.008 * x[0] * x[1] / 6.0,
                                   -0.004 * std::cos(x[1] - x[2])};
    });
    // Half of it at the start of the step: the damage follows the start-of-step strain.
    for (idx_t i = 1; i <= m.rd.dims.numnu; ++i) m.wa.unk_view(m.rd)(i, 1) = 0.5 * m.wa.unk2_view(m.rd)(i, 1);
    Result r;
    m.call(mech, 2, 2);
    r.status = m.call(mech, 2, 3);
    r.stress_new = m.wa.stress_new;
    r.hvar = m.wa.hvar;
    return r;
  };
  const Result one = run(1), eight = run(8);
  EXPECT_EQ(one.status.ifail, 0);
  EXPECT_EQ(one.stress_new, eight.stress_new);
  EXPECT_EQ(one.hvar, eight.hvar);
  EXPECT_EQ(one.status.dsig_max, eight.status.dsig_max);
  EXPECT_EQ(one.status.iel_dsig_max, eight.status.iel_dsig_max);
  EXPECT_GT(one.status.dsig_max, 0.0);
  // The points were damaged, each by its own strain.
  EXPECT_TRUE(std::any_of(one.hvar.begin(), one.hvar.end(), [](double x) { return x != 0.0; }));
}

}  // namespace
}  // namespace porvane::mechanics::test

namespace porvane::mechanics::test {
namespace {

// A point whose law yields: the laws are evaluated at the current iterate, so the first
// iteration corrects elastically in one pass; at the next, the inelastic strain makes the basic
// update correct the stress three times (the first correction is far above the tolerance), and
// the stress falls back from the elastic one.
TEST(StressPointLoop, YieldingPointsMakeThreePasses) {
  StressMesh m(quad_patch(2), 20);
  m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
  m.law(1, icl::evp, 13, {1.0, 1.0, 0.0, 0.0, 0.1, 30.0});
  m.rd.ts.dtime = 10.0;
  m.rd.info.pgcons = 0.0;
  auto st = m.stress();
  for (int el = 1; el <= m.rd.dims.numel; ++el)
    for (int p = 1; p <= m.npts(el); ++p)
      for (int k = 1; k <= 3; ++k) st(k, p, el, 1) = -0.1;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem);
  mech.start(m.rd);
  m.call(mech, 1, 1);
  m.displace([](const std::vector<double>& x) { return std::array<double, 3>{0.02 * x[1], 0.0, 0.0}; });
  EXPECT_EQ(m.call(mech, 2, 2).ifail, 0);
  EXPECT_EQ(mech.state().itmax, 1);
  const StressStatus s = m.call(mech, 2, 3);
  EXPECT_EQ(s.ifail, 0);
  EXPECT_EQ(mech.state().itmax, 3);
  // Simple shear of 2 %: elastically 0.77 MPa, far beyond the strength.
  const double elastic = isotropic_stress(100.0, 0.3, {0.0, 0.0, 0.0, 0.02, 0.0, 0.0})[3];
  for (int el = 1; el <= m.rd.dims.numel; ++el)
    for (int p = 1; p <= m.npts(el); ++p) {
      EXPECT_TRUE(std::isfinite(m.stress_new()(4, p, el)));
      EXPECT_LT(m.stress_new()(4, p, el), 0.99 * elastic);
    }
}

}  // namespace
}  // namespace porvane::mechanics::test

namespace porvane::mechanics::test {
namespace {

// A rock-model stand-in for the non-local averaging: its hardening measure (history value 2)
// grows by 100 |deps_xx| from the start value (history value 1), and it writes the non-local
// flag and value it received into history values 12 and 14.  A point of element fail_element
// fails after having written them.
class NonlocalProbeModel final : public mech::StressModel {
 public:
  bool selected(const mech::MaterialColumns& mat) const override {
    return mat.variant(icl::argillite) > 0;
  }
  std::vector<std::string> check(const mech::MaterialColumns&, int, int) const override { return {}; }
  mech::ModelUpdate update(const mech::ModelPoint& p) const override {
    mech::ModelUpdate u;
    u.sig_end = p.sig_start;
    p.hv(2) = p.hv(1) + 100.0 * std::fabs(p.deps(1));
    p.hv(12) = p.nl_flag;
    p.hv(14) = p.nl_value;
    if (p.iel == fail_element) u.status = mech::model_failed;
    return u;
  }
  mech::ModelTangent tangent(const mech::TangentPoint&) const override { return {}; }
  int fail_element = 0;
};

// Four four-point quadrilaterals; elements 1 to 3 of a material that takes part in the
// averaging (criterion 6, internal length 0.6), element 4 of one without a length.
struct NonlocalMesh4 {
  StressMesh m{quad_patch(5), 82, 2};
  flow::RetentionMemory mem;
  NonlocalProbeModel model;
  std::unique_ptr<StressPointMechanics> mech;
  NonlocalMesh4() {
    for (int mat = 1; mat <= 2; ++mat) {
      m.law(mat, icl::argillite, 1, {100.0, 0.3});
      m.law(mat, icl::argillite_criterion, 6, {10, 20, 10, 1});
      m.law(mat, 77, 1, {0.01, 0, 0, 0, 0, 0, 0, 0, 0, mat == 1 ? 0.6 : 0.0});
    }
    m.wa.imatel[3] = 2;
    for (const auto& x : m.patch.nodes) m.wa.coord.insert(m.wa.coord.end(), x.begin(), x.end());
    mech::ModelSet set;
    set.table[1] = &model;
    mech = std::make_unique<StressPointMechanics>(mem, set);
    mech->start(m.rd);
    // As the time loop sets the averaging up, then the initial state of the points.
    mech->nonlocal_select(m.rd, m.wa);
    mech->nonlocal_points(m.rd, m.wa);
    mech->nonlocal_weights(m.rd, m.wa);
    m.call(*mech, 1, 1);
    // A measure of its own at every point, as after an earlier step.
    for (int e = 1; e <= 4; ++e)
      for (int k = 1; k <= 4; ++k) m.hvar()(1, k, e) = m.hvar()(2, k, e) = 0.01 * e + 0.003 * k * k;
    mech->nonlocal_average(m.rd, m.wa);
  }
  double measure(int e, int k) { return m.hvar()(2, k, e); }
  // The flag and value each point received in the last pass.
  std::vector<double> received() {
    std::vector<double> v;
    for (int e = 1; e <= 4; ++e)
      for (int k = 1; k <= 4; ++k) {
        v.push_back(m.hvar()(12, k, e));
        v.push_back(m.hvar()(14, k, e));
      }
    return v;
  }
};

std::array<double, 3> small_stretch(const std::vector<double>& x) { return {0.001 * x[0], 0.0, 0.0}; }
std::array<double, 3> large_stretch(const std::vector<double>& x) { return {0.05 * x[0], 0.0, 0.0}; }

TEST(StressPointNonlocal, PointsReceiveTheAveragesOfTheirTable) {
  NonlocalMesh4 t;
  const argillite::NonlocalTable& table = t.mech->nonlocal_table();
  ASSERT_EQ(table.npoints, 12);
  EXPECT_EQ(table.first, (std::vector<int>{1, 5, 9, 0}));
  // The points of a quadrilateral lie round its node mean (the shape values at the four
  // symmetric points add up to 1 for every node), inside the element.
  for (int e = 1; e <= 3; ++e) {
    std::array<double, 2> mean{}, nodes{};
    for (int k = 0; k < 4; ++k) {
      const int node = t.m.wa.lnods_view(t.m.rd)(k + 1, e);
      for (int c = 0; c < 2; ++c) {
        mean[c] += 0.25 * table.coord[usize(4 * (e - 1) + k)][c];
        nodes[c] += 0.25 * t.m.patch.nodes[usize(node - 1)][c];
      }
      EXPECT_EQ(table.coord[usize(4 * (e - 1) + k)][2], 0.0);
    }
    EXPECT_NEAR(mean[0], nodes[0], 1e-12);
    EXPECT_NEAR(mean[1], nodes[1], 1e-12);
  }
  // The averages of the run's measure.
  argillite::NonlocalTable want = table;
  argillite::nonlocal_average(want, [&](int e, int k) { return t.measure(e, k); });
  ASSERT_EQ(table.value, want.value);
  // Not the points' own values: the averaging acts.
  EXPECT_NE(table.value[0], t.measure(1, 1));

  t.m.displace(small_stretch);
  ASSERT_EQ(t.m.call(*t.mech, 2, 2).ifail, 0);
  const NonlocalValues seen = t.mech->nonlocal();
  for (int e = 1; e <= 4; ++e)
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(testing::Message() << "element " << e << ", point " << k);
      const bool takes_part = e <= 3;
      EXPECT_EQ(t.m.hvar()(12, k, e), takes_part ? 1.0 : 0.0);
      EXPECT_EQ(t.m.hvar()(14, k, e), takes_part ? want.value[usize(4 * (e - 1) + k - 1)] : 0.0);
      // The element terms read the same through the service.
      double v = -1.0;
      EXPECT_EQ(seen.at(e, k, v), takes_part);
      if (takes_part) {
        EXPECT_EQ(v, table.value[usize(4 * (e - 1) + k - 1)]);
      }
    }
  // After the pass the run averages the new measure.
  t.mech->nonlocal_average(t.m.rd, t.m.wa);
  argillite::nonlocal_average(want, [&](int e, int k) { return t.measure(e, k); });
  EXPECT_EQ(table.value, want.value);
}

TEST(StressPointNonlocal, AFailedPassThenItsRepeatGiveTheAveragesOfACleanPass) {
  NonlocalMesh4 clean;
  clean.m.displace(small_stretch);
  ASSERT_EQ(clean.m.call(*clean.mech, 2, 2).ifail, 0);

  NonlocalMesh4 cut;
  const std::vector<double> before = cut.mech->nonlocal_table().value;
  cut.m.displace(large_stretch);
  cut.model.fail_element = 3;
  ASSERT_EQ(cut.m.call(*cut.mech, 2, 2).ifail, 1);
  // The run averages after every pass, the failed one too: the partly updated measure.
  cut.mech->nonlocal_average(cut.m.rd, cut.m.wa);
  ASSERT_NE(cut.mech->nonlocal_table().value, before);
  // The step again, with the convergence control's cut.
  cut.model.fail_element = 0;
  cut.m.displace(small_stretch);
  ASSERT_EQ(cut.m.call(*cut.mech, 2, 2, 1).ifail, 0);
  EXPECT_EQ(cut.received(), clean.received());
  EXPECT_EQ(cut.m.wa.hvar, clean.m.wa.hvar);
}

TEST(StressPointNonlocal, AMeshUpdateMovesThePointsAndChangesTheNeighbours) {
  NonlocalMesh4 t;
  const argillite::NonlocalTable before = t.mech->nonlocal_table();
  // The mesh stretched to twice its size: the same shape values, the points twice as far
  // apart, fewer of them within the reach.
  for (double& x : t.m.wa.coord) x *= 2.0;
  t.mech->nonlocal_points(t.m.rd, t.m.wa);
  t.mech->nonlocal_weights(t.m.rd, t.m.wa);
  const argillite::NonlocalTable& after = t.mech->nonlocal_table();
  EXPECT_EQ(after.first, before.first);
  EXPECT_EQ(after.point, before.point);
  int fewer = 0;
  for (int i = 0; i < 12; ++i) {
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(after.coord[usize(i)][c], 2.0 * before.coord[usize(i)][c], 1e-12);
    EXPECT_LE(after.count[usize(i)], before.count[usize(i)]);
    if (after.count[usize(i)] < before.count[usize(i)]) ++fewer;
  }
  EXPECT_GT(fewer, 0);
}

// Without a material that takes part, nothing is averaged and no point gets the flag.
TEST(StressPointNonlocal, NoMaterialTakingPartLeavesTheTableEmpty) {
  StressMesh m(quad_patch(5), 82);
  m.law(1, icl::argillite, 1, {100.0, 0.3});
  m.law(1, icl::argillite_criterion, 6, {10, 20, 10, 1});
  NonlocalProbeModel model;
  mech::ModelSet set;
  set.table[1] = &model;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem, set);
  mech.start(m.rd);
  mech.nonlocal_select(m.rd, m.wa);
  EXPECT_EQ(mech.nonlocal().npoints, 0);
  m.call(mech, 1, 1);
  m.displace(small_stretch);
  ASSERT_EQ(m.call(mech, 2, 2).ifail, 0);
  for (int e = 1; e <= 4; ++e)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(m.hvar()(12, k, e), 0.0);
}

}  // namespace
}  // namespace porvane::mechanics::test
