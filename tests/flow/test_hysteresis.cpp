#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "channels_fixture.hpp"
#include "flow/hysteresis.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {
using Col = std::array<double, mpar>;

// Drying entry 0.5 MPa, wetting entry 0.1 MPa, lambda 0.3, residual coefficient a, Sls 1,
// scanning exponents 1.5 (drying) and 2 (wetting), initial point (0.2 MPa, 0.8).
Col params(double a = 0.0, double sigma0 = 0.0) {
  return Col{0.5, sigma0, 0.3, a, 1.0, 0.1, 1.5, 0.2, 0.8, 2.0};
}

// Main curves (C = 0).
double main_curve(double s, double pe, double lam = 0.3) {
  return std::pow(1.0 + std::pow(s / pe, 1.0 / (1.0 - lam)), -lam);
}

struct Hyst {
  TempChannels tc;
  Col p = params();
  Col q{};
  LawValue at(double s, HystSet& set, LawRequest req = LawRequest::all()) {
    RetentionInput in{0.1 - s, 0.1, 20.0, 0.3, {}};
    return retention_curve_hysteretic(tc.ch(), 20, LawParams{p}, LawParams{q}, in, req, set);
  }
};
}  // namespace

// A drying-wetting-drying cycle in converged steps: the path stays between the main wetting
// and drying curves, is monotonic on each leg, passes through every reversal point, and a
// scanning curve meets the main curve it heads for.
TEST(Hysteresis, ScanningCycleBetweenMainCurves) {
  Hyst h;
  HystSet set{0.2, 0.2, 0.8, 0.8};
  std::vector<double> path;
  for (int i = 1; i <= 30; ++i) path.push_back(0.2 + i * 0.1);      // drying to 3.2
  for (int i = 1; i <= 31; ++i) path.push_back(3.2 - i * 0.1);      // wetting to 0.1
  for (int i = 1; i <= 60; ++i) path.push_back(0.1 + i * 0.1);      // drying to 6.1
  double prev_sl = 0.8, prev_s = 0.2;
  int strictly_between = 0;
  bool was_drying = true;
  for (double s : path) {
    // At a reversal the new scanning curve starts from the reversal saturation.
    const bool drying = s > prev_s;
    if (drying != was_drying) {
      HystSet probe = set;
      const LawValue tiny = h.at(prev_s + (drying ? 1e-9 : -1e-9), probe, LawRequest::values());
      EXPECT_NEAR(tiny.value, prev_sl, 1e-7) << s;
    }
    const LawValue r = h.at(s, set, LawRequest::values());
    was_drying = drying;
    if (r.value > main_curve(s, 0.1) + 1e-3 && r.value < main_curve(s, 0.5) - 1e-3) ++strictly_between;
    EXPECT_GE(r.value, main_curve(s, 0.1) - 1e-12) << s;
    EXPECT_LE(r.value, main_curve(s, 0.5) + 1e-12) << s;
    if (s > prev_s) EXPECT_LE(r.value, prev_sl + 1e-12) << "drying at " << s;
    else EXPECT_GE(r.value, prev_sl - 1e-12) << "wetting at " << s;
    // A converged step: the evaluated point becomes the reversal point.
    set.sl_last = r.value;
    set.s_rev = set.s_last;
    set.sl_rev = set.sl_last;
    prev_sl = r.value;
    prev_s = s;
  }
  EXPECT_GT(strictly_between, 60);  // scanning curves, not the main curves
  // Far along the last drying leg the scanning curve approaches the main drying curve.
  EXPECT_NEAR(prev_sl, main_curve(6.1, 0.5), 0.02);
  EXPECT_GT(main_curve(6.1, 0.5) - prev_sl, 0.0);
}

TEST(Hysteresis, ReversalPointAndBranches) {
  Hyst h;
  // s = s_rev takes the drying branch and returns the reversal saturation.
  HystSet set{0.2, 0.2, 0.8, 0.8};
  EXPECT_NEAR(h.at(0.2, set).value, 0.8, 1e-12);
  // Just below it follows the wetting scanning curve through the same point.
  HystSet w{0.2, 0.2, 0.8, 0.8};
  EXPECT_NEAR(h.at(0.2 - 1e-9, w).value, 0.8, 1e-7);
  // A reversal point above the main drying curve: the main drying curve at once.
  HystSet above{0.2, 0.2, 0.999, 0.999};
  EXPECT_NEAR(h.at(1.0, above).value, main_curve(1.0, 0.5), 1e-14);
  // Below the main wetting curve, wetting follows the main wetting curve.
  HystSet below{2.0, 2.0, 0.05, 0.05};
  EXPECT_NEAR(h.at(1.0, below).value, main_curve(1.0, 0.1), 1e-14);
}

