#include "chemistry/legacy/initial_concentrations.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "base/fatal.hpp"
#include "chemistry/legacy/definition_file.hpp"
#include "chemistry/legacy/node_equilibrium.hpp"
#include "chemistry/common/start_chemistry.hpp"

namespace porvane::chem::legacy {

namespace {

void open_old(Channels& ch, int unit, const std::string& name) {
  if (!ch.open_input(unit, name)) throw std::runtime_error(name + " does not exist");
}

// The concentrations of a type or a node after their label, 20 to a line; a number too wide for
// its field is widened to show it.
constexpr const char* type_line = "(' chemicat type(',I5,') =',20(1X,F12.5))";
constexpr const char* node_line = "(' node(',I5,') =',20(1X,F12.5))";

std::string int_text(long long v) { return std::to_string(v); }


// Speciations of a node at start-up before its type's values are refused as a start.
constexpr int start_up_speciations = 10;

}  // namespace

void read_chem_ini(Channels& ch, chem_def& def, chem_nodes_t& nodes, int numnp, int ndf,
                   std::span<const double> unk, const std::string& root) {
  open_old(ch, chem_ini_unit, root + "_chem_ini.dat");
  // The echo is opened first so that a refusal of the table is written into it.
  ch.open_output(chem_ini_out_unit, root + "_chem_ini.out", OpenStatus::unknown,
                 initial_chemistry_echo_owner);
  fio::InputFile& in = ch.input(chem_ini_unit);

  fio::read_free(in, {&def.ntypes});
  if (def.ntypes < 1 || def.ntypes > max_types)
    refuse_input(ch, chem_ini_out_unit, in,
                 "the number of chemical types (ntypes) " + int_text(def.ntypes) +
                     " is outside 1.." + int_text(max_types));
  def.concini = FArray<double, 2>(def.ntypes, def.ns_total);
  std::vector<bool> given(static_cast<std::size_t>(def.ntypes) + 1, false);
  for (int card = 1; card <= def.ntypes; ++card) {
    // Every card starts from zeros: the values after a slash are 0, never another card's.
    FArray<double, 1> row(def.ns_total);
    int t = 0;
    fio::read_free(in, {&t, std::span<double>(row.values())});
    if (t < 1 || t > def.ntypes)
      refuse_input(ch, chem_ini_out_unit, in,
                   "chemical type " + int_text(t) + " is outside 1.." + int_text(def.ntypes));
    if (given[static_cast<std::size_t>(t)])
      refuse_input(ch, chem_ini_out_unit, in, "chemical type " + int_text(t) + " is given twice");
    given[static_cast<std::size_t>(t)] = true;
    for (int i = 1; i <= def.ns_total; ++i) {
      // A concentration is an amount: finite and not negative.
      if (!(row(i) >= 0) || !std::isfinite(row(i)))
        refuse_input(ch, chem_ini_out_unit, in,
                     "the concentration " + message_real(row(i)) + " of species " +
                         int_text(i) + " (" + def.species_name(i) + ") of chemical type " +
                         int_text(t) + " is negative or not a finite number");
      def.concini(t, i) = row(i);
    }
  }
  ch.close(chem_ini_unit);

  SpeciationWork work(def, ch);
  for (int n = 1; n <= numnp; ++n) {
    const StartChemistry start = start_chemistry(unk, ndf, def.nc, n, def.ntypes);
    const int t = start.index;
    if (t == 0)
      fatal_stop(ch, chem_ini_out_unit,
                 {"Error in the initial conditions of node " + int_text(n) + ":",
                  names_no_chemistry(start, def.ntypes, "chemical type")});
    chem_node_record& node = nodes(n);
    for (int i = 1; i <= def.ns_total; ++i) node.conc(i) = def.concini(t, i);
    if (def.nrequi > 0) {
      // The Newton iteration of the speciation starts from the type's secondaries.
      for (int k = 1; k <= def.nrequi; ++k) {
        const int g = def.ind_second(k);
        if (!(node.conc(g) > 0) || !std::isfinite(node.conc(g)))
          fatal_stop(ch, chem_ini_out_unit,
                     {"Error in the initial conditions of node " + int_text(n) + ", chemical type " +
                          int_text(t) + ":",
                      "the secondary species " + int_text(g) +
                          " needs a positive concentration to start its speciation from"});
      }
      // The type's values are only a start: the speciation is repeated until it converges, so
      // that the totals and the echo belong to the equilibrium (a start far below it needs
      // more Newton iterations than one speciation allows).
      SpeciationOutcome o;
      for (int call = 1; call <= start_up_speciations && !o.converged; ++call) {
        o = speciate_node(def, node, work);
        if (!o.speciated) break;
      }
      if (!o.converged)
        fatal_stop(ch, chem_ini_out_unit,
                   {"Error in the initial conditions of node " + int_text(n) + ", chemical type " +
                        int_text(t) + ":",
                    "the speciation of its secondary species does not converge from the "
                    "type's concentrations"});
    }
    component_totals(def, node);
  }

  const int out = chem_ini_out_unit;
  ch.write_list(out, {"INITIAL CONCENTRATIONS: TYPES AND NODAL ASSIGNATIONS"});
  ch.write_list(out, {"===================================================="});
  ch.write_line(out, "");
  ch.write_list(out, {"number of chemical species =", def.ns_total});
  ch.write_line(out, "");
  ch.write_list(out,
                {"number of chemical types for initial and boundary conditions =", def.ntypes});
  FArray<double, 1> conc(def.ns_total);
  for (int t = 1; t <= def.ntypes; ++t) {
    for (int i = 1; i <= def.ns_total; ++i) conc(i) = def.concini(t, i);
    ch.write_text(out, fio::format_records(type_line, {t, std::span<const double>(conc.values())},
                                           fio::Overflow::widen));
  }
  ch.write_line(out, "");
  ch.write_list(out, {"initial concentrations assigned to nodal points in the mesh"});
  ch.write_list(out, {"concentrations of secondary chemical species have been equilibrated"});
  for (int n = 1; n <= numnp; ++n)
    ch.write_text(out, fio::format_records(node_line,
                                           {n, std::span<const double>(nodes(n).conc.values())},
                                           fio::Overflow::widen));
  ch.close(out);
}

void init_chem_dat(Channels& ch, chem_def& def, chem_nodes_t& nodes, int numnp, int ndf,
                   std::span<const double> unk, const std::string& root) {
  open_old(ch, chem_dat_unit, root + "_chem.dat");
  ch.open_output(chem_out_unit, root + "_chem.out", OpenStatus::unknown, chemistry_echo_owner);
  read_chem_def(ch, chem_dat_unit, chem_out_unit, def);
  ch.close(chem_dat_unit);
  ch.close(chem_out_unit);
  nodes = alloc_chem_nodes(def, numnp);
  read_chem_ini(ch, def, nodes, numnp, ndf, unk, root);
}

}  // namespace porvane::chem::legacy
