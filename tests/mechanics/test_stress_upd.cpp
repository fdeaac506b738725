// The stress-point dispatcher with the linear-elastic test model: the conversion to model form
// and back on every path against the basic update of the same elastic material, the start
// stress left untouched, the order of the models, the work-size stop and the flags of a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/fatal.hpp"
#include "flow/ice_pressure.hpp"
#include "mechanics/advanced_models.hpp"
#include "mechanics/argillite/argil_update.hpp"
#include "mechanics/bexm/bexm_integration.hpp"
#include "mechanics/casm/casm_integration.hpp"
#include "mechanics/stress_upd.hpp"
#include "laws/law_fixture.hpp"
#include "elastic_test_model.hpp"
#include "stress_point_fixture.hpp"

namespace porvane::mechanics::test {
namespace {

namespace icl = mech::icl;
using porvane::test::quad_patch;

constexpr int icl_tp_control = 27;
constexpr int icl_rock_effective = 72;

// A patch with the liquid pressure solved (unknown ndim + 1 of every node), its start and end
// values uniform, the gas pressure held at pg, a van Genuchten retention curve.
struct LiquidPatch {
  StressMesh m;
  LiquidPatch(int nhv, double pg, double pl_start, double pl_end, double temp)
      : m(quad_patch(2), nhv) {
    Dimensions& d = m.rd.dims;
    d.ndf = d.ndim + 1;
    d.numnu = static_cast<long long>(d.numnp) * d.ndf;
    m.rd.opts.ioptpl = 1;
    m.rd.seq.iordpl = d.ndim + 1;
    m.rd.info.pgcons = pg;
    m.rd.info.tcons = temp;
    const auto n = static_cast<std::size_t>(d.numnu);
    m.wa.unk.assign(3 * n, 0.0);
    m.wa.unk2.assign(3 * n, 0.0);
    m.wa.grhs.assign(n, 0.0);
    for (int k = 1; k <= d.numnp; ++k) {
      const auto i = static_cast<std::size_t>((k - 1) * d.ndf + d.ndim);
      m.wa.unk[i] = pl_start;
      m.wa.unk2[i] = pl_end;
    }
    m.law(1, icl::retention, 1, {0.1, 0.0, 0.5});
  }
};

std::array<double, 3> shear_field(const std::vector<double>& x) {
  return {1e-3 * x[0] + 2e-3 * x[1], -3e-3 * x[1] + 1e-3 * x[0] * x[1], 0.0};
}

std::vector<double> start_bits(StressMesh& m) { return m.wa.stress; }

TEST(StressPointDispatcher, EveryPathEqualsTheElasticStressOfItsPorePressure) {
  struct Case {
    const char* name;
    double pg, pl_start, pl_end, temp;
    bool freezing, effective;
  };
  const Case cases[] = {
      {"net, liquid above gas", 0.1, 0.3, 0.5, 20.0, false, false},
      {"net, gas above liquid", 0.1, -0.2, -0.4, 20.0, false, false},
      {"net, crossing", 0.1, -0.2, 0.4, 20.0, false, false},
      {"freezing, ice above liquid", 0.1, 0.5, 1.0, -5.0, true, false},
      {"effective", 0.1, -0.2, -0.4, 20.0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The basic update of the elastic material and the dispatcher with the test model of the
    // same moduli, from the same non-zero start stresses.
    LiquidPatch basic(30, c.pg, c.pl_start, c.pl_end, c.temp), adv(30, c.pg, c.pl_start, c.pl_end, c.temp);
    basic.m.law(1, icl::elasticity, 1, {100.0, 0.0, 0.3});
    adv.m.law(1, icl::casm, 1, {100.0, 0.3});
    for (LiquidPatch* p : {&basic, &adv}) {
      if (c.freezing) p->m.law(1, icl::retention, 18, {0.1, 0.0, 0.5});
      for (std::size_t k = 0; k < p->m.wa.stress.size() / 2; ++k)
        p->m.wa.stress[k] = -0.2 - 0.01 * static_cast<double>(k % 7);
    }
    if (c.effective) adv.m.wa.parcl_view(adv.m.rd)(5, icl_rock_effective, 1) = 1.0;
    ElasticTestModel model(icl::casm);
    mech::ModelSet set;
    set.table[3] = &model;
    flow::RetentionMemory mem_b, mem_a;
    StressPointMechanics mb(mem_b), ma(mem_a, set);
    mb.start(basic.m.rd);
    ma.start(adv.m.rd);
    basic.m.call(mb, 1, 1);
    adv.m.call(ma, 1, 1);
    basic.m.displace(shear_field);
    adv.m.displace(shear_field);
    const std::vector<double> before = start_bits(adv.m);
    ASSERT_EQ(basic.m.call(mb, 2, 2).ifail, 0);
    ASSERT_EQ(adv.m.call(ma, 2, 2).ifail, 0);
    ASSERT_EQ(adv.m.call(ma, 2, 3).ifail, 0);
    // The start stress is bit for bit what it was.
    EXPECT_EQ(std::memcmp(before.data(), adv.m.wa.stress.data(), before.size() * sizeof(double)), 0);

    const auto hv = adv.m.hvar();
    const double pg_end = c.freezing ? flow::ice_pressure(c.pl_end, c.temp) : c.pg;
    const double pg_start = c.freezing ? flow::ice_pressure(c.pl_start, c.temp) : c.pg;
    EXPECT_DOUBLE_EQ(hv(10, 1, 1), pg_end);
    EXPECT_DOUBLE_EQ(hv(6, 1, 1), std::max(pg_end - c.pl_end, 0.0));
    EXPECT_DOUBLE_EQ(hv(8, 1, 1), std::max(pg_start - c.pl_start, 0.0));
    EXPECT_GT(hv(2, 1, 1), 0.0);  // the degree of saturation reached the model at both levels
    EXPECT_GT(hv(4, 1, 1), 0.0);
    // The change of the pore pressure removed, against that of the basic update (the change of
    // the pressure that dominates at the end of the step).
    double dp_model = std::max(pg_end, c.pl_end) - std::max(pg_start, c.pl_start);
    if (c.effective) {
      const double pe = c.pg - hv(2, 1, 1) * (c.pg - c.pl_end);
      const double ps = c.pg - hv(4, 1, 1) * (c.pg - c.pl_start);
      dp_model = pe - ps;
    }
    const double dp_basic = c.pl_end >= pg_end ? c.pl_end - c.pl_start : pg_end - pg_start;
    const double shift = dp_basic - dp_model;
    if (c.effective) {
      EXPECT_GT(std::fabs(shift), 1e-3);
    }
    const auto sb = basic.m.stress_new(), sa = adv.m.stress_new();
    for (int e = 1; e <= adv.m.rd.dims.numel; ++e)
      for (int p = 1; p <= adv.m.npts(e); ++p)
        for (int k = 1; k <= 6; ++k)
          EXPECT_NEAR(sa(k, p, e), sb(k, p, e) + (k <= 3 ? shift : 0.0), 1e-10)
              << "element " << e << " point " << p << " component " << k;
  }
}

// The inelastic strain of the laws (tension positive) that a material with elastic or creep laws
// hands the models: the TP model takes it out of its increment (p0* hardens by its volumetric
// part at a zero strain increment) and leaves it sign-changed; another model, or a point without
// the laws, leaves it as it came.
TEST(StressPointDispatcher, InelasticStrainOfTheLawsAsTheModelsLeaveIt) {
  struct Case {
    const char* what;
    bool tp;
    int tp_flag;
    double factor;  // of the strain handed in
  };
  const Case cases[] = {
      {"TP with the laws", true, 1, -1.0},
      {"TP without them", true, 0, 1.0},
      {"test model with the laws", false, 1, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StressMesh m(quad_patch(1), 18);
    if (c.tp) {
      m.law(1, icl::tp, 1, {0.02, 0.0, 1e-6, 0.0, 0.3});
      m.law(1, 23, 1, {0.2, 0.75, 12.5});
      m.law(1, 24, 1, {0.1, 1.0, 1.0});
      m.law(1, 25, 3, {});
      m.law(1, 26, 3, {});
      m.law(1, icl_tp_control, 0, {1e-10, 1e-6, 1e-6, 0.5});
    } else {
      m.law(1, icl::casm, 1, {100.0, 0.3});
    }
    ElasticTestModel test_model(icl::casm);
    mech::ModelSet set;
    if (c.tp)
      set.table[0] = product_models().table[0];
    else
      set.table[3] = &test_model;

    // One quadrilateral point at rest: zero displacement increments, isotropic effective
    // stress 0.2 MPa on the normal line (p0* = 0.2, e = 1), pore pressures 0.1 MPa.
    ElementDims ed;
    ed.ndim = 2;
    ElementInputs e;
    e.pl_end = e.pl_start = e.pg_end = e.pg_start = 0.1;
    e.temp_end = e.temp_start = 20.0;
    e.por = 0.5;
    BasicStep step;
    std::vector<double> b(4 * 8, 0.0), ue(8, 0.0), col(8, 0.0), orient(2, 0.0), work(6 * 80, 0.0);
    std::vector<double> sig(6, 0.0), sig_new(6, 0.0), hv(18, 0.0);
    for (int k = 0; k < 3; ++k) sig[static_cast<std::size_t>(k)] = sig_new[static_cast<std::size_t>(k)] = -0.3;
    hv[3] = 0.2;
    hv[4] = 1.0;
    hv[5] = 1.0;
    AdvancedPoint ap;
    ap.ltype = 2;
    ap.nnode = 4;
    ap.dims = &m.rd.dims;
    ap.step = &step;
    ap.element = &e;
    ap.mat = mech::MaterialColumns::of(m.wa.parcl_view(m.rd), m.wa.itycl_view(m.rd), 1);
    ap.stress_new = FView<double, 1>(sig_new.data(), 6);
    ap.stress = FView<const double, 1>(sig.data(), 6);
    ap.hv = FView<double, 1>(hv.data(), 18);
    ap.column = FView<const double, 1>(col.data(), 8);
    ap.b_point = FView<const double, 2>(b.data(), 4, 8);
    ap.ue_inc = FView<const double, 1>(ue.data(), 8);
    ap.orient = FView<const double, 1>(orient.data(), 2);
    ap.work = work;
    ap.tp_flag = c.tp_flag;
    for (int k = 1; k <= 6; ++k) ap.deps_law(k) = k <= 3 ? -1e-3 : 2e-4 * k;

    const AdvancedOutcome o = stress_upd(ed, set, ap);
    ASSERT_EQ(o.status, mech::LawStatus::ok);
    ASSERT_EQ(o.ifail, 0);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(o.deps_in(k), c.factor * ap.deps_law(k)) << k;
    if (c.tp) {
      // p0* hardens by the compaction 3e-3 of the laws only when the model took it.
      const double hardened = 0.2 + 2.0 * 0.2 * 3e-3 / 0.18;
      EXPECT_NEAR(hv[0], c.tp_flag == 1 ? hardened : 0.2, 1e-12);
    }
  }
}

TEST(StressPointDispatcher, ModelsRunInTableOrderAndTheLastStressStays) {
  StressMesh m(quad_patch(2), 30);
  m.law(1, icl::tp, 1, {50.0, 0.25});
  m.law(1, icl::casm, 1, {100.0, 0.3});
  ElasticTestModel tp(icl::tp, 4, 5), casm(icl::casm, 0, 0);
  mech::ModelSet set;
  set.table[0] = &tp;
  set.table[3] = &casm;
  flow::RetentionMemory mem, mem_ref;
  StressPointMechanics mech(mem, set);
  mech.start(m.rd);
  ASSERT_EQ(run_program(*m.ch, [&] { m.call(mech, 1, 1); }), 0) << m.listing();
  m.displace(shear_field);
  ASSERT_EQ(run_program(*m.ch, [&] { m.call(mech, 2, 2); }), 0) << m.listing();
  int points = 0;
  for (int e = 1; e <= m.rd.dims.numel; ++e) points += m.npts(e);
  EXPECT_EQ(tp.calls.load(), points);
  EXPECT_EQ(casm.calls.load(), points);
  // CASM's counts (0) are the point's: the largest local count of the pass is 0.
  EXPECT_EQ(mech.state().itmax, 0);

  // The same material with CASM alone gives the same stresses.
  StressMesh ref(quad_patch(2), 30);
  ref.law(1, icl::casm, 1, {100.0, 0.3});
  mech::ModelSet casm_only;
  casm_only.table[3] = &casm;
  StressPointMechanics mref(mem_ref, casm_only);
  mref.start(ref.rd);
  ref.call(mref, 1, 1);
  ref.displace(shear_field);
  ASSERT_EQ(ref.call(mref, 2, 2).ifail, 0);
  EXPECT_EQ(m.wa.stress_new, ref.wa.stress_new);
}

TEST(StressPointDispatcher, TpWorkAreaTooSmallStopsTheRun) {
  // Six stress components and ntep = 80: two blocks of nhv values fit up to nhv = 240.
  for (int nhv : {240, 241}) {
    SCOPED_TRACE(nhv);
    StressMesh m(quad_patch(1), nhv);
    m.rd.dims.ntep = 80;
    m.law(1, icl::tp, 1, {100.0, 0.3});
    ElasticTestModel tp(icl::tp);
    mech::ModelSet set;
    set.table[0] = &tp;
    flow::RetentionMemory mem;
    StressPointMechanics mech(mem, set);
    mech.start(m.rd);
    m.call(mech, 1, 1);
    m.displace(shear_field);
    const int status = run_program(*m.ch, [&] { m.call(mech, 2, 2); });
    if (nhv == 240) {
      EXPECT_EQ(status, 0);
      EXPECT_GT(tp.calls.load(), 0);
    } else {
      EXPECT_EQ(status, exit_stopped);
      EXPECT_EQ(tp.calls.load(), 0);
      EXPECT_EQ(m.listing(), " subroutine stress_upd>ntep should be increased. Stop\n");
    }
  }
}

TEST(StressPointDispatcher, AMaterialWhoseModelTheBuildLacksStops) {
  StressMesh m(quad_patch(1), 82);
  m.law(1, icl::argillite, 1, {100.0, 0.3});
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem);
  mech.start(m.rd);
  EXPECT_EQ(run_program(*m.ch, [&] { m.call(mech, 1, 1); }), exit_stopped);
  EXPECT_EQ(m.listing(), " Element 1, material 1: ICL 70 or 71 (ARGILLITE model) is not available in this build\n");
}

TEST(StressPointDispatcher, RecordsOfTheModelsAreWrittenInElementOrder) {
  StressMesh m(quad_patch(2), 82);
  m.law(1, icl::argillite, 1, {100.0, 0.3});
  m.rd.info.nthreads = 4;
  ElasticTestModel rock(icl::argillite);
  rock.record = " note";
  mech::ModelSet set;
  set.table[1] = &rock;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem, set);
  mech.start(m.rd);
  m.call(mech, 1, 1);
  m.displace(shear_field);
  ASSERT_EQ(m.call(mech, 2, 2).ifail, 0);
  m.ch->flush_all();
  std::string echo, model;
  for (int e = 1; e <= m.rd.dims.numel; ++e)
    for (int p = 1; p <= m.npts(e); ++p) {
      echo += " note echo " + std::to_string(e) + "\n";
      model += " note model " + std::to_string(e) + "\n";
    }
  EXPECT_EQ(m.listing(), echo);
  EXPECT_EQ(porvane::test::slurp(m.dir / "fort.999"), model);
}

TEST(StressPointDispatcher, ForcedAcceptanceHoldsForItsPassOnly) {
  StressMesh m(quad_patch(1), 82);
  m.law(1, icl::argillite, 1, {100.0, 0.3});
  ElasticTestModel rock(icl::argillite);
  mech::ModelSet set;
  set.table[1] = &rock;
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem, set);
  mech.start(m.rd);
  m.call(mech, 1, 1);
  m.displace(shear_field);
  rock.forced = true;
  EXPECT_EQ(m.call(mech, 2, 2).argil_flag, 1);
  rock.forced = false;
  EXPECT_EQ(m.call(mech, 2, 3).argil_flag, 0);
}


// ---- the models of the build through the stress-point loop ----

// Isotropic compression of a homogeneous patch in nsteps equal steps of volumetric strain
// dev (compression positive), from the isotropic effective stress p_init with the gas and
// liquid pressure at 0.1 MPa; the mean effective stress of point 1 of element 1 after every
// step.
std::vector<double> isotropic_path(StressMesh& m, double p_init, double dev, int nsteps) {
  m.rd.info.plcons = 0.1;
  m.rd.info.pgcons = 0.1;
  m.law(1, icl::retention, 1, {0.1, 0.0, 0.5});
  const auto st = m.stress();
  for (int e = 1; e <= m.rd.dims.numel; ++e)
    for (int p = 1; p <= m.npts(e); ++p)
      for (int k = 1; k <= 3; ++k) st(k, p, e, 1) = -(p_init + 0.1);
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem, product_models());
  mech.start(m.rd);
  std::vector<double> path;
  EXPECT_EQ(run_program(*m.ch, [&] { m.call(mech, 1, 1); }), 0) << m.listing();
  const auto unk = m.wa.unk_view(m.rd), unk2 = m.wa.unk2_view(m.rd);
  for (int n = 1; n <= nsteps; ++n) {
    for (int node = 1; node <= m.rd.dims.numnp; ++node)
      for (int c = 1; c <= m.rd.dims.ndim; ++c) {
        const idx_t i = static_cast<idx_t>(node - 1) * m.rd.dims.ndf + c;
        const double x = m.patch.nodes[static_cast<std::size_t>(node - 1)][static_cast<std::size_t>(c - 1)];
        unk(i, 1) = -(n - 1) * dev / 3.0 * x;
        unk2(i, 1) = -n * dev / 3.0 * x;
      }
    int status = run_program(*m.ch, [&] {
      for (int iter = 1; iter <= 2; ++iter) EXPECT_EQ(m.call(mech, n + 1, iter).ifail, 0);
    });
    EXPECT_EQ(status, 0) << m.listing();
    const auto s = m.stress_new();
    path.push_back(-(s(1, 1, 1) + s(2, 1, 1) + s(3, 1, 1)) / 3.0 - 0.1);
  }
  return path;
}

