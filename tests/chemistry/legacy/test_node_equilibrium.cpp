#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "chemistry/legacy/initial_concentrations.hpp"
#include "chemistry/legacy/node_equilibrium.hpp"
#include "chemistry/legacy/transport_coupling.hpp"
#include "chemistry/common/start_chemistry.hpp"
#include "legacy_fixture.hpp"

using namespace porvane;
using namespace porvane::chem::legacy;
using namespace porvane::chem::legacy::test;

namespace {

chem_node_record carbonate_node(const chem_def& def, double oh, double hco3) {
  chem_node_record n = alloc_chem_nodes(def, 1)(1);
  n.conc.values() = {1e-8, 1e-3, 1e-4, oh, hco3};
  return n;
}

void expect_carbonate_equilibrium(const chem_node_record& n, const std::string& what) {
  EXPECT_NEAR(n.conc(4), carbonate_oh, 1e-6 * carbonate_oh) << what;
  EXPECT_NEAR(n.conc(5), carbonate_hco3, 1e-6 * carbonate_hco3) << what;
  EXPECT_EQ(n.conc(1), 1e-8) << what;
  EXPECT_EQ(n.conc(3), 1e-4) << what;
  // Totals of the final concentrations: H = H+ - OH- + HCO3-, CO3 = CO3-2 + HCO3-.
  EXPECT_DOUBLE_EQ(n.ctot(1), n.conc(1) - n.conc(4) + n.conc(5)) << what;
  EXPECT_DOUBLE_EQ(n.ctot(3), n.conc(3) + n.conc(5)) << what;
}

TEST(LegacySpeciation, CarbonateWaterFromLargeAndMixedStarts) {
  LegacyFiles f;
  const chem_def def = f.read_def(carbonate_def);
  SpeciationWork w(def, f.ch());
  struct Start {
    double oh, hco3;
  };
  for (const Start s : {Start{1.0, 1.0}, Start{1e-3, 0.1}}) {
    chem_node_record n = carbonate_node(def, s.oh, s.hco3);
    const SpeciationOutcome o = speciate_node(def, n, w);
    const std::string what = "start " + std::to_string(s.oh) + ", " + std::to_string(s.hco3);
    EXPECT_TRUE(o.speciated && o.converged) << what;
    EXPECT_LE(o.iterations, speciation_max_iterations) << what;
    expect_carbonate_equilibrium(n, what);
  }
}

TEST(LegacySpeciation, CarbonateWaterFromTinyStartNeedsASecondSpeciation) {
  // From 1e-10 each Newton step raises a concentration by a factor of at most about
  // 1 + ln 10 times its residual: HCO3- needs 12 iterations, so the first speciation stops
  // at the cap of 10, short of equilibrium, and the next one (the first of the time loop)
  // ends it.
  LegacyFiles f;
  const chem_def def = f.read_def(carbonate_def);
  SpeciationWork w(def, f.ch());
  chem_node_record n = carbonate_node(def, 1e-10, 1e-10);
  SpeciationOutcome o = speciate_node(def, n, w);
  EXPECT_TRUE(o.speciated);
  EXPECT_FALSE(o.converged);
  EXPECT_EQ(o.iterations, speciation_max_iterations);
  EXPECT_GT(std::abs(n.conc(5) / carbonate_hco3 - 1), 1e-3);
  o = speciate_node(def, n, w);
  EXPECT_TRUE(o.converged);
  expect_carbonate_equilibrium(n, "second speciation");
}

TEST(LegacySpeciation, NodeAtEquilibriumTakesOneIteration) {
  LegacyFiles f;
  const chem_def def = f.read_def(carbonate_def);
  SpeciationWork w(def, f.ch());
  chem_node_record n = carbonate_node(def, carbonate_oh, carbonate_hco3);
  const SpeciationOutcome o = speciate_node(def, n, w);
  EXPECT_TRUE(o.converged);
  EXPECT_EQ(o.iterations, 1);
  expect_carbonate_equilibrium(n, "at equilibrium");
  // Activities of the concentrations before the last correction.
  EXPECT_NEAR(n.acti(4) * n.acti(1), 1e-14, 1e-20);
  EXPECT_EQ(n.acti(1), n.gamma(1) * 1e-8);
}

TEST(LegacySpeciation, DerivativesOfTheSecondariesAgainstCentralDifferences) {
  LegacyFiles f;
  const chem_def def = f.read_def(carbonate_def);
  SpeciationWork w(def, f.ch());
  const auto equilibrium = [&](int j, double factor) {
    chem_node_record n = carbonate_node(def, carbonate_oh, carbonate_hco3);
    n.conc(j) *= factor;
    for (int pass = 0; pass < 3; ++pass) speciate_node(def, n, w);
    return n;
  };
  const chem_node_record n0 = equilibrium(1, 1.0);
  for (int j = 1; j <= def.nc; ++j) {
    const double h = 1e-5;
    const chem_node_record up = equilibrium(j, 1 + h), down = equilibrium(j, 1 - h);
    for (int k = 1; k <= def.nrequi; ++k) {
      const double num = (up.conc(def.nc + k) - down.conc(def.nc + k)) / (2 * h * n0.conc(j));
      EXPECT_NEAR(n0.dsec(k, j), num, 1e-4 * std::abs(num) + 1e-12) << "k " << k << ", j " << j;
    }
  }
}

// A species whose activity the mass-action laws take the logarithm of (H+ and CO3-2 here)
// without a positive concentration, or any concentration that is not finite.
TEST(LegacySpeciation, NodesThatCannotBeSpeciatedKeepTheirState) {
  LegacyFiles f;
  const chem_def def = f.read_def(carbonate_def);
  SpeciationWork w(def, f.ch());
  chem_node_record good = carbonate_node(def, 1e-3, 0.1);
  speciate_node(def, good, w);
  struct Case {
    const char* what;
    int species;
    double value;
  };
  const std::vector<Case> table = {
      {"primary of a reaction zero", 3, 0.0},
      {"primary of a reaction negative", 1, -1e-9},
      {"primary of no reaction not a number", 2, std::nan("")},
      {"primary not a number", 3, std::nan("")},
      {"primary infinite", 3, INFINITY},
  };
  for (const Case& c : table) {
    chem_node_record n = good;
    n.conc(c.species) = c.value;
    const SpeciationOutcome o = speciate_node(def, n, w);
    EXPECT_FALSE(o.speciated) << c.what;
    EXPECT_EQ(n.conc(4), good.conc(4)) << c.what;
    EXPECT_EQ(n.conc(5), good.conc(5)) << c.what;
    EXPECT_EQ(n.ctot, good.ctot) << c.what;
    EXPECT_EQ(n.dsec, good.dsec) << c.what;
  }
}

// An ideal water of a tracer T in no reaction and the complex AB = A + B (log10 AB = log10 A +
// log10 B - log10 K): AB = A B / K at equilibrium.
const std::string tracer_complex_def = R"(1 3       nphases, nc
phases
water 2 4
T   0 0 0
A   0 0 0
B   0 0 0
AB  0 0 0
end of the water
1         nrequi
----
0         nrkin
---- AB = A + B
0 1 1 -1  2
0.01
1 0 0 0
0 1 0 1
0 0 1 1
isphase
1
1
1
1
ind_prim
1
2
3
ind_second
4
)";

