// The models of the materials: parameters read by name from the material table, the law
// variants and parameter ranges refused once, when the set is built, with a message naming
// material, law and parameter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "channels_fixture.hpp"
#include "flow/law_defaults.hpp"
#include "flow/material_models.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {

// A material table as the reader leaves it after a first reading that gave every material a
// block: the first-reading variants and the law defaults.
struct Table {
  // Number of materials, used as the last extent of both views, so every index through v() and p()
  // must stay within 1..nummat.
  int nummat;
  // Law variants (ITYCL), nicl entries per material in (law, material) order. They start at 1, and
  // the constructor then lowers some of them.
  std::vector<int> itycl;
  // Law parameters, mpar per law per material in (parameter, law, material) order. They start at
  // zero, and apply_law_defaults fills them once the variants are set.
  std::vector<double> parcl;
  RunData rd;

  // Sets the variants first and the parameters second, then gives the run data the material count,
  // two dimensions and ioptpl = 1. The cases "without a flow equation" or "no flow solved" turn
  // ioptpl back to 0.
  explicit Table(int n = 1)
      : nummat(n), itycl(static_cast<std::size_t>(nicl * n), 1),
        parcl(static_cast<std::size_t>(mpar * nicl * n), 0.0) {
    for (int m = 1; m <= n; ++m) {
      // Variant 0 for these laws in every material, the value the "block comes later" case gives
      // every law. Cases that need one of them, such as ICL 70, 71, 81 or 83, set it back to 1
      // themselves.
      for (int c : {21, 33, 34, 70, 71, 72, 73, 75, 77, 78, 81, 83, 86, 90}) v(c, m) = 0;
      v(25, m) = v(26, m) = 3;
    }
    // Fills the defaults into the zeroed parameter array before any case edits it. A case that
    // writes a parameter overrides only that entry.
    apply_law_defaults(view<3>(parcl, mpar, nicl, n));
    rd.dims.nummat = n;
    rd.dims.ndim = 2;
    rd.opts.ioptpl = 1;
  }
  // Reference into itycl through a 2-D view indexed by law number and material number. Writing
  // through it changes the vector the table is built from.
  int& v(int icl_number, int m = 1) { return view<2>(itycl, nicl, nummat)(icl_number, m); }
  // Reference to parameter k of law icl_number for material m. Cases write into parcl through it
  // before table() or build() reads it.
  double& p(int k, int icl_number, int m = 1) {
    return view<3>(parcl, mpar, nicl, nummat)(k, icl_number, m);
  }
  // Wraps the current vectors in fresh views at call time, so edits made after one call show up in
  // the next table taken.
  MaterialTable table() const {
    return {view<2>(itycl, nicl, nummat), view<3>(parcl, mpar, nicl, nummat)};
  }
  // A van Genuchten retention curve and a permeability, as a flow problem gives them.
  void flow_laws(int m = 1) {
    // ICL 6 P1 is the air-entry pressure, which the refusals require to be positive. 0.1 passes
    // that check, and the case "air-entry pressure 0" overwrites it.
    p(1, 6, m) = 0.1;
    p(2, 6, m) = 0.072;
    // The shape parameter must lie strictly between 0 and 1. 0.3 passes, and the case "shape
    // parameter 1" sets it to 1 to be refused.
    p(3, 6, m) = 0.3;
    p(5, 6, m) = 1.0;
    // All three principal permeabilities are given and equal. Setting just one of them to zero
    // triggers the refusal "P2 is 0 while another principal permeability is given", while zeroing
    // P1 and P2 together is accepted.
    p(1, 7, m) = p(2, 7, m) = p(3, 7, m) = 1e-18;
  }
  // Builds the set; the exit status of the build, its listing in listing.
  int build(std::string& listing) {
    // Temporary channels, so the build's listing can be read back as text afterwards.
    TempChannels tc;
    MaterialModelSet set;
    // The build runs inside run_program, so a stopping refusal comes back as an exit status
    // instead of ending the test process.
    const int status = run_program(tc.ch(), [&] { set.build(tc.ch(), rd, table()); });
    // Only the general-output unit is read. The refusal tests compare this text against one
    // expected line, or two for the own-text refusals.
    listing = tc.text(rd.units.genout_unit);
    return status;
  }
};