// The history of point 1 of element 1 as the initial state of the loop leaves it for the
// material and history of m, from the isotropic effective stress p_init.
std::vector<double> initial_point_one(StressMesh& m, double p_init) {
  const int nhv = m.rd.dims.nhv;
  StressMesh start(porvane::test::hex_patch(), nhv);
  start.wa.itycl = m.wa.itycl;
  start.wa.parcl = m.wa.parcl;
  start.wa.hvar = m.wa.hvar;
  start.rd.info.plcons = start.rd.info.pgcons = 0.1;
  start.law(1, icl::retention, 1, {0.1, 0.0, 0.5});
  const auto st = start.stress();
  for (int e = 1; e <= start.rd.dims.numel; ++e)
    for (int p = 1; p <= start.npts(e); ++p)
      for (int k = 1; k <= 3; ++k) st(k, p, e, 1) = -(p_init + 0.1);
  flow::RetentionMemory mem;
  StressPointMechanics mech(mem, product_models());
  mech.start(start.rd);
  EXPECT_EQ(run_program(*start.ch, [&] { start.call(mech, 1, 1); }), 0) << start.listing();
  return std::vector<double>(&start.hvar()(1, 1, 1), &start.hvar()(1, 1, 1) + nhv);
}

TEST(AdvancedModelsOfTheBuild, TpNormalCompressionLine) {
  // BBM, saturated: lambda0 = 0.2, kappa = 0.02, nu = 0.3, M = 1; p0* = p of the initial
  // stress, e0 = n/(1 - n) of the porosity 0.3.  On the normal compression line
  //     p = p0 exp((1 + e0)(1 - exp(-eps_v))/lambda0),
  // within the tolerance of the model's own test of that line (explicit sub-increments).
  StressMesh m(porvane::test::hex_patch(), 18);
  m.law(1, icl::tp, 1, {0.02, 0.0, 1e-6, 0.0, 0.3});
  m.law(1, 23, 1, {0.2, 0.75, 12.5});
  m.law(1, 24, 1, {0.1, 1.0, 1.0});
  m.law(1, 25, 3, {});
  m.law(1, 26, 3, {});
  m.law(1, 27, 0, {1e-10, 1e-6, 1e-6, 0.5, 0.0, 0.0, 20.0});
  const double p0 = 0.2, dev = 0.01, e0 = 0.3 / 0.7;
  const std::vector<double> path = isotropic_path(m, p0, dev, 4);
  for (std::size_t n = 0; n < path.size(); ++n) {
    const double ev = dev * static_cast<double>(n + 1);
    EXPECT_NEAR(path[n], p0 * std::exp((1 + e0) * (1 - std::exp(-ev)) / 0.2), 2e-4 * path[n]) << "step " << n + 1;
  }
}