// The sums stoi(i, .) log10 acti - log10 ak of the node's final concentrations.
std::vector<double> mass_action_residuals(const chem_def& def, const chem_node_record& n,
                                          SpeciationWork& w) {
  calc_activity_global(*w.ch, def, n.conc, w.acti, w.gamma, w.activity, w.dlga_p, w.dlga_s);
  std::vector<double> r;
  for (int i = 1; i <= def.nrequi; ++i) {
    double s = -std::log10(def.ak(i));
    for (int j = 1; j <= def.ns_total; ++j)
      if (def.stoi(i, j) != 0) s += def.stoi(i, j) * std::log10(w.acti(j));
    r.push_back(s);
  }
  return r;
}

// A species of no equilibrium reaction at 0, or below 0 where the transport undershoots,
// leaves the other species free to reach their equilibrium.
TEST(LegacySpeciation, SpeciesOfNoReactionMayBeZeroOrNegative) {
  LegacyFiles f;
  {
    const chem_def def = f.read_def(tracer_complex_def);
    SpeciationWork w(def, f.ch());
    const double a = 1e-3, b = 2e-3, k = 0.01;
    for (const double tracer : {1e-5, 0.0, -1e-5}) {
      chem_node_record n = alloc_chem_nodes(def, 1)(1);
      n.conc.values() = {tracer, a, b, 1e-6};
      SCOPED_TRACE(tracer);
      EXPECT_TRUE(speciate_node(def, n, w).converged);
      // Again from the equilibrium, so that the derivatives (of the last iterate but one)
      // belong to it: the Newton step in log10 AB leaves a relative error of about half the
      // square of the last correction (at most 1e-3).
      const SpeciationOutcome o = speciate_node(def, n, w);
      EXPECT_TRUE(o.speciated && o.converged);
      EXPECT_NEAR(n.conc(4), a * b / k, 1e-12 * a * b / k);
      EXPECT_EQ(n.conc(1), tracer);
      // d AB / d (T, A, B) = (0, B / K, A / K).
      EXPECT_EQ(n.dsec(1, 1), 0.0);
      EXPECT_NEAR(n.dsec(1, 2), b / k, 1e-6 * b / k);
      EXPECT_NEAR(n.dsec(1, 3), a / k, 1e-6 * a / k);
      EXPECT_EQ(n.ctot(1), tracer);
    }
  }
  // Ca+2 of the carbonate water takes part in no reaction but in the ionic strength.
  const chem_def def = f.read_def(carbonate_def);
  SpeciationWork w(def, f.ch());
  for (const double ca : {0.0, -1e-6}) {
    chem_node_record n = carbonate_node(def, 1e-3, 0.1);
    n.conc(2) = ca;
    SCOPED_TRACE(ca);
    SpeciationOutcome o;
    for (int pass = 0; pass < 3 && !o.converged; ++pass) o = speciate_node(def, n, w);
    EXPECT_TRUE(o.speciated && o.converged);
    for (const double r : mass_action_residuals(def, n, w)) EXPECT_LT(std::abs(r), 1e-6);
    EXPECT_EQ(n.conc(2), ca);
  }
}