TEST(Hysteresis, SaturatedAndDryEnds) {
  Hyst h;
  HystSet set{-0.3, 0.2, 0.8, 0.7};
  const LawValue wet = h.at(-0.1, set);
  EXPECT_EQ(wet.value, 1.0);
  EXPECT_EQ(set.s_last, 0.0);
  EXPECT_EQ(set.sl_last, 1.0);
  EXPECT_EQ(set.s_rev, 0.0);  // floored
  HystSet dry{0.2, 0.2, 0.8, 0.7};
  EXPECT_EQ(h.at(1500.0, dry).value, 0.0);
  EXPECT_EQ(dry.s_last, 1500.0);
  EXPECT_EQ(dry.sl_last, 0.7);  // unchanged
  // The latest saturation is recorded also when no derivative is asked for, but not in the
  // value-only mode.
  HystSet vo{0.2, 0.2, 0.8, 0.7};
  const LawValue r = h.at(0.5, vo, LawRequest::values());
  EXPECT_EQ(vo.sl_last, 0.7);
  HystSet nf{0.2, 0.2, 0.8, 0.7};
  h.at(0.5, nf, LawRequest{});
  EXPECT_EQ(nf.sl_last, r.value);
}

TEST(Hysteresis, OtherVariantStops) {
  Hyst h;
  HystSet set{0.2, 0.2, 0.8, 0.8};
  RetentionInput in{-0.5, 0.1, 20.0, 0.3, {}};
  EXPECT_THROW(retention_curve_hysteretic(h.tc.ch(), 1, LawParams{h.p}, LawParams{h.q}, in,
                                          LawRequest::all(), set),
               RunStop);
  EXPECT_EQ(h.tc.text(6), "");  // console is standard output, not a file
}

// The state routines over a two-element mesh: initial point, nodal saturations, reversal.
TEST(Hysteresis, StateRoutinesOnAMesh) {
  TempChannels tc;
  const int numnp = 3, numel = 2, nummat = 2, ndve = 8;
  std::vector<int> lnods{1, 2, 2, 3}, nnel{2, 2}, imatel{1, 2}, ihysmat{1, 0};
  std::vector<double> parcl(static_cast<std::size_t>(mpar * nicl * nummat), 0.0);
  std::vector<int> itycl(static_cast<std::size_t>(nicl * nummat), 0);
  auto pv = view<3>(parcl, mpar, nicl, nummat);
  auto tv = view<2>(itycl, nicl, nummat);
  const Col p = params();
  for (int k = 1; k <= mpar; ++k) pv(k, 6, 1) = p[static_cast<std::size_t>(k - 1)];
  tv(6, 1) = 20;
  const Col vg{0.1, 0, 0.3, 0.0, 1.0};
  for (int k = 1; k <= mpar; ++k) pv(k, 6, 2) = vg[static_cast<std::size_t>(k - 1)];
  tv(6, 2) = 1;
  std::vector<double> depve(ndve * numel, 0.0), hysnode(4 * numnp * nummat, 0.0),
      hyselem(4 * numel, 0.0), suct(numel, 0.0);
  FlowParams prm;
  prm.ndf = 1;
  prm.ioptpl = 1;
  prm.iordpl = 1;
  prm.iopthys = 1;
  prm.iordsl = 1;
  prm.iordpor = 5;
  prm.pgcons = 0.1;
  prm.tcons = 20.0;
  prm.epsilon = 1.0;
  HystArrays a;
  a.lnods = view<2>(lnods, 2, numel);
  a.nnel = view<1>(nnel, numel);
  a.imatel = view<1>(imatel, numel);
  a.ihysmat = view<1>(ihysmat, nummat);
  const MaterialModelSet models = MaterialModelSet::read({tv, pv});
  a.models = &models;
  a.depve = view<2>(depve, ndve, numel);
  a.hysnode = view<3>(hysnode, 4, numnp, nummat);
  a.hyselem = view<2>(hyselem, 4, numel);
  a.suctelem = view<1>(suct, numel);

  std::vector<double> unk{-0.1, -0.4, -0.9};  // suctions 0.2, 0.5, 1.0
  hyst_state_init(prm, a, unk);
  EXPECT_EQ(a.hysnode(1, 1, 1), 0.2);
  EXPECT_EQ(a.hysnode(4, 2, 1), 0.8);
  EXPECT_EQ(a.hyselem(3, 1), 0.8);
  EXPECT_EQ(a.hysnode(1, 3, 1), 0.0);  // node 3 belongs to no hysteretic element

  RetentionMemory mem;
  hyst_update_start(tc.ch(), prm, a, 1, unk, mem);
  EXPECT_NEAR(suct[0], 0.35, 1e-15);
  EXPECT_NEAR(suct[1], 0.75, 1e-15);
  EXPECT_NEAR(a.depve(1, 1), 0.8, 1e-12);        // node 1 at its reversal point
  EXPECT_LT(a.depve(2, 1), 0.8);                  // node 2 dried from 0.2 to 0.5
  EXPECT_EQ(a.hysnode(2, 2, 1), 0.5);
  EXPECT_EQ(a.hysnode(1, 2, 1), 0.2);             // reversal kept during the step
  EXPECT_NEAR(a.depve(2, 2), main_curve(1.0, 0.1), 1e-14);  // material 2 is not hysteretic
  EXPECT_EQ(a.hyselem(2, 1), 0.35);               // element set at the mean suction

  std::vector<double> unk2{-0.1, -0.2, -0.9};
  hyst_update_conv(tc.ch(), prm, a, 2, unk, unk2, mem);
  EXPECT_NEAR(a.hysnode(1, 2, 1), 0.3, 1e-15);  // the converged point became the reversal point
  EXPECT_EQ(a.hysnode(3, 2, 1), a.depve(2, 1));
  EXPECT_NEAR(suct[0], 0.25, 1e-15);
}