TEST(AdvancedModelsOfTheBuild, CasmPathEqualsTheModelAtAPoint) {
  // Saturated CASM clay (nu 0.3, kappa 0.02, lambda 0.2, r 2, n 2, M 1.2, phi 30, e0 1,
  // p0 = 0.2 MPa): the path of the loop against the model's own update of one point.
  StressMesh m(porvane::test::hex_patch(), 30);
  m.law(1, icl::casm, 1, {0.3, 0.02, 0.2, 2.0, 2.0, 1.2, 30.0, 1.0, 0.2});
  const double p0 = 0.2, dev = 0.01;
  const std::vector<double> path = isotropic_path(m, p0, dev, 4);
  const casm::CasmParams prm = casm::read_casm_params(
      mech::MaterialColumns::of(FView<const double, 3>(m.wa.parcl_view(m.rd)),
                                FView<const int, 2>(m.wa.itycl_view(m.rd)), 1));
  std::vector<double> hv(30, 0.0);
  FView<double, 1> h(hv.data(), 30);
  mech::Vec6 sig;
  for (int k = 1; k <= 3; ++k) sig(k) = p0;
  ASSERT_EQ(casm::casm_initial_state(prm, sig, 0.3, 1, h), "");
  for (std::size_t n = 0; n < path.size(); ++n) {
    casm::CasmLoad load;
    load.sig = sig;
    for (int k = 1; k <= 3; ++k) load.de(k) = dev / 3.0;
    load.porosity = 0.3;
    mech::Vec6 end;
    ASSERT_EQ(casm::upd_stress_casm(prm, load, h, end).code, casm::code::ok);
    for (int i = 1; i <= 15; ++i) h(2 * i - 1) = h(2 * i);
    sig = end;
    EXPECT_NEAR(path[n], (sig(1) + sig(2) + sig(3)) / 3.0, 1e-9) << "step " << n + 1;
  }
  EXPECT_GT(path.back(), 1.1 * p0);
}

