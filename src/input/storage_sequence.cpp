// Where the nodal and element dependent variables are stored, the IFLAGS card and the
// dimensions of the atmospheric table.
#include <string>

#include "base/fatal.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"
#include "input/option_rules.hpp"

namespace porvane::input {

// Positions are 1-based slots, and 0 marks a variable that is not stored.
void compute_storage_positions(RunData& rd) {
  const Options& o = rd.opts;
  StoragePositions& s = rd.seq;
  const bool gas = o.ioptpg == 1 || o.ioptpg == 2;
  const int mnnel = rd.dims.mnnel, ndim = rd.dims.ndim;

  // Nodal dependent variables.
  s.iordxhl = s.iordxwg = s.iordrhog = s.iordxal = s.iordrhol = 0;
  // k counts the nodal slots in use. With ioptxhl 2, k starts at 2, so the next variable goes to
  // slot 3; with ioptpl 1 and no gas or vapour this gives iordrhol 3.
  int k = 0;
  if (o.ioptxhl == 1) {
    s.iordxhl = 1;
    k = 1;
  } else if (o.ioptxhl == 2) {
    s.iordxhl = 1;
    k = 2;
  }
  if (o.ioptpl == 1) {
    // Vapour is stored when temperature is solved and ioptxwg is 0; gas density is then stored
    // even without a gas phase.
    const bool vapour = o.iopttemp == 1 && o.ioptxwg == 0;
    if (vapour) s.iordxwg = ++k;
    if (gas || vapour) s.iordrhog = ++k;
    if (gas && o.ioptxal == 0) s.iordxal = ++k;
    s.iordrhol = ++k;
  } else if (gas) {
    s.iordrhog = ++k;
  }
  // ndvn is at least 1, even when nothing is stored.
  s.ndvn = k == 0 ? 1 : k;

  // Values per nodal dependent variable: value at both time levels, then the derivatives.
  s.idvnpl = s.idvnpg = s.idvnt = 0;
  // c counts the unknowns among liquid pressure, gas pressure and temperature. Each one's value
  // count is c+2, the two time levels before its derivatives. With all three, idvnpl=3, idvnpg=4,
  // idvnt=5 and nvdvn=5.
  int c = 0;
  if (o.ioptpl == 1) {
    c = 1;
    s.idvnpl = 3;
  }
  if (gas) s.idvnpg = ++c + 2;
  if (o.iopttemp == 1) s.idvnt = ++c + 2;
  if (c > 0) s.nvdvn = c + 2;
  if (s.nvdvn == 0) s.nvdvn = 1;
  // A nodal dependent variable holds its values at the start and at the end of the step: two
  // values at least where one is stored (salt in the liquid of a problem without flow or heat).
  if (k > 0 && s.nvdvn < 2) s.nvdvn = 2;

  // Element variables.
  const int t = ndim * (ndim + 1) / 2;
  // t is the number of independent entries of a symmetric ndim tensor: 3 in 2D and 6 in 3D.
  int last;
  s.iordsl = s.iordtherm = s.iordxhle = 0;
  // With liquid flow, saturation and the element-node values come first. For mnnel=4 and ndim=2:
  // iordpor=7, iordperm=11, last=13.
  if (o.ioptpl == 1) {
    s.iordsl = 1;
    s.iordpor = mnnel + 3;
    s.iordperm = mnnel + 7;
    last = mnnel + 6 + t;
  } else if (gas) {
    s.iordpor = 1;
    s.iordperm = 5;
    last = 4 + t;
  } else {
    s.iordpor = 1;
    s.iordperm = 0;
    last = 3;
  }
  // Thermal conductivity takes two slots, one for the dry value and one for the saturated value.
  if (o.iopttemp == 1) {
    s.iordtherm = last + 1;
    last += 2;
  }
  if (o.ioptxhl == 2) {
    s.iordxhle = last + 1;
    last += 2;
  }
  // Continuing the example with no other options: ndve = 13 + 7 = 20.
  s.ndve = last + s.iordpor;

  // Extent factors.
  s.ndfdv = (o.ioptpg > 0 ? 1 : 0) + o.ioptpl + o.iopttemp;
  // ndfdv counts the gas, liquid and heat balances, and is at least 1.
  if (s.ndfdv == 0) s.ndfdv = 1;
  s.ndfdv2 = (o.ioptxws == 2) + (s.iordxal != 0) + (s.iordxwg != 0) +
             (o.ioptpl == 1 && o.iopttemp == 1);
  // When none of the extra counts applies, ndfdv2 falls back to ndfdv.
  if (s.ndfdv2 == 0) s.ndfdv2 = s.ndfdv;
  s.nelwk = {3, mnnel + 16, 4};
}

// Positions are computed and echoed first. Then the IFLAGS card is read as the next card of the
// general data file, so this runs after open_files and the cards before it.
void storage_sequence(Channels& ch, RunData& rd) {
  compute_storage_positions(rd);
  const StoragePositions& s = rd.seq;
  Options& o = rd.opts;
  const int out = rd.units.genout_unit;

  ch.write(out,
           "(' STORAGE SEQUENCE OF NODAL DEP. VARIABLES'/"
           "' ========================================'/"
           "' Salt mass fraction (iordxhl) ...........:',I8/"
           "' Vapour mass fraction (iordxwg) .........:',I8/"
           "' Gas density (iordrhog) .................:',I8/"
           "' Air dissolved (iordxal) ................:',I8/"
           "' Liquid density (iordrhol) ..............:',I8/"
           "' Number of nodal dep. variables (ndvn)...:',I8/"
           "' N. of values per nodal dep. var.(nvdvn).:',I8//)",
           {s.iordxhl, s.iordxwg, s.iordrhog, s.iordxal, s.iordrhol, s.ndvn, s.nvdvn});
  ch.write(out,
           "(' STORAGE SEQUENCE OF ELEMENT-(NODAL) DEP. VAR.'/"
           "' ============================================='/"
           "' Saturation (iordsl) ....................:',I8/"
           "' (first position for element-node values)'/"
           "' Porosity (iordpor) .....................:',I8/"
           "' Permeability (iordperm) ................:',I8/"
           "' (first position for permeability tensor',' values)'/"
           "' Thermal conductiv. (iordtherm) .........:',I8/"
           "' (Two values: alambdadry and alambdasat)'//"
           "' Number of element variables (ndve)......:',I8//)",
           {s.iordsl, s.iordpor, s.iordperm, s.iordtherm, s.ndve});

  // IFLAGS.
  fio::InputFile& gen = ch.input(rd.units.gen_unit);
  read_card(gen, rd.readmode, "(10I5)", {&o.iflag1, &o.iflag2, &o.iflag3, &o.iflag4, &o.iflag5});
  ch.write(out,
           "(' IFLAGS'/' ======'/"
           "' (iflag1) ..............................:',I8/"
           "' (iflag2) ..............................:',I8/"
           "' (iflag3) ..............................:',I8/"
           "' (iflag4) ..............................:',I8/"
           "' (iflag5) ..............................:',I8//)",
           {o.iflag1, o.iflag2, o.iflag3, o.iflag4, o.iflag5});
  // Only iflag1 is checked against the option rules.
  check_option(ch, out, gen, "iflag1", o.iflag1);

  // Dimensions of the atmospheric table (always free format).
  rd.seq.nrowatm = rd.seq.ncolatm = 1;
  if (rd.units.atm_unit != 0) {
    fio::InputFile& atm = ch.input(rd.units.atm_unit);
    // The first record gives rows and columns in free format. Both counts are checked before the
    // table is sized from them.
    fio::read_free(atm, {&rd.seq.nrowatm, &rd.seq.ncolatm});
    // The table is sized from these two counts.
    for (int v : {rd.seq.nrowatm, rd.seq.ncolatm})
      if (v < 1 || v > 99'999'999)
        fatal_stop(ch, out,
                   {" Error: the first record of " + atm.name() + " gives " +
                        std::to_string(rd.seq.nrowatm) + " rows and " +
                        std::to_string(rd.seq.ncolatm) + " columns;",
                    " each count must lie within 1 to 99999999, stop"});
  }
}

}  // namespace porvane::input
