// The text tables of the chemistry output files: the time-history table (one chemistry per
// row, a row per time) and the spatial table (a block of sections, one row per chemistry).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_writers.hpp"
#include "chemistry/system/chem_writers_internal.hpp"

namespace porvane::chem {

using namespace writer_detail;

namespace {

// A prefix followed by a text.  Built by appending to the prefix: GCC 12 reports a false
// overlap ("9223372036854775810 or more bytes", -Wrestrict) for a literal + std::string.
std::string joined(std::string_view prefix, std::string_view text) {
  std::string s(prefix);
  s += text;
  return s;
}

constexpr int table_column = 20;
const std::string blank_column(table_column, ' ');
const std::string hyphen_column = joined(" ", std::string(table_column - 1, '-'));

// A text right-aligned (or left-aligned) in a field of w characters; a longer text keeps its
// first w characters.
std::string right_in(std::string_view text, std::size_t w) {
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}
std::string left_in(std::string_view text, std::size_t w) {
  std::string s(text.substr(0, std::min(w, text.size())));
  s.resize(w, ' ');
  return s;
}
// At most the first n characters of a name without its trailing blanks.
std::string first_of(std::string_view name, std::size_t n) {
  return std::string(rtrim(name.substr(0, std::min(n, name.size()))));
}

std::string fixed_value(double v) { return fio::edit_f(v, table_column, 12); }
std::string exp_value(double v) { return fio::edit_e(v, table_column, 12); }

// One output list as the tables show it: a title over its columns, a column title and unit
// lines per item, and the columns of a chemistry.
struct TableGroup {
  std::string time_title;   // over the group's columns in the time table
  std::string table_title;  // the title line of its section in the spatial table
  int items = 0;
  int columns_per_item = 1;
  std::function<std::string(int)> title;  // column title of item i (its columns wide)
  std::function<std::string(int)> unit1;  // first unit line of item i (its columns wide)
  std::function<std::string(int)> unit2;  // second unit line; empty: the line ends before it
  bool units_in_table = false;            // the spatial table shows the unit lines
  std::function<std::string(const LOCALCHEM_T&, int)> values;  // the columns of item i

