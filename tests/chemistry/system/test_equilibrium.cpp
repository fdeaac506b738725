// The speciation of a chemistry: its transport unknowns, the update of everything that
// follows from its concentrations, and the two Newton-Raphson solvers with their
// sensitivities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/chem_equilibrium.hpp"
#include "chemistry/system/local_chem.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::report_unit;

namespace {

std::string eqm_file(const std::string& phases, const std::string& reactions,
                     const std::string& components, const std::string& numerics) {
  return "<?xml version=\"1.0\"?>\n<ChemSys Name=\"eq\">\n <PhaseS>\n" + phases +
         " </PhaseS>\n <ReactionS>\n" + reactions + " </ReactionS>\n" + components +
         " <Numerics " + numerics + "/>\n</ChemSys>\n";
}

// Calcite in an ideal solution of its ions, without a water species.
std::string eqm_calcite(const std::string& numerics = "") {
  return eqm_file(
      "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\" Dens=\"1000\"/>\n"
      "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n  </Phase>\n"
      "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
      "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n",
      "  <Reaction Name=\"calcite\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n",
      " <ComponentS>\n  <Component Name=\"Ca\" Form=\"Ca+2 + CaCO3(s)\"/>\n"
      "  <Component Name=\"C\" Form=\"CO3-2 + CaCO3(s)\"/>\n </ComponentS>\n",
      numerics);
}

// The same with the water species of the solution.
std::string eqm_wet_calcite(const std::string& numerics = "") {
  return eqm_file(
      "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\" Dens=\"1000\" Water=\"H2O\"/>\n"
      "   <Species Name=\"H2O\"/>\n   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n"
      "  </Phase>\n"
      "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
      "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n",
      "  <Reaction Name=\"calcite\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n",
      " <ComponentS>\n  <Component Name=\"W\" Form=\"H2O\"/>\n"
      "  <Component Name=\"Ca\" Form=\"Ca+2 + CaCO3(s)\"/>\n"
      "  <Component Name=\"C\" Form=\"CO3-2 + CaCO3(s)\"/>\n </ComponentS>\n",
      numerics);
}

// Water and its ions, ideal (Aqueous) or with Truesdell-Jones activities of ion size and b
// zero (Aqueous_DH).
std::string eqm_water(const std::string& model, const std::string& numerics = "") {
  return eqm_file("  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"" + model + "\"/>\n"
                  "   <Species Name=\"H2O\"/>\n   <Species Name=\"H+\"/>\n"
                  "   <Species Name=\"OH-\"/>\n  </Phase>\n",
                  "  <Reaction Name=\"water\" Form=\"H2O = H+ + OH-\" LogK=\"-14\"/>\n",
                  " <ComponentS Method=\"rref\"/>\n", numerics);
}

// Calcite that dissolves only by a kinetic reaction (Monod, rate 1e-3 * VolF of calcite):
// its component is not transported.
std::string eqm_kinetic(const std::string& numerics = "") {
  return eqm_file(
      "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\"/>\n"
      "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n  </Phase>\n"
      "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
      "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n",
      "  <Reaction Name=\"dissolution\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\" Kin=\"yes\">\n"
      "   <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"1e-3\"/>\n  </Reaction>\n",
      " <ComponentS Method=\"rref\"/>\n", numerics);
}

// A chemical system read from its file, with one chemistry of it.
struct EqmCase {
  ChemFiles f;
  CHEMSYS_T sys;
  ChemList<CHEM_T> chems;