TEST(LegacySpeciation, SingularJacobianKeepsTheLastValidState) {
  // The second reaction made a copy of the first: two equal rows of the Jacobian.
  LegacyFiles f;
  chem_def def = f.read_def(carbonate_def);
  for (int j = 1; j <= def.ns_total; ++j) def.stoi(2, j) = def.stoi(1, j);
  def.ak(2) = def.ak(1);
  SpeciationWork w(def, f.ch());
  chem_node_record n = carbonate_node(def, 1e-3, 0.1);
  n.ctot.fill(7.0);
  const chem_node_record before = n;
  const SpeciationOutcome o = speciate_node(def, n, w);
  EXPECT_FALSE(o.speciated);
  EXPECT_EQ(n.conc, before.conc);
  EXPECT_EQ(n.ctot, before.ctot);
}

// ---------------------------------------------------------------------------------------
// Start-up from the table of chemical types.

const std::string carbonate_types = R"(3
3  1e-8 1e-3 1e-4 1e-3 0.1
1  1e-8 1e-3 1e-4 1.0  1.0
2  1e-8 1e-3 1e-4 1e-3 0.1
)";

TEST(LegacyStartUp, NodesTakeTheirTypesSpeciated) {
  LegacyFiles f;
  f.write("case_chem.dat", carbonate_def);
  f.write("case_chem_ini.dat", carbonate_types);
  // Two unknowns per node, the chemistry's three after a first one: ndf = 4.
  const int ndf = 4, numnp = 4;
  const std::vector<double> unk = {0, 1.0, 0, 0,  0, 1.5, 0, 0,  0, 2.49, 0, 0,  0, 2.5, 0, 0};
  chem_def def;
  chem_nodes_t nodes;
  init_chem_dat(f.ch(), def, nodes, numnp, ndf, unk, "case");
  EXPECT_EQ(def.ntypes, 3);
  EXPECT_EQ(def.concini(1, 4), 1.0);  // card order 3, 1, 2 fills rows 3, 1, 2
  EXPECT_EQ(def.concini(3, 5), 0.1);
  for (int n = 1; n <= numnp; ++n)
    expect_carbonate_equilibrium(nodes(n), "node " + std::to_string(n));

  const std::string echo = f.read("case_chem_ini.out");
  const std::string expected_head =
      " INITIAL CONCENTRATIONS: TYPES AND NODAL ASSIGNATIONS\n"
      " ====================================================\n"
      "\n"
      " number of chemical species =           5\n"
      "\n"
      " number of chemical types for initial and boundary conditions =           3\n"
      " chemicat type(    1) =      0.00000      0.00100      0.00010      1.00000      1.00000\n"
      " chemicat type(    2) =      0.00000      0.00100      0.00010      0.00100      0.10000\n"
      " chemicat type(    3) =      0.00000      0.00100      0.00010      0.00100      0.10000\n"
      "\n"
      " initial concentrations assigned to nodal points in the mesh\n"
      " concentrations of secondary chemical species have been equilibrated\n"
      " node(    1) =      0.00000      0.00100      0.00010      0.00000      0.01460\n";
  EXPECT_EQ(echo.substr(0, expected_head.size()), expected_head);
  EXPECT_NE(echo.find(" node(    4) ="), std::string::npos);
  EXPECT_NE(f.read("case_chem.out").find(" Number of phases (nphases) ="), std::string::npos);
}