TEST(AdvancedModelsOfTheBuild, BexmPathEqualsTheModelAtAPoint) {
  // BExM with the microstructure off (kappa 0.01, kappa_s 0.005, nu 0.3, M 1, r 0.75, beta 0.5,
  // pc 0.1, lambda(0) 0.1), saturated, p0* = 0.3 MPa given as initial history: the path of the
  // loop against the model's own update of one point from the initial state of the loop.
  StressMesh m(porvane::test::hex_patch(), 80);
  m.law(1, icl::bexm, 1, {0.01, 0.0, 0.0, 0.0, 0.005, 0.3, 0.1, 0.1});
  m.law(1, 82, 0, {0.0, 0.2, 0.8, 1.1, 2.0, 0.9, 1.1, 2.0});
  m.law(1, 83, 0, {1.0, 0.0, 0.75, 0.5, 0.1, 0.1, 0.01});
  m.law(1, 85, 0, {0.5});
  m.law(1, 87, 0, {0.1});
  m.law(1, 88, 0, {1e-9, 1e-2, 0.0, 1e-4});
  const auto hvar = m.hvar();
  for (int e = 1; e <= m.rd.dims.numel; ++e)
    for (int p = 1; p <= m.npts(e); ++p) {
      hvar(2, p, e) = 0.3;  // p0*
      hvar(8, p, e) = 0.1;  // microstructural porosity
    }
  const double p0 = 0.2, dev = 0.01;
  std::vector<double> hv = initial_point_one(m, p0);
  const std::vector<double> path = isotropic_path(m, p0, dev, 3);
  const bexm::BexmParams prm = bexm::read_bexm_params(
      mech::MaterialColumns::of(FView<const double, 3>(m.wa.parcl_view(m.rd)),
                                FView<const int, 2>(m.wa.itycl_view(m.rd)), 1));
  FView<double, 1> h(hv.data(), 80);
  mech::Vec6 sig;
  for (int k = 1; k <= 3; ++k) sig(k) = p0;
  for (std::size_t n = 0; n < path.size(); ++n) {
    bexm::BexmLoad load;
    load.sig = sig;
    for (int k = 1; k <= 3; ++k) load.de(k) = dev / 3.0;
    load.porosity = 0.3;
    load.dtime = 1.0;
    const bexm::BexmStep r = bexm::upd_stress_bexm(prm, load, h);
    ASSERT_EQ(r.status, bexm::bexm_ok);
    for (int i = 1; i <= 40; ++i) h(2 * i - 1) = h(2 * i);
    sig = r.sig;
    EXPECT_NEAR(path[n], (sig(1) + sig(2) + sig(3)) / 3.0, 1e-9) << "step " << n + 1;
  }
  EXPECT_GT(path.back(), 1.1 * p0);
}

