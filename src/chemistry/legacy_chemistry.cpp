#include "chemistry/legacy_chemistry.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "chemistry/legacy/initial_concentrations.hpp"
#include "chemistry/legacy/ionic_strength.hpp"
#include "chemistry/legacy/transport_coupling.hpp"

namespace porvane::chemistry {

namespace legacy = chem::legacy;

int LegacyChemistry::ChemSysNumCom(const RunData& rd) { return rd.dims.nc; }

void LegacyChemistry::init_chem_dat(Channels& ch, const RunData& rd, WorkArrays& wa) {
  const int listing = rd.units.genout_unit;
  const std::span<const double> values = std::span<const double>(wa.unk).first(
      static_cast<std::size_t>(rd.dims.numnu));
  legacy::init_chem_dat(ch, def_, nodes_, rd.dims.numnp, rd.dims.ndf, values, rd.files.rootname);
  if (rd.opts.ioptdispl == 1) {
    legacy::check_ionic_strength_room(ch, listing, rd.dims.nhv);
    legacy::liquid_phase_for_ionic_strength(ch, listing, def_);
  }
  work_ = std::make_unique<legacy::SpeciationWork>(def_);
  names_.clear();
  for (const legacy::phase_record& p : def_.phases)
    for (const legacy::species_record& s : p.species) names_.push_back(s.name_species);
  names_.resize(static_cast<std::size_t>(def_.nc));  // the primaries are species 1..nc
  liquid_flags_ = FArray<int, 1>(def_.ns_total);
  for (int i = 1; i <= def_.ns_total; ++i)
    liquid_flags_(i) = def_.isphase(i) == legacy::class_liquid ? 1 : 0;
  waters_ = FArray<FArray<double, 1>, 1>(def_.ntypes,
                                         FArray<double, 1>(def_.ns_total));
  for (int t = 1; t <= def_.ntypes; ++t)
    for (int i = 1; i <= def_.ns_total; ++i) waters_(t)(i) = def_.concini(t, i);
}

void LegacyChemistry::chem_save_old_text(const RunData&) {
  for (legacy::chem_node_record& n : nodes_.values()) {
    n.conc_old = n.conc;
    n.ctot_old = n.ctot;
  }
}

void LegacyChemistry::gather_primaries(const RunData& rd, WorkArrays& wa) {
  for (std::vector<double>* unk : {&wa.unk, &wa.unk2})
    legacy::gather_primaries(def_, nodes_,
                             std::span<double>(*unk).first(static_cast<std::size_t>(rd.dims.numnu)),
                             rd.dims.numnp, rd.dims.ndf);
}

void LegacyChemistry::scatter_primaries(const RunData& rd, WorkArrays& wa) {
  legacy::scatter_primaries(
      def_, nodes_, std::span<const double>(wa.unk2).first(static_cast<std::size_t>(rd.dims.numnu)),
      rd.dims.numnp, rd.dims.ndf, *work_);
}

void LegacyChemistry::ionic_strength(const RunData& rd, WorkArrays& wa) {
  const legacy::phase_record* liquid = def_.liquid_phase();
  if (liquid == nullptr) return;  // refused at start-up when displacements are solved
  const int numel = rd.dims.numel;
  const legacy::ElementTables el{
      wa.lnods_view(rd), FView<const int, 1>(wa.nnel.data(), numel),
      FView<const int, 1>(wa.nvalel.data(), numel), FView<const int, 1>(wa.imatel.data(), numel),
      wa.itycl_view(rd)};
  legacy::ionic_strength(*liquid, nodes_, el, wa.hvar_view(rd));
}

void LegacyChemistry::get_com(int, std::string_view, std::span<double> totals) {
  std::fill(totals.begin(), totals.end(), 0.0);
}

void LegacyChemistry::water_com(int, std::string_view, std::span<double> totals) {
  std::fill(totals.begin(), totals.end(), 0.0);
}

void LegacyChemistry::get_der_com(int, std::string_view, std::span<double> derivatives) {
  std::fill(derivatives.begin(), derivatives.end(), 0.0);
}

boundary::LegacyChemRecord LegacyChemistry::legacy_record(int node) {
  return {nodes_(node).conc.values(), liquid_flags_.values(), def_.comp_phases.view()};
}

boundary::LegacyChemRecord LegacyChemistry::legacy_water(int type) {
  if (type < 1 || type > def_.ntypes)
    throw std::out_of_range("the boundary water of chemical type " + std::to_string(type) +
                            " is not in " + std::to_string(def_.ntypes) +
                            " types of the initial chemistry file");
  return {waters_(type).values(), liquid_flags_.values(), def_.comp_phases.view()};
}

}  // namespace porvane::chemistry