TEST(LegacyStartUp, TinyStartsAreSpeciatedUntilEquilibrium) {
  // From 1e-10 one speciation stops at its iteration cap short of equilibrium: the start-up
  // goes on until it converges, so totals and echo are those of the equilibrium.
  LegacyFiles f;
  f.write("case_chem.dat", carbonate_def);
  f.write("case_chem_ini.dat", "1\n1 1e-8 1e-3 1e-4 1e-10 1e-10\n");
  chem_def def;
  chem_nodes_t nodes;
  init_chem_dat(f.ch(), def, nodes, 1, 3, std::vector<double>(3, 1.0), "case");
  expect_carbonate_equilibrium(nodes(1), "start 1e-10");
  chem_node_record settled = nodes(1);
  SpeciationWork w(def, f.ch());
  EXPECT_EQ(speciate_node(def, settled, w).iterations, 1);
  for (int j = 1; j <= def.nc; ++j)
    EXPECT_NEAR(settled.ctot(j), nodes(1).ctot(j), 1e-3 * std::abs(settled.ctot(j))) << j;
}

// The carbonate water beside calcite, a pure phase (activity 1) that dissolves by its rate
// law: species 1 CaCO3(s), then the water of carbonate_def (H+, Ca+2, CO3-2, OH-, HCO3-).
const std::string calcite_water_def = R"(2 4       nphases, nc
phases
calcite 3 1
CaCO3(s) 0.0 0.0 0
end of the calcite
water 1 5
'H+'     9.0 0.0  1
Ca+2     6.0 0.0  2
CO3-2    5.4 0.0 -2
OH-      3.5 0.0 -1
HCO3-    5.4 0.0 -1
end of the aqueous phase
2         nrequi
----
1         nrkin
---- equilibrium reactions
0 1 0 0 1 0  2
1.0e-14
0 1 0 1 0 -1 2
4.677351412871981e-11
-1 0 1 1 0 0  2     calcite dissolving
1.0 1.0 1.0 1.0 2e-3 3.69e-5 0 0 0 0
1 0 0 0  0 0
0 1 0 0 -1 1
0 0 1 0  0 0
0 0 0 1  0 1
isphase
3
1
1
1
1
1
ind_prim
1
2
3
4
ind_second
5
6
)";

