/*
 * Adapts the text-format chemistry to the chemistry service. init_chem_dat reads the definition
 * and node records and must run first, since it builds the speciation scratch, the component
 * names, the liquid flags and the boundary waters that the other methods read. Each step copies
 * the state to its old level, gathers primaries into both unknown arrays and scatters them back
 * from unk2 with speciation. Transport then takes node totals and kinetic sources, and restart
 * saves conc, rkin and dsec per node. Several service calls are empty or return zeros.
 */
#include "chemistry/legacy_chemistry.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "chemistry/legacy/initial_concentrations.hpp"
#include "chemistry/legacy/ionic_strength.hpp"
#include "chemistry/legacy/liquid_salt.hpp"
#include "chemistry/legacy/rate_laws.hpp"
#include "chemistry/legacy/transport_coupling.hpp"
#include "base/fatal.hpp"
#include "chemistry/transport/porosity_chem.hpp"

namespace porvane::chemistry {

namespace legacy = chem::legacy;

int LegacyChemistry::ChemSysNumCom(const RunData& rd) { return rd.dims.nc; }

void LegacyChemistry::init_chem_dat(Channels& ch, const RunData& rd, WorkArrays& wa) {
  const int listing = rd.units.genout_unit;
  // Only the first numnu values of unk are handed to the reader.
  const std::span<const double> values = std::span<const double>(wa.unk).first(
      static_cast<std::size_t>(rd.dims.numnu));
  // A RunStop is written to the listing when it carries lines and then rethrown, so the start-up
  // still stops.
  try {
    legacy::init_chem_dat(ch, def_, nodes_, rd.dims.numnp, rd.dims.ndf, values, rd.files.rootname);
  } catch (const RunStop& stop) {
    // A refusal of the chemistry files is written in their echo, and in the listing as well.
    if (!stop.lines().empty()) fatal_stop(ch, listing, stop.lines());
    throw;
  }
  if (rd.opts.ioptdispl == 1) legacy::liquid_phase_for_ionic_strength(ch, listing, def_);
  // Built after the definition is read because its arrays are sized from it; scatter_primaries
  // dereferences work_, so it needs init_chem_dat to have run.
  work_ = std::make_unique<legacy::SpeciationWork>(def_, ch);
  // The start is the state of the start of the first step until that step saves it.
  chem_save_old_text(rd);
  names_.clear();
  for (const legacy::phase_record& p : def_.phases)
    for (const legacy::species_record& s : p.species) names_.push_back(s.name_species);
  // Every species name is collected in phase order and then cut to the first nc; with fewer
  // species than nc the rest are empty strings.
  names_.resize(static_cast<std::size_t>(def_.nc));  // the primaries are species 1..nc
  liquid_flags_ = FArray<int, 1>(def_.ns_total);
  for (int i = 1; i <= def_.ns_total; ++i)
    liquid_flags_(i) = def_.isphase(i) == legacy::class_liquid ? 1 : 0;
  // One copy of concini per chemical type, so legacy_water can hand out views that stay valid
  // after the definition is read.
  waters_ = FArray<FArray<double, 1>, 1>(def_.ntypes,
                                         FArray<double, 1>(def_.ns_total));
  for (int t = 1; t <= def_.ntypes; ++t)
    for (int i = 1; i <= def_.ns_total; ++i) waters_(t)(i) = def_.concini(t, i);
}

// Always true; the values come from the node records as they stand.
bool LegacyChemistry::salt_values(std::vector<double>& x, std::vector<int>& desc) const {
  legacy::salt_values(def_, nodes_, x, desc);
  return true;
}

// Must run before the next step changes conc, since node_totals and the rate laws read conc_old as
// the start of the step.
void LegacyChemistry::chem_save_old_text(const RunData&) {
  for (legacy::chem_node_record& n : nodes_.values()) {
    n.conc_old = n.conc;
    n.ctot_old = n.ctot;
  }
}

void LegacyChemistry::gather_primaries(const RunData& rd, WorkArrays& wa) {
  // Both unk and unk2 get the same primaries, so either array starts the step from the records.
  for (std::vector<double>* unk : {&wa.unk, &wa.unk2})
    legacy::gather_primaries(def_, nodes_,
                             std::span<double>(*unk).first(static_cast<std::size_t>(rd.dims.numnu)),
                             rd.dims.numnp, rd.dims.ndf);
}

void LegacyChemistry::scatter_primaries(const RunData& rd, WorkArrays& wa) {
  // Reads unk2 only; the counts of unspeciated and unconverged nodes are dropped and the run goes
  // on.
  legacy::scatter_primaries(
      def_, nodes_, std::span<const double>(wa.unk2).first(static_cast<std::size_t>(rd.dims.numnu)),
      rd.dims.numnp, rd.dims.ndf, *work_);
}

void LegacyChemistry::porosity_update_chem(Channels& ch, const RunData& rd, WorkArrays& wa) {
  const double dtime = rd.ts.dtime;
  chem::transport::update_chem_porosity(
      ch, rd, wa, [&](std::span<const int> element_nodes, double porosity) {
        return legacy::kinetic_porosity_change(def_, nodes_, element_nodes, dtime, porosity);
      });
}

void LegacyChemistry::reactive_transport_matrix(Channels& ch, const RunData& rd,
                                                const TransportArrays& a,
                                                const TransportElement& e, GlobalMatrix& gm) {
  chem::transport::reactive_transport_matrix(ch, rd, a, e, gm, *this, scratch_);
}

namespace {

// Densities of the fluid phases that turn the concentrations (mol/kg) into totals per unit
// volume of the phase.
constexpr double legacy_liquid_density = 1000.0;
constexpr double legacy_gas_density = 1.2;

}  // namespace

void LegacyChemistry::node_totals(int node, double porosity, double porosity_old,
                                  chem::transport::NodeTotals& t) {
  const legacy::chem_node_record& r = nodes_(node);
  const int nc = t.nc();
  // All nine outputs are cleared first, because the species loop only adds to them.
  for (std::vector<double>* v : {&t.liq, &t.gas, &t.imm, &t.liq_old, &t.gas_old, &t.imm_old,
                                 &t.dliq, &t.dgas, &t.dimm})
    std::fill(v->begin(), v->end(), 0.0);
  const FView<double, 2> dl(t.dliq.data(), nc, nc), dg(t.dgas.data(), nc, nc),
      di(t.dimm.data(), nc, nc);
  for (int s = 1; s <= def_.ns_total; ++s) {
    std::vector<double>*now = nullptr, *old = nullptr;
    FView<double, 2> der;
    // The solid species are per kg of solid, rho_s (1 - porosity) of it per m3 of medium: the
    // amounts of the start of the step with the porosity of the last step, so that a change of
    // the porosity between the steps keeps the moles the solid holds.
    double factor = 0.0, factor_old = 0.0;
    // Species of any other class are skipped: the continue in the switch moves on to the next
    // species.
    switch (def_.isphase(s)) {
      case legacy::class_liquid:
        // Example: u = 1 and conc = 0.01 mol/kg give 10 mol per unit volume of liquid.
        now = &t.liq, old = &t.liq_old, der = dl, factor = factor_old = legacy_liquid_density;
        break;
      case legacy::class_gas:
        now = &t.gas, old = &t.gas_old, der = dg, factor = factor_old = legacy_gas_density;
        break;
      case legacy::class_solid:
        now = &t.imm, old = &t.imm_old, der = di;
        factor = legacy::solid_density * (1.0 - porosity);
        factor_old = legacy::solid_density * (1.0 - porosity_old);
        break;
      default:
        continue;
    }
    for (int c = 1; c <= nc; ++c) {
      const double u = def_.comp_phases(c, s);
      if (u == 0.0) continue;
      (*now)[static_cast<std::size_t>(c - 1)] += factor * u * r.conc(s);
      (*old)[static_cast<std::size_t>(c - 1)] += factor_old * u * r.conc_old(s);
      // Derivatives are taken at the new level only; the old totals are constants of the step.
      add_conc_derivative(r, s, factor * u, c, der);
    }
  }
}

bool LegacyChemistry::element_sources(Channels& ch, const RunData& rd, const TransportElement& e,
                                      std::span<const double> sl_old, FView<double, 2> q) {
  const int nrkin = def_.nrkin, ns = def_.ns_total, nc = def_.nc;
  // False without kinetic reactions: the element has no sources.
  if (nrkin <= 0) return false;
  const flow::ElementState& st = *e.element;
  const int nstress = rd.dims.nstress;
  const double eps = rd.ts.epsilon;
  // The element's mean stress over its points between the time levels (none without
  // displacements).
  sigma_.assign(static_cast<std::size_t>(std::max(nstress, 1)), 0.0);
  if (rd.opts.ioptdispl == 1 && st.npts > 0)
    for (int k = 1; k <= nstress; ++k) {
      double sum = 0.0;
      for (int p = 1; p <= st.npts; ++p)
        sum += eps * e.stress_new(k, p) + (1.0 - eps) * e.stress_old(k, p);
      sigma_[static_cast<std::size_t>(k - 1)] = sum / st.npts;
    }
  legacy::RateInputs in;
  in.stress = sigma_;
  in.n_s = nstress;
  in.temperature = st.t_th;
  in.porosity = st.por;
  in.epsilon = eps;
  const bool gypsum = legacy::uses_mineral_rate_1(def_);
  // The stoichiometric line of kinetic reaction r follows the equilibrium reactions.
  const auto line = [&](int r, int s) { return def_.stoi(def_.nrequi + r, s); };
  // The dissolved species (first positive coefficient) and the mineral (first negative one) of
  // every kinetic reaction, the same at every node.
  pairs_.assign(gypsum ? 0 : static_cast<std::size_t>(nrkin), {0, 0});
  for (int k = 1; k <= static_cast<int>(pairs_.size()); ++k) {
    auto& [dissolved, mineral] = pairs_[static_cast<std::size_t>(k - 1)];
    // The scan stops once both are found; the first positive coefficient is the dissolved species
    // and the first negative one the mineral.
    for (int s = 1; s <= ns && (dissolved == 0 || mineral == 0); ++s) {
      if (dissolved == 0 && line(k, s) > 0.0) dissolved = s;
      if (mineral == 0 && line(k, s) < 0.0) mineral = s;
    }
    if (dissolved == 0 || mineral == 0) {
      const int unit = rd.units.genout_unit;
      std::vector<double> coefficients(static_cast<std::size_t>(ns));
      for (int s = 1; s <= ns; ++s) coefficients[static_cast<std::size_t>(s - 1)] = line(k, s);
      ch.write_list(unit, {"kinetic chemical reaction number: "});
      ch.write_list(unit, {k});
      ch.write_list(unit, {" is not well defined"});
      ch.write_list(unit,
                    {" The line of the Stoichiometric matrix (S) entered for this reaction is: "});
      ch.write_list(unit, {std::span<const double>(coefficients)});
      ch.write_list(unit, {" stop"});
      // The reaction number and its stoichiometric line are written to the listing before the stop
      // message.
      stop_after_message(ch, unit,
                         {"kinetic chemical reaction number: " + std::to_string(k) +
                              " is not well defined (its line of the stoichiometric matrix needs a "
                              "dissolved species and a mineral)",
                          "stop"});
    }
  }
  species_rates_.assign(static_cast<std::size_t>(ns), 0.0);
  for (int l = 1; l <= st.n; ++l) {
    legacy::chem_node_record& r = nodes_(st.nodes[static_cast<std::size_t>(l - 1)]);
    // The saturation of the start of the step, indexed by the node's place l in the element.
    in.saturation = sl_old[static_cast<std::size_t>(l - 1)];
    if (gypsum) {
      // Writes rkin(1) and rkin(2) only; the species sums below still loop over all nrkin
      // reactions.
      legacy::mineral_rate_1(def_, r.conc, r.conc_old, r.rkin, in);
    } else {
      for (int k = 1; k <= nrkin; ++k) {
        const auto [dissolved, mineral] = pairs_[static_cast<std::size_t>(k - 1)];
        legacy::mineral_rate_2(k, dissolved, mineral, def_, r.conc, r.conc_old, r.rkin, in);
      }
    }
    for (int s = 1; s <= ns; ++s) {
      double rate = 0.0;
      // Species s gains S(k, s) times the rate of each kinetic reaction k.
      for (int k = 1; k <= nrkin; ++k) rate += line(k, s) * r.rkin(k);
      species_rates_[static_cast<std::size_t>(s - 1)] = rate;
    }
    for (int c = 1; c <= nc; ++c) {
      double source = 0.0;
      for (int s = 1; s <= ns; ++s)
        source += def_.comp_phases(c, s) * species_rates_[static_cast<std::size_t>(s - 1)];
      // Column l of q is the element's l-th node, row c the component: U times the species rates.
      q(c, l) = source;
    }
  }
  return true;
}

void LegacyChemistry::ionic_strength(const RunData& rd, WorkArrays& wa) {
  const legacy::phase_record* liquid = def_.liquid_phase();
  // Returns without touching hvar when the definition has no liquid phase.
  if (liquid == nullptr) return;  // refused at start-up when displacements are solved
  const int numel = rd.dims.numel;
  const legacy::ElementTables el{
      wa.lnods_view(rd), FView<const int, 1>(wa.nnel.data(), numel),
      FView<const int, 1>(wa.nvalel.data(), numel), FView<const int, 1>(wa.imatel.data(), numel),
      wa.itycl_view(rd)};
  legacy::ionic_strength(*liquid, nodes_, el, wa.hvar_view(rd));
}

namespace {

// The arrays of a node record that a restart keeps, in the order of the record.
template <class Record>
auto restart_arrays(Record& r) {
  // The order conc, rkin, dsec, with sizes ns_total, nrkin and nrequi times nc, is what
  // restart_size adds up; the template serves both the const and the mutable record.
  return std::array{&r.conc.values(), &r.rkin.values(), &r.dsec.values()};
}

}  // namespace

void LegacyChemistry::restart_state(int node, std::span<double> values) const {
  auto out = values.begin();
  // The arrays are packed back to back; values needs at least restart_size entries.
  for (const std::vector<double>* a : restart_arrays(nodes_(node)))
    out = std::copy(a->begin(), a->end(), out);
}

void LegacyChemistry::restore_state(int node, std::span<const double> values) {
  legacy::chem_node_record& r = nodes_(node);
  auto in = values.begin();
  for (std::vector<double>* a : restart_arrays(r)) {
    std::copy(in, in + static_cast<std::ptrdiff_t>(a->size()), a->begin());
    in += static_cast<std::ptrdiff_t>(a->size());
  }
  // ctot is not saved, so it is rebuilt from the restored concentrations.
  legacy::component_totals(def_, r);
}

void LegacyChemistry::get_com(int, std::string_view, std::span<double> totals) {
  std::fill(totals.begin(), totals.end(), 0.0);
}

void LegacyChemistry::water_com(int, std::string_view, std::span<double> totals) {
  std::fill(totals.begin(), totals.end(), 0.0);
}

void LegacyChemistry::get_der_com(int node, std::string_view group,
                                  std::span<double> derivatives) {
  std::fill(derivatives.begin(), derivatives.end(), 0.0);
  // Only the liquid group has derivatives; any other group leaves all zeros.
  if (group != "liq") return;
  const legacy::chem_node_record& r = nodes_(node);
  const int nc = def_.nc;
  const FView<double, 2> der(derivatives.data(), nc, nc);
  for (int s = 1; s <= def_.ns_total; ++s)
    if (liquid_flags_(s) == 1)
      for (int c = 1; c <= nc; ++c)
        if (def_.comp_phases(c, s) != 0.0) add_conc_derivative(r, s, def_.comp_phases(c, s), c, der);
}

void LegacyChemistry::add_conc_derivative(const legacy::chem_node_record& r, int s, double w,
                                          int c, FView<double, 2> der) const {
  const int nc = def_.nc;
  // Species past nc + nrequi change nothing, as they do not depend on the primaries. Example with
  // nc = 2: species 3 is secondary 1 and adds w times dsec(1, k) to der(c, k).
  if (s <= nc)
    der(c, s) += w;
  else if (s - nc <= def_.nrequi)
    for (int k = 1; k <= nc; ++k) der(c, k) += w * r.dsec(s - nc, k);
}

boundary::LegacyChemRecord LegacyChemistry::legacy_record(int node) {
  // Views into the node's concentrations, the liquid flags and U, valid as long as the records and
  // the definition are left in place.
  return {nodes_(node).conc.values(), liquid_flags_.values(), def_.comp_phases.view()};
}

boundary::LegacyChemRecord LegacyChemistry::legacy_water(int type) {
  // A type outside 1..ntypes throws instead of indexing waters_.
  if (type < 1 || type > def_.ntypes)
    throw std::out_of_range("the boundary water of chemical type " + std::to_string(type) +
                            " is not in " + std::to_string(def_.ntypes) +
                            " types of the initial chemistry file");
  return {waters_(type).values(), liquid_flags_.values(), def_.comp_phases.view()};
}

}  // namespace porvane::chemistry
