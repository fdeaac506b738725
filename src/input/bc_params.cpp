// The mechanical and flux boundary-condition blocks of a time interval.
#include <cmath>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"

namespace porvane::input {

namespace {

// Where the reading of a block stands, for the likely cause of a card that cannot be read:
// the cards are counted, so a card too many in one type puts the cards after it out of step.
struct BlockPlace {
  const char* block;  // "flux", "mechanical"
  int cards;          // parameter cards of a type
  int type = 0;       // the type being read (0: none yet)
  int type_record = 0;
};

std::string str(int v) { return std::to_string(v); }

// A type card: the type number in columns 1-5.  Before it, the type just read.
int read_type_card(Channels& ch, int out, fio::InputFile& in, int readmode, BlockPlace& place) {
  int t = 0;
  read_or_explain(
      ch, out, [&] { read_card(in, readmode, "(I5)", {&t}); },
      [&] {
        std::string hint = std::string(" (a type card of the ") + place.block +
                           " block, or the -1 that ends it, was expected here";
        if (place.type > 0)
          hint += ": has " + std::string(place.block) + " type " + str(place.type) +
                  " before it (type card at record " + str(place.type_record) +
                  ") a card too many or too few? A type is its type card and exactly " +
                  str(place.cards) + " parameter cards";
        return std::vector<std::string>{hint + ")"};
      });
  place.type = t;
  place.type_record = in.record_number();
  return t;
}

// Parameter card j of the type being read: label, value, label, value.
void read_parameter_card(Channels& ch, int out, fio::InputFile& in, int readmode,
                         const BlockPlace& place, int j, std::string& l1, double& v1,
                         std::string& l2, double& v2) {
  read_or_explain(
      ch, out, [&] { read_card(in, readmode, "(A20,F10.0,A20,F10.0)", {&l1, &v1, &l2, &v2}); },
      [&] {
        return std::vector<std::string>{
            " (parameter card " + str(j) + " of " + str(place.cards) + " of " + place.block +
            " type " + str(place.type) + ", whose type card is " + in.name() + ", record " +
            str(place.type_record) + ": a parameter card holds a label, a value, a label and a "
            "value; has this type a card too few, is record " + str(place.type_record) +
            " a card too many of the type before it, or does the block lack its -1?)"};
      });
}

// A flux label keeps the last 18 of its 20 columns (in free format the first 18 characters of
// the value); it is echoed in 20 columns.
std::string flux_label(const std::string& label, int readmode) {
  if (readmode == 0) {
    std::string l = fit(label, 20);
    return "  " + l.substr(2);
  }
  return "  " + fit(label, 18);
}

}  // namespace

void read_bc_params(Channels& ch, const RunData& rd, FView<double, 2> pflux, FView<double, 2> pfd) {
  const Options& o = rd.opts;
  const Dimensions& d = rd.dims;
  const int out = rd.units.genout_unit;
  fio::InputFile& gen = ch.input(rd.units.gen_unit);

  // Mechanical block.
  if (o.ioptdispl == 1) {
    BlockPlace place{"mechanical", d.npfd / 2};
    for (int c = 1;; ++c) {
      const int t = read_type_card(ch, out, gen, rd.readmode, place);
      if (t > mech_types_declared(d))
        fatal_stop(ch, out,
                   {" boundary condition with ", " index higher than nfdtype, stop",
                    " nfdtype must be increased"});
      if (t == -1) break;
      if (t < 1)
        fatal_stop(ch, out,
                   {" boundary condition with ", " index lower than 1 in a mech. b.c. type card, stop"});
      if (c == 1) ch.write(out, "(/' PARAMETERS FOR MECH. BOUNDARY COND.:')", {});
      if (c == d.nfdtype + 1) {
        fatal_stop_records(ch, out, "(/' Error, mech. b.c. block does not end with -1'/)");
      }
      ch.write(out, "(' Type:',I5)", {t});
      const int half = d.npfd / 2;
      for (int j = 1; j <= half; ++j) {
        std::string l1, l2;
        double v1 = 0, v2 = 0;
        read_parameter_card(ch, out, gen, rd.readmode, place, j, l1, v1, l2, v2);
        pfd(j, t) = v1;
        pfd(j + half, t) = v2;
        ch.write(out, "(A20,E14.6,A20,E14.6)", {fit(l1, 20), v1, fit(l2, 20), v2});
      }
    }
  }

  if (o.ioptpl + o.ioptpg + o.iopttemp > 0) {
    // Flux block.
    int kind5 = 0, kind6 = 0;
    int c = 1;
    BlockPlace place{"flux", 20};
    for (;;) {
      const int t = read_type_card(ch, out, gen, rd.readmode, place);
      if (t > flux_types_declared(d))
        fatal_stop(ch, out,
                   {" boundary condition with ", " index higher than nfluxtype, stop",
                    " nfluxtype must be increased"});
      if (t == -1) break;
      if (t < 1)
        fatal_stop(ch, out,
                   {" boundary condition with ", " index lower than 1 in a flux b.c. type card, stop"});
      if (c == 1) ch.write(out, "(/' PARAMETERS FOR BALANCE BOUNDARY COND.:')", {});
      if (c == d.nfluxtype + 1) {
        fatal_stop_records(ch, out, "(/' Error, flux b.c. block does not end with -1'/)");
      }
      ch.write(out, "(' Type:',I5)", {t});
      for (int j = 1; j <= 20; ++j) {
        std::string l1, l2;
        double v1 = 0, v2 = 0;
        read_parameter_card(ch, out, gen, rd.readmode, place, j, l1, v1, l2, v2);
        pflux(j, t) = v1;
        pflux(j + 20, t) = v2;
        ch.write(out, "(A20,E14.6,A20,E14.6)",
                 {flux_label(l1, rd.readmode), v1, flux_label(l2, rd.readmode), v2});
      }
      if (pflux(20, t) == 5) kind5 = t;
      if (pflux(20, t) == 6) kind6 = t;

      if (pflux(20, t) == -2) {
        ++c;
      } else if (o.ioptxws == 3 || o.ioptxws == 4) {
        // The coupled chemistry needs a chemical type and the phase densities; the message
        // names the flux type and the parameter to give.
        auto incomplete = [&](int k, const char* what, const std::string& needed) {
          const std::string value = message_real(pflux(k, t));
          fatal_stop(ch, out,
                     {" Boundary condtion is not complete for Lumerix/TAVREL:", what,
                      " (flux boundary-condition type " + std::to_string(t) + ": parameter P" +
                          std::to_string(k) + " is " + value + "; give " + needed + ")"});
        };
        if (pflux(7, t) < 0.5)
          incomplete(7,
                     " Lumerix/TAVREL needs a Chemical Type (\"Solute\" field) to be an "
                     "integer larger than zero",
                     "the number of the chemistry of the entering water");
        if (pflux(6, t) < 1e-10 && (std::fabs(pflux(2, t)) > 1e-10 ||
                                    std::fabs(pflux(4, t)) > 1e-10 || std::fabs(pflux(5, t)) > 1e-10))
          incomplete(6, " Lumerix/TAVREL needs \"Gas density\" to be larger than zero",
                     "the density of the entering gas, kg/m3");
        if (pflux(13, t) < 1e-10)
          incomplete(13, " Lumerix/TAVREL needs \"Liquid density\" to be larger than zero",
                     "the density of the entering water, kg/m3");
      }
    }
    if (kind5 != 0 && kind6 != 0) pflux(17, kind6) = pflux(22, kind5);
  } else if (rd.units.atm_unit > 0) {
    // An atmospheric table needs a flow or heat problem.
    fatal_stop(ch, out, {" Atmosferic b.c. needs solving for Pl,Pg and T", " stop"});
  }
}

}  // namespace porvane::input
