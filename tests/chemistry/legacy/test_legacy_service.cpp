#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "chemistry/legacy_chemistry.hpp"
#include "legacy_fixture.hpp"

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

TEST(LegacyChemistryService, IonicStrengthNeedsItsHistoryVariables) {
  LegacyRun r(1, 20);
  r.f.ch().open_output(r.rd.units.genout_unit, "case_gen.out", OpenStatus::unknown, "echo listing");
  EXPECT_THROW(r.chem.init_chem_dat(r.f.ch(), r.rd, r.wa), RunStop);
  LegacyRun without_displacements(0, 20);
  EXPECT_NO_THROW(without_displacements.chem.init_chem_dat(without_displacements.f.ch(),
                                                           without_displacements.rd,
                                                           without_displacements.wa));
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

}  // namespace