TEST(MaterialModels, ParametersByName) {
  // Two materials, so each pair of expectations shows one material taking a parameter and the
  // other not.
  Table t(2);
  // Dispersivities: the gas takes its own pair only when P6 is given.
  t.p(1, 8) = 0.5, t.p(2, 8) = 0.05, t.p(4, 8) = 0.3, t.p(5, 8) = 0.03;
  // Material 2 gives P6 = 2.0, so its gas pair reads P6/P7, 2.0 and 0.2, not P1/P2.
  t.p(6, 8, 2) = 2.0, t.p(7, 8, 2) = 0.2, t.p(1, 8, 2) = 0.5, t.p(2, 8, 2) = 0.05;
  // Retention variant 19: the maximum saturation is P10.
  t.v(6, 2) = 19;
  // Material 1 keeps variant 1, so its max_saturation reads 0 and saturated() holds. Material 2
  // reads 0.9 from P10.
  t.p(5, 6, 2) = 0.4, t.p(10, 6, 2) = 0.9;
  // Solute partition: Henry's constant only with gas-density variant 3.
  t.v(17) = 3, t.p(3, 17) = 2e3;
  // Material 2 has the same P3 as material 1 but keeps gas-density variant 1, so its solute_henry
  // stays 0. Material 1, with variant 3, reads 2e3.
  t.p(3, 17, 2) = 2e3;
  // Worked values: 0.5 in material 1 is read as 1.0, while 4.0 in material 2 is kept as it stands.
  t.p(6, 12) = 0.5, t.p(6, 12, 2) = 4.0;  // retardation, at least 1
  t.p(1, 13) = 1e-9;
  // P6, P7 and P8 of ICL 20 become the three entries of the anisotropic conductivity, in that
  // order.
  t.p(6, 20) = 1.1, t.p(7, 20) = 1.2, t.p(8, 20) = 1.3;
  // Material 1 leaves P7 at 0 and keeps strain coupling. Material 2's P7 = 1 turns it off.
  t.p(7, 50, 2) = 1.0;  // no strain coupling
  // Read back as inactive_flux_type 2, the whole part of 2.7.
  t.p(6, 50) = 2.7;
  // read() takes the table alone, without the run data and channels that build() takes.
  const MaterialModelSet s = MaterialModelSet::read(t.table());
  const MaterialModels &a = s.material(1), &b = s.material(2);

  EXPECT_EQ(a.dispersion.gas_long_used(), 0.5);
  EXPECT_EQ(a.dispersion.gas_trans_used(), 0.05);
  EXPECT_EQ(a.dispersion.heat_long, 0.3);
  EXPECT_EQ(a.dispersion.heat_trans, 0.03);
  EXPECT_EQ(b.dispersion.gas_long_used(), 2.0);
  EXPECT_EQ(b.dispersion.gas_trans_used(), 0.2);
  EXPECT_EQ(a.retention.max_saturation, 0.0);
  EXPECT_TRUE(a.retention.saturated());
  EXPECT_EQ(b.retention.max_saturation, 0.9);
  EXPECT_EQ(a.gas_density.solute_henry, 2e3);
  EXPECT_EQ(b.gas_density.solute_henry, 0.0);
  EXPECT_EQ(a.diffusion.retardation, 1.0);
  EXPECT_EQ(b.diffusion.retardation, 4.0);
  EXPECT_EQ(a.diffusion.thermal_solute, 1e-9);
  EXPECT_EQ(a.conductivity.anisotropic, (std::array<double, 3>{1.1, 1.2, 1.3}));
  EXPECT_TRUE(a.construction.strain_coupling);
  EXPECT_FALSE(b.construction.strain_coupling);
  EXPECT_EQ(a.construction.inactive_flux_type, 2);
  // The laws of material 1 that every element takes.
  EXPECT_EQ(s.shared().liquid_density(1), 1002.6);
  EXPECT_EQ(s.shared().gas_density_variant, 3);
}