// A type without the mineral (amount 0: it may precipitate later) is a start like any other:
// the water reaches the equilibrium it reaches beside a trace of the mineral.
TEST(LegacyStartUp, MineralOfAmountZeroIsAStart) {
  LegacyFiles f;
  f.write("case_chem.dat", calcite_water_def);
  f.write("case_chem_ini.dat",
          "2\n1  0     1e-8 1e-3 1e-4 1e-3 0.1\n2  1e-30 1e-8 1e-3 1e-4 1e-3 0.1\n");
  chem_def def;
  chem_nodes_t nodes;
  init_chem_dat(f.ch(), def, nodes, 2, 4, std::vector<double>{1, 0, 0, 0, 2, 0, 0, 0}, "case");
  EXPECT_EQ(nodes(1).conc(1), 0.0);
  EXPECT_NEAR(nodes(1).conc(5), carbonate_oh, 1e-6 * carbonate_oh);
  EXPECT_NEAR(nodes(1).conc(6), carbonate_hco3, 1e-6 * carbonate_hco3);
  // The amount of a pure phase enters no activity: the same speciation as beside 1e-30.
  for (int g = 2; g <= 6; ++g) EXPECT_EQ(nodes(1).conc(g), nodes(2).conc(g)) << g;
}

// The first chemical unknown of a node (the third of its four unknowns, after one other and
// before the second chemical one) rounded to the chemistry it names, or 0.
TEST(LegacyStartUp, TypeRounding) {
  struct Case {
    double value;
    int type;
  };
  for (const Case c : {Case{1.0, 1}, Case{1.5, 2}, Case{2.49, 2}, Case{2.5, 3}, Case{0.49, 0},
                       Case{3.5, 0}, Case{-1.0, 0}, Case{std::nan(""), 0}, Case{1e300, 0},
                       Case{INFINITY, 0}}) {
    const std::vector<double> unk = {9, 9, 9, 9, 9, 9, c.value, 9};
    const chem::StartChemistry s = chem::start_chemistry(unk, 4, 2, 2, 3);
    EXPECT_EQ(s.index, c.type) << c.value;
    if (!std::isnan(c.value)) {
      EXPECT_EQ(s.value, c.value);
    }
  }
}

// A type card ended by a slash leaves the rest of its type 0, whatever the card before held.
TEST(LegacyStartUp, SlashLeavesTheRestOfATypeZero) {
  LegacyFiles f;
  f.write("case_chem.dat", carbonate_def);
  f.write("case_chem_ini.dat",
          "3\n1 1e-8 1e-3 1e-4 1e-3 0.1\n2 2e-8 2e-3 2e-4 2e-3 0.2\n3  0.0 5e-3 /\n");
  chem_def def;
  chem_nodes_t nodes;
  init_chem_dat(f.ch(), def, nodes, 1, 3, std::vector<double>(3, 1.0), "case");
  EXPECT_EQ(def.concini(3, 1), 0.0);
  EXPECT_EQ(def.concini(3, 2), 5e-3);
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(def.concini(3, i), 0.0) << "species " << i;
  EXPECT_NE(f.read("case_chem_ini.out")
                .find(" chemicat type(    3) =      0.00000      0.00500      0.00000      0.00000"
                      "      0.00000\n"),
            std::string::npos);
}

