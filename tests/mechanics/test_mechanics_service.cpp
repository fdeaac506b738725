// The mechanics service: the prescribed mechanical values wait for the element terms (a note in
// the listing, once) and reach the system once they exist; the non-local value of one point;
// the reactions and non-local tables of the service without mechanical models.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mechanics/mechanics_service.hpp"
#include "system/system_sizes.hpp"

namespace porvane::mechanics {
namespace {

namespace fs = std::filesystem;

// One node with two displacement unknowns and one mechanical type: a ramped force of 3 in x,
// increment 2 over the interval, at half the interval.
struct OneNode {
  RunData rd;
  WorkArrays wa;
  fs::path dir;
  std::unique_ptr<Channels> ch;
  OneNode() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("porvane-mechanics-" + std::string(info->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ch = std::make_unique<Channels>(dir.string());
    Dimensions& d = rd.dims;
    d.ndim = 2;
    d.numnp = 1;
    d.numel = 1;
    d.ndf = 2;
    d.numnu = 2;
    d.nfdtype = 1;
    d.nfluxtype = 1;
    d.npfd = (2 * 2 + 4) * 2 + 2;
    d.isolve = isolve_band_lu;
    const SystemSizes s = SystemSizes::band_storage(1, 2, 2, 1, 0);
    d.mbndg = s.mbndg;
    d.mbndh = s.mbndh;
    d.mbndl = s.mbndl;
    d.ldgmat = s.ldgmat;
    d.ncgmat = s.ncgmat;
    rd.ts.timei = 0.0;
    rd.ts.timef = 100.0;
    rd.ts.time = 40.0;
    rd.ts.dtime = 10.0;
    wa.ifdnode = {1, 0, 0};
    wa.pfd.assign(static_cast<std::size_t>(d.npfd), 0.0);
    wa.pfd[0] = 3.0;
    wa.pfd[static_cast<std::size_t>(d.npfd / 2)] = 2.0;
    wa.grhs.assign(2, 0.0);
    wa.unk.assign(6, 0.0);
    wa.unk2.assign(6, 0.0);
    wa.bcnodq.assign(2, 0.0);
    wa.coord.assign(2, 0.0);
    wa.gmat.assign(s.gmat_size(), 0.0);
  }
  ~OneNode() {
    ch.reset();
    fs::remove_all(dir);
  }
  std::string listing() {
    ch->flush_all();
    std::ifstream in(dir / "fort.111");
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }
};

// A service whose element terms exist: the prescribed values are added after the assembly.
class WithElementTerms final : public MechanicsService {
 public:
  void start(const RunData&) override {}
  bool element_terms() const override { return true; }
  StressStatus stress_update_loop(Channels&, const RunData&, WorkArrays&,
                                  const StressLoopInputs&) override {
    return {};
  }
  void nonlocal_select(const RunData&, WorkArrays&) override {}
  void nonlocal_points(const RunData&, WorkArrays&) override {}
  void nonlocal_weights(const RunData&, WorkArrays&) override {}
  void nonlocal_average(const RunData&, WorkArrays&) override {}
  NonlocalValues nonlocal() const override { return {}; }
  std::span<double> reactions() override { return {}; }
  void mech_elem(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                 GlobalMatrix&) override {}
  void mech_elem_tangent_el(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                            GlobalMatrix&) override {}
  void mech_elem_tangent(Channels&, const RunData&, const MechArrays&, const MechPoint&,
                         GlobalMatrix&) override {}
};

TEST(MechanicsService, PrescribedValuesWaitForTheElementTermsWithOneNote) {
  OneNode p;
  HeldMechanics held;
  held.mech_bc_time(*p.ch, p.rd, p.wa);
  held.mech_bc_time(*p.ch, p.rd, p.wa);
  EXPECT_EQ(p.wa.grhs[0], 0.0);
  EXPECT_EQ(p.wa.grhs[1], 0.0);
  EXPECT_EQ(p.listing(),
            "  Displacements held at their values: the mechanical element terms are not available"
            " in this build\n");
}

TEST(MechanicsService, PrescribedValuesReachTheSystemWithTheElementTerms) {
  OneNode p;
  WithElementTerms mech;
  mech.mech_bc_time(*p.ch, p.rd, p.wa);
  // Kind 0: the force at the end of the step, 3 + 2 (40 + 10)/100.
  EXPECT_DOUBLE_EQ(p.wa.grhs[0], 3.0 + 2.0 * 0.5);
  EXPECT_EQ(p.wa.grhs[1], 0.0);
  EXPECT_EQ(p.listing(), "");
}

TEST(MechanicsService, NonlocalValueOfAPoint) {
  const std::vector<int> entry = {0, 2, 4};
  const std::vector<double> value = {10.0, 20.0, 30.0, 40.0};
  const NonlocalValues nl{4, entry, value};
  struct Case {
    int iel, ip;
    bool found;
    double v;
  };
  for (const Case& c : {Case{1, 1, false, 0.0},   // element without an entry
                        Case{2, 1, true, 20.0},   // points of element 2 start at entry 2
                        Case{2, 2, true, 30.0},
                        Case{3, 1, true, 40.0},
                        Case{3, 2, false, 0.0},   // beyond the table
                        Case{4, 1, false, 0.0}}) {  // beyond the elements
    double v = 0.0;
    EXPECT_EQ(nl.at(c.iel, c.ip, v), c.found) << c.iel << " " << c.ip;
    if (c.found) {
      EXPECT_EQ(v, c.v);
    }
  }
  const NonlocalValues off{0, entry, value};
  double v = 0.0;
  EXPECT_FALSE(off.at(2, 1, v));
}

TEST(MechanicsService, HeldMechanicsKeepsReactionsAndNoNonlocalPoints) {
  OneNode p;
  HeldMechanics held;
  EXPECT_TRUE(held.reactions().empty());
  held.start(p.rd);
  EXPECT_EQ(held.reactions().size(), 2u);
  held.nonlocal_select(p.rd, p.wa);
  EXPECT_EQ(held.nonlocal().npoints, 0);
  EXPECT_FALSE(held.element_terms());
  const StressStatus s = held.stress_update_loop(*p.ch, p.rd, p.wa, {});
  EXPECT_EQ(s.ifail, 0);
}

}  // namespace
}  // namespace porvane::mechanics