// The construction switch: removed from the sums when negative, inactive from -1 down
// (whole part), hidden from the post-processing output at -1 exactly.
TEST(MaterialModels, ConstructionSwitch) {
  // Expected removed, inactive and hidden flags for each value of P1 of ICL 50.
  struct Case {
    double p1;
    bool removed, inactive, hidden;
  };
  // Worked values: -0.5 is removed but its whole part is 0, so not inactive. -1.4 has whole part
  // -1, so it is inactive, but it is not exactly -1, so not hidden. 2.0 is positive, so nothing
  // applies.
  for (const Case c : {Case{0.0, false, false, false}, Case{-0.5, true, false, false},
                       Case{-1.0, true, true, true}, Case{-1.4, true, true, false},
                       Case{2.0, false, false, false}}) {
    Table t;
    t.p(1, 50) = c.p1;
    const ConstructionModel k = ConstructionModel::read(t.table(), 1);
    EXPECT_EQ(k.removed(), c.removed) << c.p1;
    EXPECT_EQ(k.inactive(), c.inactive) << c.p1;
    EXPECT_EQ(k.hidden_from_output(), c.hidden) << c.p1;
  }
}

// The coefficient b of the pore pressures and the Bishop form of the effective stresses.
TEST(MaterialModels, PorePressureCoupling) {
  struct Case {
    const char* what;
    std::function<void(Table&)> set;
    double biot;
    bool bishop;
  };
  // When rock model ICL 71 is on, b comes from P2 of ICL 72, 0.6, ahead of ICL 22's 0.8. A value
  // of 1.5 outside (0, 1] ends at 1.0. Bishop needs both variant 1 of ICL 21 and P10 of ICL 27 at
  // 1 or above: 1.5 gives true, 0.5 gives false, and 1.0 without the model also gives false.
  const std::vector<Case> cases = {
      {"no model", [](Table&) {}, 1.0, false},
      {"b of ICL 22", [](Table& t) { t.p(6, 22) = 0.8; }, 0.8, false},
      {"b of a rock model", [](Table& t) { t.v(71) = 1, t.p(6, 22) = 0.8, t.p(2, 72) = 0.6; }, 0.6, false},
      {"b of a rock model out of (0, 1]", [](Table& t) { t.v(71) = 1, t.p(2, 72) = 1.5; }, 1.0, false},
      {"Bishop switch of BBM", [](Table& t) { t.v(21) = 1, t.p(10, 27) = 1.5; }, 1.0, true},
      {"Bishop switch below 1", [](Table& t) { t.v(21) = 1, t.p(10, 27) = 0.5; }, 1.0, false},
      {"Bishop switch without a model", [](Table& t) { t.p(10, 27) = 1.0; }, 1.0, false},
  };
  for (const Case& c : cases) {
    Table t;
    c.set(t);
    // Each case starts from a fresh table, so no setting carries over from the case before it.
    const PorePressureModel m = PorePressureModel::read(t.table(), 1);
    EXPECT_EQ(m.biot, c.biot) << c.what;
    EXPECT_EQ(m.bishop, c.bishop) << c.what;
  }
}

