/*
 * Tests how read_tp_params turns one material's law columns into TpParams and how check_tp_params
 * refuses values. Columns builds a parameter table and variant list that hold a valid BBM. Each
 * test changes a few entries, reads them and compares the messages. check_tp_params takes the
 * material number that heads every message. A material whose law 21 has variant 0 yields no
 * messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "mechanics/tp/tp_params.hpp"

namespace porvane::mechanics::tp {
namespace {

// Material columns of one material, all zero but the variants' defaults, with a valid BBM.
struct Columns {
  // Parameters are stored column by column, ten per law column for 200 columns, and are zero until
  // set.
  std::vector<double> parcl = std::vector<double>(10 * 200, 0.0);
  // Variant of each law column, 1 unless changed.
  std::vector<int> itycl = std::vector<int>(200, 1);
  Columns() {
    itycl[21 - 1] = 1;
    // Variant 3 for laws 25 and 26; the refusal cases show that shapes 1 and 2 need parameters
    // these columns leave at zero.
    itycl[25 - 1] = itycl[26 - 1] = 3;
    set(1, 21, 0.02);   // kappa
    set(3, 21, 0.1);    // Kmin
    set(5, 21, 0.3);    // nu
    set(1, 23, 0.2);    // lambda0
    set(2, 23, 0.75);   // r
    set(3, 23, 12.5);   // beta
    set(1, 24, 0.1);    // pc
    set(1, 27, 1e-8);
    set(2, 27, 1e-4);
    set(3, 27, 1e-4);
    set(4, 27, 1.0);
  }
  // Parameter k, counted from 1, of the given law column: column 21 with k = 5 lands at index 20 *
  // 10 + 4 = 204.
  void set(int k, int column, double v) { parcl[(column - 1) * 10 + (k - 1)] = v; }
  // The views are built on the vectors' data, so this Columns must stay alive while the returned
  // columns are read.
  mech::MaterialColumns mat() const {
    return {FView<const double, 2>(parcl.data(), 10, 200), FView<const int, 1>(itycl.data(), 200)};
  }
};

TEST(TpParams, ReadsTheColumnsWithTheirDefaults) {
  Columns c;
  c.set(9, 22, 0.0);
  c.set(10, 22, 0.0);
  c.set(6, 27, 3.7);
  c.set(7, 27, 0.0);
  c.set(2, 10, 2.7);
  c.set(8, 23, 0.5);
  c.set(5, 24, 0.02);
  c.itycl[23 - 1] = 3;
  // Zero P9 and P10 of column 22 and a zero P7 of column 27 leave the defaults 0.385, 0.2 and 10
  // iterations. Variant 3 of law 23 selects LC form 3, whose bound p0_bound takes P5 of column 24.
  const TpParams p = read_tp_params(c.mat());
  EXPECT_EQ(p.model, 1);
  EXPECT_EQ(p.lc_form, 3);
  EXPECT_EQ(p.yield.option, 3);
  EXPECT_DOUBLE_EQ(p.kappa, 0.02);
  EXPECT_DOUBLE_EQ(p.lambda0, 0.2);
  EXPECT_DOUBLE_EQ(p.beta2, 0.5);
  EXPECT_DOUBLE_EQ(p.a_g, 0.385);
  EXPECT_DOUBLE_EQ(p.n_g, 0.2);
  EXPECT_EQ(p.n_acc, 3);       // integer part
  EXPECT_EQ(p.itermaxs, 10);   // 0 given
  EXPECT_DOUBLE_EQ(p.rho_s, 2.7);
  EXPECT_DOUBLE_EQ(p.p0_bound(), 0.02);
  // Material 1: the values read pass every check.
  EXPECT_TRUE(check_tp_params(p, 1).empty());
}

TEST(TpParams, MaterialsWithoutTheModelAreNotChecked) {
  Columns c;
  // Variant 0 of law 21 means the material has no such model, so even the zero yield tolerance set
  // next raises nothing.
  c.itycl[21 - 1] = 0;
  c.set(1, 27, 0.0);
  EXPECT_TRUE(check_tp_params(read_tp_params(c.mat()), 4).empty());
}

// Every refusal, one value changed from the valid BBM at a time: the message names material,
// law and what is wrong.
TEST(TpParams, RefusesValuesTheModelCannotEvaluate) {
  struct Case {
    const char* what;
    // A captureless lambda, held as a plain function pointer, that spoils one value.
    void (*change)(Columns&);
    const char* message;
  };
  // Numbers print in short form, 99999999 as 1e+08 and a NaN as nan. r lambda0 is 0.05 * 0.2 =
  // 0.01, below kappa = 0.02. Setting P9 of column 21 to 0.1 turns on the pressure factor, which
  // then needs the zero P10 to be positive.
  const std::array<Case, 28> cases{{
      {"tolF 0", [](Columns& c) { c.set(1, 27, 0.0); }, " Material 2, law ICL 27: the yield tolerance P1 = 0 must lie in [1e-12, 1]"},
      {"tolF below round-off", [](Columns& c) { c.set(1, 27, 1e-300); }, " Material 2, law ICL 27: the yield tolerance P1 = 1e-300 must lie in [1e-12, 1]"},
      {"tolF above 1", [](Columns& c) { c.set(1, 27, 2.0); }, " Material 2, law ICL 27: the yield tolerance P1 = 2 must lie in [1e-12, 1]"},
      {"tolE < 0", [](Columns& c) { c.set(2, 27, -1.0); }, " Material 2, law ICL 27: the elastic error tolerance P2 = -1 must lie in [1e-12, 1]"},
      {"tolE below round-off", [](Columns& c) { c.set(2, 27, 1e-13); }, " Material 2, law ICL 27: the elastic error tolerance P2 = 1e-13 must lie in [1e-12, 1]"},
      {"tolP 0", [](Columns& c) { c.set(3, 27, 0.0); }, " Material 2, law ICL 27: the plastic error tolerance P3 = 0 must lie in [1e-12, 1]"},
      {"tolP not a number", [](Columns& c) { c.set(3, 27, std::nan("")); }, " Material 2, law ICL 27: the plastic error tolerance P3 = nan must lie in [1e-12, 1]"},
      {"xi > 1", [](Columns& c) { c.set(4, 27, 1.5); }, " Material 2, law ICL 27: the fraction P4 = 1.5 of the second evaluation must lie in [0, 1]"},
      {"Nacc 101", [](Columns& c) { c.set(6, 27, 101.5); }, " Material 2, law ICL 27: the acceptance count P6 = 101.5 must have an integer part in 0 to 100"},
      {"Nacc < 0", [](Columns& c) { c.set(6, 27, -3.0); }, " Material 2, law ICL 27: the acceptance count P6 = -3 must have an integer part in 0 to 100"},
      {"itermaxs 21", [](Columns& c) { c.set(7, 27, 21.2); }, " Material 2, law ICL 27: the iteration limit P7 = 21.2 must have an integer part in 0 to 20"},
      {"itermaxs 99999999", [](Columns& c) { c.set(7, 27, 99999999.0); }, " Material 2, law ICL 27: the iteration limit P7 = 1e+08 must have an integer part in 0 to 20"},
      {"itermaxs < 0", [](Columns& c) { c.set(7, 27, -1.0); }, " Material 2, law ICL 27: the iteration limit P7 = -1 must have an integer part in 0 to 20"},
      {"model 4", [](Columns& c) { c.itycl[21 - 1] = 4; }, " Material 2, law ICL 21: variant 4 is not defined (1 or 2 BBM, 3 VUNT)"},
      {"LC form 2", [](Columns& c) { c.itycl[23 - 1] = 2; }, " Material 2, law ICL 23: variant 2 is not defined (loading-collapse form 1 or 3)"},
      {"yield shape 0", [](Columns& c) { c.itycl[25 - 1] = 0; }, " Material 2, law ICL 25: variant 0 is not defined (deviatoric-plane shape 1, 2 or 3)"},
      {"potential shape 4", [](Columns& c) { c.itycl[26 - 1] = 4; }, " Material 2, law ICL 26: variant 4 is not defined (deviatoric-plane shape 1, 2 or 3)"},
      {"shape 1, phi 0", [](Columns& c) { c.itycl[25 - 1] = 1; }, " Material 2, law ICL 25: the friction angle P1 = 0 of shape 1 must have a positive sine"},
      {"shape 2, P2 1", [](Columns& c) { c.itycl[26 - 1] = 2; c.set(1, 26, 1.0); c.set(2, 26, 1.0); }, " Material 2, law ICL 26: the factor P2 = 1 of shape 2 must be below 1"},
      {"kappa 0", [](Columns& c) { c.set(1, 21, 0.0); }, " Material 2, law ICL 21: the elastic compressibility P1 = 0 must be positive"},
      {"lambda0 = kappa", [](Columns& c) { c.set(1, 23, 0.02); }, " Material 2, law ICL 23: the compressibility P1 = 0.02 must exceed kappa = 0.02"},
      {"r lambda0 < kappa", [](Columns& c) { c.set(2, 23, 0.05); }, " Material 2, law ICL 23: the least compressibility r lambda0 (P2 = 0.05) must exceed kappa = 0.02"},
      {"pc 0", [](Columns& c) { c.set(1, 24, 0.0); }, " Material 2, law ICL 24: the reference pressure P1 = 0 must be positive"},
      {"pref 0", [](Columns& c) { c.set(9, 21, 0.1); }, " Material 2, law ICL 21: the reference mean stress P10 = 0 of the pressure factor must be positive"},
      {"nu 0.6", [](Columns& c) { c.set(5, 21, 0.6); }, " Material 2, law ICL 21: Poisson's ratio P5 = 0.6 must lie in [-1, 0.5]"},
      {"nu 0.5 without G0", [](Columns& c) { c.set(5, 21, 0.5); }, " Material 2, law ICL 21: Poisson's ratio P5 = 0.5 gives no shear modulus; give G0 (ICL 22 P7) instead"},
      {"Kmin 0 BBM", [](Columns& c) { c.set(3, 21, 0.0); }, " Material 2, law ICL 21: the least bulk modulus P3 = 0 of BBM must be positive"},
      {"Kmin 0 BBM variant 2", [](Columns& c) { c.itycl[21 - 1] = 2; c.set(3, 21, 0.0); }, " Material 2, law ICL 21: the least bulk modulus P3 = 0 of BBM must be positive"},
  }};
  for (const Case& k : cases) {
    // A fresh valid table per case, so only the one change is tested.
    Columns c;
    k.change(c);
    const std::vector<std::string> m = check_tp_params(read_tp_params(c.mat()), 2);
    // Exactly one message: the single change must not set off any other check.
    ASSERT_EQ(m.size(), 1u) << k.what;
    EXPECT_EQ(m[0], k.message) << k.what;
  }
}

// What stays accepted next to the refusals.
TEST(TpParams, AcceptsTheLimitsOfTheRanges) {
  struct Case {
    const char* what;
    void (*change)(Columns&);
  };
  // itermaxs 20.9 and Nacc 100.9 pass on their integer parts, 20 and 100. -0.5 has integer part 0,
  // which means the default of 10. A P9 of 1e-11 counts as no pressure factor, so the zero P10
  // passes. LC form 3 skips the r lambda0 > kappa check, and Kmin 0 is refused only for the BBM
  // variants.
  const std::array<Case, 11> cases{{
      {"xi 0", [](Columns& c) { c.set(4, 27, 0.0); }},
      {"itermaxs 20.9", [](Columns& c) { c.set(7, 27, 20.9); }},
      {"itermaxs -0.5 (integer part 0: 10)", [](Columns& c) { c.set(7, 27, -0.5); }},
      {"Nacc 100.9", [](Columns& c) { c.set(6, 27, 100.9); }},
      {"tolerances at their least", [](Columns& c) { c.set(1, 27, 1e-12); c.set(2, 27, 1e-12); c.set(3, 27, 1e-12); }},
      {"tolerances at 1", [](Columns& c) { c.set(1, 27, 1.0); c.set(2, 27, 1.0); c.set(3, 27, 1.0); }},
      {"nu 0.5 with G0", [](Columns& c) { c.set(5, 21, 0.5); c.set(7, 22, 10.0); }},
      {"VUNT with Kmin 0", [](Columns& c) { c.itycl[21 - 1] = 3; c.set(3, 21, 0.0); }},
      {"pref 0 without pressure factor", [](Columns& c) { c.set(9, 21, 1e-11); }},
      {"LC form 3 with c2 below kappa", [](Columns& c) { c.itycl[23 - 1] = 3; c.set(2, 23, 0.0); }},
      {"shape 2 with P2 below 1", [](Columns& c) { c.itycl[25 - 1] = 2; c.set(1, 25, 1.0); c.set(2, 25, 0.9); }},
  }};
  for (const Case& k : cases) {
    Columns c;
    k.change(c);
    // Material 2 again; an empty list means the change is accepted.
    EXPECT_TRUE(check_tp_params(read_tp_params(c.mat()), 2).empty()) << k.what;
  }
}

}  // namespace
}  // namespace porvane::mechanics::tp