TEST(AdvancedModelsOfTheBuild, ArgillitePathEqualsTheModelAtAPoint) {
  // The rock model, elastic (ICL 71 code 1: E 100 MPa, nu 0.2, n 1.6, nu2 0.25, G2 30 MPa),
  // b = 0.6, the pore pressure on the normals while Pl >= Pg: the path of the loop against the
  // model's own update of one point from the initial state of the loop.
  StressMesh m(porvane::test::hex_patch(), 82);
  m.law(1, icl::argillite, 1, {100.0, 0.2, 0, 0, 0, 1.6, 0.25, 30.0});
  m.law(1, 72, 0, {0, 0.6});
  m.law(1, 79, 1, {});
  const double p0 = 0.2, dev = 0.01;
  std::vector<double> hv = initial_point_one(m, p0);
  const std::vector<double> path = isotropic_path(m, p0, dev, 3);
  argillite::PointSetting at;
  at.iel = at.igp = at.imat = 1;
  at.porosity = 0.3;
  FView<double, 1> h(hv.data(), 82);
  mech::Vec6 sig;
  for (int k = 1; k <= 3; ++k) sig(k) = p0;
  for (std::size_t n = 0; n < path.size(); ++n) {
    at.nstep = static_cast<int>(n) + 2;
    const argillite::Records rec = argillite::argil_control(
        mech::MaterialColumns::of(FView<const double, 3>(m.wa.parcl_view(m.rd)),
                                  FView<const int, 2>(m.wa.itycl_view(m.rd)), 1),
        at);
    argillite::PointStep in;
    in.sig_start = sig;
    for (int k = 1; k <= 3; ++k) in.deps(k) = dev / 3.0;
    in.pl_end = in.pl_start = in.pg_end = in.pg_start = 0.1;
    in.t_end = in.t_start = 20.0;
    in.dtime = 1.0;
    const argillite::UpdateResult r = argillite::upd_stress_argil(in, rec, 3, h, nullptr);
    ASSERT_FALSE(r.failed);
    for (int i = 1; i <= 41; ++i) h(2 * i - 1) = h(2 * i);
    sig = r.sig_end;
    EXPECT_NEAR(path[n], (sig(1) + sig(2) + sig(3)) / 3.0, 1e-9) << "step " << n + 1;
  }
  EXPECT_GT(path.back(), 1.5 * p0);
}