// P1, P3 and P4 of the retention curve scaled by an element's factors, only when the first is
// positive; the table itself keeps its values.
TEST(MaterialModels, RetentionColumnOfAnElement) {
  Table t;
  t.flow_laws();
  // P4 set to 0.01 so its scaling can be seen: element 1's factor 3.0 gives 0.03.
  t.p(4, 6) = 0.01;
  const RetentionModel r = RetentionModel::read(t.table(), 1);
  // Column-major, 5 rows by 2 elements. Rows 3 to 5 scale P1, P3 and P4. Element 1 gives 0.1×2.0 =
  // 0.2, 0.3×0.5 = 0.15 and 0.01×3.0 = 0.03, while P2 stays 0.072. Element 2's row 3 is 0.0, which
  // is not positive, so nothing is scaled.
  std::vector<double> f{1, 1, 2.0, 0.5, 3.0, 1, 1, 0.0, 0.5, 3.0};  // (ndim + 3 = 5, 2 elements)
  // Scratch column that receives the scaled copy. The returned LawParams views this buffer, so buf
  // must outlive s.
  std::array<double, mpar> buf{};
  const LawParams s = r.for_element(view<2>(std::as_const(f), 5, 2), 2, 1, buf);
  EXPECT_EQ(s(1), 0.2);
  EXPECT_EQ(s(2), 0.072);
  EXPECT_EQ(s(3), 0.15);
  EXPECT_EQ(s(4), 0.03);
  // The scaling went into buf only. The table's P1 is still 0.1.
  EXPECT_EQ(t.p(1, 6), 0.1);
  const LawParams u = r.for_element(view<2>(std::as_const(f), 5, 2), 2, 2, buf);
  // Element 2 is served the table's own column, not a copy.
  EXPECT_EQ(u.col.data(), r.p.col.data());  // the table's own column
  // An empty factor view also returns the table's column.
  EXPECT_EQ(r.for_element({}, 2, 1, buf).col.data(), r.p.col.data());
}

TEST(MaterialModelSet, AcceptsWhatTheLawsCanServe) {
  struct Case {
    const char* what;
    std::function<void(Table&)> set;
  };
  // Several accepted cases pair with refusals in the next test that differ by one setting. The
  // expansive-clay porosity reads history variable 8: nhv 8 is accepted, nhv 7 refused. Rock
  // damage needs 10 against 9, ICL 83 needs 14 against 13, and the joint aperture needs 2 against
  // 1.
  const std::vector<Case> cases = {
      {"the defaults", [](Table&) {}},
      {"a flow problem", [](Table& t) { t.flow_laws(); }},
      {"no permeability given: nothing flows", [](Table& t) { t.flow_laws(), t.p(1, 7) = t.p(2, 7) = 0.0; }},
      {"a material whose block comes later (variants 0)",
       [](Table& t) { std::fill(t.itycl.begin(), t.itycl.end(), 0); }},
      {"a joint without permeability across",
       [](Table& t) { t.v(7) = 16, t.p(1, 7) = 1.0, t.p(2, 7) = 0.0, t.p(6, 7) = 4.0, t.rd.dims.nhv = 2; }},
      // The history variables the permeability update reads of the mechanical models.
      {"the expansive-clay porosity with displacements",
       [](Table& t) { t.flow_laws(), t.v(81) = 1, t.rd.opts.ioptdispl = 1, t.rd.dims.nhv = 8; }},
      {"the expansive-clay switch without a flow equation",
       [](Table& t) { t.v(81) = 1, t.rd.opts.ioptpl = 0; }},
      {"the expansive-clay switch with its macroporosity off (P10 of ICL 81)",
       [](Table& t) { t.flow_laws(), t.v(81) = 1, t.p(10, 81) = 1.0; }},
      {"the damage of the rock model with displacements",
       [](Table& t) { t.flow_laws(), t.v(70) = 1, t.rd.opts.ioptdispl = 1, t.rd.dims.nhv = 10; }},
      {"the threshold of ICL 83 with displacements",
       [](Table& t) { t.flow_laws(), t.v(83) = 1, t.rd.opts.ioptdispl = 1, t.rd.dims.nhv = 14; }},
      {"a joint aperture without displacements (the initial aperture stays)",
       [](Table& t) { t.flow_laws(), t.v(7) = 16, t.p(1, 7) = 1.0, t.p(6, 7) = 4.0, t.rd.dims.nhv = 2; }},
      {"a zero permeability with no flow solved", [](Table& t) { t.rd.opts.ioptpl = 0, t.p(1, 7) = 1e-18; }},
      {"the hysteretic curve with its state", [](Table& t) { t.flow_laws(), t.v(6) = 20, t.p(6, 6) = 0.05, t.rd.opts.iopthys = 1; }},
      {"a freezing curve blending the ice pressure", [](Table& t) { t.flow_laws(), t.v(6) = 18, t.p(10, 6) = 1.0; }},
  };
  for (const Case& c : cases) {
    Table t;
    c.set(t);
    std::string listing;
    // The listing is appended to the failure message, so an unexpected refusal shows its own text.
    EXPECT_EQ(t.build(listing), exit_ok) << c.what << "\n" << listing;
  }
}