  explicit EqmCase(const std::string& text) {
    f.write("eq_ChemSys.xml", text);
    ChemSysReadXml(f.io(), sys, "eq_ChemSys.xml", report_unit);
    LocalChemSetup(chems, sys).Name = std::string("1");  // not = "1": GCC 12's false -Wrestrict
  }
  CHEM_T& c() { return chems(1); }
  int nc() const { return ChemSysNumCom(sys); }
  // Volume fractions of the first phases and concentrations of some species; the old state is
  // the state so made.
  void start(const std::vector<double>& volf,
             const std::vector<std::pair<SPEC_T, double>>& conc = {}) {
    const int n = std::min(static_cast<int>(volf.size()), sys.phases.size());
    for (int p = 1; p <= n; ++p) c().Cur.Chep(p).VolF = volf[p - 1];
    for (const auto& [s, v] : conc) c().Cur.Chep(s.iphase).Conc(s.ispecies) = v;
    ChemSysUpdate(sys, c().Cur, c().Der, 0);
    c().Old = c().Cur;
  }
  std::vector<double> unknowns() {
    std::vector<double> u(static_cast<std::size_t>(nc()));
    ChemSysGetUnknowns(u, sys, c().Cur, c().Old, 1, nc());
    return u;
  }
  bool speciate(const std::vector<double>& u, std::optional<double> dt = {}) {
    bool converged = false;
    ChemSysSpeciate(sys, c().Cur, c().Old, c().Der, u, nc(), converged, dt);
    return converged;
  }
  double conc(const std::string& species) {
    const SPEC_T s = PhaseFindSpecies(sys.phases, species, sys.phases.size());
    return c().Cur.Chep(s.iphase).Conc(s.ispecies);
  }
  SPEC_T at(const std::string& species) const {
    return PhaseFindSpecies(sys.phases, species, sys.phases.size());
  }
};

}  // namespace

TEST(ChemEquilibrium, CalciteDissolvesIntoItsIons) {
  EqmCase e(eqm_calcite("Tol=\"1e-10\""));
  e.start({0.3, 0.01}, {{e.at("CaCO3(s)"), 1.0}});
  const std::vector<double> U = e.unknowns();
  EXPECT_DOUBLE_EQ(U[0], 1e-7);  // 1e-10 mol/kg_water in 1000 kg/m3
  ASSERT_TRUE(e.speciate(U));
  EXPECT_EQ(ChemSysNumIter(e.sys), 4);
  EXPECT_EQ(e.sys.numerics.niter, 0);
  EXPECT_NEAR(e.conc("Ca+2"), 5.754399e-5, 5e-12);  // 10^-4.24
  EXPECT_NEAR(e.conc("CO3-2"), 5.754399e-5, 5e-12);
  EXPECT_NEAR(e.c().Cur.Chep(2).VolF, 9.99936299e-3, 5e-12);
  EXPECT_NEAR(e.c().Cur.SatI(1), 0.0, 1e-9);
  // What the liquid holds plus what the mineral gave up is theta times the unknown.
  for (int k = 1; k <= 2; ++k)
    EXPECT_NEAR(0.3 * e.c().Cur.ComLiq(k) + e.c().Cur.ComImm(k) - e.c().Old.ComImm(k), 0.3 * U[k - 1], 1e-12);
  // The unknowns of the new state are those it was speciated from.
  const std::vector<double> back = e.unknowns();
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(back[k], U[k], 1e-12);
}

TEST(ChemEquilibrium, WaterSpeciesOffItsPureValue) {
  // The water of the solution is set by the balance of its component alone: speciated from
  // 55.5 mol/kg (not 1/M = 55.5087) it converges, and the storage of every transported
  // component moves with its unknown.
  EqmCase e(eqm_wet_calcite());
  e.start({0.3, 0.01}, {{e.at("H2O"), 55.5}, {e.at("CaCO3(s)"), 1.0}});
  EXPECT_TRUE(e.sys.constr.size() == 1 && e.sys.constr(1) == 2);
  const std::vector<double> U = e.unknowns();
  ASSERT_TRUE(e.speciate(U));
  EXPECT_NEAR(e.conc("H2O"), 55.5, 1e-9);
  const double theta = 0.3;
  for (int k = 1; k <= e.nc(); ++k)
    for (int j = 1; j <= e.nc(); ++j) {
      const double storage = theta * e.c().Der.DerLiq(k, j) + e.c().Der.DerImm(k, j);
      EXPECT_NEAR(storage, k == j ? theta : 0.0, 1e-9) << k << " " << j;
    }
}

