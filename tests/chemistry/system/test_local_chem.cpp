/*
 * Tests the list operations of local chemistries on a hand-built system. LocalChemSetup appends a
 * chemistry sized from the system. LocalChemFind looks a name up in a range of the list.
 * LocalChemDestroy clears the leading entries of the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chemistry/system/local_chem.hpp"

using namespace porvane;
using namespace porvane::chem;

namespace {

// An aqueous phase of three species and a mineral, two reactions, four components of which
// one exists only in immobile phases.
CHEMSYS_T small_system() {
  CHEMSYS_T sys;
  PHASE_T& a = PhaseAppend(sys.phases);
  a.Name = "Aqueous";
  for (const char* s : {"H2O", "Ca+2", "CO3-2"}) SpeciesAppend(a.species).Name = s;
  a.model = AQUEOUS_T{};
  PHASE_T& m = PhaseAppend(sys.phases);
  m.Name = "Calcite";
  SpeciesAppend(m.species).Name = "Calcite";
  m.model = MINERAL_T{};
  sys.nliq = sys.nimm = 1;
  for (int i = 0; i < 2; ++i) ReactionAppend(sys.reactions, sys.phases, 2);
  sys.nequi = 2;
  sys.nhet = 2;
  sys.nholc = 1;
  sys.nhoi = 1;
  return sys;
}

}  // namespace

TEST(LocalChem, SetUpFromTheSystem) {
  const CHEMSYS_T sys = small_system();
  ChemList<CHEM_T> chems;
  LocalChemSetup(chems, sys).Name = "first";
  // Set before the second setup, so the test can show that appending leaves earlier entries'
  // contents in place.
  chems(1).Cur.Chep(1).Conc(2) = 0.5;
  CHEM_T& c = LocalChemSetup(chems, sys);
  ASSERT_EQ(chems.size(), 2);
  EXPECT_EQ(chems(1).Name, "first");  // the chemistries before it keep their contents
  EXPECT_EQ(chems(1).Cur.Chep(1).Conc(2), 0.5);
  EXPECT_EQ(c.Sys, &sys);
  ASSERT_EQ(c.Cur.Chep.size(), 2);
  // Setup fills concentrations and activities with 1e-10 rather than zero.
  EXPECT_EQ(c.Cur.Chep(1).Conc, ChemVector(3, 1e-10));
  EXPECT_EQ(c.Cur.Chep(1).Acti, ChemVector(3, 1e-10));
  EXPECT_EQ(c.Cur.Chep(2).Conc, ChemVector(1, 1e-10));
  EXPECT_EQ(c.Cur.Chep(2).VolF, 0.0);
  EXPECT_EQ(c.Cur.Chep(2).Pres, 1.0);
  // Rate and SatI have one zeroed entry per reaction, two here.
  EXPECT_EQ(c.Cur.Rate, ChemVector(2));
  EXPECT_EQ(c.Cur.SatI, ChemVector(2));
  for (const ChemVector* v : {&c.Cur.ComLiq, &c.Cur.ComGas, &c.Cur.ComImm, &c.Cur.ComKin})
    EXPECT_EQ(*v, ChemVector(4));
  // One row per component and one column per aqueous species: 4 by 3 here.
  for (const ChemMatrix* d : {&c.Der.DerLiq, &c.Der.DerGas, &c.Der.DerImm, &c.Der.DerKin})
    EXPECT_EQ(*d, ChemMatrix(4, 3));
  EXPECT_EQ(c.Cur.Temp, 25.0);
  EXPECT_EQ(c.Old.Chep(1).Conc, c.Cur.Chep(1).Conc);
  EXPECT_EQ(c.Old.Temp, 25.0);
  // A copy owns its arrays.
  CHEM_T copy = c;
  copy.Cur.Chep(1).Conc(1) = 55.5;
  EXPECT_EQ(c.Cur.Chep(1).Conc(1), 1e-10);
  EXPECT_EQ(copy.Sys, &sys);
}

TEST(LocalChem, FoundByName) {
  const CHEMSYS_T sys = small_system();
  ChemList<CHEM_T> chems;
  for (const char* name : {"Granite", "granite  ", "Clay", " clay"}) LocalChemSetup(chems, sys).Name = name;
  struct Case {
    int first, last;
    std::string name;
    int found;
  };
  // Names match regardless of case and trailing blanks, but leading blanks count. Two matching
  // entries (1 and 2) give -2. No match, or an empty range with first > last, gives 0.
  const std::vector<Case> cases = {
      {1, 4, "GRANITE", -2}, {2, 4, "granite", 2}, {1, 4, "clay ", 3},
      {1, 4, "sand", 0},     {4, 4, " Clay", 4},   {3, 2, "Clay", 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(LocalChemFind(chems, k.first, k.last, k.name), k.found)
        << k.name << " in " << k.first << ".." << k.last;
}

TEST(LocalChem, Destroyed) {
  const CHEMSYS_T sys = small_system();
  ChemList<CHEM_T> chems;
  for (int i = 0; i < 3; ++i) LocalChemSetup(chems, sys);
  // Clears entries 1 and 2, so entry 1 loses its system too, while entry 3 stays whole.
  LocalChemDestroy(chems, 2);
  EXPECT_EQ(chems(1).Sys, nullptr);
  EXPECT_EQ(chems(2).Cur.Chep.size(), 0);
  EXPECT_EQ(chems(2).Der.DerLiq.rows(), 0);
  EXPECT_EQ(chems(3).Sys, &sys);
  EXPECT_EQ(chems(3).Old.Chep.size(), 2);
}