// ---------------------------------------------------------------------------------------------
// The nodal update shared among threads: every element's saturations, the element sets, the
// element suctions and the latest points of the nodal sets (which the elements of a node
// share, each element evaluating the node with its own factors of the air-entry pressure)
// are the same bit for bit on 1, 2, 4 and 8 threads, the loops shared whatever the element
// count.  A material whose law keeps a value from call to call keeps the loop on one thread.
namespace {

struct HystThreadCase {
  const char* name;
  int ndim;
  int second_variant;  // retention form of material 2 (20: hysteretic too)
};

struct HystMesh {
  int ndim = 2, numnp = 0, numel = 0, mnnel = 0, nummat = 2, ndve = 0;
  std::vector<int> lnods, nnel, imatel, ihysmat;
  std::vector<double> parcl, elanis, depve, hysnode, hyselem, suct;
  std::vector<int> itycl;
  std::vector<double> unk, unk2;
};

// A value in [lo, hi) that depends on i, j and k only.
double spread(int i, int j, int k, double lo, double hi) {
  const unsigned h = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u ^
                     static_cast<unsigned>(k) * 83492791u;
  return lo + (hi - lo) * static_cast<double>(h % 1000u) / 1000.0;
}

// Quadrilaterals (nx x ny) or hexahedra (nx x ny x nz) of alternating materials.
HystMesh hyst_mesh(const HystThreadCase& c) {
  HystMesh m;
  m.ndim = c.ndim;
  const int nx = c.ndim == 2 ? 12 : 5, ny = c.ndim == 2 ? 10 : 4, nz = c.ndim == 2 ? 1 : 4;
  const int px = nx + 1, py = ny + 1, pz = c.ndim == 2 ? 1 : nz + 1;
  m.numnp = px * py * pz;
  m.mnnel = c.ndim == 2 ? 4 : 8;
  auto node = [&](int i, int j, int k) { return 1 + i + px * (j + py * k); };
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        std::vector<int> ns{node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k)};
        if (c.ndim == 3)
          for (int q = 0; q < 4; ++q) ns.push_back(ns[static_cast<std::size_t>(q)] + px * py);
        m.lnods.insert(m.lnods.end(), ns.begin(), ns.end());
        m.nnel.push_back(m.mnnel);
        m.imatel.push_back((i + j + k) % 3 == 0 ? 2 : 1);
      }
  m.numel = static_cast<int>(m.nnel.size());
  m.ihysmat = {1, c.second_variant == 20 ? 1 : 0};
  m.parcl.assign(static_cast<std::size_t>(mpar * nicl * m.nummat), 0.0);
  m.itycl.assign(static_cast<std::size_t>(nicl * m.nummat), 0);
  auto pv = view<3>(m.parcl, mpar, nicl, m.nummat);
  auto tv = view<2>(m.itycl, nicl, m.nummat);
  const Col hyst = params(0.01);
  const Col second = c.second_variant == 20  ? Col{0.3, 0, 0.4, 0.02, 1.0, 0.05, 1.2, 0.2, 0.8, 1.8}
                     : c.second_variant == 4 ? Col{0.1, 1.5, 0.3, 0.0, 1.0}
                                             : Col{0.1, 0, 0.3, 0.0, 1.0};
  for (int k = 1; k <= mpar; ++k) {
    pv(k, 6, 1) = hyst[static_cast<std::size_t>(k - 1)];
    pv(k, 6, 2) = second[static_cast<std::size_t>(k - 1)];
  }
  tv(6, 1) = 20;
  tv(6, 2) = c.second_variant;
  // Factors of P1, P3 and P4 of every element.
  m.elanis.assign(static_cast<std::size_t>((c.ndim + 3) * m.numel), 0.0);
  auto ef = view<2>(m.elanis, c.ndim + 3, m.numel);
  for (int e = 1; e <= m.numel; ++e) {
    ef(c.ndim + 1, e) = spread(e, 1, 0, 0.6, 1.4);
    ef(c.ndim + 2, e) = spread(e, 2, 0, 0.9, 1.1);
    ef(c.ndim + 3, e) = spread(e, 3, 0, 0.5, 1.5);
  }
  m.ndve = m.mnnel + 4;
  m.depve.assign(static_cast<std::size_t>(m.ndve * m.numel), 0.0);
  auto dv = view<2>(m.depve, m.ndve, m.numel);
  for (int e = 1; e <= m.numel; ++e) dv(m.mnnel + 3, e) = spread(e, 4, 0, 0.2, 0.5);  // porosity
  // Reversal points of every set; the latest points other than them.
  m.hysnode.assign(static_cast<std::size_t>(4 * m.numnp * m.nummat), 0.0);
  auto hn = view<3>(m.hysnode, 4, m.numnp, m.nummat);
  for (int mat = 1; mat <= m.nummat; ++mat)
    for (int n = 1; n <= m.numnp; ++n) {
      hn(1, n, mat) = spread(n, mat, 1, 0.0, 2.0);
      hn(2, n, mat) = spread(n, mat, 2, 0.0, 2.0);
      hn(3, n, mat) = spread(n, mat, 3, 0.3, 0.95);
      hn(4, n, mat) = spread(n, mat, 4, 0.3, 0.95);
    }
  m.hyselem.assign(static_cast<std::size_t>(4 * m.numel), 0.0);
  auto he = view<2>(m.hyselem, 4, m.numel);
  for (int e = 1; e <= m.numel; ++e) {
    he(1, e) = spread(e, 5, 0, 0.0, 2.0);
    he(3, e) = spread(e, 6, 0, 0.3, 0.95);
  }
  m.suct.assign(static_cast<std::size_t>(m.numel), 0.0);
  // Suctions from wet (below zero) to dry (1000 MPa and more) at both levels.
  for (int n = 1; n <= m.numnp; ++n) {
    const double s = n % 17 == 0 ? 1500.0 : spread(n, 7, 0, -0.2, 3.0);
    m.unk.push_back(0.1 - s);
    m.unk2.push_back(0.1 - (n % 13 == 0 ? -0.1 : spread(n, 8, 0, 0.0, 3.0)));
  }
  return m;
}

