// The local chemistries of <root>_LocalChem.xml and of a PHREEQC output file, the chemistries
// of the nodes with their operations, the start of the chemistry of a run and the speciation
// of every node after a solve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "chem_fixture.hpp"
#include "chemistry/runtime_chemistry.hpp"
#include "chemistry/system/chem_equilibrium.hpp"
#include "chemistry/system/chem_writers.hpp"
#include "chemistry/system/node_chem.hpp"
#include "../transport/transport_fixture.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::report_unit;

namespace {

// Calcite with its ions in an ideal solution (the closed cell of the run's test case):
// 10^-4.24 = 5.754399e-5 mol/kg_water of each ion at equilibrium.
std::string calcite_system(const std::string& numerics = "Tol=\"1e-10\"") {
  return "<?xml version=\"1.0\"?>\n<ChemSys Name=\"cell\">\n <PhaseS>\n"
         "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\" Dens=\"1000\"/>\n"
         "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n  </Phase>\n"
         "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
         "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n </PhaseS>\n <ReactionS>\n"
         "  <Reaction Name=\"calcite\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n"
         " </ReactionS>\n <ComponentS>\n  <Component Name=\"Ca\" Form=\"Ca+2 + CaCO3(s)\"/>\n"
         "  <Component Name=\"C\" Form=\"CO3-2 + CaCO3(s)\"/>\n </ComponentS>\n"
         " <Numerics " + numerics + "/>\n</ChemSys>\n";
}

// Carbon dioxide dissolved in water under a gas of it (ideal solution, reference pressure 1 bar).
const std::string co2_system =
    "<?xml version=\"1.0\"?>\n<ChemSys Name=\"gas\">\n <PhaseS>\n"
    "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\"/>\n   <Species Name=\"CO2\"/>\n"
    "  </Phase>\n  <Phase Name=\"Gas\" Mob=\"gas\">\n   <PhaseModel Type=\"Gas\"/>\n"
    "   <Species Name=\"CO2(g)\"/>\n  </Phase>\n </PhaseS>\n <ReactionS>\n"
    "  <Reaction Name=\"co2\" Form=\"CO2(g) = CO2\" LogK=\"-1.468\"/>\n </ReactionS>\n"
    " <ComponentS Method=\"rref\"/>\n</ChemSys>\n";

// Two local chemistries: a solution with calcite, and a solution alone.
const std::string two_waters =
    "<?xml version=\"1.0\"?>\n<LocalChemS>\n"
    " <LocalChem Name=\"With calcite\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\"/>\n"
    "  <Phase Name=\"Calcite\" VolF=\"0.01\">\n   <Species Name=\"CaCO3(s)\" Conc=\"1\"/>\n"
    "  </Phase>\n </LocalChem>\n"
    " <LocalChem Name=\"Water\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n"
    "   <Species Name=\"Ca+2\" Conc=\"1e-3\"/>\n   <Species Name=\"CO3-2\" Conc=\"1e-3\"/>\n"
    "  </Phase>\n </LocalChem>\n</LocalChemS>\n";

// Halite dissolving by a Lasaga law (k = 1e-3 mol per m3 of medium and second, log K -8,
// Omega = [Na+][Cl-] / 1e-8) into the water, the halite held in an immobile-only (hoi)
// component: its speciation advances the halite over the step, the transport equations give
// the water what it loses.  `numerics`: the attributes of the Numerics element.
std::string halite_system(const std::string& numerics) {
  return "<?xml version=\"1.0\"?>\n<ChemSys Name=\"halite\">\n <PhaseS>\n"
         "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\" Dens=\"1000\"/>\n"
         "   <Species Name=\"Na+\"/>\n   <Species Name=\"Cl-\"/>\n  </Phase>\n"
         "  <Phase Name=\"Halite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"2.7e-05\"/>\n"
         "   <Species Name=\"NaCl(s)\"/>\n  </Phase>\n </PhaseS>\n <ReactionS>\n"
         "  <Reaction Name=\"dissolution\" Form=\"NaCl(s) = Na+ + Cl-\" LogK=\"-8\" Kin=\"Yes\">\n"
         "   <RateLaw Type=\"Lasaga\" Phase=\"Halite\" GeomConst=\"1\" GeomExp=\"0\">\n"
         "    <Term Const=\"1e-3\"/>\n   </RateLaw>\n  </Reaction>\n </ReactionS>\n"
         " <ComponentS>\n  <Component Name=\"Na\" Form=\"Na+\"/>\n"
         "  <Component Name=\"Cl\" Form=\"Cl-\"/>\n"
         "  <Component Name=\"Halite\" Type=\"hoi\" Form=\"NaCl(s)\"/>\n </ComponentS>\n"
         " <Numerics " + numerics + "/>\n</ChemSys>\n";
}

// Two waters of 1e-10 and 5e-5 mol/kg of Na+ and Cl-, with 5.4e-6 (0.2 mol/m3) and 2.7e-6 of
// halite: dissolving at up to 1e-3 mol/m3/s, the halite brings the water near saturation
// (1e-4 mol/kg, some 0.03 mol/m3 of medium) within seconds, so that the rate falls.
const std::string halite_waters =
    "<?xml version=\"1.0\"?>\n<LocalChemS>\n"
    " <LocalChem Name=\"Fresh\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n"
    "   <Species Name=\"Na+\" Conc=\"1e-10\"/>\n   <Species Name=\"Cl-\" Conc=\"1e-10\"/>\n"
    "  </Phase>\n  <Phase Name=\"Halite\" VolF=\"5.4e-6\">\n   <Species Name=\"NaCl(s)\" Conc=\"1\"/>\n"
    "  </Phase>\n </LocalChem>\n"
    " <LocalChem Name=\"Salty\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n"
    "   <Species Name=\"Na+\" Conc=\"5e-5\"/>\n   <Species Name=\"Cl-\" Conc=\"5e-5\"/>\n"
    "  </Phase>\n  <Phase Name=\"Halite\" VolF=\"2.7e-6\">\n   <Species Name=\"NaCl(s)\" Conc=\"1\"/>\n"
    "  </Phase>\n </LocalChem>\n</LocalChemS>\n";

constexpr int halite_component = 3;  // the hoi component

// A chemical system read from its file.
struct SystemCase {
  ChemFiles f;
  CHEMSYS_T sys;
  explicit SystemCase(const std::string& system = calcite_system()) {
    f.write("cell_ChemSys.xml", system);
    ChemSysReadXml(f.io(), sys, "cell_ChemSys.xml", report_unit);
  }
  int nc() const { return ChemSysNumCom(sys); }
  // The local chemistries of a file.
  ChemList<CHEM_T> local(const std::string& text, int& count) {
    f.write("cell_LocalChem.xml", text);
    ChemList<CHEM_T> chems;
    LocalChemReadXml(f.io(), chems, sys, count, "cell_LocalChem.xml", report_unit);
    return chems;
  }
  double conc(const CHEM_T& c, const std::string& species) const {
    const SPEC_T s = PhaseFindSpecies(sys.phases, species, sys.phases.size());
    return c.Cur.Chep(s.iphase).Conc(s.ispecies);
  }
};

std::string local_file(const std::string& body, const std::string& top = "<LocalChemS>") {
  return "<?xml version=\"1.0\"?>\n" + top + "\n" + body + "</LocalChemS>\n";
}

}  // namespace

