#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "chemistry/legacy_chemistry.hpp"
#include "chemistry/legacy/liquid_salt.hpp"
#include "chemistry/legacy/rate_laws.hpp"
#include "flow/salt_elements.hpp"
#include "legacy_fixture.hpp"
#include "../transport/transport_fixture.hpp"

using namespace porvane;
using namespace porvane::chem::legacy::test;

namespace {

// Two nodes of one element, one unknown before the three components (ndf = 4).
struct LegacyRun {
  LegacyFiles f;
  RunData rd;
  WorkArrays wa;
  chemistry::LegacyChemistry chem;
  LegacyRun(int ioptdispl, int nhv) {
    f.write("case_chem.dat", carbonate_def);
    f.write("case_chem_ini.dat", "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n2 2e-8 1e-3 1e-4 1e-3 0.1\n");
    rd.files.rootname = "case";
    rd.opts.ioptxws = 3;
    rd.opts.ioptdispl = ioptdispl;
    Dimensions& d = rd.dims;
    d.numnp = 2;
    d.ndf = 4;
    d.numnu = 8;
    d.nc = 3;
    d.numel = 1;
    d.mnnel = 2;
    d.nummat = 1;
    d.nhv = nhv;
    d.mnval = 1;
    d.nelstr = 1;
    wa.unk = {0, 1, 0, 0, 0, 2, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0};
    wa.unk2 = std::vector<double>(24, -1.0);
    wa.lnods = {1, 2};
    wa.nnel = {2};
    wa.nvalel = {1};
    wa.imatel = {1};
    wa.itycl.assign(static_cast<std::size_t>(d.nicl), 0);
    wa.itycl[20] = 1;  // law column 21 of material 1
    wa.hvar.assign(static_cast<std::size_t>(std::max(nhv, 1)), 0.0);
  }
};

TEST(LegacyChemistryService, StartUpGatherScatterAndRecords) {
  LegacyRun r(1, 24);
  r.chem.init_chem_dat(r.f.ch(), r.rd, r.wa);
  EXPECT_EQ(r.chem.ChemSysNumCom(r.rd), 3);
  const std::vector<std::string> names(r.chem.component_names().begin(),
                                       r.chem.component_names().end());
  EXPECT_EQ(names, (std::vector<std::string>{"H+", "Ca+2", "CO3-2"}));
  EXPECT_NEAR(r.chem.nodes()(1).conc(5), carbonate_hco3, 1e-6 * carbonate_hco3);

  r.chem.gather_primaries(r.rd, r.wa);
  for (const std::vector<double>* u : {&r.wa.unk, &r.wa.unk2}) {
    EXPECT_EQ((*u)[1], 1e-8);  // node 1: the first chemical unknown is now H+
    EXPECT_EQ((*u)[5], 2e-8);
    EXPECT_EQ((*u)[7], 1e-4);
  }
  EXPECT_EQ(r.wa.unk2[0], -1.0);  // the other unknowns are not touched

  r.chem.chem_save_old_text(r.rd);
  r.wa.unk2[5] = 1e-8;  // node 2 takes the H+ of node 1
  r.chem.scatter_primaries(r.rd, r.wa);
  const auto& n2 = r.chem.nodes()(2);
  EXPECT_NEAR(n2.conc(5), carbonate_hco3, 1e-6 * carbonate_hco3);
  EXPECT_EQ(n2.conc_old(1), 2e-8);
  EXPECT_GT(n2.ctot_old(1), n2.ctot(1));

  const boundary::LegacyChemRecord node = r.chem.legacy_record(2);
  EXPECT_EQ(node.conc[4], n2.conc(5));
  EXPECT_EQ(node.flag.size(), 5u);
  EXPECT_EQ(node.u(1, 4), -1.0);
  // The boundary water of a flux type is a row of the types, whatever the node count.
  const boundary::LegacyChemRecord water = r.chem.legacy_water(2);
  EXPECT_EQ(water.conc[0], 2e-8);
  EXPECT_EQ(water.conc[4], 0.1);
  EXPECT_THROW(r.chem.legacy_water(3), std::out_of_range);

  r.chem.ionic_strength(r.rd, r.wa);
  const double i1 = 0.5 * (1e-8 + 4e-3 + 4e-4 + r.chem.nodes()(1).conc(4) +
                           r.chem.nodes()(1).conc(5));
  const double i2 = 0.5 * (1e-8 + 4e-3 + 4e-4 + n2.conc(4) + n2.conc(5));
  EXPECT_NEAR(r.wa.hvar[22], 0.5 * (i1 + i2), 1e-15);
  EXPECT_EQ(r.wa.hvar[23], r.wa.hvar[22]);
}

// The restart record of a node holds its species, its rates and the derivatives of its
// secondaries: a node restored from it is the node that was saved (the derivatives are what a
// node whose speciation is skipped goes on using).
TEST(LegacyChemistryService, RestartRecordKeepsTheNode) {
  LegacyRun saved(0, 2), restored(0, 2);
  for (LegacyRun* r : {&saved, &restored}) r->chem.init_chem_dat(r->f.ch(), r->rd, r->wa);
  const int size = saved.chem.restart_size();
  EXPECT_EQ(size, 5 + 0 + 2 * 3);
  std::vector<double> record(static_cast<std::size_t>(size), -1.0);
  saved.chem.restart_state(2, record);  // node 2 of type 2 into node 1 of type 1
  const auto& a = saved.chem.nodes()(2);
  const auto& b = restored.chem.nodes()(1);
  ASSERT_NE(b.dsec.values(), a.dsec.values());
  restored.chem.restore_state(1, record);
  EXPECT_EQ(b.conc.values(), a.conc.values());
  EXPECT_EQ(b.dsec.values(), a.dsec.values());
  EXPECT_EQ(b.ctot.values(), a.ctot.values());
}

// The salt the chemistry hands to the flow (ioptxhl = 2): a sodium chloride solution of the
// molality of the liquid species, as the salt updates of the flow read it.  A sodium chloride
// brine of 1 mol/kg (m = 2: both ions) holds 58.443 g of salt per 1.058443 kg; its water has
// the mole fraction 55.51 / (55.51 + 2).
TEST(LegacyChemistryService, SaltOfTheLiquidForTheFlow) {
  chem::legacy::chem_def brine;
  brine.ns_total = 3;
  brine.isphase = FArray<int, 1>(3);
  brine.isphase.values() = {1, 1, 3};
  FArray<double, 1> conc(3);
  conc.values() = {1.0, 1.0, 7.0};  // the solid species does not count
  chem::legacy::LiquidSalt salt = chem::legacy::liquid_salt(brine, conc);
  EXPECT_NEAR(salt.mass_fraction, 0.058443 / 1.058443, 1e-15);
  EXPECT_NEAR(salt.water_activity, 1 / (1 + 2 * 0.018015), 1e-15);
  conc.values() = {-1.0, 0.0, 7.0};  // a negative concentration counts as none
  salt = chem::legacy::liquid_salt(brine, conc);
  EXPECT_EQ(salt.mass_fraction, 0.0);
  EXPECT_EQ(salt.water_activity, 1.0);

  // The nodes of the run: both levels (the start until the first step saves it) and the
  // element means of the flow's salt update.
  LegacyRun r(0, 2);
  r.chem.init_chem_dat(r.f.ch(), r.rd, r.wa);
  std::vector<double> x;
  std::vector<int> desc;
  ASSERT_TRUE(r.chem.salt_values(x, desc));
  const int k = desc[7];
  const std::size_t fraction = static_cast<std::size_t>(desc[k + 17]) - 1,
                    activity = static_cast<std::size_t>(desc[k + 16]) - 1;
  for (int n = 1; n <= 2; ++n) {
    const chem::legacy::LiquidSalt want =
        chem::legacy::liquid_salt(r.chem.definition(), r.chem.nodes()(n).conc);
    for (int level = 0; level < 2; ++level) {
      EXPECT_EQ(x[fraction + static_cast<std::size_t>(2 * (n - 1) + level)], want.mass_fraction);
      EXPECT_EQ(x[activity + static_cast<std::size_t>(2 * (n - 1) + level)], want.water_activity);
    }
  }
  std::vector<double> depve(2, 0.0);
  flow::salt_elem_accum({2, 1, 1.0}, FView<const int, 2>(r.wa.lnods.data(), 2, 1),
                        FView<const int, 1>(r.wa.nnel.data(), 1), FView<double, 2>(depve.data(), 2, 1),
                        x, desc);
  EXPECT_DOUBLE_EQ(depve[0], 0.5 * (x[fraction] + x[fraction + 2]));
  EXPECT_DOUBLE_EQ(depve[1], 0.5 * (x[activity] + x[activity + 2]));
}

// A refusal of the chemistry files is in their echo and in the listing.
TEST(LegacyChemistryService, RefusalOfTheFilesInTheListingToo) {
  LegacyRun r(0, 2);
  r.f.write("case_chem_ini.dat", "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n2 2e-8 -1e-3 1e-4 1e-3 0.1\n");
  r.f.ch().open_output(r.rd.units.genout_unit, "case_gen.out", OpenStatus::unknown, "echo listing");
  EXPECT_THROW(r.chem.init_chem_dat(r.f.ch(), r.rd, r.wa), RunStop);
  const std::string message = "of species 2 (Ca+2) of chemical type 2 is negative";
  EXPECT_NE(r.f.read("case_chem_ini.out").find(message), std::string::npos);
  EXPECT_NE(r.f.read("case_gen.out").find(message), std::string::npos);
}

// The start-up asks no room of the history variables: only the materials whose model takes the
// ionic strength need it, and they are checked where they are read.
TEST(LegacyChemistryService, StartUpWithFewHistoryVariables) {
  for (const int ioptdispl : {0, 1}) {
    LegacyRun r(ioptdispl, 2);
    r.f.ch().open_output(r.rd.units.genout_unit, "case_gen.out", OpenStatus::unknown, "echo listing");
    EXPECT_NO_THROW(r.chem.init_chem_dat(r.f.ch(), r.rd, r.wa)) << ioptdispl;
  }
}

// Porosity after a converged step of a chemistry without kinetic reactions: nothing
// dissolves, so only the floor of the material (parameter 5 of its permeability law) acts.
TEST(LegacyChemistryService, PorosityWithoutKineticReactionsKeepsToTheFloor) {
  LegacyRun r(0, 20);
  r.chem.init_chem_dat(r.f.ch(), r.rd, r.wa);
  ASSERT_EQ(r.chem.definition().nrkin, 0);
  r.rd.seq.ndve = 2;
  r.rd.seq.iordpor = 1;
  r.rd.ts.dtime = 100.0;
  r.wa.parcl.assign(static_cast<std::size_t>(r.rd.dims.mpar) * r.rd.dims.nicl, 0.0);
  r.wa.parcl_view(r.rd)(5, 7, 1) = 0.1;
  for (const double phi : {0.25, 0.05}) {
    r.wa.depve = {phi, 0.7};
    r.chem.porosity_update_chem(r.f.ch(), r.rd, r.wa);
    EXPECT_EQ(r.wa.depve, (std::vector<double>{std::max(phi, 0.1), 0.7}));
  }
}

// ---- the component transport of the text-format chemistry ------------------------------

using porvane::chem::transport::test::strip_bars;
using porvane::chem::transport::test::strip_nodes;
using porvane::chem::transport::test::Terms;
using porvane::chem::transport::test::TransportMesh;

// Calcite dissolving by a kinetic reaction into an ideal water: Ca+2 (species 1) and the
// mineral (species 2) are the components, no equilibrium reaction.
const std::string kinetic_calcite_def = R"(2 2       nphases, nc
phases
water 2 1
Ca+2     0.0 0.0  2
end
calcite 3 1
CaCO3(s) 0.0 0.0  0
end
0         nrequi
----
1         nrkin
----
1 -1  0
1e-2 1 1 1 2e-3 3.69e-5 0 0 0 0
1 0
0 1
isphase
1
3
ind_prim
1
2
)";

