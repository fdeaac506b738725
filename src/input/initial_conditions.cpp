// Nodal initial conditions, initial stresses and history variables, and the element data of
// the grid file.  Skipped nodes are interpolated linearly; skipped elements repeat the
// element before them.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "input/card_io.hpp"
#include "input/grid_file.hpp"

namespace porvane::input {
namespace {

// Writes the given lines to the listing unit (genout_unit) through fatal_stop and ends the run; it
// never returns, so callers need no code after it.
[[noreturn]] void stop_listing(Channels& ch, const RunData& rd,
                               std::initializer_list<std::string> lines) {
  fatal_stop(ch, rd.units.genout_unit, std::vector<std::string>(lines));
}

// A free-format card that found no value at all: the end of the file (or a record that is no
// card) before the group is complete.
bool nothing_read(const fio::ReadOutcome& r) { return !r.ok() && r.count == 0; }

}  // namespace

// ---- nodal initial conditions ---------------------------------------------------------------

void read_initial_conditions(Channels& ch, const RunData& rd, const GridState& grid, int unit,
                             WorkArrays& wa) {
  (void)grid;
  const Dimensions& d = rd.dims;
  const int ndf = d.ndf;
  fio::InputFile& in = ch.input(unit);
  // Value f of node n is entry (n-1)*ndf + f of the first column of unk.
  auto u = view<2>(wa.unk, ndf, d.numnp);
  // The fixed-format card has room for ten values after the node number.
  constexpr int fixed_card_values = 10;
  // The fixed layout I5,10F15.0 has room for only ten values, so a node with more unknowns can
  // only be read in free format; the run stops before any card is read.
  if (rd.readmode == 0 && ndf > fixed_card_values) {
    // Only changes the wording of the message: with ioptxws 3 or 4 the chemical components are
    // named as part of ndf.
    const bool chemistry = rd.opts.ioptxws == 3 || rd.opts.ioptxws == 4;
    stop_listing(
        ch, rd,
        {" Initial conditions (" + next_card_record(in).place + "): a node has ndf = " +
             std::to_string(ndf) + " unknowns" +
             (chemistry ? " (its " + std::to_string(d.nc) + " chemical components included)"
                        : std::string()) +
             ", but the fixed-format card holds at most " + std::to_string(fixed_card_values) +
             " values (layout I5,10F15.0), stop",
         " (give the general data and the grid in free format, -999 in columns 1-5 of the first "
         "DIMENSIONS card: a free-format card holds the node number and all ndf values)"});
  }
  // Sized at least 1 so the buffer is never empty when ndf is 0; only the first ndf entries are
  // read and stored.
  std::vector<double> values(std::max(ndf, 1));
  // m is the node number of the card just read; last is the highest node set so far, either from a
  // card or by interpolation.
  int m = 0, last = 0;
  // Cards are read until node numnp has been set, so the card that names numnp ends the group.
  while (last < d.numnp) {
    const int expected = last + 1;
    // Cleared before each card, so a value the read leaves untouched is stored as 0 rather than
    // the previous card's value.
    std::fill(values.begin(), values.end(), 0.0);
    std::span<double> vals(values.data(), ndf);
    if (rd.readmode == 0) {
      const fio::Target t[] = {&m, vals};
      fio::read_fixed(in, fio::cached_format("(I5,10F15.0)"), t);
    } else {
      const fio::ReadOutcome r = fio::read_free_tolerant(in, {&m, vals});
      // Only a read that found no value at all stops here; a card that gives some values goes on,
      // and the missing ones stay 0.
      if (nothing_read(r))
        stop_listing(ch, rd, {" Initial conditions: no card for node " + std::to_string(expected) +
                              " (end of file or unreadable record), stop"});
    }
    // A node number below the expected one (repeated or decreasing) stops the run; the message
    // goes to the mesh unit with both numbers.
    if (m < expected) {
      fatal_stop_records(ch, rd.units.mesh_unit,
                         "(' Initial condition reading error, stop'/' I have read:',I5,"
                         "' and I was expecting:',I5)",
                         {m, expected});
    }
    if (m > d.numnp)
      stop_listing(ch, rd, {" Initial condition card " + std::to_string(m) +
                            ": node number higher than numnp=" + std::to_string(d.numnp) + ", stop"});
    // A first card of another number is most likely a card of the element group: the group
    // before held more cards than numel counts.
    if (expected == 1 && m > 1)
      stop_listing(ch, rd, {" Initial condition card " + std::to_string(m) +
                                ": the first card must be node 1 (no node to interpolate from), stop",
                            " (the initial conditions begin at " + in.name() + ", record " +
                                std::to_string(in.record_number()) +
                                ": do numnp and numel of the DIMENSIONS card match the grid?)"});
    // Stores the card's values into node m before the gap below is filled, since the interpolation
    // uses u(f, m) as its end point.
    for (int f = 1; f <= ndf; ++f) u(f, m) = values[f - 1];
    // Linear interpolation between the node before the gap and node m.
    if (m > expected) {
      for (int f = 1; f <= ndf; ++f) {
        // Example: last = 2 and m = 5 give expected = 3 and delta = (u(f,5) - u(f,2)) / 3, so node
        // 3 = node 2 + delta and node 4 = node 3 + delta, which reaches node 5 after one more
        // step.
        const double delta = (u(f, m) - u(f, expected - 1)) / (m - expected + 1);
        for (int j = expected; j < m; ++j) u(f, j) = u(f, j - 1) + delta;
      }
    }
    // The next card must then name node m + 1 or higher.
    last = m;
  }
}

// Writes one record per node with its ndf values, taken as the contiguous block starting at entry
// (n-1)*ndf of unk.
void echo_initial_conditions(Channels& ch, const RunData& rd, const WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  const fio::Format& fmt = fio::cached_format("(I5,10(1X,E11.5))");
  for (int n = 1; n <= d.numnp; ++n) {
    const fio::Item items[] = {n, std::span<const double>(wa.unk.data() + (std::size_t)(n - 1) * d.ndf,
                                                          d.ndf)};
    ch.write(rd.units.genout_unit, fmt, items);
  }
}

// ---- initial stresses ---------------------------------------------------------------------

std::span<const int> stress_card_history_variables(int nhv) {
  // Lists the history variables a stress card carries for a given nhv: the even ones 2 to 34 for
  // nhv 80 or 82, the first four odd ones for 8, the ten odd ones 1 to 19 for 20, 1 to 3 for 18 or
  // 23, and variable 1 for any other nhv. The spans point into static arrays and so stay valid
  // after the call.
  static const std::array<int, 17> even = {2, 4, 6, 8, 10, 12, 14, 16, 18,
                                           20, 22, 24, 26, 28, 30, 32, 34};
  static const std::array<int, 10> odd = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
  static const std::array<int, 3> three = {1, 2, 3};
  static const std::array<int, 1> one = {1};
  if (nhv == 80 || nhv == 82) return even;
  if (nhv == 8) return std::span<const int>(odd.data(), 4);
  if (nhv == 20) return odd;
  if (nhv == 18 || nhv == 23) return three;
  return one;
}

void read_init_stress(Channels& ch, const RunData& rd, const GridState& grid, int unit,
                      WorkArrays& wa) {
  // Initial stresses are read only when displacements are computed (ioptdispl not 0).
  if (rd.opts.ioptdispl == 0) return;
  const Dimensions& d = rd.dims;
  const int nstress = d.nstress, mnval = d.mnval, nhv = d.nhv, numel = d.numel;
  fio::InputFile& in = ch.input(unit);
  auto stress = wa.stress_view(rd);
  auto hvar = wa.hvar_view(rd);
  // History variables are cleared first, so any variable that no card sets stays 0.
  std::fill(wa.hvar.begin(), wa.hvar.end(), 0.0);

  const std::span<const int> hv_list = stress_card_history_variables(nhv);
  const int nh = static_cast<int>(hv_list.size());
  // A card always carries nh history values, even when some listed indices exceed nhv; store skips
  // those.
  std::vector<double> s(nstress, 0.0), h(nh, 0.0);
  double po = 0;
  int m = 0;

  // The records of the card read last and of the one before it: a free-format card that
  // lacks a value takes it from the next record, and the card after it starts one card late.
  struct CardRecords {
    // number is the element a card belongs to; first and last are the records its read took.
    int number = 0, first = 0, last = 0;
  };
  CardRecords before, current;
  // The likely cause of a stop at the current card, when the card before it ran on into the
  // next record: it lacked a value, most often po*, which every card holds.
  auto spill_hint = [&]() -> std::vector<std::string> {
    // A hint is given only in free format and only when the card before spread over more than one
    // record.
    if (rd.readmode == 0 || before.last <= before.first) return {};
    return {" (the card before, of element " + std::to_string(before.number) +
                ", took values from " + in.name() + ", records " + std::to_string(before.first) +
                " to " + std::to_string(before.last) + ": a free-format initial-stress card holds " +
                std::to_string(1 + nstress + nh + 1) + " values, the element number, " +
                std::to_string(nstress) + " stresses, " + std::to_string(nh) +
                (nh == 1 ? " history variable" : " history variables") +
                " and po*, whatever nhv is; a card without po* takes it from the next card)"};
  };
  auto stop_card = [&](std::string line) {
    std::vector<std::string> lines = {std::move(line)};
    for (std::string& l : spill_hint()) lines.push_back(std::move(l));
    fatal_stop(ch, rd.units.genout_unit, lines);
  };
  auto read_card = [&](const char* what) {
    std::span<double> ss(s), hs(h);
    before = current;
    // The read starts with the record after the current one, so this is the first record of the
    // card.
    current.first = in.record_number() + 1;
    if (rd.readmode == 0) {
      const fio::Target t[] = {&m, ss, hs, &po};
      fio::read_fixed(in, fio::cached_format("(I5,30F15.0)"), t);
    } else {
      const fio::ReadOutcome r = fio::read_free_tolerant(in, {&m, ss, hs, &po});
      if (nothing_read(r))
        stop_card(std::string(" Initial stresses: no ") + what +
                  " card (end of file or unreadable record), stop");
    }
    // A point card (m = 0) belongs to the element of the card before it.
    current.number = m == 0 ? before.number : m;
    current.last = in.record_number();
  };
  // Stores the card into point p of element e.
  auto store = [&](int p, int e) {
    for (int c = 1; c <= nstress; ++c) stress(c, p, e, 1) = s[c - 1];
    for (int k = 0; k < nh; ++k)
      if (hv_list[k] <= nhv) hvar(hv_list[k], p, e) = h[k];
    // With nhv = 9, po is kept as history variable 7 of the point.
    if (nhv == 9) hvar(7, p, e) = po;
  };
  // Point 1 of element from to every point of element to (points 2.. when from = to).
  auto copy_point1 = [&](int from, int to) {
    // Starts at point 2 when copying an element into itself, so point 1 is not rewritten;
    // otherwise point 1 of element from fills every point of element to.
    for (int p = (from == to ? 2 : 1); p <= mnval; ++p) {
      for (int c = 1; c <= nstress; ++c) stress(c, p, to, 1) = stress(c, 1, from, 1);
      for (int k = 0; k < nh; ++k)
        if (hv_list[k] <= nhv) hvar(hv_list[k], p, to) = hvar(hv_list[k], 1, from);
    }
  };

  // next is the lowest element number the next element card may have; p is the point last set in
  // element last.
  int next = 1, p = 1, last = 0;
  bool any_point_card = false;
  for (;;) {
    read_card(next <= numel ? "element" : "point");
    if (m == 0) {
      // A card for the next integration point of the element of the last element card.
      if (last == 0)
        stop_listing(ch, rd, {" Initial stresses: a point card (element number 0) stands before "
                              "any element card, stop"});
      // Point cards can fill points 2 to mnval only; one more stops the run.
      if (p + 1 > mnval)
        stop_listing(ch, rd, {" Initial stresses: more than mnval-1=" + std::to_string(mnval - 1) +
                              " point cards after the card of element " + std::to_string(last) +
                              ", stop"});
      ++p;
      store(p, last);
      any_point_card = true;
      continue;
    }
    if (m > numel || m < 0)
      stop_card(" Initial stress card " + std::to_string(m) +
                ": element number not between 1 and numel=" + std::to_string(numel) + ", stop");
    if (m < next)
      stop_card(" Initial stress card " + std::to_string(m) +
                ": element numbers must increase (expected " + std::to_string(next) +
                " or higher), stop");
    if (last == 0 && m > 1)
      stop_listing(ch, rd, {" Initial stress card " + std::to_string(m) +
                            ": the first card must be element 1 (no element to copy from), stop"});
    // An element card sets point 1, copies it to the element's other points (later point cards
    // overwrite them), then fills each skipped element from point 1 of the element before it.
    // Example: last = 2 and m = 5 give elements 3 and 4 the point 1 values of element 2 at every
    // point.
    p = 1;
    store(1, m);
    copy_point1(m, m);
    for (int j = next; j < m; ++j) copy_point1(j - 1, j);
    if (grid.iwrgrid == 1) {
      // The echo holds the stored stresses of point 1 and then the nh history values, with 0 for
      // an index above nhv.
      std::vector<double> echo(s.begin(), s.end());
      for (int c = 0; c < nstress; ++c) echo[c] = stress(c + 1, 1, m, 1);
      for (int k = 0; k < nh; ++k) echo.push_back(hv_list[k] <= nhv ? hvar(hv_list[k], 1, m) : 0.0);
      ch.write(rd.units.genout_unit, "(I5,30(1X,E11.5))", {m, echo});
    }
    last = m;
    next = m + 1;
    // The loop ends at the card of element numel, so its point cards are read after the loop.
    if (m == numel) break;
  }
  // Point cards after the first one: the further points of the last element.
  if (any_point_card) {
    // Once any point card has been seen, exactly mnval-1 cards are read here, and each is stored
    // into point q of element numel whatever element number it carries.
    for (int q = 2; q <= mnval; ++q) {
      read_card("point");
      store(q, numel);
    }
  }
}

// ---- element data ---------------------------------------------------------------------------

void read_elem_data(Channels& ch, const RunData& rd, int unit, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  const StoragePositions& sq = rd.seq;
  const int ndim = d.ndim, numel = d.numel, mnval = d.mnval;
  fio::InputFile& in = ch.input(unit);
  auto elanis = view<2>(wa.elanis, ndim + 3, numel);
  auto orient = view<2>(wa.orient, ndim, numel);
  auto ipvol = view<2>(wa.ipvol, mnval, numel);
  // Porosity is stored only when both slot iordpor and slot iordpor+1 lie within ndve, since the
  // end of this function copies it into the second slot.
  const bool has_porosity = sq.iordpor >= 1 && sq.iordpor + 1 <= sq.ndve;
  auto depve = view<2>(wa.depve, sq.ndve, numel);
  auto porosity = [&](int e) -> double& { return depve(sq.iordpor, e); };

  // porosity, ndim factors, ndim direction components, VOLELM, three factors, flag
  std::vector<double> v(6 + 2 * ndim, 0.0);
  int m = 0, next = 1, last = 0;
  for (;;) {
    std::span<double> vs(v);
    if (rd.readmode == 0) {
      const fio::Target t[] = {&m, vs};
      fio::read_fixed(in, fio::cached_format("(I5,15F15.0)"), t);
    } else {
      const fio::ReadOutcome r = fio::read_free_tolerant(in, {&m, vs});
      if (nothing_read(r))
        stop_listing(ch, rd, {" CardGroup 6 (element data): no card for element " +
                              std::to_string(next) + " (end of file or unreadable record), stop"});
    }
    if (m < 1 || m > numel)
      stop_listing(ch, rd, {" CardGroup 6 (element data), card " + std::to_string(m) +
                            ": element number not between 1 and numel=" + std::to_string(numel) +
                            ", stop"});
    if (m < next)
      stop_listing(ch, rd, {" CardGroup 6 (element data), card " + std::to_string(m) +
                            ": element numbers must increase (expected " + std::to_string(next) +
                            " or higher), stop"});
    if (last == 0 && m > 1)
      stop_listing(ch, rd, {" CardGroup 6 (element data), card " + std::to_string(m) +
                            ": the first card must be element 1 (no element to copy from), stop"});
    // Example with ndim = 2: v[0] is the porosity, v[1..2] the factors, v[3..4] the direction,
    // v[5] VOLELM, v[6..8] the three factors and v[9] the flag.
    double por = v[0];
    for (int i = 1; i <= ndim; ++i) {
      elanis(i, m) = v[i];
      orient(i, m) = v[ndim + i];
    }
    ipvol(1, m) = v[2 * ndim + 1];
    for (int i = 1; i <= 3; ++i) elanis(ndim + i, m) = v[2 * ndim + 1 + i];
    wa.hetflag[m - 1] = v[2 * ndim + 5];

    // Without permeability and thermal laws the anisotropy factors are cleared.
    if (sq.iordperm == 0 && sq.iordtherm == 0) {
      for (int i = 1; i <= ndim + 3; ++i) elanis(i, m) = 0;
    } else {
      // A factor near 0 takes a default: the first becomes 1 and the second and third repeat the
      // one before them.
      if (elanis(1, m) < 1e-25) elanis(1, m) = 1;
      if (ndim >= 2 && elanis(2, m) < 1e-25) elanis(2, m) = elanis(1, m);
      if (ndim == 3 && elanis(3, m) < 1e-25) elanis(3, m) = elanis(2, m);
      // An element of type 8 with porosity 0 gets porosity 0.9.
      if (wa.ltype[m - 1] == 8 && por == 0.0) por = 0.9;
      // The three extra factors are completed with 1 only when at least one of them is positive;
      // all three at 0 stay 0.
      if (elanis(ndim + 1, m) + elanis(ndim + 2, m) + elanis(ndim + 3, m) > 0)
        for (int i = 1; i <= 3; ++i)
          if (elanis(ndim + i, m) < 1e-25) elanis(ndim + i, m) = 1;
    }
    if (has_porosity) porosity(m) = por;

    // Skipped elements copy porosity, flag, direction and VOLELM from the element before; the
    // factors are copied only when iordperm > 0.
    for (int j = next; j < m; ++j) {
      if (has_porosity) porosity(j) = porosity(j - 1);
      wa.hetflag[j - 1] = wa.hetflag[j - 2];
      for (int i = 1; i <= ndim; ++i) orient(i, j) = orient(i, j - 1);
      ipvol(1, j) = ipvol(1, j - 1);
      if (sq.iordperm > 0)
        for (int i = 1; i <= ndim + 3; ++i) elanis(i, j) = elanis(i, j - 1);
    }
    last = m;
    if (m == numel) break;
    next = m + 1;
  }

  if (rd.opts.ioptpl == 1 || rd.opts.ioptpg == 1 || rd.opts.ioptpg == 2) {
    for (int e = 1; e <= numel; ++e) {
      // Every element of a flow problem needs porosity of at least 1e-25; without a porosity slot
      // the value counts as 0, so the run stops.
      if ((has_porosity ? porosity(e) : 0.0) < 1e-25) {
        fatal_stop(ch, rd.units.genout_unit,
                   {" Porosity cannot be = 0.0 for    ", " fluid flow problems, stop.      ",
                    " Use values greater than 1.e-25  "});
      }
    }
  }
  // Copies each element's porosity into slot iordpor+1, so both slots start with the same value.
  if (has_porosity)
    for (int e = 1; e <= numel; ++e)
      depve(sq.iordpor + 1, e) = porosity(e);
}

}  // namespace porvane::input