TEST(LocalChemFile, ChemistriesAsTheFileGivesThem) {
  // From primary species: a chemistry without liquid is accepted.
  SystemCase s(calcite_system("Speciation=\"fromprim\" Primaries=\"Ca+2;CO3-2\""));
  int count = -1;
  // Tags and attributes in any case, a later Phase element over an earlier one, a chemistry
  // without a name and one without phases.
  const ChemList<CHEM_T> chems = s.local(
      local_file(" <LOCALCHEM NAME=\"Mixed Case\" TEMP=\"12.5\">\n"
                 "  <phase name=\"aqueous\" volf=\"0.2\" pres=\"2\">\n"
                 "   <species name=\"ca+2\" conc=\"2e-3\"/>\n  </phase>\n"
                 "  <Phase Name=\"Aqueous\" VolF=\"0.25\"/>\n"
                 "  <Phase Name=\"Calcite\" VolF=\"0.01\"><Species Name=\"CaCO3(s)\" Conc=\"1\"></Species>"
                 "</Phase>\n"
                 "  <Other><Species Name=\"nowhere\"/></Other>\n </LOCALCHEM>\n"
                 " <LocalChem/>\n <localchem Name=\"Third\"></localchem>\n"
                 " <LocalChem><Phase Name=\"Aqueous\" VolF=\"1\"/></LocalChem>\n",
                 "<localchems>"),
      count);
  ASSERT_EQ(count, 4);
  ASSERT_EQ(chems.size(), 4);
  const CHEM_T& a = chems(1);
  EXPECT_EQ(a.Name, "Mixed Case");
  EXPECT_EQ(a.Cur.Temp, 12.5);
  EXPECT_EQ(a.Cur.Chep(1).VolF, 0.25);
  EXPECT_EQ(a.Cur.Chep(1).Pres, 2.0);
  EXPECT_EQ(s.conc(a, "Ca+2"), 2e-3);
  EXPECT_EQ(s.conc(a, "CO3-2"), 1e-10);
  EXPECT_EQ(a.Cur.Chep(2).VolF, 0.01);
  EXPECT_EQ(s.conc(a, "CaCO3(s)"), 1.0);
  // Brought up to date: the totals of the concentrations, and Old equal to Cur.
  EXPECT_DOUBLE_EQ(a.Cur.ComLiq(1), 2e-3 * 1000.0);  // mol/kg_water in 1000 kg/m3
  EXPECT_GT(a.Cur.ComImm(1), 0.0);
  EXPECT_EQ(a.Old.ComLiq, a.Cur.ComLiq);
  EXPECT_EQ(a.Old.Chep(1).Conc, a.Cur.Chep(1).Conc);
  EXPECT_EQ(chems(2).Name, "LocalChem         2");
  EXPECT_EQ(chems(3).Name, "Third");
  // The fourth has no name either: the number is right-justified in ten characters.
  EXPECT_EQ(chems(4).Name, "LocalChem         4");
  EXPECT_EQ(chems(4).Cur.Temp, 25.0);
  EXPECT_EQ(chems(4).Cur.Chep(2).VolF, 0.0);
  EXPECT_EQ(s.conc(chems(4), "Ca+2"), 1e-10);
  EXPECT_EQ(s.f.report(), "");
}

TEST(LocalChemFile, NothingToRead) {
  SystemCase s;
  int count = -1;
  EXPECT_EQ(s.local(local_file(""), count).size(), 0);
  EXPECT_EQ(count, 0);
  // A missing file is reported and gives no chemistry.
  ChemList<CHEM_T> chems;
  LocalChemReadXml(s.f.io(), chems, s.sys, count, "absent_LocalChem.xml", report_unit);
  EXPECT_EQ(count, 0);
  EXPECT_NE(s.f.report().find("absent_LocalChem.xml"), std::string::npos) << s.f.report();
}

// The local chemistries written back as a local-chemistry file read as they were, to the five
// significant digits the file keeps.
TEST(LocalChemFile, WrittenFileReadsBack) {
  SystemCase s;
  int count = -1;
  const ChemList<CHEM_T> first = s.local(two_waters, count);
  ASSERT_EQ(count, 2);
  LocalChemWriteXml(s.f.io(), first.values(), 1, 2, "again_LocalChem.xml");
  ChemList<CHEM_T> again;
  LocalChemReadXml(s.f.io(), again, s.sys, count, "again_LocalChem.xml", report_unit);
  EXPECT_EQ(s.f.report(), "");
  ASSERT_EQ(count, 2);
  const auto near = [](double a, double b) { return std::abs(a - b) <= 5e-5 * std::abs(a); };
  for (int k = 1; k <= 2; ++k) {
    const CHEM_T& a = first(k);
    const CHEM_T& b = again(k);
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_TRUE(near(a.Cur.Temp, b.Cur.Temp)) << a.Name;
    ASSERT_EQ(b.Cur.Chep.size(), a.Cur.Chep.size());
    for (int ph = 1; ph <= a.Cur.Chep.size(); ++ph) {
      EXPECT_TRUE(near(a.Cur.Chep(ph).VolF, b.Cur.Chep(ph).VolF)) << a.Name << " phase " << ph;
      for (int sp = 1; sp <= static_cast<int>(a.Cur.Chep(ph).Conc.size()); ++sp)
        EXPECT_TRUE(near(a.Cur.Chep(ph).Conc(sp), b.Cur.Chep(ph).Conc(sp)))
            << a.Name << " phase " << ph << " species " << sp;
    }
  }
}