// An equilibrium reaction (water, whose line holds no negative coefficient) before a kinetic
// one (calcite): species H+, Ca+2, CaCO3(s), and OH- of a second ideal water.
const std::string equilibrium_then_kinetic_def = R"(3 3       nphases, nc
phases
water 2 2
'H+'     0.0 0.0  1
Ca+2     0.0 0.0  2
end
calcite 3 1
CaCO3(s) 0.0 0.0  0
end
hydroxide 2 1
OH-      0.0 0.0 -1
end
1         nrequi
----
1         nrkin
----
1 0 0 1  2
1.0e-14
0 1 -1 0  0
1e-2 1 1 1 2e-3 3.69e-5 0 0 0 0
1 0 0 -1
0 1 0 0
0 0 1 0
isphase
1
1
3
1
ind_prim
1
2
3
ind_second
4
)";

// The text-format chemistry on a closed bar of two nodes (chemical types 1 and 2): its
// transport terms, the speciation of every pass and the old state of every step.
struct LegacyTransport {
  LegacyFiles f;
  TransportMesh m;
  WorkArrays wa;
  chemistry::LegacyChemistry chem;
  LegacyTransport(const std::string& def, const std::string& types, int nc, double pg = 0.1)
      : m(1, strip_nodes(2, 0.5), strip_bars(2), nc) {
    f.write("case_chem.dat", def);
    f.write("case_chem_ini.dat", types);
    m.rd.files.rootname = "case";
    m.rd.opts.ioptxws = 3;
    m.rd.ts.dtime = 10.0;
    m.ql = {1e-5};
    m.set_gas_pressure(pg);
    wa.unk = m.unk2;
    wa.unk[m.eq(1, 2)] = 1.0;
    wa.unk[m.eq(2, 2)] = 2.0;
    wa.unk2 = wa.unk;
    chem.init_chem_dat(f.ch(), m.rd, wa);
    chem.gather_primaries(m.rd, wa);
    m.unk2 = wa.unk2;
    chem.chem_save_old_text(m.rd);
  }
  // The speciation of the current unknowns.  One speciation ends when its corrections are
  // below 1e-3 of the concentrations; the next ones, starting there, take the secondaries to
  // round-off.
  void speciate() {
    wa.unk2 = m.unk2;
    for (int k = 1; k <= 3; ++k) chem.scatter_primaries(m.rd, wa);
  }
  void step() {
    EXPECT_LT(m.newton(terms(), [&] { speciate(); }, 1e-13), 30);
    chem.chem_save_old_text(m.rd);
  }
  Terms terms() {
    return [this](Channels& c, const RunData& r, const chemistry::TransportArrays& a,
                  const chemistry::TransportElement& e, GlobalMatrix& g) {
      chem.reactive_transport_matrix(c, r, a, e, g);
    };
  }
  // Moles of component c in the bar as the transport stores it (mol per kg times the phase
  // densities 1000 and 2700 kg/m3).
  double moles(int c) {
    const chem::legacy::chem_def& d = chem.definition();
    double total = 0;
    for (int n = 1; n <= 2; ++n) {
      const double s = m.saturation(0.0);
      for (int sp = 1; sp <= d.ns_total; ++sp) {
        const double amount = d.comp_phases(c, sp) * chem.nodes()(n).conc(sp);
        if (d.isphase(sp) == chem::legacy::class_liquid) total += 0.25 * 1000.0 * m.por * s * amount;
        if (d.isphase(sp) == chem::legacy::class_solid) total += 0.25 * 2700.0 * (1 - m.por) * amount;
      }
    }
    return total;
  }
};