struct HystThreadRun {
  HystMesh m;
  double x45 = 0.0;
};

HystThreadRun hyst_thread_run(const HystThreadCase& c, int threads) {
  HystThreadRun r{hyst_mesh(c)};
  HystMesh& m = r.m;
  TempChannels tc;
  FlowParams prm;
  prm.ndim = m.ndim;
  prm.ndf = 1;
  prm.ioptpl = 1;
  prm.iordpl = 1;
  prm.iopthys = 1;
  prm.iordsl = 1;
  prm.iordpor = m.mnnel + 3;
  prm.pgcons = 0.1;
  prm.tcons = 20.0;
  prm.epsilon = 0.7;
  const MaterialModelSet models =
      MaterialModelSet::read({view<2>(std::as_const(m.itycl), nicl, m.nummat),
                              view<3>(std::as_const(m.parcl), mpar, nicl, m.nummat)});
  HystArrays a;
  a.lnods = view<2>(std::as_const(m.lnods), m.mnnel, m.numel);
  a.nnel = view<1>(std::as_const(m.nnel), m.numel);
  a.imatel = view<1>(std::as_const(m.imatel), m.numel);
  a.ihysmat = view<1>(std::as_const(m.ihysmat), m.nummat);
  a.models = &models;
  a.depve = view<2>(m.depve, m.ndve, m.numel);
  a.elfactor = view<2>(std::as_const(m.elanis), m.ndim + 3, m.numel);
  a.hysnode = view<3>(m.hysnode, 4, m.numnp, m.nummat);
  a.hyselem = view<2>(m.hyselem, 4, m.numel);
  a.suctelem = view<1>(m.suct, m.numel);
  RetentionMemory mem;
  const UpdateThreads team{threads, 1};
  hyst_update_start(tc.ch(), prm, a, 1, m.unk, mem, team);
  hyst_update_conv(tc.ch(), prm, a, 2, m.unk, m.unk2, mem, team);
  hyst_update_start(tc.ch(), prm, a, 3, m.unk2, mem, team);
  r.x45 = mem.x45;
  return r;
}