TEST(LocalChemFile, Refusals) {
  struct Case {
    const char* name;
    std::string body;
    std::string message;
    int line;
    std::string system = calcite_system();
  };
  const std::string water = "  <Phase Name=\"Aqueous\" VolF=\"0.3\"/>\n";
  const std::vector<Case> cases = {
      {"phase without a name", " <LocalChem>\n  <Phase VolF=\"0.3\"/>\n </LocalChem>\n",
       "LocalChem must have a name of the phase", 8},
      {"phase not in the system", " <LocalChem>\n  <Phase Name=\"Gypsum\"/>\n </LocalChem>\n",
       "Error: phase Gypsum is not in chemical system.", 8},
      {"species without a name",
       " <LocalChem>\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n   <Species Conc=\"1\"/>\n",
       "LocalChem must have a name of the species", 9},
      {"species of another phase",
       " <LocalChem>\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n   <Species Name=\"CaCO3(s)\"/>\n",
       "Error: species CaCO3(s) is not in chemical system.", 9},
      {"negative concentration",
       " <LocalChem>\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n   <Species Name=\"Ca+2\" Conc=\"-1e-3\"/>\n",
       "Error: the concentration of species Ca+2 is negative: Conc=\"-1e-3\"", 9},
      {"negative volume fraction",
       " <LocalChem>\n  <Phase Name=\"Calcite\" VolF=\"-0.01\"/>\n </LocalChem>\n",
       "Error: the volume fraction of phase Calcite is negative: VolF=\"-0.01\"", 8},
      {"concentration not a number",
       " <LocalChem>\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n   <Species Name=\"Ca+2\" Conc=\"x\"/>\n",
       "Error: the value of Conc is not a number", 9},
      {"no liquid under the component methods",
       " <LocalChem Name=\"dry\">\n  <Phase Name=\"Calcite\" VolF=\"0.5\"/>\n </LocalChem>\n",
       "Error: local chemistry dry has no liquid volume fraction", 9},
      {"no liquid: a volume fraction of 0",
       " <LocalChem Name=\"dry\">\n  <Phase Name=\"Aqueous\" VolF=\"0\"/>\n </LocalChem>\n",
       "Error: local chemistry dry has no liquid volume fraction", 9},
      // The pressure of a gas phase: its partial pressures sum to it, its moles take their
      // volume from it.
      {"negative pressure of a gas", " <LocalChem>\n" + water + "  <Phase Name=\"Gas\" Pres=\"-1\"/>\n",
       "Error: the pressure of phase Gas is not positive: Pres=\"-1\"", 9, co2_system},
      {"pressure 0 of a gas", " <LocalChem>\n" + water + "  <Phase Name=\"gas\" Pres=\"0.0\" VolF=\"0.1\"/>\n",
       "Error: the pressure of phase gas is not positive: Pres=\"0.0\"", 9, co2_system},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemCase s(c.system);
    int count = 0;
    EXPECT_THROW(s.local(local_file(" <LocalChem>\n" + water + " </LocalChem>\n" + c.body), count),
                 RunStop);
    // The reader has read the line after the element when it reports.
    EXPECT_EQ(s.f.report(), chem::test::error_line(c.message, c.line, "cell_LocalChem.xml"));
  }
  // The pressure of a phase that is no gas is read by nothing: accepted as it is.
  {
    SystemCase gas(co2_system);
    int count = 0;
    const ChemList<CHEM_T> chems = gas.local(
        local_file(" <LocalChem>\n  <Phase Name=\"Aqueous\" VolF=\"0.3\" Pres=\"0\"/>\n"
                   "  <Phase Name=\"Gas\" Pres=\"2\"/>\n </LocalChem>\n"),
        count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(chems(1).Cur.Chep(1).Pres, 0.0);
    EXPECT_EQ(chems(1).Cur.Chep(2).Pres, 2.0);
  }
  // Without liquid the speciation from primary species has nothing to divide by: accepted.
  SystemCase prim(calcite_system("Speciation=\"fromprim\" Primaries=\"Ca+2;CO3-2\""));
  int count = 0;
  prim.local(local_file(" <LocalChem>\n  <Phase Name=\"Calcite\" VolF=\"0.5\"/>\n </LocalChem>\n"),
             count);
  EXPECT_EQ(count, 1);
}

namespace {

// A hand-made system of the phases the PHREEQC output names: a solution, a gas phase of two
// gases, calcite and an exchanger of sodium.
CHEMSYS_T phreeqc_phases() {
  CHEMSYS_T sys;
  auto phase = [&](const char* name, MODEL_T model, std::vector<const char*> species) {
    PHASE_T& p = PhaseAppend(sys.phases);
    p.Name = name;
    for (const char* s : species) SpeciesAppend(p.species).Name = s;
    p.model = model;
  };
  phase("Aqueous", AQUEOUS_T{}, {"H2O", "Ca+2", "Na+", "CO3-2"});
  phase("Gas", GAS_T{}, {"CO2(g)", "O2(g)"});
  MINERAL_T calcite;
  calcite.MolVol = 3.69e-5;
  phase("Calcite", calcite, {"CaCO3(s)"});
  phase("X", EXCHANGE_T{}, {"NaX", "X-"});
  sys.nliq = sys.ngas = 1;
  sys.nimm = 2;
  return sys;
}

// A line whose number stands in columns 45 to 56, as the description of a solution has it.
std::string described(const std::string& label, const std::string& number) {
  std::string line = label;
  line.resize(44, ' ');
  std::string field(12 - number.size(), ' ');
  return line + field + number + "\n";
}

// The output of two initial solutions, with every section the reader takes.
std::string phreeqc_output() {
  return "   Input file: cell.pqi\n\tDatabase file: phreeqc.dat\n\n"
         "Beginning of initial solution calculations.\n\n"
         "Initial solution 1.\tPore water\n\n"
         "----------------------------Description of solution----------------------------\n\n" +
         described("                                       pH  =", "7.000") +
         described("                    Temperature (deg C)  =", "15.00") +
         described("                             Volume (L)  =", "2.000") +
         "\n"
         "----------------------------Distribution of species----------------------------\n\n"
         "                                               Log       Log       Log\n"
         "   Species          Molality    Activity  Molality  Activity     Gamma\n\n"
         "   Ca                1.0e-03\n"
         "   Ca+2              9.0e-04    8.0e-04    -3.05    -3.10    -0.05\n"
         "   Na+               2.0e-03    1.9e-03    -2.70    -2.72    -0.02\n"
         "   CaCO3             1.0e-05    1.0e-05    -5.00    -5.00     0.00\n\n"
         "-------------------------------Phase assemblage--------------------------------\n\n"
         "                                                      Moles in assemblage\n"
         "Phase               SI  log IAP  log K(T, P)   Initial       Final       Delta\n\n"
         "Calcite           0.00    -8.48     -8.48   1.000e+01   2.000e+00  -8.0e+00\n"
         "CO2(g)           -3.50   -21.65    -18.15   1.000e+01   4.000e-01  -9.6e+00\n"
         "O2(g)            -0.70   -86.00    -85.30   1.000e+00   1.000e-01  -9.0e-01\n"
         "Calcite           0.00    -8.48     -8.48   1.000e+01   3.000e+00  -7.0e+00\n"
         "Gypsum           -1.00    -5.58     -4.58   0.000e+00   0.000e+00   0.0e+00\n\n"
         "------------------------------Saturation indices-------------------------------\n\n"
         "\tPhase               SI   log IAP   log K(288 K,   1 atm)\n\n"
         "\tCalcite           0.00     -8.48     -8.48  CaCO3\n"
         "\tCO2(g)           -2.00    -21.65    -18.15  CO2\n"
         "\tHalite           -7.00     -5.42      1.58  NaCl\n\n"
         "------------------------------Exchange composition------------------------------\n\n"
         "X                1.000e-01 mol\n\n"
         "\t                               Equiv-    Equivalent      Log \n"
         "\tSpecies             Moles      alents      Fraction     Gamma\n\n"
         "\tNaX               8.0e-02   8.0e-02     8.000e-01    -0.010\n"
         "\tCaX2              1.0e-02   2.0e-02     2.000e-01    -0.050\n\n"
         "Initial solution 2.\tRiver\n\n"
         "----------------------------Description of solution----------------------------\n\n" +
         described("                             Volume (L)  =", "1.000") + "\n" +
         "End of simulation.\n\nEnd of Run after 0.1 Seconds.\n";
}

struct PhreeqcCase {
  ChemFiles f;
  CHEMSYS_T sys = phreeqc_phases();
  ChemList<CHEM_T> chems;
  explicit PhreeqcCase(std::vector<std::string> names) {
    for (const std::string& n : names) LocalChemSetup(chems, sys).Name = n;
  }
  void read(const std::string& text) {
    f.write("cell.out", text);
    LocalChemReadPhreeqc(f.io(), chems, sys, chems.size(), "cell.out");
  }
  double conc(int k, const char* species) const {
    const SPEC_T s = PhaseFindSpecies(sys.phases, species, sys.phases.size());
    return chems(k).Cur.Chep(s.iphase).Conc(s.ispecies);
  }
};

}  // namespace

TEST(LocalChemPhreeqc, CompositionsOfTheNamedBlocks) {
  // "river" differs from the header's "River" in its case only: not found, with a warning.
  PhreeqcCase p({"Pore water", "river"});
  ::testing::internal::CaptureStdout();
  p.read(phreeqc_output());
  p.f.ch().flush_all();
  const std::string console = ::testing::internal::GetCapturedStdout();
  const LOCALCHEM_T& c = p.chems(1).Cur;
  EXPECT_EQ(c.Temp, 15.0);
  // The gases of the assemblage add up, at the temperature of the block.
  EXPECT_DOUBLE_EQ(c.Chep(2).VolF, 0.5 * 8.314e-5 * (273.15 + 15.0));
  // A mineral listed twice keeps the later value, in m3 per mole.
  EXPECT_DOUBLE_EQ(c.Chep(3).VolF, 3.0 * 3.69e-5);
  // Molalities of the species; element totals and unknown names passed over.
  EXPECT_EQ(p.conc(1, "Ca+2"), 9.0e-4);
  EXPECT_EQ(p.conc(1, "Na+"), 2.0e-3);
  EXPECT_EQ(p.conc(1, "CO3-2"), 1e-10);
  // Saturation indices: of a mineral to its first species, of a gas to its species.
  EXPECT_EQ(p.conc(1, "CaCO3(s)"), 1.0);
  EXPECT_DOUBLE_EQ(p.conc(1, "CO2(g)"), 0.01);
  EXPECT_EQ(p.conc(1, "O2(g)"), 1e-10);
  // The exchanger: its moles as volume fraction, the equivalent fractions, the free site.
  EXPECT_EQ(c.Chep(4).VolF, 0.1);
  EXPECT_EQ(p.conc(1, "NaX"), 0.8);
  EXPECT_DOUBLE_EQ(p.conc(1, "X-"), 0.8 / 2.0e-3);
  // The volume of the solution in litres: the volume fraction of the first phase.
  EXPECT_EQ(c.Chep(1).VolF, 2.0 / 1000.0);
  // The second chemistry keeps what it had.
  EXPECT_EQ(p.chems(2).Cur.Chep(1).VolF, 0.0);
  EXPECT_EQ(console, "Warning: river cannot be found in Phreeqc output file cell.out\n");
}

// A volume fraction that a section gives below 0 is refused as the local-chemistry file
// refuses one, naming the phase, the value and the line of the output file; 0, a phase that
// is absent, is taken.
TEST(LocalChemPhreeqc, NegativeVolumeFractionsRefused) {
  const std::string header = "Initial solution 1.\tPore water\n";
  const std::string assemblage = "-------Phase assemblage-------\n\n\n\n\n";
  struct Case {
    const char* name;
    std::string section;  // from line 2, after the header
    std::string phase;
    double volf;          // what the section gives
    int line;
  };
  const double gas_volume = 8.314e-5 * (273.15 + 25.0);  // m3 per mole at 1 bar
  const std::vector<Case> cases = {
      {"mineral of negative moles", assemblage + "Calcite  0 -8.48 -8.48 1.0 -2.0 -3.0\n\n",
       "Calcite", -2.0 * 3.69e-5, 7},
      {"gas of negative moles", assemblage + "CO2(g)  -3.5 -21.6 -18.1 1.0 -0.5 -1.5\n\n", "Gas",
       -0.5 * gas_volume, 7},
      {"gases summing below 0", assemblage + "CO2(g)  -3.5 -21.6 -18.1 1.0 0.5 -0.5\n"
                                 "O2(g)  -0.7 -86.0 -85.3 1.0 -0.75 -1.75\n\n",
       "Gas", 0.5 * gas_volume - 0.75 * gas_volume, 8},
      {"exchanger of negative moles", "-----Exchange composition-----\n\nX  -1.0e-01 mol\n\n", "X",
       -0.1, 4},
      {"solution of negative volume",
       "-----Description of solution-----\n\n" +
           described("                             Volume (L)  =", "-300.0") + "\n",
       "Aqueous", -0.3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhreeqcCase p({"Pore water"});
    EXPECT_THROW(p.read(header + c.section + "End of Run\n"), RunStop);
    const std::string report = p.f.report();
    const std::string head = " Error: the volume fraction of phase " + c.phase + " is negative: VolF=";
    const std::string tail = chem::test::error_line("", c.line, "cell.out").substr(1);
    ASSERT_TRUE(report.starts_with(head)) << report;
    ASSERT_TRUE(report.ends_with(tail)) << report;
    // The value to its last bit.
    EXPECT_DOUBLE_EQ(std::stod(report.substr(head.size())), c.volf) << report;
  }
  // No moles: the phase is absent.
  PhreeqcCase none({"Pore water"});
  none.read(header + assemblage + "Calcite  -1.0 -9.48 -8.48 0.0 0.0 0.0\n\nEnd of Run\n");
  EXPECT_EQ(none.chems(1).Cur.Chep(3).VolF, 0.0);
}

TEST(LocalChemPhreeqc, OneLineFileChangesNothing) {
  PhreeqcCase p({"a", "b"});
  ::testing::internal::CaptureStdout();
  p.read("End of Run after 0 Seconds.\n");
  p.f.ch().flush_all();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Warning: a cannot be found in Phreeqc output file cell.out\n"
            "Warning: b cannot be found in Phreeqc output file cell.out\n");
  EXPECT_EQ(p.conc(1, "Ca+2"), 1e-10);
  EXPECT_EQ(p.chems(1).Cur.Temp, 25.0);
}

TEST(LocalChemPhreeqc, Stops) {
  struct Case {
    const char* name;
    std::vector<std::string> chems;
    std::string text;
    std::string message;
  };
  const std::string header = "Initial solution 1.\tPore water\n";
  const std::vector<Case> cases = {
      {"file ends before End of Run", {"Pore water"}, header + "\nsome line\n",
       " Error: end of file before 'End of Run' in cell.out\n"},
      {"file ends inside a list of rows", {"Pore water"},
       header + "-----Distribution of species-----\n\n\n\n\n   Ca+2  1e-3\n",
       " Error: end of file before 'End of Run' in cell.out\n"},
      {"two names in one header", {"Pore", "Pore water"}, header + "End of Run\n",
       " Local chemistry name refers to multiple names in Preeqc output file\n"},
      {"one name in two headers", {"Pore water"}, header + header + "End of Run\n",
       " Local chemistry name refers to multiple names in Preeqc output file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhreeqcCase p(c.chems);
    EXPECT_THROW(p.read(c.text), RunStop);
    EXPECT_EQ(p.f.report(), c.message);
  }
  // A missing file, and a row short of its numbers (a read error at its record).
  PhreeqcCase missing({"a"});
  EXPECT_THROW(LocalChemReadPhreeqc(missing.f.io(), missing.chems, missing.sys, 1, "none.out"),
               RunStop);
  EXPECT_EQ(missing.f.report(), " Error opening file: none.out\n");
  PhreeqcCase short_row({"Pore water"});
  EXPECT_THROW(short_row.read(header + "-----Distribution of species-----\n\n\n\n\n   Ca+2  x\n\n"
                                       "End of Run\n"),
               fio::ReadError);
}

namespace {

// The chemistries of a run: the system, the two local chemistries of two_waters and nodes
// started from the given first chemical unknowns (ndf = nc + 1: a pressure first).
struct RunChem {
  ChemFiles f;
  CHEMSYS_T sys;
  ChemList<CHEM_T> local, nodes;
  std::vector<double> unk;
  int ndf = 0;
  explicit RunChem(std::vector<double> first, const std::string& system = calcite_system(),
                   const std::string& locals = two_waters) {
    f.write("cell_ChemSys.xml", system);
    f.write("cell_LocalChem.xml", locals);
    {
      CHEMSYS_T counted;
      ChemSysReadXml(f.io(), counted, "cell_ChemSys.xml", report_unit);
      ndf = ChemSysNumCom(counted) + 1;
    }
    for (double x : first) {
      unk.push_back(0.1);  // the pressure
      unk.push_back(x);
      for (int c = 2; c < ndf; ++c) unk.push_back(-5.0);
    }
    ChemInit(f.io(), sys, local, nodes, "cell", unk, static_cast<int>(first.size()), ndf,
             report_unit);
  }
  double conc(const CHEM_T& c, const std::string& species) const {
    const SPEC_T s = PhaseFindSpecies(sys.phases, species, sys.phases.size());
    return c.Cur.Chep(s.iphase).Conc(s.ispecies);
  }
  // The unknowns of every node from its chemistry, in the layout of the nodal unknowns.
  std::vector<double> unknowns() {
    const int nc = ndf - 1;
    std::vector<double> u(unk.size(), 0.1);
    for (int n = 1; n <= nodes.size(); ++n)
      ChemGetUnknowns(std::span<double>(u).subspan(static_cast<std::size_t>((n - 1) * ndf + 1), nc),
                      nodes(n), 1, nc);
    return u;
  }
};

}  // namespace

TEST(ChemInit, NodesStartFromTheLocalChemistryTheyName) {
  // Nearest integers, halves away from zero.
  RunChem r({1.4, 1.5, 2.0, 1.0});
  ASSERT_EQ(r.nodes.size(), 4);
  EXPECT_EQ(r.local.size(), 2);
  // Every local chemistry at equilibrium: calcite dissolved to its solubility.
  EXPECT_NEAR(r.conc(r.local(1), "Ca+2"), 5.754399e-5, 5e-12);
  EXPECT_NEAR(r.local(1).Cur.SatI(1), 0.0, 1e-9);
  EXPECT_EQ(r.local(1).Old.Chep(2).VolF, 0.01);  // the state before the speciation
  const std::vector<std::string> names = {"1", "2", "3", "4"};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const CHEM_T& c = r.nodes(n);
    EXPECT_EQ(c.Name, names[static_cast<std::size_t>(n - 1)]);
    const CHEM_T& from = r.local(n == 1 || n == 4 ? 1 : 2);
    EXPECT_EQ(c.Cur.Chep(1).Conc, from.Cur.Chep(1).Conc);
    EXPECT_EQ(c.Cur.ComLiq, from.Cur.ComLiq);
    EXPECT_EQ(c.Der.DerLiq, from.Der.DerLiq);
    EXPECT_EQ(c.Old.Chep(2).VolF, from.Old.Chep(2).VolF);
  }
  // Nodes that started from the same chemistry are independent of each other.
  r.nodes(1).Cur.Chep(1).Conc(1) = 7.0;
  EXPECT_NE(r.nodes(4).Cur.Chep(1).Conc(1), 7.0);
  EXPECT_NE(r.local(1).Cur.Chep(1).Conc(1), 7.0);
}

TEST(ChemInit, NodesThatNameNoLocalChemistry) {
  for (const double x : {0.49, 2.5, 3.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(x);
    EXPECT_THROW(RunChem({1.0, x}), RunStop);
  }
  // A node of a file without local chemistries.
  EXPECT_THROW(RunChem({1.0}, calcite_system(), local_file("")), RunStop);
  // The message names the node, the file and the number.
  for (const auto& [locals, line] :
       {std::pair<std::string, std::string>{two_waters, "names no local chemistry of 1..2"},
        {local_file(""), "names no local chemistry (there is none)"}}) {
    ChemFiles f;
    f.write("cell_ChemSys.xml", calcite_system());
    f.write("cell_LocalChem.xml", locals);
    CHEMSYS_T sys;
    ChemList<CHEM_T> local, nodes;
    const std::vector<double> unk = {0.1, 1.0, 0.0, 0.1, 2.5, 0.0};
    EXPECT_THROW(ChemInit(f.io(), sys, local, nodes, "cell", unk, 2, 3, report_unit), RunStop);
    EXPECT_EQ(f.report(), " Error: Local chemistry not found for node " +
                              std::string(locals == two_waters ? "2" : "1") +
                              " in cell_LocalChem.xml: its first chemical unknown " +
                              (locals == two_waters ? "2.50000 " : "1.00000 ") + line + "\n");
  }
}

TEST(ChemInit, LocalChemistryThatDoesNotConvergeStops) {
  ChemFiles f;
  f.write("cell_ChemSys.xml", calcite_system("MaxIter=\"0\" Tol=\"1e-14\""));
  f.write("cell_LocalChem.xml", two_waters);
  CHEMSYS_T sys;
  ChemList<CHEM_T> local, nodes;
  const std::vector<double> unk = {1.0, 1.0, 1.0};
  EXPECT_THROW(ChemInit(f.io(), sys, local, nodes, "cell", unk, 1, 3, report_unit), RunStop);
  EXPECT_EQ(f.report(),
            " Initial chemistry has not not converged: local chemistry 1 (With calcite) of "
            "cell_LocalChem.xml\n");
}

TEST(ChemInit, FromThePhreeqcOutputFile) {
  // The local chemistry file names a PHREEQC output file that holds no block: every local
  // chemistry keeps the composition of the XML file, with a warning.
  std::string locals = two_waters;
  locals.replace(locals.find("<LocalChemS>"), 12, "<LocalChemS phreeqcfile=\"cell.out\">");
  ChemFiles f;
  f.write("cell.out", "End of Run\n");
  f.write("cell_ChemSys.xml", calcite_system());
  f.write("cell_LocalChem.xml", locals);
  CHEMSYS_T sys;
  ChemList<CHEM_T> local, nodes;
  const std::vector<double> unk = {0.0, 2.0, 0.0};
  ::testing::internal::CaptureStdout();
  ChemInit(f.io(), sys, local, nodes, "cell", unk, 1, 3, report_unit);
  f.ch().flush_all();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Warning: With calcite cannot be found in Phreeqc output file cell.out\n"
            "Warning: Water cannot be found in Phreeqc output file cell.out\n");
  ASSERT_EQ(nodes.size(), 1);
  EXPECT_EQ(nodes(1).Cur.Chep(1).VolF, 0.3);
}

TEST(NodeChem, TotalsDerivativesAndVolumeFractions) {
  RunChem r({1.0});
  CHEM_T& c = r.nodes(1);
  c.Cur.ComLiq = ChemVector(2);
  c.Cur.ComLiq(1) = 11.0;
  c.Cur.ComLiq(2) = 12.0;
  c.Old.ComImm(2) = 32.0;
  c.Der.DerGas(2, 1) = 21.0;
  c.Der.DerGas(2, 2) = 22.0;
  std::vector<double> v(4, -1.0);
  ChemGetCom(v, c, 2, 2, "liq");
  EXPECT_EQ(v[0], 12.0);
  ChemGetOldCom(v, c, 2, 2, "imm   ");  // trailing blanks do not count
  EXPECT_EQ(v[0], 32.0);
  ChemGetDerCom(v, c, 2, 2, 1, 2, "gas");  // one row: one value per column
  EXPECT_EQ(v[0], 21.0);
  EXPECT_EQ(v[1], 22.0);
  ChemGetCom(v, c, 2, 1, "kin");  // nothing when i2 < i1
  EXPECT_EQ(v[0], 21.0);
  // Volume fractions: no gas phase; the change of calcite since the old state.
  EXPECT_EQ(ChemGetVolF(c, "gas", false), 0.0);
  EXPECT_EQ(ChemGetVolF(c, "liq", false), 0.3);
  EXPECT_EQ(ChemGetVolF(c, "imm", true), c.Cur.Chep(2).VolF - c.Old.Chep(2).VolF);
  ChemSaveOld(r.nodes, 1, 1);
  EXPECT_EQ(ChemGetVolF(c, "imm", true), 0.0);
  // A group written in capitals is a fault of the program.
  for (const char* op : {"ChemGetCom", "ChemGetOldCom", "ChemGetDerCom", "ChemGetVolF"}) {
    SCOPED_TRACE(op);
    try {
      const std::string o = op;
      if (o == "ChemGetCom") ChemGetCom(v, c, 1, 1, "LIQ");
      if (o == "ChemGetOldCom") ChemGetOldCom(v, c, 1, 1, "LIQ");
      if (o == "ChemGetDerCom") ChemGetDerCom(v, c, 1, 1, 1, 1, "LIQ");
      if (o == "ChemGetVolF") ChemGetVolF(c, "kin", false);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.lines(), std::vector<std::string>{"Code error subroutine " + std::string(op)});
    }
  }
}