TEST(LegacyStartUp, LinesOfManySpeciesContinueTwentyToALine) {
  std::string def_text = "1 25\n--\nsolid 2 25\n";
  for (int i = 1; i <= 25; ++i) def_text.append("S").append(std::to_string(i)).append(" 0 0 0\n");
  def_text += "--\n0\n--\n0\n--\n";
  for (int j = 1; j <= 25; ++j) {
    for (int i = 1; i <= 25; ++i) def_text += i == j ? " 1" : " 0";
    def_text += "\n";
  }
  def_text += "--\n";
  for (int i = 1; i <= 25; ++i) def_text += "1\n";
  def_text += "--\n";
  for (int i = 1; i <= 25; ++i) def_text += std::to_string(i) + "\n";
  LegacyFiles f;
  f.write("case_chem.dat", def_text);
  f.write("case_chem_ini.dat", "1\n1 25*2.5\n");
  chem_def def;
  chem_nodes_t nodes;
  init_chem_dat(f.ch(), def, nodes, 1, 25, std::vector<double>(25, 1.0), "case");
  EXPECT_EQ(nodes(1).ctot(25), 2.5);  // no equilibrium: totals of the type's values
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "      2.50000";
  const std::string echo = f.read("case_chem_ini.out");
  EXPECT_NE(echo.find(" chemicat type(    1) =" + twenty + "\n" + twenty.substr(0, 5 * 13) + "\n"),
            std::string::npos)
      << echo;
  EXPECT_NE(echo.find(" node(    1) =" + twenty + "\n"), std::string::npos);
}

// The echoes show a value too wide for its field, set off by a blank: a component coefficient
// beyond F10.3 in the definition's echo, a concentration beyond F12.5 in the type and node
// lines.
TEST(LegacyStartUp, EchoesShowValuesTooWideForTheirFields) {
  LegacyFiles f;
  f.write("case_chem.dat",
          "1 1\n--\nwater 2 1\nTracer 0 0 0\n--\n0\n--\n0\n--\n1234567890\n--\n1\n--\n1\n");
  f.write("case_chem_ini.dat", "1\n1 123456789.5\n");
  chem_def def;
  chem_nodes_t nodes;
  init_chem_dat(f.ch(), def, nodes, 1, 1, std::vector<double>(1, 1.0), "case");
  EXPECT_NE(f.read("case_chem.out").find("\n 1234567890.000\n"), std::string::npos);
  const std::string echo = f.read("case_chem_ini.out");
  EXPECT_NE(echo.find(" chemicat type(    1) =  123456789.50000\n"), std::string::npos) << echo;
  EXPECT_NE(echo.find(" node(    1) =  123456789.50000\n"), std::string::npos) << echo;
}