// A rock without stiffness (E = 0) from a start stress beyond its Drucker-Prager surface, with
// two reductions of the sub-step (P3 of ICL 79), through the loop with the models of the build
// and displaced after the first step: the elastic trial is the start stress, and the
// consistency row of the local system has nothing left (null pivot at line 8), so that every
// sub-step fails.
struct RockWithoutStiffness {
  StressMesh m{quad_patch(2), 82};
  flow::RetentionMemory mem;
  StressPointMechanics mech{mem, product_models()};
  explicit RockWithoutStiffness(int nthreads) {
    m.rd.info.nthreads = nthreads;
    m.law(1, icl::argillite, 1, {0.0, 0.25});
    m.law(1, 73, 4, {30.0, 1.0});
    m.law(1, 79, 1, {0.0, 0.0, 2.0});
    const auto st = m.stress();
    for (int e = 1; e <= m.rd.dims.numel; ++e)
      for (int p = 1; p <= m.npts(e); ++p) {
        st(1, p, e, 1) = st(3, p, e, 1) = -1.0;
        st(2, p, e, 1) = -10.0;
      }
    mech.start(m.rd);
    m.call(mech, 1, 1);
    m.displace(shear_field);
  }
};

// The rock model's null-pivot line reaches its channel (fort.995), which keeps only the latest
// line, though the points of the rock without stiffness are integrated on several threads.
TEST(AdvancedModelsOfTheBuild, ArgilliteNullPivotLineGoesToItsChannel) {
  RockWithoutStiffness r(4);
  const std::string line = "Null pivot at line  8, error in subroutine alg_solvns\n";
  for (int iter = 2; iter <= 3; ++iter) {
    r.m.call(r.mech, 2, iter);
    r.m.ch->flush_all();
    EXPECT_EQ(porvane::test::slurp(r.m.dir / "fort.995"), line) << "iteration " << iter;
  }
}