TEST(NodeChem, ExchangerTakesNoVolume) {
  CHEMSYS_T sys = phreeqc_phases();
  ChemList<CHEM_T> chems;
  CHEM_T& c = LocalChemSetup(chems, sys);
  c.Cur.Chep(3).VolF = 0.2;
  c.Cur.Chep(4).VolF = 0.5;  // the exchanger
  c.Cur.Chep(2).VolF = 0.1;
  EXPECT_EQ(ChemGetVolF(c, "imm", false), 0.2);
  EXPECT_EQ(ChemGetVolF(c, "gas", false), 0.1);
}

TEST(NodeChem, SpeciationOfEveryNodeAndTheStepBack) {
  RunChem r({1.0, 2.0, 1.0});
  ChemSaveOld(r.nodes, 1, 3);
  const std::vector<double> start = r.unknowns();
  // Every node speciated from its unknowns: gathered from the nodal layout, or as they stand
  // when they are the whole of a node's unknowns.
  std::vector<double> u = start;
  u[4] = 2.0 * u[4];  // more calcium at node 2
  ASSERT_EQ(nodal_speciation(r.sys, r.nodes, u, 3, r.ndf), 0);
  const ChemList<CHEM_T> gathered = r.nodes;
  std::vector<double> block;
  for (int n = 0; n < 3; ++n)
    for (int c = 1; c < r.ndf; ++c) block.push_back(u[static_cast<std::size_t>(n * r.ndf + c)]);
  ChemBackStep(r.sys, r.nodes, 1, 3);
  ASSERT_EQ(nodal_speciation(r.sys, r.nodes, block, 3, r.ndf - 1), 0);
  // Two speciations that start from different states (the gathered unknowns, the old state
  // after the step back) meet at the same totals to the rounding of their last Newton steps.
  for (int n = 1; n <= 3; ++n) {
    const ChemVector& again = r.nodes(n).Cur.ComLiq;
    const ChemVector& first = gathered(n).Cur.ComLiq;
    ASSERT_EQ(again.size(), first.size()) << n;
    for (int k = 1; k <= first.size(); ++k) EXPECT_NEAR(again(k), first(k), 1e-13 * std::abs(first(k))) << n << " " << k;
  }
  EXPECT_NEAR(r.unknowns()[4], u[4], 1e-12 * std::abs(u[4]));
  // The second node fails: the third is still speciated, and then every node is back at its
  // old state with the unknowns it had.
  bool converged = true;
  std::vector<double> bad = block;
  bad[2] = std::nan("");
  bad[4] = 3.0 * block[4];
  ChemSpeciate(r.sys, r.nodes, 1, 3, bad, 2, converged);
  EXPECT_FALSE(converged);
  EXPECT_NEAR(r.unknowns()[7], bad[4], 1e-12 * bad[4]);  // the third took its unknowns
  ChemBackStep(r.sys, r.nodes, 1, 3);
  EXPECT_EQ(nodal_speciation(r.sys, r.nodes, bad, 3, r.ndf - 1), 1);
  const std::vector<double> back = r.unknowns();
  for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], start[i], 1e-12 + 1e-9 * std::abs(start[i])) << i;
  // A node whose old state cannot be speciated again stops the run.
  r.nodes(2).Old.Chep(1).VolF = 0.0;
  try {
    ChemBackStep(r.sys, r.nodes, 1, 3);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.lines(), std::vector<std::string>{"Speciation in ChemBackStep not converged"});
  }
}