// The Jacobian of the transport terms against central differences of their residual, every
// perturbed state speciated: the secondaries OH- and HCO3- follow the primaries.
TEST(LegacyChemistryService, TransportJacobianMatchesCentralDifferences) {
  LegacyTransport r(carbonate_def,
                    "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n2 3e-8 2e-3 2e-4 1e-3 0.1\n", 3);
  r.m.models.dispersion.liquid_long = 0.1;
  r.m.u(1, 1) *= 1.3;
  r.m.u(2, 3) *= 0.8;
  r.speciate();
  EXPECT_LT(r.m.jacobian_error(r.terms(), [&] { r.speciate(); }, 1e-6), 1e-6);
}

// A closed bar keeps its moles over many steps: the carbonate water of two types mixing
// (every component, the secondaries included), and calcite dissolving by its rate law (calcium
// dissolved plus calcite; the rates kept at the nodes).
TEST(LegacyChemistryService, ClosedCellKeepsItsMoles) {
  {
    LegacyTransport r(carbonate_def,
                      "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n2 3e-8 2e-3 2e-4 1e-3 0.1\n", 3);
    const std::vector<double> start = {r.moles(1), r.moles(2), r.moles(3)};
    const double ca1 = r.chem.nodes()(1).conc(2);
    for (int k = 1; k <= 20; ++k) r.step();
    for (int c = 1; c <= 3; ++c)
      EXPECT_NEAR(r.moles(c), start[static_cast<std::size_t>(c - 1)],
                  1e-11 * std::abs(start[static_cast<std::size_t>(c - 1)]))
          << "component " << c;
    EXPECT_GT(r.chem.nodes()(1).conc(2), ca1 * 1.01) << "the waters did not mix";
  }
  {
    // Saturated (no gas pressure above the liquid's): the minerals react.
    LegacyTransport r(kinetic_calcite_def, "2\n1 1e-3 1.0\n2 1e-4 2.0\n", 2, 0.0);
    const double start = r.moles(1) + r.moles(2);
    const double calcite = r.chem.nodes()(2).conc(2);
    for (int k = 1; k <= 20; ++k) r.step();
    EXPECT_NEAR(r.moles(1) + r.moles(2), start, 1e-12 * start);
    EXPECT_GT(r.chem.nodes()(2).rkin(1), 0.0);
    EXPECT_LT(r.chem.nodes()(2).conc(2), calcite * (1 - 1e-6)) << "no calcite dissolved";
  }
}