bool same_hyst_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

class HysteresisThreads : public ::testing::TestWithParam<HystThreadCase> {};

TEST_P(HysteresisThreads, SameStateBitForBitOnAnyThreadCount) {
  const HystThreadCase c = GetParam();
  const HystThreadRun one = hyst_thread_run(c, 1);
  const HystMesh before = hyst_mesh(c);
  // The update did its work: saturations, latest points and suctions written.
  EXPECT_FALSE(same_hyst_bits(one.m.depve, before.depve));
  EXPECT_FALSE(same_hyst_bits(one.m.hysnode, before.hysnode));
  EXPECT_FALSE(same_hyst_bits(one.m.hyselem, before.hyselem));
  EXPECT_FALSE(same_hyst_bits(one.m.suct, before.suct));
  // Elements of one material at a node leave different saturations there, so the order in
  // which they put their latest points matters.
  auto dv = view<2>(std::as_const(one.m.depve), one.m.ndve, one.m.numel);
  auto ln = view<2>(std::as_const(one.m.lnods), one.m.mnnel, one.m.numel);
  std::vector<double> first(static_cast<std::size_t>(one.m.numnp), -1.0);
  int differing = 0;
  for (int e = 1; e <= one.m.numel; ++e) {
    if (one.m.imatel[static_cast<std::size_t>(e - 1)] != 1) continue;
    for (int k = 1; k <= one.m.mnnel; ++k) {
      double& f = first[static_cast<std::size_t>(ln(k, e) - 1)];
      if (f < 0.0)
        f = dv(k, e);
      else if (f != dv(k, e))
        ++differing;
    }
  }
  EXPECT_GT(differing, 0);
  for (int nt : {2, 4, 8}) {
    const HystThreadRun r = hyst_thread_run(c, nt);
    EXPECT_TRUE(same_hyst_bits(r.m.depve, one.m.depve)) << nt << " threads";
    EXPECT_TRUE(same_hyst_bits(r.m.hysnode, one.m.hysnode)) << nt << " threads";
    EXPECT_TRUE(same_hyst_bits(r.m.hyselem, one.m.hyselem)) << nt << " threads";
    EXPECT_TRUE(same_hyst_bits(r.m.suct, one.m.suct)) << nt << " threads";
    EXPECT_EQ(r.x45, one.x45) << nt << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, HysteresisThreads,
    ::testing::Values(HystThreadCase{"quadrilaterals", 2, 1},
                      HystThreadCase{"hexahedra_two_hysteretic_materials", 3, 20},
                      HystThreadCase{"law_memory_stays_on_one_thread", 2, 4}),
    [](const ::testing::TestParamInfo<HystThreadCase>& i) { return std::string(i.param.name); });