TEST(ChemEquilibrium, WaterFromPrimariesAndFromTotals) {
  {
    // Ideal: the ion product fixes OH- from H+.
    EqmCase e(eqm_water("Aqueous", "Speciation=\"fromprim\" Primaries=\"H2O;H+\" Tol=\"1e-12\""));
    e.start({0.3});
    ASSERT_TRUE(e.speciate({55.5087, 1e-3}));
    EXPECT_NEAR(e.conc("OH-") / 1e-11, 1.0, 1e-10);
    EXPECT_EQ(e.conc("H+"), 1e-3);
  }
  // Pure water with activity coefficients of ion size 0: [H+] = [OH-] = 1e-7 / gamma.
  EqmCase com(eqm_water("Aqueous_DH", "Tol=\"1e-12\""));
  com.start({0.4}, {{com.at("H2O"), 55.5087}});
  ASSERT_TRUE(com.speciate(com.unknowns()));
  EXPECT_NEAR(com.conc("H+"), 1.000371e-7, 1e-13);
  EXPECT_NEAR(com.conc("OH-"), com.conc("H+"), 1e-20);
  // The speciation from the primaries of that state reaches the same equilibrium.
  EqmCase prim(eqm_water("Aqueous_DH", "Speciation=\"FROMPRIM  \" Primaries=\"H2O;H+\" Tol=\"1e-12\""));
  prim.start({0.4});
  ASSERT_TRUE(prim.speciate({com.conc("H2O"), com.conc("H+")}));
  EXPECT_NEAR(prim.conc("OH-") / com.conc("OH-"), 1.0, 1e-12);
  for (int k = 1; k <= 2; ++k)
    EXPECT_NEAR(prim.c().Cur.ComLiq(k), com.c().Cur.ComLiq(k), 1e-9 * std::abs(com.c().Cur.ComLiq(k)) + 1e-15);
}

