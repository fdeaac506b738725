// Gas-phase nodal flows: the storage of air in the gas-filled pores, the guards of elements
// without nodes or volume, and vapour diffusion balanced by an equal and opposite molar flow
// of air.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "base/channels.hpp"
#include "flow/gas_phase_flows.hpp"

namespace porvane {
namespace {

namespace fs = std::filesystem;

// A bar of two nodes at x = 0 and 1 (element 1, one point of volume 1) and, optionally, an
// element without nodes (element 2).  Liquid and gas pressure solved; gas density stored.
struct GasModel {
  RunData rd;
  ElementDims ed;
  // The run's settings with the model's element extents.
  flow::FlowParams params() const {
    flow::FlowParams p = flow::FlowParams::from(rd);
    p.ed = ed;
    return p;
  }
  std::vector<double> unk, unk2, depvn, depve, ipvol, parcl, grav, gradn, hysn, hyse, nodfac;
  std::vector<int> ltype{1, 1}, imatel{1, 1}, nnel{2, 0}, nvalel{1, 1}, lnods{1, 2, 0, 0}, itycl,
      ihys{0};
  flow::MaterialModelSet models;

  explicit GasModel(bool vapour) {
    Dimensions& d = rd.dims;
    d.ndim = 1;
    d.numnp = 2;
    d.numel = 2;
    d.mnnel = 2;
    d.mnval = 1;
    d.ndf = 2;
    d.numnu = 4;
    d.nummat = 1;
    rd.opts.ioptpl = 1;
    rd.opts.ioptpg = 1;
    rd.seq.iordpl = 1;
    rd.seq.iordpg = 2;
    rd.seq.iordrhog = 1;
    rd.seq.iordxwg = vapour ? 2 : 0;
    rd.seq.ndvn = 2;
    rd.seq.nvdvn = 2;
    rd.seq.iordsl = 1;
    rd.seq.iordpor = 5;
    rd.seq.iordperm = 9;
    rd.seq.ndve = 9;
    rd.info.theta = 1.0;
    rd.info.tcons = 20.0;
    rd.ts.epsilon = 0.5;
    rd.ts.dtime = 10.0;
    ed = make_element_dims(1, 0, 2, 2, 2, 1, 1);
    unk = {-0.4, 0.1, -0.4, 0.1};
    unk.resize(12, 0.0);
    unk2 = unk;
    depvn.assign(2 * 2 * 2, 0.0);
    for (int n = 0; n < 2; ++n) {
      depvn[n * 4 + 0] = 1.2;  // gas density, values 1 and 2
      depvn[n * 4 + 1] = 1.2;
    }
    depve.assign(9 * 2, 0.0);
    depve[0] = 0.6;
    depve[1] = 0.6;
    depve[4] = 0.5;    // porosity
    depve[8] = 1e-12;  // permeability
    ipvol = {1.0, 1.0};
    parcl.assign(static_cast<size_t>(d.mpar) * d.nicl, 0.0);
    itycl.assign(d.nicl, 0);
    auto P = [&](int k, int c) -> double& { return parcl[(c - 1) * d.mpar + k - 1]; };
    P(1, 15) = 1000.0;  // liquid density
    P(1, 18) = 1e-12;   // gas viscosity
    grav.assign(2, 0.0);
    gradn.assign(static_cast<size_t>(ed.ngradn1) * ed.ngradn2 * 2, 0.0);
    gradn[0] = -1.0;
    gradn[1] = 1.0;
    hysn.assign(4 * 2, 0.0);
    hyse.assign(4 * 2, 0.0);
    nodfac = {1.0, 1.0};
  }

  double& P(int k, int c) { return parcl[(c - 1) * rd.dims.mpar + k - 1]; }