// Every check of the set: the first line of its message and a non-zero exit.
TEST(MaterialModelSet, RefusesWhatNoLawCanServe) {
  struct Case {
    const char* what;
    std::function<void(Table&)> set;
    const char* line;
  };
  // Every expected line starts with this prefix and ends with one newline. A case whose build
  // writes a second line, or names another material, does not match.
  const std::string m1 = " Material 1, law ICL ";
  // Each "does not exist" message lists the variants the law accepts. Gaps in a list, such as 3
  // missing for liquid density or 8 to 14 for intrinsic permeability, are the variants the build
  // refuses.
  const std::vector<Case> cases = {
      // Variants that do not exist (ITYCL 99 behaved as 1).
      {"retention", [](Table& t) { t.v(6) = 99; },
       "6 (retention curve): variant ITYCL = 99 does not exist (the law has 1 2 3 4 5 6 7 8 9 10 "
       "11 12 13 14 15 16 17 18 19 20)"},
      {"liquid relative permeability", [](Table& t) { t.v(14) = 13; },
       "14 (liquid relative permeability): variant ITYCL = 13 does not exist (the law has 1 2 3 4 "
       "5 6 7 8 9 10 11 12)"},
      {"gas relative permeability", [](Table& t) { t.v(19) = -1; },
       "19 (gas relative permeability): variant ITYCL = -1 does not exist (the law has 1 2 3 4 5 "
       "6 7 8 9 10 11 12)"},
      {"intrinsic permeability", [](Table& t) { t.v(7) = 8; },
       "7 (intrinsic permeability): variant ITYCL = 8 does not exist (the law has 1 2 3 4 5 6 7 "
       "15 16)"},
      {"thermal conductivity", [](Table& t) { t.v(9) = 5; },
       "9 (thermal conductivity): variant ITYCL = 5 does not exist (the law has 1 2 3 4)"},
      {"conductivity with saturation", [](Table& t) { t.v(20) = 8; },
       "20 (conductivity with saturation): variant ITYCL = 8 does not exist (the law has 1 2 3 4 "
       "5 6 7)"},
      {"solid phase", [](Table& t) { t.v(10) = 3; },
       "10 (solid phase): variant ITYCL = 3 does not exist (the law has 1 2)"},
      {"vapour diffusion", [](Table& t) { t.v(11) = 5; },
       "11 (vapour diffusion): variant ITYCL = 5 does not exist (the law has 1 2 3 4)"},
      {"dissolved-air diffusion", [](Table& t) { t.v(12) = 2; },
       "12 (dissolved-air diffusion): variant ITYCL = 2 does not exist (the law has 1)"},
      {"gas density", [](Table& t) { t.v(17) = 5; },
       "17 (gas density): variant ITYCL = 5 does not exist (the law has 1 2 3 4)"},
      {"liquid density", [](Table& t) { t.v(15) = 7; },
       "15 (liquid density): variant ITYCL = 7 does not exist (the law has 1 2 4 5 6)"},
      {"liquid viscosity", [](Table& t) { t.v(16) = 2; },
       "16 (liquid viscosity): variant ITYCL = 2 does not exist (the law has 1)"},
      {"gas viscosity", [](Table& t) { t.v(18) = 5; },
       "18 (gas viscosity): variant ITYCL = 5 does not exist (the law has 1 2 3 4)"},
      // Retention curve.
      {"hysteretic curve without its state", [](Table& t) { t.flow_laws(), t.v(6) = 20; },
       "6 (retention curve): variant 20, the hysteretic curve, needs the hysteresis state: set "
       "iopthys = 1"},
      {"freezing switch between whole numbers", [](Table& t) { t.flow_laws(), t.v(6) = 18, t.p(10, 6) = 0.5; },
       "6 (retention curve): the ice-pressure switch P10 of the freezing curve must be a whole "
       "number, not 0.5"},
      {"air-entry pressure 0", [](Table& t) { t.flow_laws(), t.p(1, 6) = 0.0; },
       "6 (retention curve): the air-entry pressure P1 must be positive, not 0"},
      {"shape parameter 1", [](Table& t) { t.flow_laws(), t.p(3, 6) = 1.0; },
       "6 (retention curve): the shape parameter P3 must lie between 0 and 1, not 1"},
      {"air-entry pressure in P6", [](Table& t) { t.flow_laws(), t.v(6) = 11; },
       "6 (retention curve): the air-entry pressure P6 must be positive, not 0"},
      {"suction factor of variant 9", [](Table& t) { t.flow_laws(), t.v(6) = 9; },
       "6 (retention curve): the suction factor P6 must not be 0"},
      {"dry-end suction of variant 12", [](Table& t) { t.flow_laws(), t.v(6) = 12; },
       "6 (retention curve): the dry-end suction P9 must be positive, not 0"},
      {"suction factor of variant 14", [](Table& t) { t.flow_laws(), t.v(6) = 14, t.p(6, 6) = 0.1; },
       "6 (retention curve): the suction factor P7 must not be 0"},
      {"width of variant 15", [](Table& t) { t.flow_laws(), t.v(6) = 15, t.p(3, 6) = 0.0; },
       "6 (retention curve): the width P3 must not be 0"},
      {"second curve of variant 19",
       [](Table& t) { t.v(6) = 19, t.p(1, 6) = 0.1, t.p(2, 6) = 0.3, t.p(6, 6) = 1.0, t.p(8, 6) = 0.5, t.p(10, 6) = 1.0; },
       "6 (retention curve): the shape parameter P7 must lie between 0 and 1, not 0"},
      {"wetting curve of variant 20",
       [](Table& t) { t.flow_laws(), t.v(6) = 20, t.rd.opts.iopthys = 1; },
       "6 (retention curve): the air-entry pressure of the wetting curve P6 must be positive, not 0"},
      // Relative permeabilities.
      {"liquid saturations", [](Table& t) { t.p(4, 14) = 0.5, t.p(5, 14) = 0.5; },
       "14 (liquid relative permeability): the maximum saturation P5 (0.5) must exceed the "
       "residual saturation P4 (0.5)"},
      {"liquid exponent", [](Table& t) { t.p(5, 14) = 1.0; },
       "14 (liquid relative permeability): the exponent P3 must be positive, not 0"},
      {"liquid threshold", [](Table& t) { t.v(14) = 8, t.p(5, 14) = 1.0, t.p(1, 14) = 1.0; },
       "14 (liquid relative permeability): the threshold saturation P1 must be below 1"},
      {"gas saturations", [](Table& t) { t.rd.opts.ioptpg = 1, t.v(19) = 4, t.p(4, 19) = t.p(5, 19) = 1.0; },
       "19 (gas relative permeability): the maximum gas saturation P5 (1) must exceed the "
       "residual gas saturation P4 (1)"},
      {"gas exponent", [](Table& t) { t.rd.opts.ioptpg = 2, t.v(19) = 12, t.p(5, 19) = 1.0; },
       "19 (gas relative permeability): the exponent P3 must not be 0"},
      // Intrinsic permeability.
      {"negative permeability", [](Table& t) { t.flow_laws(), t.p(2, 7) = -1e-18; },
       "7 (intrinsic permeability): the permeability P2 must not be negative, not -1e-18"},
      {"zero permeability beside a given one", [](Table& t) { t.flow_laws(), t.p(2, 7) = 0.0; },
       "7 (intrinsic permeability): the permeability P2 is 0 while another principal "
       "permeability is given"},
      {"minimum porosity 1", [](Table& t) { t.p(5, 7) = 1.0; },
       "7 (intrinsic permeability): the minimum porosity P5 must be below 1, not 1"},
      {"reference porosity 1", [](Table& t) { t.flow_laws(), t.p(4, 7) = 1.0; },
       "7 (intrinsic permeability): the reference porosity P4 must be below 1"},
      {"fracture spacing", [](Table& t) { t.flow_laws(), t.v(7) = 4, t.p(4, 7) = 0.2; },
       "7 (intrinsic permeability): the fracture spacing P8 must not be 0"},
      {"stress law threshold", [](Table& t) { t.flow_laws(), t.v(7) = 6, t.p(4, 7) = 0.2; },
       "7 (intrinsic permeability): the strain threshold P7 must not be 0"},
      {"strain law threshold", [](Table& t) { t.flow_laws(), t.v(7) = 7, t.p(4, 7) = 0.2, t.p(3, 7) = -1.0; },
       "7 (intrinsic permeability): the strain threshold P3 must not be -1"},
      {"joint roughness", [](Table& t) { t.flow_laws(), t.v(7) = 16, t.p(1, 7) = 1.0; },
       "7 (intrinsic permeability): the joint roughness P6 must be 1 or more, not 0"},
      {"joint aperture beyond nhv",
       [](Table& t) { t.flow_laws(), t.v(7) = 16, t.p(1, 7) = 1.0, t.p(6, 7) = 4.0, t.rd.dims.nhv = 1; },
       "7 (intrinsic permeability): the joint's hydraulic aperture reads history variable 2; nhv is 1"},
      // History variables of the mechanical models that the permeability update reads.
      {"expansive-clay porosity in a tracer column", [](Table& t) { t.flow_laws(), t.v(81) = 1, t.rd.dims.nhv = 1; },
       "81 (expansive-clay model): the intrinsic permeability (ICL 7) reads history variable 8, "
       "which only the stress integration writes: displacements are not solved (ioptdispl = 0)"},
      {"expansive-clay porosity beyond nhv",
       [](Table& t) { t.flow_laws(), t.v(81) = 1, t.rd.opts.ioptdispl = 1, t.rd.dims.nhv = 7; },
       "81 (expansive-clay model): the intrinsic permeability (ICL 7) reads history variable 8; nhv is 7"},
      {"rock damage beyond nhv",
       [](Table& t) { t.rd.opts.ioptpg = 1, t.rd.opts.ioptpl = 0, t.v(70) = 2, t.rd.opts.ioptdispl = 1, t.rd.dims.nhv = 9; },
       "70 (damage of the ARGILLITE model): the intrinsic permeability (ICL 7) reads history "
       "variable 10; nhv is 9"},
      {"threshold of ICL 83 alone beyond nhv",
       [](Table& t) { t.flow_laws(), t.v(83) = 1, t.rd.opts.ioptdispl = 1, t.rd.dims.nhv = 13; },
       "83 (macrostructure of the expansive-clay model): the intrinsic permeability (ICL 7) reads "
       "history variable 14; nhv is 13"},
      {"cubic threshold of the rock model without displacements",
       [](Table& t) { t.flow_laws(), t.v(71) = 1, t.v(73) = 1, t.v(72) = 2, t.rd.dims.nhv = 82; },
       "73 (yield criterion of the ARGILLITE model): the intrinsic permeability (ICL 7) reads "
       "history variable 2, which only the stress integration writes: displacements are not "
       "solved (ioptdispl = 0)"},
      // Dispersivities, conductivities, solid.
      {"negative dispersivity", [](Table& t) { t.p(7, 8) = -0.1; },
       "8 (dispersivities): the dispersivity P7 must not be negative, not -0.1"},
      {"negative dry conductivity", [](Table& t) { t.rd.opts.iopttemp = 1, t.p(1, 9) = -0.5; },
       "9 (thermal conductivity): the dry and saturated conductivities P1 and P2 must not be "
       "negative"},
      {"negative anisotropic conductivity", [](Table& t) { t.rd.opts.iopttemp = 1, t.p(7, 20) = -1.0; },
       "20 (conductivity with saturation): the anisotropic conductivity P7 must not be negative"},
      {"transition width", [](Table& t) { t.rd.opts.iopttemp = 1, t.v(20) = 7; },
       "20 (conductivity with saturation): the transition width P1 must not be 0"},
      {"solid density", [](Table& t) { t.p(2, 10) = -2700.0; },
       "10 (solid phase): the solid density P2 must be positive, not -2700"},
      {"history variables", [](Table& t) { t.v(4) = 4; },
       "4 (internal water storage): needs 9 history variables; nhv is 0"},
      // The laws of material 1.
      {"liquid density", [](Table& t) { t.p(1, 15) = -1.0; },
       "15 (liquid density): the reference density P1 must be positive, not -1"},
      {"dissolved-gas density without molar mass", [](Table& t) { t.v(15) = 4, t.p(6, 15) = 0.0; },
       "15 (liquid density): the molar mass of the dissolved gas P6 must be positive, not 0"},
      {"liquid viscosity", [](Table& t) { t.p(1, 16) = -2e-12; },
       "16 (liquid viscosity): the viscosity factor P1 must be positive, not -2e-12"},
      {"gas viscosity", [](Table& t) { t.p(1, 18) = -1e-12; },
       "18 (gas viscosity): the viscosity factor P1 must be positive, not -1e-12"},
      {"strain-increment switch", [](Table& t) { t.rd.opts.ioptdispl = 1, t.p(10, 50) = 2.0; },
       "50 (construction and excavation): the strain-increment switch P10 must be 0 or 1"},
  };
  for (const Case& c : cases) {
    Table t;
    c.set(t);
    std::string listing;
    // Every case must stop the build, whether or not the listing can be compared.
    EXPECT_EQ(t.build(listing), exit_stopped) << c.what;
    // The listing text is compared only when list output is ready. Otherwise only the exit status
    // is checked.
    if (list_output_ready()) {
      EXPECT_EQ(listing, m1 + c.line + "\n") << c.what;
    }
  }
}