  int columns() const { return items * columns_per_item; }
};

std::string blanks_for(int columns) { return std::string(static_cast<std::size_t>(columns * table_column), ' '); }

// The non-empty output lists of the system, in the order Acti, Conc, Comp, SatI, Rate, VolF.
std::vector<TableGroup> table_groups(const CHEMSYS_T& sys) {
  const OUTPUT_T& out = sys.output;
  std::vector<TableGroup> groups;
  auto add = [&](TableGroup g) {
    if (g.items > 0) groups.push_back(std::move(g));
  };
  auto blank = [](int) { return blank_column; };
  add({"-log(activity)", " p(=-log(Activity)) of species", out.Acti.size(), 1,
       [&](int i) { return right_in(joined("p", first_of(species_name(sys, out.Acti(i)), 18)), table_column); },
       blank, blank, false,
       [&](const LOCALCHEM_T& c, int i) { return fixed_value(species_p_acti(c, out.Acti(i))); }});
  add({"Concentr. species", " Concentration of species", out.Conc.size(), 1,
       [&](int i) { return right_in(first_of(species_name(sys, out.Conc(i)), 19), table_column); },
       [&](int i) {
         return right_in(rtrim(PhaseModelUnit(sys.phases(out.Conc(i).iphase))), table_column);
       },
       blank, true,
       [&](const LOCALCHEM_T& c, int i) { return exp_value(species_conc(c, out.Conc(i))); }});
  add({"Concentr. component", " Concentration of components", out.Comp.size(), 3,
       [&](int i) { return left_in(joined(" ", first_of(sys.comps(out.Comp(i)).name, 19)), 3 * table_column); },
       [](int) { return std::string("              Liquid                 Gas            Immobile"); },
       [](int) { return std::string("      (mol/m3_phase)      (mol/m3_phase)     (mol/m3_medium)"); },
       true,
       [&](const LOCALCHEM_T& c, int i) {
         const int k = out.Comp(i);
         return exp_value(c.ComLiq(k)) + exp_value(c.ComGas(k)) + exp_value(c.ComImm(k));
       }});
  auto reaction_title = [&](const ChemList<std::int32_t>& list) {
    return [&sys, &list](int i) {
      return right_in(first_of(sys.reactions(list(i)).Name, 19), table_column);
    };
  };
  add({"Saturation Index", " Saturation index of reactions", out.SatI.size(), 1,
       reaction_title(out.SatI), blank, {}, false,
       [&](const LOCALCHEM_T& c, int i) { return fixed_value(c.SatI(out.SatI(i))); }});
  add({"Reaction rates", " Rate of reactions (mol/m3_medium/s)", out.Rate.size(), 1,
       reaction_title(out.Rate), [](int) { return std::string("   (mol/m3_medium/s)"); }, {},
       false, [&](const LOCALCHEM_T& c, int i) { return exp_value(c.Rate(out.Rate(i))); }});
  add({"Volume fraction", " Volume fraction of phases (m3_phase/m3_medium)", out.VolF.size(), 1,
       [&](int i) { return right_in(first_of(sys.phases(out.VolF(i)).Name, 19), table_column); },
       [](int) { return std::string("      (m3/m3_medium)"); }, {}, false,
       [&](const LOCALCHEM_T& c, int i) { return exp_value(c.Chep(out.VolF(i)).VolF); }});
  return groups;
}

// The columns of every item of a group, or of every group, joined.
template <class Text>
std::string per_item(const TableGroup& g, Text text) {
  std::string s;
  for (int i = 1; i <= g.items; ++i) s += text(i);
  return s;
}

std::string hyphens(int columns) {
  std::string s;
  for (int i = 0; i < columns; ++i) s += hyphen_column;
  return s;
}

}  // namespace

void ChemSysWriteTimeHeader(Channels& ch, const CHEMSYS_T& sys) {
  const int unit = sys.output.unittime;
  if (unit <= 0) return;
  const std::vector<TableGroup> groups = table_groups(sys);
  const std::string lead(2 * table_column, ' ');
  std::string titles = right_in("Time", table_column) + right_in("Local Chemistry", table_column);
  std::string items = lead, units1 = lead, units2 = lead;
  int columns = 2;
  bool second_ended = false;
  for (const TableGroup& g : groups) {
    titles += right_in(g.time_title, table_column) + blanks_for(g.columns() - 1);
    items += per_item(g, g.title);
    units1 += per_item(g, g.unit1);
    if (!g.unit2) second_ended = true;
    if (!second_ended) units2 += per_item(g, g.unit2);
    columns += g.columns();
  }
  ch.write_line(unit, titles);
  ch.write_line(unit, items);
  ch.write_line(unit, units1);
  ch.write_line(unit, units2);
  ch.write_line(unit, hyphens(columns));
}

void ChemWriteTimeRow(Channels& ch, const CHEMSYS_T& sys, const CHEM_T& chemistry, double time) {
  const int unit = sys.output.unittime;
  if (unit <= 0) return;
  std::string row = exp_value(time) + " " + left_in(chemistry.Name, table_column - 1);
  for (const TableGroup& g : table_groups(sys))
    row += per_item(g, [&](int i) { return g.values(chemistry.Cur, i); });
  ch.write_line(unit, row);
}

void ChemWriteTable(Channels& ch, const CHEMSYS_T& sys, std::span<const CHEM_T> chemistries,
                    int first, int last, std::optional<std::string_view> label) {
  const int unit = sys.output.unit;
  if (unit <= 0) return;
  if (label) {
    ch.write_line(unit, "");
    ch.write_line(unit, hyphen_column);
    ch.write_line(unit, joined(" ", rtrim(*label)));
    ch.write_line(unit, hyphen_column);
  }
  const std::string lead(table_column, ' ');
  for (const TableGroup& g : table_groups(sys)) {
    ch.write_line(unit, "");
    ch.write_line(unit, joined(" ", std::string(g.table_title.size() - 1, '-')));
    ch.write_line(unit, g.table_title);
    ch.write_line(unit, "");
    ch.write_line(unit, right_in("Local Chemistry", 16) + "    " + per_item(g, g.title));
    if (g.units_in_table) {
      ch.write_line(unit, lead + per_item(g, g.unit1));
      if (g.columns_per_item > 1) ch.write_line(unit, lead + per_item(g, g.unit2));
    }
    ch.write_line(unit, hyphens(1 + g.columns()));
    for (int k = first; k <= last; ++k) {
      const CHEM_T& c = chemistry_at(chemistries, k);
      std::string row = joined(" ", left_in(c.Name, table_column - 1));
      row += per_item(g, [&](int i) { return g.values(c.Cur, i); });
      ch.write_line(unit, row);
    }
  }
}

}  // namespace porvane::chem
