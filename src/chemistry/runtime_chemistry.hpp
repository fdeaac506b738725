// The chemistry of the chemical-system file (ioptxws = 4) behind the chemistry service: the
// chemical system of <root>_ChemSys.xml, the local chemistries of <root>_LocalChem.xml and
// one chemistry per node, started from the local chemistry each node names; the old state
// saved at the first pass of a step, the component unknowns handed to the nodes, every node
// speciated at every pass (a node that fails returns all of them to their old states and the
// step is repeated), the component totals of the nodes and of the boundary waters (a flux
// type's water is the local chemistry of that index) for the flux boundary
// conditions, and the state of the nodes for the restart file.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "chemistry/chemistry_service.hpp"
#include "chemistry/system/node_chem.hpp"

namespace porvane::chemistry {

class RuntimeChemistry final : public ChemistryService, private chem::transport::ComponentTotals {
 public:
  RuntimeChemistry() = default;
  RuntimeChemistry(const RuntimeChemistry&) = delete;  // the chemistries point at the system
  RuntimeChemistry& operator=(const RuntimeChemistry&) = delete;
  ~RuntimeChemistry() override;

  int ChemSysNumCom(const RunData& rd) override;
  void ChemInit(Channels& ch, const RunData& rd, WorkArrays& wa) override;
  void init_chem_dat(Channels&, const RunData&, WorkArrays&) override {}
  void ChemSaveOld(const RunData& rd) override;
  void chem_save_old_text(const RunData&) override {}
  // The last nc unknowns of every node in unk2 from the node's chemistry.
  void ChemGetUnknowns(const RunData& rd, WorkArrays& wa, int nc) override;
  void gather_primaries(const RunData&, WorkArrays&) override {}
  void scatter_primaries(const RunData&, WorkArrays&) override {}
  void ionic_strength(const RunData&, WorkArrays&) override {}
  SpeciationStatus nodal_speciation(Channels& ch, const RunData& rd, WorkArrays& wa) override;
  void porosity_update_chem(Channels& ch, const RunData& rd, WorkArrays& wa) override;
  // The component transport terms of one element, from the totals of the node chemistries.
  void reactive_transport_matrix(Channels& ch, const RunData& rd, const TransportArrays& a,
                                 const TransportElement& e, GlobalMatrix& gm) override;
  std::span<const std::string> component_names() const override { return names_; }
  int num_species() const override { return 0; }
  double species_concentration(int, int) const override { return 0.0; }
  void write_results(Channels&, const RunData&, WorkArrays&) override {}
  // The nodal blocks of the chemistry in the post-processing results, at the Concentration
  // result of an output time.
  void post_results(Channels& ch, const RunData& rd, int unit, double time_out) override;
  int restart_size() const override;
  void restart_state(int node, std::span<double> values) const override;
  void restore_state(int node, std::span<const double> values) override;

  int num_components() const override;
  void get_com(int node, std::string_view group, std::span<double> totals) override;
  void get_der_com(int node, std::string_view group, std::span<double> derivatives) override;
  void water_com(int water, std::string_view group, std::span<double> totals) override;
  boundary::LegacyChemRecord legacy_record(int) override { return {}; }
  boundary::LegacyChemRecord legacy_water(int) override { return {}; }

  // The chemistries of the nodes, node n at position n - 1, and their chemical system.
  std::span<const chem::CHEM_T> node_chemistries() const { return nodes_.values(); }
  const chem::CHEMSYS_T& chemical_system() const { return sys_; }
  // The local chemistries of the input, local chemistry i at position i - 1.
  std::span<const chem::CHEM_T> local_chemistries() const { return local_.values(); }

 private:
  // The totals of the groups "liq", "gas", "imm" and the kinetic source "kin" of a node's
  // chemistry, now and at the start of the step, with their derivatives.
  void node_totals(int node, double porosity, double porosity_old,
                   chem::transport::NodeTotals& t) override;

  Channels* ch_ = nullptr;  // the run's channels: the output files of the system, the listing
  int listing_ = 0;
  chem::CHEMSYS_T sys_;
  chem::ChemList<chem::CHEM_T> local_;  // INITCHEM
  chem::ChemList<chem::CHEM_T> nodes_;  // LOCALCHEM
  std::vector<std::string> names_;     // of the transported components
  chem::transport::TransportScratch scratch_;
};

}  // namespace porvane::chemistry
