// The material blocks of a time interval and the completion of the material table.
#include <cmath>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "flow/law_defaults.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"

namespace porvane::input {

namespace {

int whole(double v) { return static_cast<int>(std::trunc(v)); }

// Law column 50 holds numbers the run takes as whole numbers: the activity (P1), the material
// the laws are taken from (P2) and the flux type that the nodes of an inactive material
// receive (P6, which must name a declared flux type; 0 or less names none).
void check_activity_column(Channels& ch, const RunData& rd, FView<const double, 3> parcl, int m) {
  const int out = rd.units.genout_unit;
  for (int i : {1, 2, 6}) {
    const double p = parcl(i, 50, m);
    if (!(std::fabs(p) < 1e8))
      fatal_stop(ch, out,
                 {" Error: material " + std::to_string(m) + ", law 50 (activity), parameter P" +
                      std::to_string(i) + " = " + trim_left(fio::edit_g(p, 14, 6)) + ":",
                  " it is read as a whole number and must lie within +-99999999, stop"});
  }
  const Options& o = rd.opts;
  if (o.ioptpl + o.ioptpg + o.iopttemp + o.ioptxws == 0) return;
  const int t = whole(parcl(6, 50, m)), declared = flux_types_declared(rd.dims);
  if (t > declared)
    fatal_stop(ch, out,
               {" Error: material " + std::to_string(m) + ", law 50 (activity), parameter P6 = " +
                    std::to_string(t) + " names flux boundary-condition type " +
                    std::to_string(t) + ",",
                " but the DIMENSIONS cards declare " + std::to_string(declared) +
                    " flux types (nfluxtype), stop"});
}

}  // namespace

void read_materials(Channels& ch, const RunData& rd, FView<int, 2> itycl, FView<double, 3> parcl,
                    int first_reading) {
  const int nummat = rd.dims.nummat, nicl = rd.dims.nicl, mpar = rd.dims.mpar;
  const int out = rd.units.genout_unit;
  fio::InputFile& gen = ch.input(rd.units.gen_unit);

  // Per-interval switches of column 50: 1 holds for one interval, 2 switches laws off once.
  for (int m = 1; m <= nummat; ++m) {
    if (whole(parcl(1, 50, m)) == 1) parcl(1, 50, m) = 0;
    else if (whole(parcl(1, 50, m)) == 2) parcl(1, 50, m) = -1;
  }

  int blocks = 0;
  for (;;) {
    // Material card: the material number, -1 ends the blocks.
    int imat = 0;
    const CardRecord card = next_card_record(gen);
    read_card(gen, rd.readmode, "(10I5)", {&imat});
    if (imat == -1) break;
    if (imat > nummat) {
      std::vector<std::string> lines = {
          "material higher than nummat. stop",
          "The material card was read from " + card.place + ": " + fio::quoted_token(card.text) +
              "; it gives material " + std::to_string(imat) + ", nummat is " +
              std::to_string(nummat) + ";"};
      // The first material card follows the time card, whose nine values are taken in free
      // format from as many records as they need.
      lines.push_back(blocks == 0 && rd.readmode == 1
                          ? "if that record is no material card, the time card before it has "
                            "fewer than nine values"
                          : "if that record is no material card, a card before it is missing");
      fatal_stop(ch, out, lines);
    }
    if (imat < 1)
      fatal_stop(ch, out, {"material number lower than 1 in a material card. stop"});

    // Default law variants, set when the materials are read for the first time.
    if (first_reading == 0) {
      for (int icl = 1; icl <= nicl; ++icl) itycl(icl, imat) = 1;
      for (int icl : {21, 33, 34, 70, 71, 72, 73, 75, 77, 78, 81, 83, 86, 90}) itycl(icl, imat) = 0;
      itycl(25, imat) = 3;
      itycl(26, imat) = 3;
    }
    // Header of the material's echo.
    ch.write(out, "(///' PARAMETERS FOR MATERIAL NUMBER IMAT=',I5/)", {imat});
    ++blocks;

    // Law cards, each followed by five parameter cards, until ICL = -1.  Every card starts
    // from nothing: a value the card does not give (cut off by a slash in free format) is 0, and
    // a card that cannot be read stops the run with the read error.
    for (;;) {
      int icl = 0, variant = 0;
      std::string name;
      if (rd.readmode == 0) {
        fio::read_fixed(gen, "(I5,A20,I5)", {&icl, &name, &variant});
      } else {
        const fio::ReadOutcome r = fio::read_free_tolerant(gen, {&icl, &name, &variant});
        if (r.status == fio::ReadStatus::end_of_file && r.count == 0)
          gen.fail("end of file where a law card was expected");
        if (!r.ok()) throw fio::ReadError(r.message);
      }
      if (icl == -1) break;
      if (icl < 1 || icl > nicl)
        fatal_stop(ch, out,
                   {"law number ICL outside 1 to " + std::to_string(nicl) +
                        " in a law card of material " + std::to_string(imat) + ". stop"});
      if (variant != 0) itycl(icl, imat) = variant;
      ch.write(out, "(' ICL=',I5,A20,' ITYCL=',I5)", {icl, fit(name, 20), itycl(icl, imat)});
      for (int k = 1; k <= 5; ++k) {
        std::string label1, label2;
        double p1 = 0, p2 = 0;
        read_card(gen, rd.readmode, "(A20,F10.0,A20,F10.0)", {&label1, &p1, &label2, &p2});
        parcl(k, icl, imat) = p1;
        parcl(k + 5, icl, imat) = p2;
        ch.write(out, "(A20,E10.3,A20,E10.3)", {fit(label1, 20), p1, fit(label2, 20), p2});
      }
    }
  }

  // Nothing read: the table stays as it was.
  if (blocks == 0) return;
  for (int m = 1; m <= nummat; ++m) check_activity_column(ch, rd, FView<const double, 3>(parcl), m);

  // Closing line of the echo: every material read, or how many were.
  if (blocks == nummat)
    ch.write(out,
             "(//10('*'),' Parameter information has been read '/"
             "' Remark: parameter information not read'/"
             "' and necessary is assumed to be 0 or '/"
             "' default values according to specifications'/)",
             {});
  else
    ch.write(out, "(//' The number of materials ',I5,' is not',' equal to NUMMAT=',I5//)",
             {blocks, nummat});

  // A material may take every law but column 50 from another one.
  for (int m = 1; m <= nummat; ++m) {
    if (parcl(2, 50, m) <= 0) continue;
    const int n = whole(parcl(2, 50, m));
    if (n < 1 || n > nummat)
      fatal_stop(ch, out,
                 {"material " + std::to_string(m) + " takes its laws from material " +
                      std::to_string(n) + " (ICL 50, parameter 2),",
                  "which is outside 1 to nummat. stop"});
    if (n == m) continue;
    for (int icl = 1; icl <= nicl; ++icl) {
      if (icl == 50) continue;
      for (int i = 1; i <= mpar; ++i) parcl(i, icl, m) = parcl(i, icl, n);
      itycl(icl, m) = itycl(icl, n);
    }
  }

  // The minimum porosity of the elastic and the hydraulic laws is the larger of the two.
  for (int m = 1; m <= nummat; ++m) {
    if (itycl(1, m) == 16) continue;
    const double a = parcl(5, 1, m), b = parcl(5, 7, m);
    if (a > b) {
      parcl(5, 7, m) = a;
    } else if (a < b) {
      parcl(5, 1, m) = b;
      ch.write(out,
               "(/' WARNING:'/' Minimum porosity does not coincide between'/"
               "' Elastic and hydraulic models. The maximum'/"
               "' value is assumed. Material:',I3,' Pormin:',F10.5/)",
               {m, b});
    }
  }

  // Relative permeabilities completed from the retention curve.
  for (int m = 1; m <= nummat; ++m) {
    auto column_sum = [&](int icl) {
      double s = 0;
      for (int i = 1; i <= mpar; ++i) s += std::fabs(parcl(i, icl, m));
      return s;
    };
    const double s6 = column_sum(6), s14 = column_sum(14), s19 = column_sum(19);
    for (int i = 3; i <= 5; ++i)
      if (parcl(i, 14, m) < 1e-15) parcl(i, 14, m) = parcl(i, 6, m);
    if (parcl(3, 19, m) < 1e-15) parcl(3, 19, m) = parcl(3, 14, m);
    if (parcl(4, 19, m) < 1e-15) parcl(4, 19, m) = 1 - parcl(5, 14, m);
    if (parcl(5, 19, m) < 1e-15) parcl(5, 19, m) = 1 - parcl(4, 14, m);
    if (itycl(14, m) == 1 && s14 < 1e-15 && s6 > 0)
      for (int i = 1; i <= mpar; ++i) parcl(i, 14, m) = parcl(i, 6, m);
    if (itycl(19, m) == 1 && s19 < 1e-15 && s6 > 0 &&
        (rd.opts.ioptpg == 1 || rd.opts.ioptpg == 2)) {
      for (int i = 1; i <= 3; ++i) parcl(i, 19, m) = parcl(i, 14, m);
      parcl(4, 19, m) = 1 - parcl(5, 14, m);
      parcl(5, 19, m) = 1 - parcl(4, 14, m);
    }
    if (itycl(21, m) >= 1 && itycl(26, m) == 0) {
      itycl(26, m) = itycl(25, m);
      for (int i = 1; i <= mpar; ++i) parcl(i, 26, m) = parcl(i, 25, m);
    }
  }

  // Defaults of the fluid and heat laws.  (The run checks the completed table when it builds
  // its model set from it.)
  flow::apply_law_defaults(parcl);

  // Mechanical laws: the warning on linear elasticity with the state-surface model, and the
  // elastic parameter of the ARGILLITE model.
  for (int m = 1; m <= nummat; ++m) {
    if (parcl(1, 1, m) > 0 && parcl(3, 1, m) > 0 && parcl(1, 4, m) != 0 && parcl(4, 4, m) > 0)
      ch.write(out,
               "(/' WARNING:'/' Parameters for linear elasticity and for '/"
               "' state surface model are read (material',I5,')'/"
               "' These two models can be combined but strains '/"
               "' from the two equations will be added up. '/)",
               {m});
    if (itycl(72, m) > 0 && itycl(72, m) != 4) {
      // Elastic modulus of the ARGILLITE model; the cube roots need positive divisors.
      if (parcl(6, 70, m) <= 0 || parcl(6, 71, m) <= 0) continue;
      const double e = parcl(1, 72, m);
      const double a = std::cbrt(std::pow(parcl(1, 70, m), 3) / parcl(6, 70, m));
      const double b = std::cbrt(std::pow(parcl(1, 71, m), 3) / parcl(6, 71, m));
      const double nu = parcl(2, 71, m);
      const double k = e * e * a / (1 + e) + (1 + e) * b;
      if (k != 0) parcl(6, 1, m) = 3 * (1 - 2 * nu) / k;
    }
  }

  // Laws switched off from this interval on.
  for (int m = 1; m <= nummat; ++m)
    if (whole(parcl(1, 50, m)) == 2)
      for (int icl : {3, 4, 32, 33, 34, 35, 36, 73}) itycl(icl, m) = 0;
}

void flag_mat_itycl20(const RunData& rd, FView<const int, 2> itycl, std::span<int> matflag) {
  for (int m = 1; m <= rd.dims.nummat; ++m) matflag[m - 1] = itycl(6, m) == 20 ? 1 : 0;
}

}  // namespace porvane::input
