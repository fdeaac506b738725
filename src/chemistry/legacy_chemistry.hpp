// The text-format chemistry (ioptxws = 3) behind the chemistry service: its definition and
// node records, started from <root>_chem.dat and <root>_chem_ini.dat, the old state of every
// step, the primary concentrations to and from the nodal unknowns with the speciation of every
// node, the ionic strength handed to the mechanics, and the species records of the nodes and of
// the boundary waters (the chemical types) for the flux boundary conditions.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chemistry/chemistry_service.hpp"
#include "chemistry/legacy/chem_def.hpp"
#include "chemistry/legacy/node_equilibrium.hpp"

namespace porvane::chemistry {

class LegacyChemistry final : public ChemistryService, private chem::transport::ComponentTotals {
 public:
  int ChemSysNumCom(const RunData& rd) override;
  void ChemInit(Channels&, const RunData&, WorkArrays&) override {}
  void init_chem_dat(Channels& ch, const RunData& rd, WorkArrays& wa) override;
  void ChemSaveOld(const RunData&) override {}
  void chem_save_old_text(const RunData& rd) override;
  void ChemGetUnknowns(const RunData&, WorkArrays&, int) override {}
  // Both arrays of nodal unknowns (unk and unk2) take the primary concentrations.
  void gather_primaries(const RunData& rd, WorkArrays& wa) override;
  void scatter_primaries(const RunData& rd, WorkArrays& wa) override;
  void ionic_strength(const RunData& rd, WorkArrays& wa) override;
  SpeciationStatus nodal_speciation(Channels&, const RunData&, WorkArrays&) override { return {}; }
  void porosity_update_chem(Channels& ch, const RunData& rd, WorkArrays& wa) override;
  // The component transport terms of one element from the species of the node records, with
  // the sources of the kinetic reactions (their rates kept in the records' rkin).
  void reactive_transport_matrix(Channels& ch, const RunData& rd, const TransportArrays& a,
                                 const TransportElement& e, GlobalMatrix& gm) override;
  // The names of the primary species, one per component.
  std::span<const std::string> component_names() const override { return names_; }
  int num_species() const override { return def_.ns_total; }
  double species_concentration(int node, int s) const override { return nodes_(node).conc(s); }
  void write_results(Channels&, const RunData&, WorkArrays&) override {}
  void post_results(Channels&, const RunData&, int, double) override {}
  // The state a continued run needs beside the primary concentrations: the concentrations of
  // every species, the rates of the kinetic reactions and the derivatives of the secondary
  // concentrations (kept by a node whose speciation is skipped) of the node.
  // The liquid taken as a sodium chloride solution of the molality of its species.
  bool salt_values(std::vector<double>& x, std::vector<int>& desc) const override;
  int restart_size() const override {
    return def_.ns_total + def_.nrkin + def_.nrequi * def_.nc;
  }
  void restart_state(int node, std::span<double> values) const override;
  void restore_state(int node, std::span<const double> values) override;

  int num_components() const override { return def_.nc; }
  void get_com(int, std::string_view, std::span<double> totals) override;
  // "liq": the derivatives of the liquid totals of the node, U times the concentrations of the
  // species of the liquid class (per kg of water), with respect to its primary concentrations,
  // through the secondaries; nothing for the other groups.
  void get_der_com(int node, std::string_view group, std::span<double> derivatives) override;
  void water_com(int, std::string_view, std::span<double> totals) override;
  boundary::LegacyChemRecord legacy_record(int node) override;
  boundary::LegacyChemRecord legacy_water(int type) override;

  const chem::legacy::chem_def& definition() const { return def_; }
  const chem::legacy::chem_nodes_t& nodes() const { return nodes_; }

 private:
  // The totals of the liquid, gas and solid species of a node record (per unit volume of the
  // liquid, of the gas and of the medium), with their derivatives with respect to the primary
  // concentrations: species k (1..nc) is the primary of unknown k, species nc + j the j-th
  // secondary.
  void node_totals(int node, double porosity, double porosity_old,
                   chem::transport::NodeTotals& t) override;
  // The rates of the kinetic reactions at the element's nodes and the component sources they
  // give; a kinetic reaction without both a positive and a negative coefficient stops the run.
  bool element_sources(Channels& ch, const RunData& rd, const TransportElement& e,
                       std::span<const double> sl_old, FView<double, 2> q) override;
  // Adds w times the derivative of species s of node record r with respect to the node's
  // unknowns to row c of der (nc, nc): species k (1..nc) is the primary of unknown k, species
  // nc + j the j-th secondary, which follows them through dsec.
  void add_conc_derivative(const chem::legacy::chem_node_record& r, int s, double w, int c,
                           FView<double, 2> der) const;

  chem::legacy::chem_def def_;
  chem::legacy::chem_nodes_t nodes_;
  std::unique_ptr<chem::legacy::SpeciationWork> work_;
  std::vector<std::string> names_;
  FArray<int, 1> liquid_flags_;  // 1 for the species of the liquid class
  // The concentrations of every chemical type, the waters of the flux boundary conditions.
  FArray<FArray<double, 1>, 1> waters_;
  chem::transport::TransportScratch scratch_;
  std::vector<double> sigma_, species_rates_;  // mean stress of the element, rates of the species
  std::vector<std::pair<int, int>> pairs_;  // dissolved species and mineral of each kinetic reaction
};

}  // namespace porvane::chemistry