TEST(ChemEquilibrium, SensitivitiesAgainstFiniteDifferences) {
  struct Case {
    std::string name, text;
    std::vector<double> volf;
    std::vector<std::pair<std::string, double>> conc;
    std::optional<double> dt;
    double least_unknown = 1e-3;  // the difference step is 1e-6 of the unknown, or of this
  };
  const std::string tight = "Tol=\"1e-13\" MaxIter=\"60\"";
  const std::string prim = " Speciation=\"fromprim\"";
  const std::vector<Case> cases = {
      {"calcite", eqm_calcite(tight), {0.3, 0.01}, {{"CaCO3(s)", 1.0}, {"Ca+2", 1e-4}}, {}, 0.1},
      {"calcite, linear unknowns", eqm_calcite(tight + " UseLn=\"no\""), {0.3, 0.01},
       {{"CaCO3(s)", 1.0}, {"Ca+2", 2e-4}, {"CO3-2", 3e-5}}, {}, 0.1},
      {"wet calcite", eqm_wet_calcite(tight), {0.25, 0.02},
       {{"H2O", 55.5}, {"CaCO3(s)", 1.0}, {"CO3-2", 1e-4}}, {}, 0.1},
      {"water, Truesdell-Jones", eqm_water("Aqueous_DH", tight), {0.3},
       {{"H2O", 55.5087}, {"H+", 1e-4}}, {}},
      {"water from primaries", eqm_water("Aqueous_DH", tight + prim + " Primaries=\"H2O;H+\""),
       {0.3}, {{"H2O", 55.5087}, {"H+", 1e-5}}, {}},
      {"kinetic calcite over a step", eqm_kinetic(tight), {0.3, 0.01},
       {{"CaCO3(s)", 1.0}, {"Ca+2", 1e-4}, {"CO3-2", 1e-4}}, 10.0},
      {"kinetic calcite from primaries over a step", eqm_kinetic(tight + prim), {0.3, 0.01},
       {{"CaCO3(s)", 1.0}, {"Ca+2", 1e-4}, {"CO3-2", 1e-4}}, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto setup = [&](EqmCase& e) {
      std::vector<std::pair<SPEC_T, double>> conc;
      for (const auto& [s, v] : c.conc) conc.emplace_back(e.at(s), v);
      e.start(c.volf, conc);
    };
    EqmCase base(c.text);
    setup(base);
    std::vector<double> U = base.unknowns();
    if (speciation_method(base.sys.numerics.Speciation) == SpeciationMethod::fromprim)
      U[1] *= 2.0;  // a change of a primary: the secondaries follow
    else
      U[base.nc() - 1] *= 1.5;  // more of the last component
    ASSERT_TRUE(base.speciate(U, c.dt));
    const LOCALCHEM_T& s0 = base.c().Cur;
    for (int j = 1; j <= base.nc(); ++j) {
      const double h = 1e-6 * std::max(std::abs(U[j - 1]), c.least_unknown);
      LOCALCHEM_T side[2];
      for (int i = 0; i < 2; ++i) {
        EqmCase e(c.text);
        setup(e);
        e.c().Cur = s0;  // from the converged state
        std::vector<double> v = U;
        v[j - 1] += i == 0 ? h : -h;
        ASSERT_TRUE(e.speciate(v, c.dt));
        side[i] = e.c().Cur;
      }
      for (int k = 1; k <= ChemSysNumComAll(base.sys); ++k) {
        const auto check = [&](const ChemVector& plus, const ChemVector& minus, const ChemMatrix& d,
                               const char* what) {
          const double fd = (plus(k) - minus(k)) / (2 * h);
          double scale = 0;  // the size of the column
          for (int i = 1; i <= d.rows(); ++i) scale = std::max(scale, std::abs(d(i, j)));
          // The rounding of the totals themselves, seen through the difference.
          const double noise = 1e-15 * std::max(std::abs(plus(k)), std::abs(minus(k))) / h;
          EXPECT_NEAR(d(k, j), fd, 1e-5 * (std::abs(fd) + scale) + noise) << what << " " << k << " " << j;
        };
        check(side[0].ComLiq, side[1].ComLiq, base.c().Der.DerLiq, "liq");
        check(side[0].ComImm, side[1].ComImm, base.c().Der.DerImm, "imm");
        check(side[0].ComKin, side[1].ComKin, base.c().Der.DerKin, "kin");
      }
    }
  }
}

TEST(ChemEquilibrium, KineticSourceOfTheImmobileComponents) {
  // Over a step the immobile total of calcite loses what its reaction dissolves; without a
  // step it keeps its old value.
  for (const std::string numerics : {"", "Speciation=\"fromprim\" Tol=\"1e-12\""}) {
    SCOPED_TRACE(numerics);
    for (const std::optional<double> dt : {std::optional<double>{}, std::optional<double>{100.0}}) {
      EqmCase e(eqm_kinetic(numerics));
      e.start({0.3, 0.01}, {{e.at("CaCO3(s)"), 1.0}, {e.at("Ca+2"), 1e-4}, {e.at("CO3-2"), 1e-4}});
      const int hoi = ChemSysNumComAll(e.sys);
      ASSERT_EQ(e.sys.nhoi, 1);
      ASSERT_TRUE(e.speciate(e.unknowns(), dt));
      const LOCALCHEM_T& cur = e.c().Cur;
      const double change = cur.ComImm(hoi) - e.c().Old.ComImm(hoi);
      EXPECT_NEAR(change, dt.value_or(0.0) * cur.ComKin(hoi), 1e-9 * std::abs(e.c().Old.ComImm(hoi)));
      if (dt) {
        EXPECT_LT(cur.ComKin(hoi), 0.0);
      }
    }
  }
}

TEST(ChemEquilibrium, KineticVariantSpeciatesAsTheComponentMethod) {
  // The kinetic source of the transported components is a term of their transport equations:
  // over a step fromcomaqukin reaches what fromcomaqu reaches.
  std::vector<double> conc[2];
  int i = 0;
  for (const char* method : {"fromcomaqu", "FromComAquKin"}) {
    EqmCase e(eqm_kinetic(std::string("Speciation=\"") + method + "\" Tol=\"1e-12\""));
    e.start({0.3, 0.01}, {{e.at("CaCO3(s)"), 1.0}, {e.at("Ca+2"), 1e-4}, {e.at("CO3-2"), 2e-4}});
    ASSERT_TRUE(e.speciate(e.unknowns(), 50.0));
    for (const CHEP_T& p : e.c().Cur.Chep) {
      for (double v : p.Conc.values()) conc[i].push_back(v);
      conc[i].push_back(p.VolF);
    }
    ++i;
  }
  EXPECT_EQ(conc[0], conc[1]);
}

TEST(ChemEquilibrium, OneNewtonStep) {
  // MaxIter 0: one pass, whose step is that of the update rules.
  struct Case {
    std::string name, text;
    std::vector<std::pair<std::string, double>> conc;
    std::vector<double> u;  // the unknowns; empty: those of the start
    std::string species;
    double after;
  };
  const std::string prim = "Speciation=\"fromprim\" Primaries=\"H2O;H+\" MaxIter=\"0\"";
  const std::vector<Case> cases = {
      // 1e-10 towards 5.75e-5: a factor of at most MaxFac in one step.
      {"logarithms, limited by MaxFac", eqm_calcite("MaxIter=\"0\""), {}, {}, "Ca+2", 1e-7},
      {"logarithms, MaxFac 10", eqm_calcite("MaxIter=\"0\" MaxFac=\"10\""), {}, {}, "Ca+2", 1e-9},
      // A mass-action law is linear in the logarithms: one step reaches 1e-14 / 1e-3.
      {"from primaries, logarithms", eqm_water("Aqueous", prim), {}, {55.5087, 1e-3}, "OH-", 1e-11},
      // A step below zero divides by 10 instead.
      {"from primaries, concentrations", eqm_water("Aqueous", prim + " UseLn=\"no\""),
       {{"OH-", 1e-3}}, {55.5087, 1e-3}, "OH-", 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EqmCase e(c.text);
    std::vector<std::pair<SPEC_T, double>> conc{{e.at("CaCO3(s)"), 1.0}};
    if (e.sys.nimm == 0) conc.clear();
    for (const auto& [s, v] : c.conc) conc.emplace_back(e.at(s), v);
    e.start({0.3, 0.01}, conc);
    EXPECT_FALSE(e.speciate(c.u.empty() ? e.unknowns() : c.u));
    EXPECT_EQ(ChemSysNumIter(e.sys), 1);
    EXPECT_NEAR(e.conc(c.species) / c.after, 1.0, 1e-12);
  }
}

TEST(ChemEquilibrium, SpeciationsThatDoNotConverge) {
  struct Case {
    std::string name, text;
    std::vector<double> volf;
    std::vector<std::pair<std::string, double>> conc;
    int passes;  // the iterations counted; -1: not checked
  };
  const std::string prim = "Speciation=\"fromprim\" Primaries=\"H2O;H+\"";
  const std::vector<Case> cases = {
      {"tolerance 0", eqm_calcite(), {0.3, 0.01}, {{"CaCO3(s)", 1.0}}, 21},
      {"tolerance 0, three passes", eqm_calcite("MaxIter=\"2\""), {0.3, 0.01}, {{"CaCO3(s)", 1.0}}, 3},
      {"no liquid", eqm_calcite(), {0.0, 0.01}, {{"CaCO3(s)", 1.0}}, 0},
      {"a zero concentration", eqm_calcite(), {0.3, 0.01}, {{"CaCO3(s)", 1.0}, {"Ca+2", 0.0}}, 1},
      {"from primaries, tolerance 0", eqm_water("Aqueous", prim), {0.3}, {}, 21},
      {"from primaries, a zero secondary", eqm_water("Aqueous", prim), {0.3}, {{"OH-", 0.0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EqmCase e(c.text);
    if (c.name.find("tolerance 0") != std::string::npos) e.sys.numerics.Tol = 0.0;
    std::vector<std::pair<SPEC_T, double>> conc;
    for (const auto& [s, v] : c.conc) conc.emplace_back(e.at(s), v);
    e.start(c.volf, conc);
    std::vector<double> u = e.unknowns();
    if (speciation_method(e.sys.numerics.Speciation) == SpeciationMethod::fromprim) u = {55.5087, 1e-3};
    EXPECT_FALSE(e.speciate(u));
    if (c.passes >= 0) {
      EXPECT_EQ(ChemSysNumIter(e.sys), c.passes);
    }
    // Whatever happened, the state holds finite values.
    for (const CHEP_T& p : e.c().Cur.Chep) {
      EXPECT_TRUE(std::isfinite(p.VolF));
      for (double v : p.Conc.values()) EXPECT_TRUE(std::isfinite(v));
    }
  }
  // A transport unknown that is not a number.
  EqmCase e(eqm_calcite());
  e.start({0.3, 0.01}, {{e.at("CaCO3(s)"), 1.0}});
  EXPECT_FALSE(e.speciate({std::nan(""), 1e-7}));
}

TEST(ChemEquilibrium, TransportUnknowns) {
  EqmCase e(eqm_calcite());
  e.start({0.3, 0.01}, {{e.at("CaCO3(s)"), 1.0}, {e.at("Ca+2"), 2e-4}});
  LOCALCHEM_T& cur = e.c().Cur;
  // With the immobile totals of the old state the unknowns are the liquid totals; a change of
  // them since is spread over the liquid.  A time step changes nothing.
  std::vector<double> u(3, -1.0);
  ChemSysGetUnknowns(u, e.sys, cur, e.c().Old, 1, 2);
  EXPECT_EQ(u[0], cur.ComLiq(1));
  EXPECT_EQ(u[1], cur.ComLiq(2));
  EXPECT_EQ(u[2], -1.0);
  cur.ComImm(2) += 0.6;
  cur.ComKin(2) = 5.0;
  for (const std::string method : {"fromcomaqu", "FromComAquKin  "}) {
    ChemSysSetSpeciation(e.sys, method);
    ChemSysGetUnknowns(u, e.sys, cur, e.c().Old, 2, 2, 100.0);
    EXPECT_NEAR(u[0], cur.ComLiq(2) + 2.0, 1e-13);
  }
  // Nothing when the range is empty, or the method unknown.
  u.assign(3, -1.0);
  ChemSysGetUnknowns(u, e.sys, cur, e.c().Old, 2, 1);
  ChemSysSetSpeciation(e.sys, "fromnothing");
  ChemSysGetUnknowns(u, e.sys, cur, e.c().Old, 1, 2);
  ChemSysSetUnknowns(e.sys, cur, 1, 2, std::vector<double>{7, 8});
  EXPECT_EQ(u, std::vector<double>(3, -1.0));
  bool converged = true;
  EXPECT_THROW(ChemSysSpeciate(e.sys, cur, e.c().Old, e.c().Der, u, 2, converged), RunStop);
  // The unknowns written back without a speciation.
  ChemSysSetSpeciation(e.sys, "fromcomaqu");
  ChemSysSetUnknowns(e.sys, cur, 2, 2, std::vector<double>{9.0});
  EXPECT_EQ(cur.ComLiq(2), 9.0);
}

TEST(ChemEquilibrium, UpdateOfAChemistry) {
  EqmCase e(eqm_kinetic());
  e.start({0.3, 0.01}, {{e.at("CaCO3(s)"), 1.0}, {e.at("Ca+2"), 1e-3}, {e.at("CO3-2"), 1e-4}});
  LOCALCHEM_T& cur = e.c().Cur;
  // Values: the index of the reaction, its rate and the totals.
  EXPECT_NEAR(cur.SatI(1), std::log10(1e-3 * 1e-4) + 8.48, 1e-12);
  EXPECT_NEAR(cur.Rate(1), 1e-3 * 0.01, 1e-18);
  // Mode 0 leaves the derivatives of the work records and the derivative record as they were.
  for (WORK_T& w : e.sys.work) w.dSatI.fill(-5.0);
  e.c().Der.DerLiq.fill(-5.0);
  ChemSysUpdate(e.sys, cur, e.c().Der, 0);
  EXPECT_EQ(e.sys.work(1).dSatI(1, 1), -5.0);
  EXPECT_EQ(e.c().Der.DerLiq(1, 1), -5.0);
  // Mode 1 writes them.
  ChemSysUpdate(e.sys, cur, e.c().Der, 1);
  EXPECT_NEAR(e.sys.work(1).dSatI(1, 1), 1.0 / (1e-3 * std::log(10.0)), 1e-6);
  EXPECT_NEAR(e.sys.work(2).dConstrVolF + e.sys.work(2).dConstr(1), -1.0, 1e-12);
}