// The kinetic rates at the nodes: the stoichiometric line of kinetic reaction r is the one
// after the equilibrium reactions, the rate law takes the element's temperature, porosity and
// saturation of the start of the step, and its mean stress between the time levels (none
// without displacements).
TEST(LegacyChemistryService, KineticRatesOfTheNodes) {
  struct Case {
    const char* name;
    int ioptdispl;
    double epsilon;
  };
  for (const Case c : {Case{"no displacements", 0, 1.0}, Case{"displacements", 1, 0.25}}) {
    LegacyTransport r(equilibrium_then_kinetic_def, "2\n1 1e-7 1e-4 1.0 1e-7\n2 1e-7 1e-4 1.0 1e-7\n", 3, 0.0);
    r.m.rd.opts.ioptdispl = c.ioptdispl;
    r.m.rd.ts.epsilon = c.epsilon;
    // Point stresses (one point): compression of 4 MPa now, 2 MPa at the start of the step.
    for (int k = 1; k <= 4; ++k) {
      r.m.stress_new[static_cast<std::size_t>(k - 1)] = -4.0;
      r.m.stress_old[static_cast<std::size_t>(k - 1)] = -2.0;
    }
    r.m.assemble(r.terms());
    const chem::legacy::chem_node_record& node = r.chem.nodes()(1);
    chem::legacy::RateInputs in;
    const double mean = c.ioptdispl == 1 ? c.epsilon * -4.0 + (1 - c.epsilon) * -2.0 : 0.0;
    const std::vector<double> sigma(4, mean);
    in.stress = sigma;
    in.n_s = 4;
    in.temperature = r.m.temp;
    in.porosity = r.m.por;
    in.epsilon = c.epsilon;
    in.saturation = 1.0;
    FArray<double, 1> rkin(1);
    chem::legacy::mineral_rate_2(1, 2, 3, r.chem.definition(), node.conc, node.conc_old, rkin, in);
    EXPECT_GT(rkin(1), 0.0) << c.name;
    EXPECT_EQ(node.rkin(1), rkin(1)) << c.name;
  }
}