// The rock model counts the passes of a step as the run does, 1 at the first: a point whose
// sub-step reductions run out (the rock without stiffness) fails at the first pass, and the
// step is cut; only at a pass that the convergence control restarted with the count at 0 does
// the model accept the rest of the step and mark the pass as not converged.
TEST(AdvancedModelsOfTheBuild, ArgilliteReductionsUsedUpFailTheFirstPass) {
  struct Case {
    int iter, ifail, argil_flag;
  };
  for (const Case c : {Case{1, 1, 0}, Case{0, 0, 1}}) {
    SCOPED_TRACE(c.iter);
    RockWithoutStiffness r(1);
    const StressStatus s = r.m.call(r.mech, 2, c.iter);
    EXPECT_EQ(s.ifail, c.ifail);
    EXPECT_EQ(s.argil_flag, c.argil_flag);
  }
}

// The tangent of a softening point of the rock model takes the point's non-local flag and
// value: past the peak the averaged measure replaces its own (a constant of the point), so the
// hardening term of the tangent changes with it.
TEST(AdvancedModelsOfTheBuild, ArgilliteTangentTakesTheNonlocalValue) {
  StressMesh m(porvane::test::hex_patch(), 82);
  m.law(1, icl::argillite, 1, {2000.0, 0.45});
  m.law(1, icl::argillite_criterion, 6, {30.0, 30.0, 30.0, 1.0, 0.5});
  m.law(1, 75, 1, {0.0});
  m.law(1, 77, 1, {1e-4, 0, 0, 20.0, 20.0, 0, 0, 0, 0, 0.15});
  m.law(1, 79, 1, {1e-10, 50.0, 0.0, -1.0});  // the tangent carries the plastic correction
  std::vector<double> hv = initial_point_one(m, 0.0);
  const auto mat = mech::MaterialColumns::of(FView<const double, 3>(m.wa.parcl_view(m.rd)),
                                             FView<const int, 2>(m.wa.itycl_view(m.rd)), 1);
  argillite::PointSetting at;
  at.iel = at.igp = at.imat = at.nstep = 1;
  at.porosity = 0.3;
  argillite::PointStep in;
  in.deps(1) = in.deps(2) = -0.002;  // shortening along z with a lateral swelling, far past
  in.deps(3) = 0.004;                 // the peak
  in.pl_end = in.pl_start = in.pg_end = in.pg_start = 0.1;
  in.t_end = in.t_start = 20.0;
  in.dtime = 1.0;
  FView<double, 1> h(hv.data(), 82);
  const argillite::UpdateResult r =
      argillite::upd_stress_argil(in, argillite::argil_control(mat, at), 3, h, nullptr);
  ASSERT_FALSE(r.failed);
  ASSERT_GT(h(2), 1e-4);  // the plastic strain norm is past the peak

  mech::TangentPoint tp;
  tp.iel = tp.igp = tp.imat = 1;
  tp.ndim = 3;
  tp.mat = mat;
  tp.dtime = 1.0;
  tp.sig = r.sig_end;
  tp.pl = tp.pg = 0.1;
  tp.temp = 20.0;
  tp.sl = 1.0;
  tp.por = 0.3;
  tp.hv = FView<const double, 1>(hv.data(), 82);
  const mech::StressModel& rock = *product_models().table[1];
  auto tangent = [&](int flag, double value) {
    tp.nl_flag = flag;
    tp.nl_value = value;
    return rock.tangent(tp).d;
  };
  auto apart = [](const mech::Mat6& a, const mech::Mat6& b) {
    double d = 0.0;
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) d = std::max(d, std::fabs(a(i, j) - b(i, j)));
    return d;
  };
  const mech::Mat6 local = tangent(0, 0.0);
  EXPECT_GT(apart(local, tangent(1, h(2))), 1e-3);
  EXPECT_GT(apart(tangent(1, h(2)), tangent(1, 0.5 * h(2))), 1e-3);
  // A flag of 0 ignores the value.
  EXPECT_EQ(apart(local, tangent(0, 0.5 * h(2))), 0.0);
}

}  // namespace
}  // namespace porvane::mechanics::test
