// Storage positions of the dependent variables for the option combinations that matter.
#include <gtest/gtest.h>

#include "input/general_data_input.hpp"

namespace porvane::testing {
namespace {

// One named option combination, the dimensions it runs with and the storage positions expected
// from it.
struct SeqCase {
  const char* name;
  Options opts;
  int ndim, mnnel;
  StoragePositions want;
};

// Sets the seven switches in the order of its parameters; every other option keeps its default.
Options options(int displ, int pl, int pg, int temp, int xhl, int xwg, int xal) {
  Options o;
  o.ioptdispl = displ;
  o.ioptpl = pl;
  o.ioptpg = pg;
  o.iopttemp = temp;
  o.ioptxhl = xhl;
  o.ioptxwg = xwg;
  o.ioptxal = xal;
  return o;
}

// Parameters follow the order of the field assignments below; fields not listed keep their
// defaults and are not compared.
StoragePositions positions(int xhl, int xwg, int rhog, int xal, int rhol, int ndvn, int nvdvn,
                           int dpl, int dpg, int dt, int sl, int por, int perm, int therm, int ndve) {
  StoragePositions s;
  s.iordxhl = xhl, s.iordxwg = xwg, s.iordrhog = rhog, s.iordxal = xal, s.iordrhol = rhol;
  s.ndvn = ndvn, s.nvdvn = nvdvn, s.idvnpl = dpl, s.idvnpg = dpg, s.idvnt = dt;
  s.iordsl = sl, s.iordpor = por, s.iordperm = perm, s.iordtherm = therm, s.ndve = ndve;
  return s;
}

// In the "mechanics only" case every position of the liquid, gas and temperature variables stays
// 0, while ndvn, nvdvn and iordpor are 1 and ndve is 4; the last case is the only one run in 3-D
// with 8 nodes per element.
TEST(StorageSequence, PositionsOfTheOptionCombinations) {
  const SeqCase cases[] = {
      {"mechanics only", options(1, 0, 0, 0, 0, 0, 0), 2, 4,
       positions(0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 4)},
      // The salt keeps its values at both ends of the step, with no derivative to follow them.
      {"mechanics with salt in the liquid", options(1, 0, 0, 0, 1, 0, 0), 2, 4,
       positions(1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 4)},
      {"liquid, gas and temperature with vapour and dissolved air", options(0, 1, 1, 1, 0, 0, 0), 2,
       4, positions(0, 1, 2, 3, 4, 4, 5, 3, 4, 5, 1, 7, 11, 14, 22)},
      {"liquid and temperature with vapour", options(0, 1, 0, 1, 0, 0, 0), 2, 4,
       positions(0, 1, 2, 0, 3, 3, 4, 3, 0, 4, 1, 7, 11, 14, 22)},
      {"liquid with salt as element variable", options(0, 1, 0, 0, 2, 0, 0), 2, 4,
       positions(1, 0, 0, 0, 3, 3, 3, 3, 0, 0, 1, 7, 11, 0, 22)},
      {"air pressure without liquid in 3-D", options(0, 0, 2, 0, 0, 0, 0), 3, 8,
       positions(0, 0, 1, 0, 0, 1, 3, 0, 3, 0, 0, 1, 5, 0, 11)},
  };
  // SCOPED_TRACE tags every failure with the case name, and each field is compared on its own so
  // that a mismatch names the field.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh RunData per case keeps positions of one case from leaking into the next; only the
    // options, ndim and mnnel are set before the call.
    RunData rd;
    rd.opts = c.opts;
    rd.dims.ndim = c.ndim;
    rd.dims.mnnel = c.mnnel;
    input::compute_storage_positions(rd);
    const StoragePositions& s = rd.seq;
    const StoragePositions& w = c.want;
    EXPECT_EQ(s.iordxhl, w.iordxhl);
    EXPECT_EQ(s.iordxwg, w.iordxwg);
    EXPECT_EQ(s.iordrhog, w.iordrhog);
    EXPECT_EQ(s.iordxal, w.iordxal);
    EXPECT_EQ(s.iordrhol, w.iordrhol);
    EXPECT_EQ(s.ndvn, w.ndvn);
    EXPECT_EQ(s.nvdvn, w.nvdvn);
    EXPECT_EQ(s.idvnpl, w.idvnpl);
    EXPECT_EQ(s.idvnpg, w.idvnpg);
    EXPECT_EQ(s.idvnt, w.idvnt);
    EXPECT_EQ(s.iordsl, w.iordsl);
    EXPECT_EQ(s.iordpor, w.iordpor);
    EXPECT_EQ(s.iordperm, w.iordperm);
    EXPECT_EQ(s.iordtherm, w.iordtherm);
    EXPECT_EQ(s.ndve, w.ndve);
  }
}

// With liquid, gas and temperature on, ndfdv and ndfdv2 are 3 and nelwk is {3, 20, 4}; with
// mechanics only, both factors fall to 1.
TEST(StorageSequence, ExtentFactors) {
  RunData rd;
  rd.opts = options(0, 1, 1, 1, 0, 0, 0);
  rd.dims.ndim = 2;
  rd.dims.mnnel = 4;
  input::compute_storage_positions(rd);
  EXPECT_EQ(rd.seq.ndfdv, 3);
  EXPECT_EQ(rd.seq.ndfdv2, 3);  // dissolved air, vapour, liquid with temperature
  EXPECT_EQ(rd.seq.nelwk, (std::array<int, 3>{3, 20, 4}));

  // This second run leaves mnnel at its default, since only ndfdv and ndfdv2 are checked.
  RunData m;
  m.opts = options(1, 0, 0, 0, 0, 0, 0);
  m.dims.ndim = 2;
  input::compute_storage_positions(m);
  EXPECT_EQ(m.seq.ndfdv, 1);
  EXPECT_EQ(m.seq.ndfdv2, 1);
}

}  // namespace
}  // namespace porvane::testing