TEST(LegacyStartUp, RefusedTablesAndNodes) {
  struct Case {
    const char* what;
    std::string types;
    double first_unknown;  // of node 2
    const char* message;
  };
  const std::vector<Case> table = {
      {"type card outside", "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n3 1e-8 1e-3 1e-4 1e-3 0.1\n", 1,
       "chemical type 3 is outside 1..2"},
      {"type card zero", "2\n0 1e-8 1e-3 1e-4 1e-3 0.1\n1 1e-8 1e-3 1e-4 1e-3 0.1\n", 1,
       "chemical type 0 is outside 1..2"},
      {"type given twice (type 2 never)",
       "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n1 1e-8 1e-3 1e-4 1e-3 0.1\n", 1,
       "chemical type 1 is given twice"},
      {"node names no type", "1\n1 1e-8 1e-3 1e-4 1e-3 0.1\n", 2.5,
       "Error in the initial conditions of node 2:"},
      {"secondary without a start", "1\n1 1e-8 1e-3 1e-4 0 0.1\n", 1,
       "the secondary species 4 needs a positive concentration to start its speciation from"},
      {"speciation without equilibrium", "1\n1 0 1e-3 1e-4 1e-3 0.1\n", 1,
       "the speciation of its secondary species does not converge from the type's"},
      {"negative concentration", "2\n1 1e-8 1e-3 1e-4 1e-3 0.1\n2 1e-8 -0.001 1e-4 1e-3 0.1\n",
       1, "the concentration -0.100000E-02 of species 2 (Ca+2) of chemical type 2 is negative "
          "or not a finite number"},
      {"no type", "0\n", 1, "the number of chemical types (ntypes) 0 is outside 1..100000"},
      {"absurd count of types", "2000000000\n1 1e-8 1e-3 1e-4 1e-3 0.1\n", 1,
       "the number of chemical types (ntypes) 2000000000 is outside 1..100000"},
  };
  for (const Case& c : table) {
    LegacyFiles f;
    f.write("case_chem.dat", carbonate_def);
    f.write("case_chem_ini.dat", c.types);
    chem_def def;
    chem_nodes_t nodes;
    const std::vector<double> unk = {1, 0, 0, c.first_unknown, 0, 0};
    std::string message;
    try {
      init_chem_dat(f.ch(), def, nodes, 2, 3, unk, "case");
    } catch (const RunStop& s) {
      for (const std::string& l : s.lines()) message += l + "\n";
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(f.read("case_chem_ini.out").find(c.message), std::string::npos) << c.what;
  }
}

TEST(LegacyStartUp, MissingFilesStopTheRun) {
  for (const bool with_def : {false, true}) {
    LegacyFiles f;
    if (with_def) f.write("case_chem.dat", carbonate_def);
    chem_def def;
    chem_nodes_t nodes;
    EXPECT_THROW(init_chem_dat(f.ch(), def, nodes, 1, 3, std::vector<double>(3, 1.0), "case"),
                 std::runtime_error)
        << with_def;
  }
}

// ---------------------------------------------------------------------------------------
// The primary concentrations and the nodal unknowns.

TEST(LegacyTransportCoupling, GatherThenScatterKeepsPrimariesAndEquilibrates) {
  LegacyFiles f;
  const chem_def def = f.read_def(carbonate_def);
  const int numnp = 2, ndf = 5;
  chem_nodes_t nodes = alloc_chem_nodes(def, numnp);
  nodes(1).conc.values() = {1e-8, 1e-3, 1e-4, 1e-3, 0.1};
  nodes(2).conc.values() = {2e-8, 2e-3, 1e-4, 1e-3, 0.1};
  std::vector<double> unk(numnp * ndf, -5.0);
  gather_primaries(def, nodes, unk, numnp, ndf);
  EXPECT_EQ(unk, (std::vector<double>{-5, -5, 1e-8, 1e-3, 1e-4, -5, -5, 2e-8, 2e-3, 1e-4}));
  SpeciationWork w(def, f.ch());
  const ScatterSummary s = scatter_primaries(def, nodes, unk, numnp, ndf, w);
  EXPECT_EQ(s.not_speciated, 0);
  EXPECT_EQ(s.not_converged, 0);
  expect_carbonate_equilibrium(nodes(1), "node 1");
  EXPECT_EQ(nodes(2).conc(2), 2e-3);
  EXPECT_GT(nodes(2).conc(5), carbonate_hco3);  // more H+: more HCO3-
}

TEST(LegacyTransportCoupling, ScatterCopiesOnlyWithoutEquilibriumAndSkipsBadNodes) {
  LegacyFiles f;
  chem_def def = f.read_def(carbonate_def);
  SpeciationWork w(def, f.ch());
  // The chemistry's unknowns are the whole unknown vector (nc = ndf).
  chem_nodes_t nodes = alloc_chem_nodes(def, 2);
  for (int n = 1; n <= 2; ++n) nodes(n).conc.values() = {1e-8, 1e-3, 1e-4, 1e-3, 0.1};
  const std::vector<double> unk = {1e-8, 1e-3, 1e-4, 1e-8, 1e-3, -1e-4};
  const ScatterSummary s = scatter_primaries(def, nodes, unk, 2, 3, w);
  EXPECT_EQ(s.not_speciated, 1);
  EXPECT_EQ(nodes(2).conc(3), -1e-4);
  EXPECT_EQ(nodes(2).conc(5), 0.1);  // kept
  expect_carbonate_equilibrium(nodes(1), "node 1");

  def.nrequi = 0;  // copies without speciation
  nodes(1).conc(5) = 0.1;
  scatter_primaries(def, nodes, unk, 2, 3, w);
  EXPECT_EQ(nodes(1).conc(5), 0.1);
}

}  // namespace