TEST(NodeChem, StateForTheRestartFile) {
  RunChem r({1.0, 2.0});
  const int size = ChemStateSize(r.sys);
  // Two states of two phases (2 + 1 species), one reaction, two components; derivatives 2 x 2.
  EXPECT_EQ(size, 2 * ((2 * 2 + 2) + (2 * 1 + 2) + 2 * 1 + 4 * 2 + 1) + 4 * 2 * 2);
  std::vector<double> v(static_cast<std::size_t>(size));
  r.nodes(1).Old.Temp = 31.0;
  r.nodes(1).Der.DerKin(2, 2) = 0.1 + 0.2;
  ChemStatePack(r.nodes(1), v);
  ChemStateUnpack(r.nodes(2), v);
  const CHEM_T& a = r.nodes(1);
  const CHEM_T& b = r.nodes(2);
  EXPECT_EQ(b.Cur.Chep(1).Conc, a.Cur.Chep(1).Conc);
  EXPECT_EQ(b.Cur.Chep(1).Acti, a.Cur.Chep(1).Acti);
  EXPECT_EQ(b.Cur.Chep(2).VolF, a.Cur.Chep(2).VolF);
  EXPECT_EQ(b.Cur.SatI, a.Cur.SatI);
  EXPECT_EQ(b.Cur.ComImm, a.Cur.ComImm);
  EXPECT_EQ(b.Old.Chep(2).VolF, a.Old.Chep(2).VolF);
  EXPECT_EQ(b.Old.Temp, 31.0);
  EXPECT_EQ(b.Der.DerLiq, a.Der.DerLiq);
  EXPECT_EQ(b.Der.DerKin(2, 2), 0.1 + 0.2);
  EXPECT_EQ(b.Name, "2");
}