// The gypsum pair (the second species of the second phase named CaSO4(s)_ART): its own rate
// law gives both rates at every node, and the other kinetic lines are not looked at (the
// second one here has no negative coefficient).
TEST(LegacyChemistryService, GypsumPairTakesItsOwnRateLaw) {
  const std::string def = R"(2 4       nphases, nc
phases
water 2 2
'CaSO4(aq)' 0.0 0.0 0
Na+         0.0 0.0 1
end
solids 3 2
Gypsum         0.0 0.0 0
CaSO4(s)_ART   0.0 0.0 0
end
0         nrequi
----
2         nrkin
----
1 0 -1 0  0
1e-2 1 1 1 2e-3 7.4e-5 0 0 0 0
1 0 0 0  0
1e-2 1 1 1 2e-3 7.4e-5 0 0 0 0
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
isphase
1
1
3
3
ind_prim
1
2
3
4
)";
  LegacyTransport r(def, "2\n1 1e-4 1e-3 1.0 0.5\n2 1e-4 1e-3 1.0 0.5\n", 4, 0.0);
  EXPECT_NO_THROW(r.m.assemble(r.terms()));
  const chem::legacy::chem_node_record& node = r.chem.nodes()(2);
  chem::legacy::RateInputs in;
  const std::vector<double> sigma(4, 0.0);
  in.stress = sigma;
  in.n_s = 4;
  in.temperature = r.m.temp;
  in.porosity = r.m.por;
  in.epsilon = 1.0;
  in.saturation = 1.0;
  FArray<double, 1> rkin(2);
  chem::legacy::mineral_rate_1(r.chem.definition(), node.conc, node.conc_old, rkin, in);
  EXPECT_GT(rkin(2), 0.0);
  EXPECT_EQ(node.rkin(1), rkin(1));
  EXPECT_EQ(node.rkin(2), rkin(2));
}

// A kinetic reaction whose line has no negative coefficient stops the run at the first
// element, with the line in the listing.
TEST(LegacyChemistryService, KineticReactionWithoutMineralStops) {
  std::string def = kinetic_calcite_def;
  def.replace(def.find("1 -1  0"), 7, "1  1  0");
  LegacyTransport r(def, "2\n1 1e-3 1.0\n2 1e-3 1.0\n", 2, 0.0);
  EXPECT_EQ(run_program(r.m.ch, [&] { r.m.assemble(r.terms()); }), exit_stopped);
  r.m.ch.flush_all();
  std::ifstream in(r.m.ch.full_path("fort.111"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            " kinetic chemical reaction number: \n"
            "            1\n"
            "  is not well defined\n"
            "  The line of the Stoichiometric matrix (S) entered for this reaction is: \n"
            "    1.000000000000000        1.000000000000000     \n"
            "  stop\n");
}

}  // namespace
