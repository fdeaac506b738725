/*
 * Checks how phases are read from a ChemSys XML file, written back, searched by name and queried
 * through their models. Each reading test starts a fresh ChemFiles fixture, passes it the file
 * text through read_phases and then inspects the returned CHEMSYS_T or the fixture's report.
 * Writer tests build PHASE_T values with the local phase helper and compare the written text
 * character by character. The round-trip test feeds the writer's output back through the reader.
 * Models are compared as text through describe, so reader and writer cases share one formatting of
 * their real fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/phase.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::chemsys_file;
using porvane::chem::test::error_line;

namespace {

// A model as its kind keyword and its fields.
std::string describe(const MODEL_T& model) {
  // The text starts with model_keyword, which keeps every kind apart, and then adds the fields
  // that kind stores; exchange models add nothing.
  std::string s(model_keyword(model));
  // Aqueous_DH and ubiquitous-mineral models fall into the aqueous and mineral branches, because
  // their fields are reached as those of the base kinds (std::get<MINERAL_UBIQ_T>(...).MolVol
  // below).
  std::visit(Branches{[&](const AQUEOUS_T& m) {
                        s += " Water=" + std::to_string(m.Water) + " Dens=" + fio::list_record({m.Dens});
                      },
                      [&](const MINERAL_T& m) { s += " MolVol=" + fio::list_record({m.MolVol}); },
                      [&](const GAS_T& m) { s += " PresRef=" + fio::list_record({m.PresRef}); },
                      [](const EXCHANGE_T&) {}},
             model);
  return s;
}

// fields only joins a keyword and its field text, and real formats one value with the same
// list_record call describe uses, so expected and actual numbers print alike.
std::string fields(const std::string& kind, const std::string& values) { return kind + values; }
std::string real(double v) { return fio::list_record({v}); }

}  // namespace

TEST(Phases, OrderedByMobilityGroup) {
  ChemFiles f;
  const CHEMSYS_T sys = f.read_phases(chemsys_file(
      "  <Phase Name=\"Calcite\"/>\n"
      "  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n  </Phase>\n"
      "  <Phase Name=\"CO2\" Mob=\"gas\">\n   <Species Name=\"CO2(g)\"/>\n  </Phase>\n"
      "  <Phase Name=\"gas\">\n   <Species Name=\"O2(g)\"/>\n  </Phase>\n"
      "  <Phase Name=\"Quartz\" Mob=\"LIQ\"/>\n"));
  std::vector<std::string> got;
  for (const PHASE_T& p : sys.phases) got.push_back(p.Name + " " + p.Mob);
  // The result runs liquids, then gases, then immobile phases, and within a group the order of the
  // file holds (Aqueous before Quartz, CO2 before gas). A Mob that is given is kept as spelled
  // ("LIQ", "gas"). Without one, the name Aqueous gives "Liq", the name gas gives "Gas" and any
  // other name gives "Imm".
  EXPECT_EQ(got, (std::vector<std::string>{"Aqueous Liq", "Quartz LIQ", "CO2 gas", "gas Gas", "Calcite Imm"}));
  EXPECT_EQ(sys.nliq, 2);
  EXPECT_EQ(sys.ngas, 2);
  EXPECT_EQ(sys.nimm, 1);
  // After the reordering CO2 is third, and it still carries its own species.
  EXPECT_EQ(sys.phases(3).species(1).Name, "CO2(g)");  // each phase moved whole
}

TEST(Phases, NoPhaseList) {
  // An empty list, an empty PhaseS element and a file with no PhaseS element at all must each give
  // no phases, zero group counts and an empty report.
  const std::vector<std::string> files = {
      chemsys_file(""),
      "<?xml version=\"1.0\"?>\n<ChemSys>\n <PhaseS/>\n</ChemSys>\n",
      "<?xml version=\"1.0\"?>\n<ChemSys>\n <ReactionS/>\n</ChemSys>\n",
  };
  for (const auto& file : files) {
    ChemFiles f;
    const CHEMSYS_T sys = f.read_phases(file);
    EXPECT_EQ(sys.phases.size(), 0) << file;
    EXPECT_EQ(sys.nliq + sys.ngas + sys.nimm, 0) << file;
    EXPECT_EQ(f.report(), "") << file;
  }
}

TEST(Phases, OnlyTheFirstPhaseListIsRead) {
  ChemFiles f;
  // The Phase before any PhaseS is not read, and neither is the second PhaseS, so only Calcite
  // remains.
  const CHEMSYS_T sys = f.read_phases(
      "<?xml version=\"1.0\"?>\n<ChemSys>\n <Phase Name=\"before\"/>\n <PhaseS>\n  <Phase Name=\"Calcite\"/>\n"
      " </PhaseS>\n <PhaseS>\n  <Phase Name=\"Quartz\"/>\n </PhaseS>\n</ChemSys>\n");
  ASSERT_EQ(sys.phases.size(), 1);
  EXPECT_EQ(sys.phases(1).Name, "Calcite");
}

// Every error names the line the reader stood on when it met it.
TEST(Phases, ErrorsStopTheRun) {
  struct Case {
    const char* what;
    std::string phases;  // from line 4 of the file
    std::string message;
    int line;
  };
  // Names are compared without regard to case (Calcite and CALCITE, Na+ and NA+, H2O and h2o). A
  // phase with no species takes a species of its own name, which is why Calcite clashes with the
  // species calcite of Minerals. The density " -1 " is echoed trimmed, while "0.0" is echoed as
  // written. Phase A carries Name plus a1 to a20, which makes 21 attributes.
  const std::vector<Case> cases = {
      {"phase without a name", "  <Phase Mob=\"liq\"/>\n", "Error: Phase without a name", 5},
      {"two phases of one name", "  <Phase Name=\"Calcite\"/>\n  <Phase Name=\"CALCITE\"/>\n",
       "Error: Two phases cannot have the same name", 6},
      {"unknown mobility group", "  <Phase Name=\"Calcite\" Mob=\"solid\"/>\n",
       "Error: No such mobility phase group", 5},
      {"one species name in two phases",
       "  <Phase Name=\"A\">\n   <Species Name=\"Na+\"/>\n  </Phase>\n"
       "  <Phase Name=\"B\">\n   <Species Name=\"NA+\"/>\n  </Phase>\n",
       "Error: Two species cannot have the same name", 8},
      {"one species name twice in a phase",
       "  <Phase Name=\"A\">\n   <Species Name=\"H2O\"/>\n   <Species Name=\"h2o\"/>\n  </Phase>\n",
       "Error: Two species cannot have the same name", 5},
      {"the species a phase is named after",
       "  <Phase Name=\"Calcite\"/>\n  <Phase Name=\"Minerals\">\n   <Species Name=\"calcite\"/>\n  </Phase>\n",
       "Error: Two species cannot have the same name", 6},
      {"unknown model type", "  <Phase Name=\"Quartz\">\n   <PhaseModel Type=\"solid\"/>\n  </Phase>\n",
       "Error: Unknown PhaseModel type", 6},
      {"density not a number", "  <Phase Name=\"Aqueous\">\n   <PhaseModel Dens=\"heavy\"/>\n  </Phase>\n",
       "Error: the value of Dens is not a number", 6},
      {"negative density", "  <Phase Name=\"Pore water\" Mob=\"liq\">\n   <PhaseModel Type=\"Aqueous_DH\" Dens=\" -1 \"/>\n  </Phase>\n",
       "Error: the density of phase Pore water is not positive: Dens=\"-1\"", 6},
      {"density 0", "  <Phase Name=\"Aqueous\">\n   <PhaseModel Dens=\"0.0\"/>\n  </Phase>\n",
       "Error: the density of phase Aqueous is not positive: Dens=\"0.0\"", 6},
      // The molar volume divides a mineral's moles, the reference pressure a gas's partial
      // pressures: below 0 they give negative amounts, at 0 none that are finite.
      {"negative molar volume", "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"-542\"/>\n  </Phase>\n",
       "Error: the molar volume of phase Calcite is not positive: MolVol=\"-542\"", 6},
      {"molar volume 0 of a ubiquitous mineral",
       "  <Phase Name=\"Quartz\">\n   <PhaseModel Type=\"Mineral_ubiq\" MolVol=\"0\"/>\n  </Phase>\n",
       "Error: the molar volume of phase Quartz is not positive: MolVol=\"0\"", 6},
      {"reference pressure 0", "  <Phase Name=\"CO2\" Mob=\"gas\">\n   <PhaseModel Type=\"Gas\" PresRef=\"0\"/>\n  </Phase>\n",
       "Error: the reference pressure of phase CO2 is not positive: PresRef=\"0\"", 6},
      {"negative reference pressure of the gas a name gives",
       "  <Phase Name=\"gas\">\n   <PhaseModel PresRef=\"-1.5\"/>\n  </Phase>\n",
       "Error: the reference pressure of phase gas is not positive: PresRef=\"-1.5\"", 6},
      {"water without a positive molar mass",
       "  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\" MolMass=\"0\"/>\n  </Phase>\n",
       "Error: The water species must have a positive MolMass", 5},
      {"water named by the model, negative molar mass",
       "  <Phase Name=\"Solution\" Mob=\"liq\">\n   <Species Name=\"W\" MolMass=\"-0.018\"/>\n"
       "   <PhaseModel Type=\"Aqueous_DH\" Water=\"w\"/>\n  </Phase>\n",
       "Error: The water species must have a positive MolMass", 5},
      {"more attributes than a reader takes",
       "  <Phase Name=\"A\" a1=\"1\" a2=\"1\" a3=\"1\" a4=\"1\" a5=\"1\" a6=\"1\" a7=\"1\" a8=\"1\" a9=\"1\""
       " a10=\"1\" a11=\"1\" a12=\"1\" a13=\"1\" a14=\"1\" a15=\"1\" a16=\"1\" a17=\"1\" a18=\"1\" a19=\"1\""
       " a20=\"1\"/>\n  <Phase Name=\"B\"/>\n",
       "Error: more than 20 attributes in Phase", 5},
  };
  // Each case gets its own fixture, so no report text or phase list carries over from the case
  // before.
  for (const auto& c : cases) {
    ChemFiles f;
    EXPECT_THROW(f.read_phases(chemsys_file(c.phases)), RunStop) << c.what;
    // The report may hold more than the error, so the test only looks for the formatted message
    // with its line anywhere in it.
    EXPECT_NE(f.report().find(error_line(c.message, c.line)), std::string::npos) << c.what << "\n"
                                                                                  << f.report();
  }
}

TEST(Phases, ModelsByKind) {
  struct Case {
    std::string phase;
    std::string model;
  };
  // Without a PhaseModel the phase name chooses the kind: aqueous gives Aqueous with Dens 1000,
  // exchange gives Exchange, gas gives Gas with PresRef 1, and any other name gives Mineral with
  // MolVol 1. Water is the 1-based position of the water species, matched without case (h2o first
  // gives 1, Na+ then H2O gives 2), and 0 when the phase lacks one even if Water="H2O" is given.
  // Type ignores case, only the first PhaseModel counts, and unreadable attributes of other kinds
  // are not read.
  const std::vector<Case> cases = {
      {"<Phase Name=\"aqueous\"><Species Name=\"h2o\"/><Species Name=\"Na+\"/><PhaseModel/></Phase>",
       fields("Aqueous", " Water=1 Dens=" + real(1000.0))},
      {"<Phase Name=\"Aqueous\"><Species Name=\"Na+\"/><Species Name=\"H2O\"/></Phase>",
       fields("Aqueous", " Water=2 Dens=" + real(1000.0))},
      {"<Phase Name=\"exchange\"><Species Name=\"X-\"/></Phase>", "Exchange"},
      {"<Phase Name=\"Quartz\"/>", fields("Mineral", " MolVol=" + real(1.0))},
      {"<Phase Name=\"gas\"><Species Name=\"CO2(g)\"/></Phase>", fields("Gas", " PresRef=" + real(1.0))},
      {"<Phase Name=\"Pore water\" Mob=\"liq\"><Species Name=\"h2o\"/><Species Name=\"Cl-\"/>"
       "<PhaseModel Type=\"Aqueous_DH\" Water=\"H2O\" Dens=\"998.2\"/></Phase>",
       fields("Aqueous_DH", " Water=1 Dens=" + real(998.2))},
      {"<Phase Name=\"aqueous\"><Species Name=\"Na+\"/><PhaseModel Water=\"H2O\"/></Phase>",
       fields("Aqueous", " Water=0 Dens=" + real(1000.0))},
      {"<Phase Name=\"Calcite\"><PhaseModel Type=\"MINERAL_UBIQ\" MolVol=\"3.69e-5\"/></Phase>",
       fields("Mineral_ubiq", " MolVol=" + real(3.69e-5))},
      {"<Phase Name=\"CO2\" Mob=\"gas\"><PhaseModel Type=\"gas\" PresRef=\"2\"></PhaseModel></Phase>",
       fields("Gas", " PresRef=" + real(2.0))},
      {"<Phase Name=\"Calcite\"><PhaseModel Type=\"Mineral\" MolVol=\"2\"/><PhaseModel Type=\"Gas\"/></Phase>",
       fields("Mineral", " MolVol=" + real(2.0))},
      {"<Phase Name=\"Calcite\"><PhaseModel Type=\"Mineral\" Dens=\"not read\" PresRef=\"x\"/></Phase>",
       fields("Mineral", " MolVol=" + real(1.0))},
      {"<Phase Name=\"X\"><PhaseModel Type=\"Exchange\" MolVol=\"x\"/></Phase>", "Exchange"},
      // A molar volume or reference pressure of 0 or below is refused only where the kind
      // reads it: elsewhere it is ignored as any attribute of another kind.
      {"<Phase Name=\"X\"><PhaseModel Type=\"Exchange\" MolVol=\"0\" PresRef=\"0\"/></Phase>", "Exchange"},
      {"<Phase Name=\"aqueous\"><PhaseModel MolVol=\"-1\" PresRef=\"0\"/></Phase>",
       fields("Aqueous", " Water=0 Dens=" + real(1000.0))},
      {"<Phase Name=\"Calcite\"><PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\" PresRef=\"-1\"/></Phase>",
       fields("Mineral", " MolVol=" + real(3.69e-5))},
      {"<Phase Name=\"CO2\" Mob=\"gas\"><PhaseModel Type=\"Gas\" MolVol=\"0\" PresRef=\"0.5\"/></Phase>",
       fields("Gas", " PresRef=" + real(0.5))},
  };
  for (const auto& c : cases) {
    ChemFiles f;
    // Each case is one line inside the standard file frame, so exactly one phase must come out.
    const CHEMSYS_T sys = f.read_phases(chemsys_file("  " + c.phase + "\n"));
    ASSERT_EQ(sys.phases.size(), 1) << c.phase;
    ASSERT_TRUE(sys.phases(1).model) << c.phase;
    EXPECT_EQ(describe(*sys.phases(1).model), c.model) << c.phase;
  }
}

TEST(Phases, FindByName) {
  ChemFiles f;
  const CHEMSYS_T sys = f.read_phases(chemsys_file(
      "  <Phase Name=\"Aqueous\"><Species Name=\"H2O\"/><Species Name=\"Ca+2\"/></Phase>\n"
      "  <Phase Name=\"gas\"><Species Name=\"CO2(g)\"/></Phase>\n"
      "  <Phase Name=\"Calcite\"/>\n"));
  const PhaseList& p = sys.phases;
  struct Case {
    std::string name;
    int first, last;
    int iphase, ispecies;
  };
  // Fields are name, first and last phase searched, then the phase and species expected; 0 and 0
  // mean not found. Trailing blanks are ignored but a leading blank is not. CO2(g) lives in phase
  // 2, so the range 1..1 misses it. A range with first above last finds nothing. The phase Calcite
  // is found through the species its name gave it.
  const std::vector<Case> cases = {
      {"ca+2", 1, 3, 1, 2},    {"CA+2  ", 1, 3, 1, 2}, {" Ca+2", 1, 3, 0, 0},
      {"co2(g)", 2, 2, 2, 1},  {"CO2(g)", 1, 1, 0, 0}, {"calcite", 3, 3, 3, 1},
      {"Quartz", 1, 3, 0, 0},  {"H2O", 3, 1, 0, 0},
  };
  for (const auto& c : cases) {
    const SPEC_T s = PhaseFindSpecies(p, c.name, c.first, c.last);
    EXPECT_EQ(s.iphase, c.iphase) << c.name;
    EXPECT_EQ(s.ispecies, c.ispecies) << c.name;
  }
  // With one bound the search runs from phase 1 to that bound: up to 3 reaches the gas phase, up
  // to 1 does not.
  EXPECT_EQ(PhaseFindSpecies(p, "CO2(g)", 3).iphase, 2);
  EXPECT_EQ(PhaseFindSpecies(p, "CO2(g)", 1).iphase, 0);
  EXPECT_EQ(PhaseFind(p, "CALCITE", 1, 3), 3);
  EXPECT_EQ(PhaseFind(p, "Calcite", 1, 2), 0);
  // PhaseFind also matches a name padded with 150 trailing blanks.
  EXPECT_EQ(PhaseFind(p, "gas" + std::string(150, ' '), 1, 3), 2);
}

TEST(PhaseModels, ConstraintByMethodAndKind) {
  // The first model stores Water=3 and the second Water=0, which is what separates "with water"
  // from "without water" in the answers.
  const std::vector<std::pair<const char*, MODEL_T>> models = {
      {"aqueous with water", AQUEOUS_DH_T{{3, 1000.0}}},
      {"aqueous without water", AQUEOUS_T{0, 1000.0}},
      {"exchange", EXCHANGE_T{}},
      {"mineral", MINERAL_T{}},
      {"ubiquitous mineral", MINERAL_UBIQ_T{}},
      {"gas", GAS_T{}},
  };
  struct Case {
    const char* method;
    std::vector<bool> answers;  // in the order of the models
  };
  // FromPrim gives no model a constraint. FromComAqu and FromComAquKin give one to aqueous with
  // water, exchange and both mineral kinds, but not to aqueous without water nor to gas. Method
  // names ignore case and trailing blanks.
  const std::vector<Case> cases = {
      {"FromPrim", {false, false, false, false, false, false}},
      {"fromprim   ", {false, false, false, false, false, false}},
      {"FromComAqu", {true, false, true, true, true, false}},
      {"FROMCOMAQUKIN", {true, false, true, true, true, false}},
  };
  for (const auto& c : cases)
    for (std::size_t k = 0; k < models.size(); ++k)
      EXPECT_EQ(PhaseModelHasConstr(models[k].second, c.method), c.answers[k]) << c.method << " " << models[k].first;
  // A prefix ("fromcomaq"), an unknown method and a leading blank are all refused with the same
  // ChemInputError message.
  for (const char* method : {"fromcomaq", "Newton", " fromprim"}) {
    try {
      PhaseModelHasConstr(MODEL_T{MINERAL_T{}}, method);
      ADD_FAILURE() << method << " accepted";
    } catch (const ChemInputError& e) {
      EXPECT_EQ(std::string(e.what()), "Speciation model does not exist in PhaseModelHasConstr");
    }
  }
}

TEST(PhaseModels, VolumeAndUnits) {
  struct Case {
    MODEL_T model;
    double pres, temp;
    double factor;  // moles to volume fraction
    bool volume;
    std::string unit;
  };
  // The aqueous factor is 0.018/Dens (1.8e-5 at 1000, 2e-5 at 900). Minerals give their MolVol
  // whatever the pressure and temperature, and exchange gives 1 with no volume. Gas gives
  // 8.314e-5*(temp+273.15)*PresRef/pres: at 1 bar and 25 C that is 0.0247882, half of it at 2 bar.
  // Units are padded to 20 characters.
  const std::vector<Case> cases = {
      {AQUEOUS_T{1, 1000.0}, 1.0, 25.0, 1.8e-5, true, "(mol/kg_water)      "},
      {AQUEOUS_DH_T{{1, 900.0}}, 1.0, 25.0, 2e-5, true, "(mol/kg_water)      "},
      {MINERAL_UBIQ_T{{3.69e-5}}, 1.0, 25.0, 3.69e-5, true, "(mol/mol_phase)     "},
      {MINERAL_T{{2.0}}, 5.0, 80.0, 2.0, true, "(mol/mol_phase)     "},
      {EXCHANGE_T{}, 1.0, 25.0, 1.0, false, "(eq/eq_phase)       "},
      {GAS_T{1.0}, 1.0, 25.0, 0.0247882, true, "(bar)               "},
      {GAS_T{1.0}, 2.0, 25.0, 0.0247882 / 2, true, "(bar)               "},
      {GAS_T{2.0}, 1.0, 0.0, 8.314e-5 * 273.15 * 2.0, true, "(bar)               "},
  };
  for (const auto& c : cases) {
    const std::string kind(model_keyword(c.model));
    // The factor is compared as a ratio, so the 2e-6 tolerance is relative and holds for 3.69e-5
    // as well as for 2.0.
    EXPECT_NEAR(PhaseModelUnitFactor(c.model, c.pres, c.temp) / c.factor, 1.0, 2e-6) << kind;
    EXPECT_EQ(PhaseModelHasVolume(c.model), c.volume) << kind;
    EXPECT_EQ(PhaseModelUnit(c.model), c.unit) << kind;
  }
}

TEST(PhaseModels, SetMineralChangesOnlyMinerals) {
  // PhaseModelSetMineral writes MolVol into a mineral kind and leaves other kinds, such as this
  // aqueous model, exactly as they were.
  MODEL_T ubiq = MINERAL_UBIQ_T{};
  PhaseModelSetMineral(ubiq, 3.69e-5);
  EXPECT_EQ(std::get<MINERAL_UBIQ_T>(ubiq).MolVol, 3.69e-5);
  MODEL_T aqueous = AQUEOUS_T{2, 998.0};
  PhaseModelSetMineral(aqueous, 3.69e-5);
  EXPECT_EQ(std::get<AQUEOUS_T>(aqueous).Water, 2);
  EXPECT_EQ(std::get<AQUEOUS_T>(aqueous).Dens, 998.0);
}

namespace {

// Species are appended in the order given, so their 1-based indices follow the vector.
PHASE_T phase(std::string name, std::string mob, MODEL_T model, std::vector<SPECIES_T> species) {
  PHASE_T p;
  p.Name = std::move(name);
  p.Mob = std::move(mob);
  p.model = std::move(model);
  for (auto& s : species) p.species.append() = std::move(s);
  return p;
}

using porvane::chem::test::decl;

// Writes phases first..last into w.xml through the fixture's I/O and returns the file text. The
// depth check shows that every element the writer opened it also closed.
std::string write_phases(ChemFiles& f, const PhaseList& phases, int first, int last) {
  XMLFILE_T h;
  XML_OPEN(f.io(), h, "w.xml", false);
  PhaseWriteXml(f.io(), phases, first, last, h);
  EXPECT_EQ(h.depth, 0);
  XML_CLOSE(f.io(), h);
  return f.read("w.xml");
}

}  // namespace

TEST(PhaseWriter, ExactText) {
  // Positional fields, as the written text shows: Name, MolMass, Charge, IonSize, b_TJ, Fict.
  const SPECIES_T h2o{"h2o", 0.0180152, 0, 0, 0, false};
  const SPECIES_T na{"Na+", 0.0229898, 1, 4.0, 0.075, false};
  struct Case {
    const char* what;
    PHASE_T phase;
    std::string text;
  };
  // Dens is written with five decimals in a fixed field, and 10000.0 overflows that field into
  // asterisks. MolVol and PresRef use an exponent form and MolMass seven decimals. IonSize and
  // b_TJ appear only for Aqueous_DH. Water is written as the species name, and left out when it is
  // 0. Fict="Yes" appears only for fictitious species.
  const std::vector<Case> cases = {
      {"Truesdell-Jones solution", phase("Aqueous", "Liq", AQUEOUS_DH_T{{1, 1000.0}}, {h2o, na}),
       "<PhaseS>\n"
       "   <Phase Name=\"Aqueous\" Mob=\"Liq\">\n"
       "      <PhaseModel Type=\"Aqueous_DH\" Dens=\"1000.00000\" Water=\"h2o\"/>\n"
       "      <Species Name=\"h2o\" MolMass=\"0.0180152\" Charge=\"0.0\" IonSize=\"0.0\" b_TJ=\"0.000\"/>\n"
       "      <Species Name=\"Na+\" MolMass=\"0.0229898\" Charge=\"1.0\" IonSize=\"4.0\" b_TJ=\"0.075\"/>\n"
       "   </Phase>\n"
       "</PhaseS>\n"},
      {"ideal solution without water", phase("Aqueous", "Liq", AQUEOUS_T{0, 1000.0}, {na}),
       "<PhaseS>\n"
       "   <Phase Name=\"Aqueous\" Mob=\"Liq\">\n"
       "      <PhaseModel Type=\"Aqueous\" Dens=\"1000.00000\"/>\n"
       "      <Species Name=\"Na+\" MolMass=\"0.0229898\" Charge=\"1.0\"/>\n"
       "   </Phase>\n"
       "</PhaseS>\n"},
      {"exchanger with a fictitious site",
       phase("Exchange", "imm", EXCHANGE_T{}, {{"X-", 1.0, -1, 0, 0, true}, {"NaX", 0.0229897, 0, 0, 0, false}}),
       "<PhaseS>\n"
       "   <Phase Name=\"Exchange\" Mob=\"imm\">\n"
       "      <PhaseModel Type=\"Exchange\"/>\n"
       "      <Species Name=\"X-\" MolMass=\"1.0000000\" Charge=\"-1.0\" Fict=\"Yes\"/>\n"
       "      <Species Name=\"NaX\" MolMass=\"0.0229897\" Charge=\"0.0\"/>\n"
       "   </Phase>\n"
       "</PhaseS>\n"},
      {"ubiquitous mineral", phase("Calcite", "Imm", MINERAL_UBIQ_T{{3.69e-5}}, {{"Calcite", 1.0, 0, 0, 0, false}}),
       "<PhaseS>\n"
       "   <Phase Name=\"Calcite\" Mob=\"Imm\">\n"
       "      <PhaseModel Type=\"Mineral_ubiq\" MolVol=\"0.36900E-04\"/>\n"
       "      <Species Name=\"Calcite\" MolMass=\"1.0000000\" Charge=\"0.0\"/>\n"
       "   </Phase>\n"
       "</PhaseS>\n"},
      {"gas", phase("gas", "Gas", GAS_T{1.0}, {{"CO2(g)", 0.0440095, 0, 0, 0, false}}),
       "<PhaseS>\n"
       "   <Phase Name=\"gas\" Mob=\"Gas\">\n"
       "      <PhaseModel Type=\"Gas\" PresRef=\"0.10000E+01\"/>\n"
       "      <Species Name=\"CO2(g)\" MolMass=\"0.0440095\" Charge=\"0.0\"/>\n"
       "   </Phase>\n"
       "</PhaseS>\n"},
      {"density too wide for its field", phase("Brine", "liq", AQUEOUS_T{0, 10000.0}, {na}),
       "<PhaseS>\n"
       "   <Phase Name=\"Brine\" Mob=\"liq\">\n"
       "      <PhaseModel Type=\"Aqueous\" Dens=\"**********\"/>\n"
       "      <Species Name=\"Na+\" MolMass=\"0.0229898\" Charge=\"1.0\"/>\n"
       "   </Phase>\n"
       "</PhaseS>\n"},
  };
  for (const auto& c : cases) {
    ChemFiles f;
    PhaseList list;
    list.append() = c.phase;
    EXPECT_EQ(write_phases(f, list, 1, 1), decl + c.text) << c.what;
    // The range 1..0 is empty and still writes an opening and closing PhaseS.
    EXPECT_EQ(write_phases(f, list, 1, 0), decl + "<PhaseS>\n</PhaseS>\n") << c.what;
  }
}

TEST(PhaseWriter, WhatIsWrittenReadsBack) {
  PhaseList list;
  // The list already runs liquid, gas, immobile, so the reader's reordering keeps the indices and
  // the phases can be compared one by one.
  list.append() = phase("Aqueous", "Liq", AQUEOUS_DH_T{{1, 998.25}},
                        {{"h2o", 0.0180152, 0, 0, 0, false}, {"Na+", 0.0229898, 1, 4.0, 0.075, false}});
  list.append() = phase("gas", "Gas", GAS_T{1.5}, {{"CO2(g)", 0.0440095, 0, 0, 0, false}});
  list.append() = phase("Calcite", "Imm", MINERAL_UBIQ_T{{3.69e-5}}, {{"Calcite", 0.1000869, 0, 0, 0, false}});
  list.append() = phase("Exchange", "Imm", EXCHANGE_T{}, {{"X-", 1.0, -1, 0, 0, true}});
  list.append() = phase("Aqueous2", "Imm", AQUEOUS_T{0, 1000.0}, {{"Cl-", 0.035453, -1, 3.5, 0.015, false}});
  ChemFiles f;
  XMLFILE_T h;
  XML_OPEN(f.io(), h, "sys_ChemSys.xml", false);
  XML_PUT(f.io(), h, "ChemSys", {}, {}, "open");
  PhaseWriteXml(f.io(), list, 1, list.size(), h);
  XML_PUT(f.io(), h, "ChemSys", {}, {}, "close");
  XML_CLOSE(f.io(), h);
  // The written PhaseS is wrapped in a ChemSys root so read_phases takes it as a whole system
  // file.
  const CHEMSYS_T sys = f.read_phases(f.read("sys_ChemSys.xml"));
  ASSERT_EQ(sys.phases.size(), list.size());
  for (int ip = 1; ip <= list.size(); ++ip) {
    const PHASE_T& a = list(ip);
    const PHASE_T& b = sys.phases(ip);
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.Mob, a.Mob);
    EXPECT_EQ(describe(*b.model), describe(*a.model)) << a.Name;
    ASSERT_EQ(b.species.size(), a.species.size());
    for (int is = 1; is <= a.species.size(); ++is) {
      const SPECIES_T& x = a.species(is);
      const SPECIES_T& y = b.species(is);
      EXPECT_EQ(y.Name, x.Name);
      // MolMass is written with seven decimals, hence a tolerance just above half of 1e-7.
      EXPECT_NEAR(y.MolMass, x.MolMass, 5e-8);
      EXPECT_EQ(y.Charge, x.Charge);
      EXPECT_EQ(y.Fict, x.Fict);
      // The activity parameters are written for Truesdell-Jones solutions only.
      const bool written = std::holds_alternative<AQUEOUS_DH_T>(*a.model);
      EXPECT_EQ(y.IonSize, written ? x.IonSize : 0.0) << x.Name;
      EXPECT_EQ(y.b_TJ, written ? x.b_TJ : 0.0) << x.Name;
    }
  }
}

// A water species written "h2o" names no element, so without MolMass its mass would be 1 kg/mol.
TEST(Phases, WaterWithoutElementsIsReported) {
  struct Case {
    std::string species;
    double mass;
    bool warned;
  };
  // The lowercase h2o parses to no element and falls back to 1.0 with a warning. H2O takes its
  // formula mass, and an explicit MolMass suppresses the fallback and the warning.
  const std::vector<Case> cases = {
      {"<Species Name=\"h2o\"/>", 1.0, true},
      {"<Species Name=\"H2O\"/>", SpeciesParseFormula("H2O"), false},
      {"<Species Name=\"h2o\" MolMass=\"0.018\"/>", 0.018, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.species);
    ChemFiles f;
    const CHEMSYS_T sys =
        f.read_phases(chemsys_file("  <Phase Name=\"Aqueous\">\n   " + c.species + "\n  </Phase>\n"));
    EXPECT_EQ(sys.phases(1).species(1).MolMass, c.mass);
    const std::string name = sys.phases(1).species(1).Name;
    // The warning names the species as stored and is expected to be the whole report.
    EXPECT_EQ(f.report(), c.warned ? error_line("Warning: Species " + name +
                                                    " without MolMass takes the molar mass 1.0", 6)
                                   : "");
  }
}