namespace {

// The service of a run of nodes with a pressure and two chemical unknowns each, node n
// started from local chemistry start[n - 1] (by default two nodes, from local chemistries 1
// and 2), every node in an active element.
struct ServiceRun {
  ChemFiles f;
  RunData rd;
  WorkArrays wa;
  chemistry::RuntimeChemistry chem;
  explicit ServiceRun(const std::string& system = calcite_system(),
                      const std::string& waters = two_waters, const std::vector<int>& start = {1, 2}) {
    f.write("cell_ChemSys.xml", system);
    f.write("cell_LocalChem.xml", waters);
    const int numnp = static_cast<int>(start.size());
    rd.files.rootname = "cell";
    rd.dims.numnp = numnp;
    rd.dims.ndf = 3;
    rd.dims.nc = 2;
    rd.dims.numnu = 3 * numnp;
    wa.unk = std::vector<double>(static_cast<std::size_t>(9 * numnp), 0.0);
    for (int n = 1; n <= numnp; ++n)
      wa.unk[static_cast<std::size_t>(3 * (n - 1) + 1)] = start[static_cast<std::size_t>(n - 1)];
    wa.unk2 = wa.unk;
    wa.node_activity.assign(static_cast<std::size_t>(numnp), 1000);
    chem.ChemInit(f.ch(), rd, wa);
  }
};

}  // namespace

TEST(RuntimeChemistryService, NodesWatersAndUnknowns) {
  ServiceRun r;
  EXPECT_EQ(r.chem.num_components(), 2);
  EXPECT_EQ(r.chem.ChemSysNumCom(r.rd), 2);
  ASSERT_EQ(r.chem.node_chemistries().size(), 2u);
  EXPECT_EQ(r.chem.node_chemistries()[1].Name, "2");
  EXPECT_EQ(r.chem.chemical_system().Name, "cell");
  EXPECT_EQ(std::vector<std::string>(r.chem.component_names().begin(), r.chem.component_names().end()),
            (std::vector<std::string>{"Ca", "C"}));
  // The totals of a node and of a boundary water: the water of index 2 is local chemistry 2,
  // whatever the nodes hold.
  std::vector<double> t(2);
  r.chem.get_com(1, "liq", t);
  EXPECT_NEAR(t[0], 5.754399e-2, 5e-9);
  r.chem.water_com(2, "liq", t);
  EXPECT_DOUBLE_EQ(t[0], r.chem.local_chemistries()[1].Cur.ComLiq(1));
  // Both waters end at the calcite equilibrium: their dissolved totals differ by rounding only.
  // Their calcite tells them apart: a trace precipitated from the water, the node's 1 %.
  r.chem.water_com(2, "imm", t);
  EXPECT_DOUBLE_EQ(t[0], r.chem.local_chemistries()[1].Cur.ComImm(1));
  EXPECT_LT(t[0], 1e-2 * r.chem.node_chemistries()[0].Cur.ComImm(1));
  std::vector<double> d(4);
  r.chem.get_der_com(2, "liq", d);
  EXPECT_EQ(d[3], r.chem.node_chemistries()[1].Der.DerLiq(2, 2));
  // The unknowns of the nodes into the last two places of every node of unk2.
  r.chem.ChemSaveOld(r.rd);
  r.chem.ChemGetUnknowns(r.rd, r.wa, 2);
  EXPECT_EQ(r.wa.unk2[0], 0.0);
  EXPECT_NEAR(r.wa.unk2[1], 5.754399e-2, 5e-9);
  EXPECT_EQ(r.wa.unk2[4], r.chem.node_chemistries()[1].Cur.ComLiq(1));
  // A speciation that fails at one node: every node back at its old state, the step repeated.
  const std::vector<double> before = r.wa.unk2;
  EXPECT_EQ(r.chem.nodal_speciation(r.f.ch(), r.rd, r.wa).fail, 0);
  r.wa.unk2[5] = std::nan("");
  EXPECT_EQ(r.chem.nodal_speciation(r.f.ch(), r.rd, r.wa).fail, 1);
  r.chem.ChemGetUnknowns(r.rd, r.wa, 2);
  for (std::size_t i : {1u, 2u, 4u}) EXPECT_NEAR(r.wa.unk2[i], before[i], 1e-12) << i;
  // The state of a node for the restart file and back.
  std::vector<double> state(static_cast<std::size_t>(r.chem.restart_size()));
  r.chem.restart_state(1, state);
  r.chem.restore_state(2, state);
  EXPECT_EQ(r.chem.node_chemistries()[1].Cur.ComLiq, r.chem.node_chemistries()[0].Cur.ComLiq);
}

// A node in no active element (in no element at all, or in excavated ones only) has no
// component balance: its halite, held in an immobile-only component, takes no kinetic source
// over the step, while that of a node of an active element dissolves at its rate.
TEST(RuntimeChemistryService, NoKineticSourceAtANodeOfNoActiveElement) {
  ServiceRun r(halite_system("Tol=\"1e-14\""), halite_waters, {1, 1, 1});
  r.wa.node_activity = {1000, 0, -1};
  r.rd.ts.dtime = 10.0;
  r.chem.ChemSaveOld(r.rd);
  r.chem.ChemGetUnknowns(r.rd, r.wa, 2);
  ASSERT_EQ(r.chem.nodal_speciation(r.f.ch(), r.rd, r.wa).fail, 0);
  const auto nodes = r.chem.node_chemistries();
  const double start = nodes[0].Old.ComImm(halite_component);
  // Some 1e-3 mol/m3/s over 10 s at the node of the active element.
  EXPECT_LT(nodes[0].Cur.ComImm(halite_component), start - 5e-3);
  for (const std::size_t n : {1u, 2u}) {
    EXPECT_NEAR(nodes[n].Cur.ComImm(halite_component), start, 1e-13 * start) << "node " << n + 1;
    EXPECT_NEAR(nodes[n].Cur.ComLiq(1), nodes[n].Old.ComLiq(1), 1e-13 * nodes[n].Old.ComLiq(1))
        << "node " << n + 1;
  }
}

TEST(RuntimeChemistryService, WaterThatIsNoLocalChemistryStops) {
  ServiceRun r;
  std::vector<double> t(2);
  EXPECT_THROW(r.chem.water_com(3, "liq", t), RunStop);
  EXPECT_EQ(r.f.read("fort.111"),
            "  Error: the boundary water 3 of a flux boundary condition is not one of the 2 local "
            "chemistries, stop\n");
}

