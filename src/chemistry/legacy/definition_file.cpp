/*
 * Reads the card-format chemistry definition into a chem_def, echoing each part on the echo
 * channel as it is read and stopping the run through refuse_input when a count, index or value is
 * out of range. read_chem_def drives the order: the phase cards with their species, the two
 * reaction counts, the equilibrium and then the kinetic reaction rows, the component matrix, the
 * phase class of each species and the primary and secondary index lists. read_component_count
 * repeats only the head (cards 1 to 4) without any echo, so that the component count can be
 * checked on its own. Both paths fill one component_count, which keeps the records where nc_read
 * and nrequi were read for check_component_count's message.
 */
#include "chemistry/legacy/definition_file.hpp"

#include <span>
#include <string>

#include "base/fatal.hpp"
#include "chemistry/legacy/rate_laws.hpp"

namespace porvane::chem::legacy {

namespace {

using fio::InputFile;

// Consumes one record of the card layout, such as a heading or separator line, and hands "end of
// file" to in.fail when no record is left.
void skip_line(InputFile& in) {
  std::string line;
  if (!in.next_record(line)) in.fail("end of file");
}

// A name of the file keeps its first 20 characters; the echo shows it in its full width.
std::string cut_name(std::string name) {
  // Only names longer than name_length are cut; shorter ones stay as read, and padded widens them
  // later for the echo.
  if (name.size() > static_cast<std::size_t>(name_length)) name.resize(name_length);
  return name;
}
std::string padded(std::string name) {
  // resize pads with blanks to exactly name_length, so every name in the echo takes the same
  // width.
  name.resize(name_length, ' ');
  return name;
}

// A row of a matrix, ten values of F10.3 to a line (a value too wide for its field widened).
void echo_row(Channels& ch, int echo, const FArray<double, 2>& m, int row) {
  // Copies the row into a 1-D array so that its values reach format_records as one span.
  FArray<double, 1> v(m.cols());
  for (idx_t j = 1; j <= m.cols(); ++j) v(j) = m(row, j);
  ch.write_text(echo, fio::format_records("(10F10.3)", {std::span<const double>(v.values())},
                                          fio::Overflow::widen));
}

// Reads one free-format record of m.cols() values into the given row of m. Any extra targets, such
// as a reaction's irtype, are read in the same record after the row values.
void read_row(InputFile& in, FArray<double, 2>& m, int row, std::span<const fio::Target> extra = {}) {
  FArray<double, 1> v(m.cols());
  // The row values come first, so an extra target takes the value that follows the last column.
  std::vector<fio::Target> t{std::span<double>(v.values())};
  t.insert(t.end(), extra.begin(), extra.end());
  fio::read_free(in, t);
  for (idx_t j = 1; j <= m.cols(); ++j) m(row, j) = v(j);
}

std::string str(long long v) { return std::to_string(v); }

// A count of the file within lo..hi.
void check_count(Channels& ch, const InputFile& in, int echo, const std::string& name, int v,
                 int lo, int hi) {
  if (v < lo || v > hi)
    refuse_input(ch, echo, in, name + " " + str(v) + " is outside " + str(lo) + ".." + str(hi));
}

// Cards 1 to 3: the counts of the first card and the phases with their species; ns_total.
void read_phase_cards(Channels& ch, InputFile& in, int echo, chem_def& def,
                      component_count& count) {
  // First card: nphases and nc_read. The record number is kept at once so that a later mismatch
  // can name this card.
  fio::read_free(in, {&def.nphases, &count.nc_read});
  count.nc_record = in.record_number();
  check_count(ch, in, echo, "the number of phases (nphases)", def.nphases, 1, max_phases);
  skip_line(in);
  // The phases are created only after the count is checked, so their number is always within
  // 1..max_phases.
  def.phases.assign(static_cast<std::size_t>(def.nphases), {});
  // next is the 1-based position, in the concentration vector, of the current phase's first
  // species; species are numbered phase after phase.
  int next = 1;
  bool liquid = false;
  for (phase_record& p : def.phases) {
    fio::read_free(in, {&p.name_phase, &p.name_phase_2, &p.ns_phase});
    p.name_phase = cut_name(p.name_phase);
    // The model must lie in model_aqueous..model_pure, and the flag liquid refuses a second phase
    // with the aqueous model.
    if (p.name_phase_2 < model_aqueous || p.name_phase_2 > model_pure)
      refuse_input(ch, echo, in,
                   "the activity model (name_phase_2) " + str(p.name_phase_2) + " of phase " +
                       p.name_phase + " is not 1, 2 or 3");
    if (p.name_phase_2 == model_aqueous) {
      if (liquid)
        refuse_input(ch, echo, in,
                     "phase " + p.name_phase + " is a second phase with the aqueous model 1");
      liquid = true;
    }
    // The species of all phases together stay within the largest definition.
    check_count(ch, in, echo, "the number of species (ns_phase) of phase " + p.name_phase,
                p.ns_phase, 0, max_species - next + 1);
    // Example: phases with 3 and 2 species get ind_conc 1 and 4, next ends at 6 and ns_total is 5.
    p.ind_conc = next;
    next += p.ns_phase;
    p.species.assign(static_cast<std::size_t>(p.ns_phase), {});
    // Each species is one free-format read: its name, its two size parameters and its charge
    // number.
    for (species_record& s : p.species) {
      fio::read_free(in, {&s.name_species, &s.aion_size_parameter, &s.bion_size_parameter,
                          &s.charge_number});
      s.name_species = cut_name(s.name_species);
    }
    // A separator line follows the species of every phase.
    skip_line(in);
  }
  // ns_total is 0 when every phase has ns_phase 0; check_species refuses that case.
  def.ns_total = next - 1;
  count.ns_total = def.ns_total;
}

// Echoes each phase's fields, then a heading line and a value line for each of its species, with
// names padded to name_length.
void echo_phases(Channels& ch, int echo, const chem_def& def) {
  ch.write_list(echo, {" Number of phases (nphases) = ", def.nphases});
  ch.write_line(echo, "");
  for (const phase_record& p : def.phases) {
    ch.write_list(echo, {" name_phase                                = ", padded(p.name_phase)});
    ch.write_list(echo, {" name_phase_2                              = ", p.name_phase_2});
    ch.write_list(echo, {" Number of species in the phase (ns_phase) = ", p.ns_phase});
    ch.write_list(echo, {" Index in concentration vector (ind_conc)  = ", p.ind_conc});
    ch.write_line(echo, "");
    for (const species_record& s : p.species) {
      ch.write_list(echo, {" name_species", ", aion_size_parameter", ", bion_size_parameter",
                           ", charge_number"});
      ch.write_list(echo, {padded(s.name_species), s.aion_size_parameter, s.bion_size_parameter,
                           s.charge_number});
    }
  }
}

// Called before the reaction counts are read, because the bound ns_total - 1 on nrequi would
// otherwise be negative.
void check_species(Channels& ch, const InputFile& in, int echo, const chem_def& def) {
  if (def.ns_total < 1) refuse_input(ch, echo, in, "the phases hold no species (ns_total = 0)");
}

// Card 4: the number of equilibrium reactions and its skipped line.
void read_nrequi(Channels& ch, InputFile& in, int echo, chem_def& def, component_count& count) {
  fio::read_free(in, {&def.nrequi});
  count.nrequi = def.nrequi;
  // Kept for check_component_count, which names the record that gave nrequi.
  count.nrequi_record = in.record_number();
  // Every equilibrium reaction fixes one species: at least one is left for a component.
  check_count(ch, in, echo, "the number of equilibrium reactions (nrequi)", def.nrequi, 0,
              def.ns_total - 1);
  skip_line(in);
}

// Equilibrium reactions take rows 1..nrequi of stoi and kinetic reactions the rows after them.
// Example: nrequi = 2 and nrkin = 1 make stoi 3 by ns_total; kinetic reaction 1 is stoi row 3 and
// akinetics row 1.
void read_reactions(Channels& ch, InputFile& in, int echo, chem_def& def,
                    component_count& count) {
  read_nrequi(ch, in, echo, def, count);
  fio::read_free(in, {&def.nrkin});
  check_count(ch, in, echo, "the number of kinetic reactions (nrkin)", def.nrkin, 0,
              max_kinetic_reactions);
  skip_line(in);
  ch.write_line(echo, "");
  ch.write_list(echo, {" Number of reactions (nrequi) = ", def.nrequi});
  ch.write_list(echo, {" Number of reactions (nrkin) =  ", def.nrkin});

  const int nr = def.nrequi + def.nrkin;
  // The arrays are sized from the checked counts; each kinetic reaction has 10 coefficients in
  // akinetics.
  def.ak = FArray<double, 1>(def.nrequi);
  def.akinetics = FArray<double, 2>(def.nrkin, 10);
  def.stoi = FArray<double, 2>(nr, def.ns_total);
  def.irtype = FArray<int, 1>(nr);

  if (def.nrequi >= 1) {
    ch.write_line(echo, "");
    ch.write_list(echo, {" Chemical coef reactions (matrix stoi) = "});
    ch.write_list(echo, {" Index to describe react type (irtype) = "});
    ch.write_list(echo, {" Equilibrium coef vector          (ak) = "});
  }
  for (int r = 1; r <= def.nrequi; ++r) {
    // irtype(r) is passed as an extra target, so the type is read in the same record, after the
    // ns_total coefficients.
    const fio::Target type{&def.irtype(r)};
    read_row(in, def.stoi, r, std::span<const fio::Target>(&type, 1));
    // ak is read by its own read. The negated test below also refuses a NaN, which compares false.
    fio::read_free(in, {&def.ak(r)});
    // The mass-action law takes the logarithm of the constant.
    if (!(def.ak(r) > 0))
      refuse_input(ch, echo, in,
                   "the equilibrium constant (ak) of reaction " + str(r) + " is not positive");
    // An equilibrium reaction with irtype 0 has one more line, which is skipped.
    if (def.irtype(r) == 0) skip_line(in);
    echo_row(ch, echo, def.stoi, r);
    ch.write_list(echo, {def.irtype(r)});
    ch.write_list(echo, {def.ak(r)});
  }

  if (def.nrkin >= 1) {
    ch.write_line(echo, "");
    ch.write_list(echo, {" Chemical coef reactions (matrix stoi) = "});
    ch.write_list(echo, {" Index to describe react type (irtype) = "});
    ch.write_list(echo, {" Coef kinet react          (akinetics) = "});
  }
  for (int k = 1; k <= def.nrkin; ++k) {
    const int r = def.nrequi + k;
    const fio::Target type{&def.irtype(r)};
    read_row(in, def.stoi, r, std::span<const fio::Target>(&type, 1));
    // The 10 rate coefficients of kinetic reaction k are read from their own record.
    read_row(in, def.akinetics, k);
    // The saturation ratio of the rate law divides by the equilibrium concentration.
    if (def.akinetics(k, 5) == 0)
      refuse_input(ch, echo, in,
                   "the equilibrium concentration (akinetics column 5) of kinetic reaction " +
                       str(k) + " is 0");
    // For a kinetic reaction, the extra line comes with irtype 1.
    if (def.irtype(r) == 1) skip_line(in);
    echo_row(ch, echo, def.stoi, r);
    ch.write_list(echo, {def.irtype(r)});
    echo_row(ch, echo, def.akinetics, k);
  }
}

// One integer card of an index list, its value within lo..hi.
int read_index(Channels& ch, InputFile& in, int echo, const std::string& name, int lo, int hi) {
  // Reads one integer from its own read and refuses it when it lies outside lo..hi.
  int v = 0;
  fio::read_free(in, {&v});
  if (v < lo || v > hi)
    refuse_input(ch, echo, in, name + " = " + str(v) + " is outside " + str(lo) + ".." + str(hi));
  return v;
}

}  // namespace

// The record named is the last one read, so a refusal made right after a read points at that card.
void refuse_input(Channels& ch, int echo, const fio::InputFile& in, const std::string& what) {
  fatal_stop(ch, echo,
             {"Error in " + in.name() + ", record " + str(in.record_number()) + ":", what});
}

// The chem_def here is local and is discarded; only the counts and their record numbers are
// returned. check_species runs before read_nrequi, as in read_chem_def.
component_count read_component_count(Channels& ch, fio::InputFile& in, int echo) {
  chem_def def;
  component_count count;
  read_phase_cards(ch, in, echo, def, count);
  check_species(ch, in, echo, def);
  read_nrequi(ch, in, echo, def, count);
  return count;
}

void check_component_count(Channels& ch, int echo, const fio::InputFile& in,
                           const component_count& count) {
  // Example: ns_total = 5 and nrequi = 2 give nc = 3, so the first card must give 3 as its second
  // value.
  const int nc = count.ns_total - count.nrequi;
  if (nc == count.nc_read) return;
  fatal_stop(ch, echo,
             {"Error in " + in.name() + ", record " + str(count.nc_record) + ":",
              "nc_read not equal nc calculated (nc = ns_total - nrequi), stop",
              "nc_read = " + str(count.nc_read) + " (the second value of record " +
                  str(count.nc_record) + "), but the phases hold ns_total = " +
                  str(count.ns_total) + " species and record " + str(count.nrequi_record) +
                  " gives nrequi = " + str(count.nrequi) + " equilibrium reactions: nc = " +
                  str(nc) + ";",
              "give " + str(nc) + " as the second value of record " + str(count.nc_record) +
                  ", or correct the species or the reactions"});
}

void read_chem_def(Channels& ch, int in_unit, int echo, chem_def& def) {
  InputFile& in = ch.input(in_unit);
  component_count count;
  read_phase_cards(ch, in, echo, def, count);
  echo_phases(ch, echo, def);
  ch.write_line(echo, "");
  ch.write_list(echo, {" Total number of species (ns_total) = ", def.ns_total});
  check_species(ch, in, echo, def);
  read_reactions(ch, in, echo, def, count);

  // The check comes before nc is derived, so def.nc always equals nc_read.
  check_component_count(ch, echo, in, count);
  def.nc = def.ns_total - def.nrequi;
  // ns_total - nc equals nrequi. nsecond keeps ind_second at one entry or more, even with no
  // equilibrium reactions.
  def.nsecond = std::max(1, def.ns_total - def.nc);

  ch.write_line(echo, "");
  ch.write_list(echo, {" Number of components:         nc = ", def.nc});
  ch.write_list(echo, {" Number of kin reactions:   nrkin = ", def.nrkin});
  ch.write_list(echo, {" Number of equi reactions: nrequi = ", def.nrequi});
  ch.write_list(echo, {" Number of secondary: ns_total-nc = ", def.ns_total - def.nc});

  // The matrix is nc by ns_total, with one read_row record for each component.
  def.comp_phases = FArray<double, 2>(def.nc, def.ns_total);
  def.ind_prim = FArray<int, 1>(def.nc);
  def.ind_second = FArray<int, 1>(def.nsecond);
  def.isphase = FArray<int, 1>(def.ns_total);

  ch.write_line(echo, "");
  ch.write_list(echo, {" Components of phases (comp_phases, matrix U) = "});
  for (int j = 1; j <= def.nc; ++j) {
    read_row(in, def.comp_phases, j);
    echo_row(ch, echo, def.comp_phases, j);
  }

  // A heading line comes before the isphase list; each species' class must lie in
  // class_liquid..class_solid.
  skip_line(in);
  for (int i = 1; i <= def.ns_total; ++i)
    def.isphase(i) = read_index(ch, in, echo, "isphase(" + str(i) + ")", class_liquid, class_solid);
  ch.write_line(echo, "");
  ch.write_list(echo, {" Index to know the phase of each species (isphase)   ="});
  ch.write_list(echo, {def.isphase.values()});

  // The transport terms and the output rows take the primary species as species 1..nc and
  // the secondary species fixed by reaction k as species nc+k.
  skip_line(in);
  // Beyond the range check, ind_prim(j) must equal j, so the list can only be 1..nc in order.
  for (int j = 1; j <= def.nc; ++j) {
    const std::string name = "ind_prim(" + str(j) + ")";
    def.ind_prim(j) = read_index(ch, in, echo, name, 1, def.ns_total);
    if (def.ind_prim(j) != j)
      refuse_input(ch, echo, in,
                   name + " = " + str(def.ind_prim(j)) +
                       ": the primary species must be species 1.." + str(def.nc) + " in order");
  }
  ch.write_line(echo, "");
  ch.write_list(echo, {" Index to locate primary species (ind_prim)   ="});
  ch.write_list(echo, {def.ind_prim.values()});

  // The heading and the list are read only when there are secondary species; ind_second(k) must
  // equal nc + k.
  if (def.nc < def.ns_total) {
    skip_line(in);
    for (int k = 1; k <= def.ns_total - def.nc; ++k) {
      const std::string name = "ind_second(" + str(k) + ")";
      def.ind_second(k) = read_index(ch, in, echo, name, 1, def.ns_total);
      if (def.ind_second(k) != def.nc + k)
        refuse_input(ch, echo, in,
                     name + " = " + str(def.ind_second(k)) +
                         ": the secondary species must be species " + str(def.nc + 1) + ".." +
                         str(def.ns_total) + " in order");
    }
  }
  ch.write_line(echo, "");
  if (def.nc < def.ns_total) {
    ch.write_list(echo, {" Index to locate second species (ind_second)  = "});
    ch.write_list(echo, {def.ind_second.values()});
  }

  // The rate law of the gypsum pair reads species 1, 3 and 4 and the reactions 1 and 2.
  if (def.nrkin >= 1 && uses_mineral_rate_1(def) && (def.nrkin < 2 || def.ns_total < 4))
    refuse_input(ch, echo, in,
                 "the rate law of CaSO4(s)_ART needs at least 2 kinetic reactions and 4 "
                 "species (nrkin = " + str(def.nrkin) + ", ns_total = " + str(def.ns_total) + ")");
}

}  // namespace porvane::chem::legacy