// Refusals with texts of their own, and the material a refusal names.
TEST(MaterialModelSet, RefusalsOfTheirOwn) {
  // Variant 3 of liquid density has its own two-line text, without the material prefix used by the
  // checks above.
  Table a;
  a.v(15) = 3;
  std::string listing;
  EXPECT_EQ(a.build(listing), exit_stopped);
  if (list_output_ready()) {
    EXPECT_EQ(listing, "  Liquid Density ITYCL=3 not available, STOP \n"
                       "  we recommend to use ITYCL=6 instead \n");
  }

  Table b;
  // Refused because this table leaves ioptxws unset, and the message asks for ioptxws = 3.
  b.rd.opts.ioptxhl = 2;
  EXPECT_EQ(b.build(listing), exit_stopped);
  if (list_output_ready()) {
    EXPECT_EQ(listing, " Salt in liquid phase (ioptxhl) = 2 takes its salt values from the text-format\n"
                       " chemistry (ioptxws = 3 with a file <root>_chem.dat), which this problem does\n"
                       " not have: use ioptxhl = 0 or 1, or that chemistry. stop\n");
  }
  // With the text-format chemistry the salt is computed.
  Table with_chemistry;
  // The same ioptxhl = 2 is accepted once ioptxws is 3.
  with_chemistry.rd.opts.ioptxhl = 2;
  with_chemistry.rd.opts.ioptxws = 3;
  EXPECT_EQ(with_chemistry.build(listing), 0);

  // All three materials get valid flow laws, and only material 3 then gets a negative P1. The
  // refusal must name material 3, not the first material.
  Table c(3);
  c.flow_laws(1), c.flow_laws(2), c.flow_laws(3);
  c.p(1, 7, 3) = -1e-18;
  EXPECT_EQ(c.build(listing), exit_stopped);
  if (list_output_ready()) {
    EXPECT_EQ(listing, " Material 3, law ICL 7 (intrinsic permeability): the permeability P1 must not "
                       "be negative, not -1e-18\n");
  }
}

}  // namespace