// Porosity change of an element from its nodes' chemistries: the calcite volume fraction
// (per medium volume) lost since the old state, averaged over the element's nodes, is what
// the porosity gains; calcite lost by 0.01 at every node gains 0.01; a chemistry unchanged
// since the old state changes nothing.
TEST(NodeChem, PorosityGainedIsTheMineralVolumeLost) {
  struct Case {
    const char* name;
    std::vector<double> calcite_change;  // at nodes 3, 1, 4 of the element
    double gain;
  };
  const std::vector<Case> cases = {
      {"uniform dissolution", {-0.01, -0.01, -0.01}, 0.01},
      {"dissolution and precipitation", {-0.03, 0.006, 0.0}, 0.008},
      {"no reaction", {0.0, 0.0, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    RunChem r({1.0, 1.0, 1.0, 1.0});
    ChemSaveOld(r.nodes, 1, 4);
    const std::vector<int> element = {3, 1, 4};
    double lost = 0;
    for (std::size_t k = 0; k < element.size(); ++k) {
      r.nodes(element[k]).Cur.Chep(2).VolF += c.calcite_change[k];
      lost -= c.calcite_change[k] / 3;
    }
    r.nodes(2).Cur.Chep(2).VolF -= 0.2;  // a node of another element
    EXPECT_NEAR(ChemPorosityChange(r.nodes, element), lost, 1e-15) << c.name;
    EXPECT_NEAR(ChemPorosityChange(r.nodes, element), c.gain, 1e-15) << c.name;
  }
}

namespace {

using porvane::chem::transport::test::strip_bars;
using porvane::chem::transport::test::strip_nodes;
using porvane::chem::transport::test::Terms;
using porvane::chem::transport::test::TransportMesh;

// Calcite that dissolves by a kinetic reaction only (Monod, 1e-3 times its volume fraction):
// Ca+2 and CO3-2 are transported, calcite is held by the immobile phase alone.
const std::string kinetic_calcite_system =
    "<?xml version=\"1.0\"?>\n<ChemSys Name=\"cell\">\n <PhaseS>\n"
    "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\" Dens=\"1000\"/>\n"
    "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n  </Phase>\n"
    "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
    "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n </PhaseS>\n <ReactionS>\n"
    "  <Reaction Name=\"dissolution\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\" Kin=\"yes\">\n"
    "   <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"1e-3\"/>\n  </Reaction>\n"
    " </ReactionS>\n <ComponentS Method=\"rref\"/>\n <Numerics Tol=\"1e-14\"/>\n</ChemSys>\n";

const std::string kinetic_waters =
    "<?xml version=\"1.0\"?>\n<LocalChemS>\n"
    " <LocalChem Name=\"Low\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n"
    "   <Species Name=\"Ca+2\" Conc=\"1e-4\"/>\n   <Species Name=\"CO3-2\" Conc=\"1e-4\"/>\n"
    "  </Phase>\n  <Phase Name=\"Calcite\" VolF=\"0.01\">\n   <Species Name=\"CaCO3(s)\" Conc=\"1\"/>\n"
    "  </Phase>\n </LocalChem>\n"
    " <LocalChem Name=\"High\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n"
    "   <Species Name=\"Ca+2\" Conc=\"3e-4\"/>\n   <Species Name=\"CO3-2\" Conc=\"2e-4\"/>\n"
    "  </Phase>\n  <Phase Name=\"Calcite\" VolF=\"0.02\">\n   <Species Name=\"CaCO3(s)\" Conc=\"1\"/>\n"
    "  </Phase>\n </LocalChem>\n</LocalChemS>\n";

// The component transport of the chemistry of the chemical-system file on a closed bar of two
// nodes (local chemistries 1 and 2), with molecular diffusion and a liquid flux.
struct RuntimeTransport {
  ChemFiles f;
  TransportMesh m;
  WorkArrays wa;
  chemistry::RuntimeChemistry chem;
  RuntimeTransport(const std::string& system, const std::string& waters)
      : m(1, strip_nodes(2, 0.5), strip_bars(2), 2) {
    f.write("cell_ChemSys.xml", system);
    f.write("cell_LocalChem.xml", waters);
    m.rd.files.rootname = "cell";
    m.rd.opts.ioptxws = 4;
    m.rd.ts.dtime = 100.0;
    m.ql = {1e-5};
    wa.unk = m.unk2;
    wa.unk[m.eq(1, 2)] = 1.0;
    wa.unk[m.eq(2, 2)] = 2.0;
    wa.unk2 = wa.unk;
    wa.node_activity.assign(2, 1000);  // both nodes in the one active element
    chem.ChemInit(f.ch(), m.rd, wa);
    start_step();
  }
  // The old state saved and the unknowns taken from the node chemistries.
  void start_step() {
    chem.ChemSaveOld(m.rd);
    chem.ChemGetUnknowns(m.rd, wa, 2);
    m.unk2 = wa.unk2;
  }
  void speciate() {
    wa.unk2 = m.unk2;
    ASSERT_EQ(chem.nodal_speciation(f.ch(), m.rd, wa).fail, 0);
  }
  Terms terms() {
    return [this](Channels& c, const RunData& r, const chemistry::TransportArrays& a,
                  const chemistry::TransportElement& e, GlobalMatrix& g) {
      chem.reactive_transport_matrix(c, r, a, e, g);
    };
  }
  // Moles of component c in the bar as the transport stores it, plus what the immobile phase
  // alone holds of component `held` (0: none).
  double moles(int c, int held) {
    double total = 0;
    std::vector<double> liq(2), imm(2);
    for (int n = 1; n <= 2; ++n) {
      chem.get_com(n, "liq", liq);
      chem.get_com(n, "imm", imm);
      const double s = m.saturation(0.0);
      total += 0.25 * (m.por * s * liq[static_cast<std::size_t>(c - 1)] +
                       imm[static_cast<std::size_t>(c - 1)]);
      if (held > 0) total += 0.25 * chem.node_chemistries()[static_cast<std::size_t>(n - 1)].Cur.ComImm(held);
    }
    return total;
  }
};

}  // namespace

// The Jacobian of the transport terms against central differences of their residual, each
// perturbed state speciated: calcite in equilibrium with the water.
TEST(RuntimeChemistryService, TransportJacobianMatchesCentralDifferences) {
  RuntimeTransport r(calcite_system("Tol=\"1e-14\""), two_waters);
  r.m.models.dispersion.liquid_long = 0.1;
  r.m.u(1, 1) *= 1.2;
  r.m.u(2, 2) *= 0.9;
  r.speciate();
  EXPECT_LT(r.m.jacobian_error(r.terms(), [&] { r.speciate(); }, 1e-5), 1e-6);
}

// Calcite dissolving by its rate law in a closed bar: calcium and carbon, dissolved (in the
// transport equations) plus calcite (in the immobile phase alone, advanced by the speciation
// over the step), are kept over many steps.  The transported components of the reduced system
// are the carbonate ("CO3-2", with the calcium that came with it) and the calcium beyond the
// carbonate ("Ca+2"): calcium is their sum.
TEST(RuntimeChemistryService, KineticCalciteInAClosedCellKeepsCalciumAndCarbon) {
  RuntimeTransport r(kinetic_calcite_system, kinetic_waters);
  ASSERT_EQ(std::vector<std::string>(r.chem.component_names().begin(), r.chem.component_names().end()),
            (std::vector<std::string>{"CO3-2", "Ca+2"}));
  const int calcite = 3;  // the component of the immobile phase alone
  const auto calcium = [&] { return r.moles(1, calcite) + r.moles(2, 0); };
  const auto carbon = [&] { return r.moles(1, calcite); };
  const double ca0 = calcium(), c0 = carbon();
  const double calcite0 = r.chem.node_chemistries()[0].Cur.ComImm(calcite);
  for (int step = 1; step <= 20; ++step) {
    EXPECT_LT(r.m.newton(r.terms(), [&] { r.speciate(); }, 1e-14), 30) << "step " << step;
    r.start_step();
  }
  EXPECT_NEAR(calcium(), ca0, 1e-12 * ca0);
  EXPECT_NEAR(carbon(), c0, 1e-12 * c0);
  // 1e-5 mol/m3/s over 2000 s.
  EXPECT_NEAR(r.chem.node_chemistries()[0].Cur.ComImm(calcite), calcite0 - 0.02, 1e-3)
      << "the calcite did not dissolve at its rate";
}

namespace {

// The halite of a node that neither takes nor gives water after `steps` steps of dt, by the
// stepping rule n1 = n0 - dt (w R(n1) + (1 - w) R(n0)) solved by Newton's method on n1 (mol per
// m3 of medium).  The rate law of halite_system, R = 1e-3 (1 - [Na+][Cl-] / (1e-8 x)), takes
// the water of the node, which holds what the halite lost: [Na+] = [Cl-] = c0 + (n0 - n) /
// (1000 theta) mol/kg for a water of c0 mol/kg of each at the start, 1000 kg/m3 and a liquid
// volume fraction theta; x is the mole fraction of the halite, its activity.  Under the
// speciation from component totals the halite's constraint holds x at 1 and its volume
// fraction follows its amount; from primary species no phase has a constraint, its volume
// fraction stays and x follows the amount instead (`fraction_follows`: x = n / n0, the start
// at x = 1).
double halite_by_its_rule(double n0, double c0, double theta, bool fraction_follows, double w,
                          double dt, int steps) {
  const double start = n0;
  const double dc_dn = -1.0 / (1000.0 * theta);
  const double dx_dn = fraction_follows ? 1.0 / start : 0.0;
  const auto conc = [&](double n) { return c0 + (n - start) * dc_dn; };
  const auto fraction = [&](double n) { return fraction_follows ? n / start : 1.0; };
  const auto rate = [&](double n) { return 1e-3 * (1.0 - conc(n) * conc(n) / (1e-8 * fraction(n))); };
  const auto rate_dn = [&](double n) {
    const double c = conc(n), x = fraction(n);
    return -1e-3 / 1e-8 * (2.0 * c * dc_dn / x - c * c * dx_dn / (x * x));
  };
  double n = n0;
  for (int step = 1; step <= steps; ++step) {
    const double old_part = n0 - dt * (1.0 - w) * rate(n0);
    // f(n) = n - old_part + dt w R(n) rises with n (R rises as the water is less salty).
    for (int it = 0; it < 50; ++it) {
      const double f = n - old_part + dt * w * rate(n);
      const double dn = -f / (1.0 + dt * w * rate_dn(n));
      n += dn;
      if (std::abs(dn) <= 1e-17 * std::abs(n)) break;
    }
    n0 = n;
  }
  return n;
}

}  // namespace

// Halite dissolving at a falling rate in a closed bar, held in an immobile-only component:
// whatever the weight w of the end of the step (TimeWeight), the water gains over the step
// what the halite loses, so that sodium and chlorine, dissolved plus halite, are kept over ten
// steps of 1 s, with both speciation methods; and the Jacobian of the transport terms, whose
// kinetic source moves with the unknowns by w, matches central differences.  With the nodes
// closed to each other (no flux, no diffusion), the halite of each node follows its own
// stepping rule, solved apart.
TEST(RuntimeChemistryService, HaliteAtAFallingRateKeepsSodiumAndChlorineAtEveryTimeWeight) {
  for (const char* method : {"Speciation=\"FromComAqu\"", "Speciation=\"FromPrim\" Primaries=\"Na+;Cl-\""})
    for (const char* weight : {"1", "0.5", "0.3", "0"}) {
      SCOPED_TRACE(std::string(method) + ", TimeWeight " + weight);
      RuntimeTransport r(halite_system(std::string(method) + " Tol=\"1e-14\" TimeWeight=\"" + weight + "\""),
                         halite_waters);
      r.m.rd.ts.dtime = 1.0;
      const auto sodium = [&] { return r.moles(1, halite_component); };
      const auto chlorine = [&] { return r.moles(2, halite_component); };
      const auto rate = [&] { return r.chem.node_chemistries()[0].Cur.Rate(1); };
      const auto halite = [&] { return r.chem.node_chemistries()[0].Cur.ComImm(halite_component); };
      const double na0 = sodium(), cl0 = chlorine(), rate0 = rate(), halite0 = halite();
      r.speciate();  // with the kinetic source over the step, as every pass of the run
      EXPECT_LT(r.m.jacobian_error(r.terms(), [&] { r.speciate(); }, 1e-5), 1e-6);
      for (int step = 1; step <= 10; ++step) {
        EXPECT_LT(r.m.newton(r.terms(), [&] { r.speciate(); }, 1e-14), 30) << "step " << step;
        r.start_step();
      }
      // Rounding only: some 30 Newton passes of sums of about 1e-1 mol.
      EXPECT_NEAR(sodium(), na0, 1e-10 * na0);
      EXPECT_NEAR(chlorine(), cl0, 1e-10 * cl0);
      EXPECT_LT(rate(), 0.9 * rate0) << "the rate did not fall";
      EXPECT_LT(halite(), halite0 - 5e-3) << "the halite did not dissolve";

      RuntimeTransport closed(halite_system(std::string(method) + " Tol=\"1e-14\" TimeWeight=\"" + weight + "\""),
                              halite_waters);
      closed.m.ql = {0.0};
      closed.m.air[0] = 0.0;
      closed.m.rd.ts.dtime = 1.0;
      const double theta = closed.m.por * closed.m.saturation(0.0);
      const bool from_primaries = std::string(method).find("FromPrim") != std::string::npos;
      std::vector<double> expected;
      for (const CHEM_T& c : closed.chem.node_chemistries())
        expected.push_back(halite_by_its_rule(c.Cur.ComImm(halite_component), c.Cur.Chep(1).Conc(1),
                                              theta, from_primaries, std::stod(weight), 1.0, 10));
      for (int step = 1; step <= 10; ++step) {
        EXPECT_LT(closed.m.newton(closed.terms(), [&] { closed.speciate(); }, 1e-14), 30) << "step " << step;
        closed.start_step();
      }
      // Ten steps, each speciated to within Tol (1e-14) of the halite; the water, solved to
      // 1e-14 of the largest unknown, moves the rate by far less.
      for (int n = 1; n <= 2; ++n) {
        const double got = closed.chem.node_chemistries()[static_cast<std::size_t>(n - 1)].Cur.ComImm(halite_component);
        const double want = expected[static_cast<std::size_t>(n - 1)];
        EXPECT_NEAR(got, want, 10 * 1e-14 * want) << "node " << n;
      }
    }
}

// Calcite in equilibrium with the water of node 1, a fresh water at node 2, in a closed bar:
// the calcite dissolves into the water that diffuses away, and both components (calcium and
// carbon, dissolved and in calcite) are kept over many steps.
TEST(RuntimeChemistryService, EquilibriumCalciteInAClosedCellKeepsItsComponents) {
  const std::string waters =
      "<?xml version=\"1.0\"?>\n<LocalChemS>\n"
      " <LocalChem Name=\"With calcite\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\"/>\n"
      "  <Phase Name=\"Calcite\" VolF=\"0.01\">\n   <Species Name=\"CaCO3(s)\" Conc=\"1\"/>\n"
      "  </Phase>\n </LocalChem>\n"
      " <LocalChem Name=\"Fresh\">\n  <Phase Name=\"Aqueous\" VolF=\"0.3\">\n"
      "   <Species Name=\"Ca+2\" Conc=\"1e-5\"/>\n   <Species Name=\"CO3-2\" Conc=\"1e-5\"/>\n"
      "  </Phase>\n </LocalChem>\n</LocalChemS>\n";
  RuntimeTransport r(calcite_system("Tol=\"1e-14\""), waters);
  r.m.rd.ts.dtime = 5.0;
  const double ca0 = r.moles(1, 0), c0 = r.moles(2, 0);
  const double u0 = r.m.u(2, 1);
  for (int step = 1; step <= 20; ++step) {
    EXPECT_LT(r.m.newton(r.terms(), [&] { r.speciate(); }, 1e-10), 30) << "step " << step;
    r.start_step();
  }
  EXPECT_NEAR(r.moles(1, 0), ca0, 1e-12 * ca0);
  EXPECT_NEAR(r.moles(2, 0), c0, 1e-12 * c0);
  EXPECT_GT(r.m.u(2, 1), 2 * u0) << "the fresh water took up nothing";
}
