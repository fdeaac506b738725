// The chemistry as the rest of the program sees it: the start-up of the chemical system, the
// save and restore of the old state, the component unknowns in and out, the speciation of
// every node, the porosity change of the reactions, the component totals of the boundary
// waters, the element terms of the reactive transport and the chemistry's own output.  The
// run creates one service and hands it by reference to the assembly, the boundary terms and
// the output block; the chemistries of the nodes and waters are the service's own state.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "boundary/bc_chemistry.hpp"
#include "chemistry/transport/transport_element.hpp"
#include "flow/element_state.hpp"

namespace porvane {
class GlobalMatrix;
}

namespace porvane::chemistry {

// What the speciation of every node reports to the run control.
struct SpeciationStatus {
  int fail = 0;  // 1: a node did not converge (the step is repeated with a smaller dtime)
};

// The element and the arrays of the component transport terms.
using chem::transport::TransportArrays;
using chem::transport::TransportElement;

class ChemistryService : public boundary::BoundaryChemistry {
 public:
  // Start-up: the number of components of the chemical system, the runtime chemistry
  // (ioptxws = 4) and the text-format chemistry (ioptxws = 3).
  virtual int ChemSysNumCom(const RunData& rd) = 0;
  virtual void ChemInit(Channels& ch, const RunData& rd, WorkArrays& wa) = 0;
  virtual void init_chem_dat(Channels& ch, const RunData& rd, WorkArrays& wa) = 0;

  // The old state of every node, saved at the first pass of a step.
  virtual void ChemSaveOld(const RunData& rd) = 0;
  virtual void chem_save_old_text(const RunData& rd) = 0;

  // Component unknowns: from the chemistries into unk2 (the last nc unknowns of every node),
  // and the primary species of the text-format chemistry to and from the unknowns.
  virtual void ChemGetUnknowns(const RunData& rd, WorkArrays& wa, int nc) = 0;
  virtual void gather_primaries(const RunData& rd, WorkArrays& wa) = 0;
  virtual void scatter_primaries(const RunData& rd, WorkArrays& wa) = 0;
  virtual void ionic_strength(const RunData& rd, WorkArrays& wa) = 0;

  // Speciation of every node at the current iterate.
  virtual SpeciationStatus nodal_speciation(Channels& ch, const RunData& rd, WorkArrays& wa) = 0;

  // Porosity change of the reactions after a converged step (iupdpor = 3); a porosity that
  // reaches 1 stops the run.
  virtual void porosity_update_chem(Channels& ch, const RunData& rd, WorkArrays& wa) = 0;

  // Component transport and reaction terms of one element (ioptxws 3 or 4).
  virtual void reactive_transport_matrix(Channels& ch, const RunData& rd, const TransportArrays& a,
                                         const TransportElement& e, GlobalMatrix& gm) = 0;

  // Names of the components (the columns of the boundary-flow tables).
  virtual std::span<const std::string> component_names() const = 0;

  // The species of the text-format chemistry at the nodes, for its post-processing results:
  // their number (components first; 0 for the other chemistries) and the concentration of
  // species s (1..num_species) at a node.
  virtual int num_species() const = 0;
  virtual double species_concentration(int node, int s) const = 0;

  // The chemistry's own results of an output step: its text listing, and its blocks of the
  // post-processing results (ioptxws = 4, the Concentration result selected), which go to the
  // results channel unit at the output time time_out (the time in output units).
  virtual void write_results(Channels& ch, const RunData& rd, WorkArrays& wa) = 0;
  virtual void post_results(Channels& ch, const RunData& rd, int unit, double time_out) = 0;

  // The salt of the liquid that the chemistry carries (ioptxhl = 2): the nodal chemistry values
  // of the salt over the last step and their descriptor, as the salt updates of the flow read
  // them (flow::nodal_salt_from_elem, flow::salt_elem_accum); false when it carries none.
  virtual bool salt_values(std::vector<double>& x, std::vector<int>& desc) const {
    (void)x, (void)desc;
    return false;
  }

  // The state a restart file keeps beside the nodal unknowns: values per node (0: none), the
  // values of a node (1..numnp), and the node's state set back from them.
  virtual int restart_size() const = 0;
  virtual void restart_state(int node, std::span<double> values) const = 0;
  virtual void restore_state(int node, std::span<const double> values) = 0;
};

// The chemistry of a build without a chemical system: the component count of the general
// data, no species, no terms and no output.
class NoChemistry : public ChemistryService {
 public:
  int ChemSysNumCom(const RunData& rd) override;
  void ChemInit(Channels&, const RunData&, WorkArrays&) override {}
  void init_chem_dat(Channels&, const RunData&, WorkArrays&) override {}
  void ChemSaveOld(const RunData&) override {}
  void chem_save_old_text(const RunData&) override {}
  void ChemGetUnknowns(const RunData&, WorkArrays&, int) override {}
  void gather_primaries(const RunData&, WorkArrays&) override {}
  void scatter_primaries(const RunData&, WorkArrays&) override {}
  void ionic_strength(const RunData&, WorkArrays&) override {}
  SpeciationStatus nodal_speciation(Channels&, const RunData&, WorkArrays&) override { return {}; }
  void porosity_update_chem(Channels&, const RunData&, WorkArrays&) override {}
  void reactive_transport_matrix(Channels&, const RunData&, const TransportArrays&,
                                 const TransportElement&, GlobalMatrix&) override {}
  std::span<const std::string> component_names() const override { return {}; }
  int num_species() const override { return 0; }
  double species_concentration(int, int) const override { return 0.0; }
  void write_results(Channels&, const RunData&, WorkArrays&) override {}
  void post_results(Channels&, const RunData&, int, double) override {}
  int restart_size() const override { return 0; }
  void restart_state(int, std::span<double>) const override {}
  void restore_state(int, std::span<const double>) override {}

  // Boundary waters: no components to carry.
  int num_components() const override { return nc_; }
  void get_com(int, std::string_view, std::span<double> totals) override;
  void get_der_com(int, std::string_view, std::span<double> derivatives) override;
  void water_com(int, std::string_view, std::span<double> totals) override;
  boundary::LegacyChemRecord legacy_record(int) override { return {}; }
  boundary::LegacyChemRecord legacy_water(int) override { return {}; }

 private:
  int nc_ = 0;  // components counted by ChemSysNumCom
};

}  // namespace porvane::chemistry