  GasPhaseArrays arrays() {
    const Dimensions& d = rd.dims;
    GasPhaseArrays a;
    a.ltype = {ltype.data(), 2};
    a.imatel = {imatel.data(), 2};
    a.nnel = {nnel.data(), 2};
    a.nvalel = {nvalel.data(), 2};
    a.lnods = {lnods.data(), 2, 2};
    a.ihysmat = ihys;
    models = flow::MaterialModelSet::read(
        {FView<const int, 2>(itycl.data(), d.nicl, 1), FView<const double, 3>(parcl.data(), d.mpar, d.nicl, 1)});
    a.models = &models;
    a.ipvol = {ipvol.data(), 1, 2};
    a.grav = grav;
    a.gradn = {gradn.data(), ed.ngradn1, ed.ngradn2, 2};
    a.unk = {unk.data(), 4, 3};
    a.unk2 = {unk2.data(), 4, 3};
    a.depvn = {depvn.data(), 2, 2, 2};
    a.depve = {depve.data(), 9, 2};
    a.hysnode = {hysn.data(), 4, 2, 1};
    a.hyselem = {hyse.data(), 4, 2};
    a.nodfac = nodfac;
    return a;
  }
};

struct Dir {
  fs::path p = fs::temp_directory_path() / "porvane-gas-phase";
  Dir() { fs::create_directories(p); }
  ~Dir() { fs::remove_all(p); }
};

TEST(GasPhaseFlows, AirStorageOfTheGasFilledPores) {
  // No retention law: the pores fill with liquid over the step (0.6 to 1), so the air of
  // 0.4 of the pore volume share phi V / N = 0.25 leaves each node over dt = 10 s.
  Dir dir;
  GasModel m(false);
  Channels ch(dir.p.string());
  flow::LawMemory laws;
  GasPhaseScratch sc(m.ed, laws);
  std::vector<double> qw(2, 0.0), qa(2, 0.0);
  gas_phase_flows(ch, m.rd, m.params(), m.arrays(), sc, qw, qa);
  const double expected = 0.25 / 10.0 * 1.2 * 0.4 / 0.02895;
  EXPECT_NEAR(qa[0], expected, 1e-12);
  EXPECT_NEAR(qa[1], expected, 1e-12);
  EXPECT_EQ(qw[0], 0.0);
  // The element saturation and the time-weighted mean of the nodes.
  EXPECT_NEAR(m.depve[2], 1.0, 1e-15);
  EXPECT_NEAR(m.depve[3], 0.5 * 1.0 + 0.5 * 0.6, 1e-15);
}

TEST(GasPhaseFlows, ElementsWithoutVolumeAddNoStorage) {
  Dir dir;
  GasModel m(false);
  m.ltype[0] = 7;  // volume from the nodal factors, here 0
  m.nodfac = {0.0, 0.0};
  Channels ch(dir.p.string());
  flow::LawMemory laws;
  GasPhaseScratch sc(m.ed, laws);
  std::vector<double> qw(2, 0.0), qa(2, 0.0);
  gas_phase_flows(ch, m.rd, m.params(), m.arrays(), sc, qw, qa);
  EXPECT_EQ(qa[0], 0.0);
  EXPECT_EQ(qa[1], 0.0);
}

TEST(GasPhaseFlows, VapourDiffusionWithOppositeMolarAirFlow) {
  // Linear retention Sl = 1 - s: suction 0.5 gives 0.5, equal to the stored saturations, and
  // the gas densities and vapour fractions do not change over the step: no storage term.
  // Vapour fractions 0.01 and 0.02 at the nodes drive a diffusive vapour flow.
  Dir dir;
  GasModel m(true);
  m.itycl[5] = 2;
  m.P(1, 6) = 1.0;
  m.P(5, 6) = 1.0;
  m.depve[0] = m.depve[1] = 0.5;
  m.P(1, 11) = 5.9e-6;  // vapour diffusion D0, exponent, tortuosity
  m.P(2, 11) = 2.3;
  m.P(3, 11) = 1.0;
  for (int n = 0; n < 2; ++n) {
    m.depvn[n * 4 + 2] = 0.01 * (n + 1);
    m.depvn[n * 4 + 3] = 0.01 * (n + 1);
  }
  Channels ch(dir.p.string());
  flow::LawMemory laws;
  GasPhaseScratch sc(m.ed, laws);
  std::vector<double> qw(2, 0.0), qa(2, 0.0);
  gas_phase_flows(ch, m.rd, m.params(), m.arrays(), sc, qw, qa);
  // Vapour moves from node 2 (more vapour) to node 1; the flows cancel over the element and
  // the air moves the other way, mole for mole.
  EXPECT_GT(qw[0], 0.0);
  EXPECT_NEAR(qw[0] + qw[1], 0.0, 1e-12 * std::abs(qw[0]));
  EXPECT_NEAR(qa[0], -qw[0], 1e-9 * std::abs(qw[0]));
  EXPECT_NEAR(qa[1], -qw[1], 1e-9 * std::abs(qw[0]));
}

}  // namespace
}  // namespace porvane
