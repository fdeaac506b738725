#include "chemistry/runtime_chemistry.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "chemistry/system/chem_equilibrium.hpp"
#include "chemistry/system/chem_writers.hpp"
#include "chemistry/transport/porosity_chem.hpp"

namespace porvane::chemistry {

RuntimeChemistry::~RuntimeChemistry() {
  // The output files of the chemical system are closed with the run's channels.
  if (ch_ != nullptr) chem::ChemSysDestroy(*ch_, sys_);
}

int RuntimeChemistry::ChemSysNumCom(const RunData& rd) {
  return sys_.phases.empty() ? rd.dims.nc : chem::ChemSysNumCom(sys_);
}

void RuntimeChemistry::ChemInit(Channels& ch, const RunData& rd, WorkArrays& wa) {
  ch_ = &ch;
  listing_ = rd.units.genout_unit;
  chem::XmlIo io(ch);
  const int out = listing_;
  chem::ChemInit(io, sys_, local_, nodes_, rd.files.rootname,
                 std::span<const double>(wa.unk).first(static_cast<std::size_t>(rd.dims.numnu)),
                 rd.dims.numnp, rd.dims.ndf, out);
  const int nc = chem::ChemSysNumCom(sys_);
  // The general data counted the components of the same file.
  if (nc != rd.dims.nc)
    fatal_stop(ch, out, {" Error: the chemical system has " + std::to_string(nc) +
                         " transported components where the unknowns were sized for " +
                         std::to_string(rd.dims.nc) + ", stop"});
  names_.clear();
  for (int k = 1; k <= nc; ++k) names_.push_back(sys_.comps(k).name);
}

void RuntimeChemistry::ChemSaveOld(const RunData& rd) { chem::ChemSaveOld(nodes_, 1, rd.dims.numnp); }

void RuntimeChemistry::porosity_update_chem(Channels& ch, const RunData& rd, WorkArrays& wa) {
  chem::transport::update_chem_porosity(ch, rd, wa, [&](std::span<const int> nodes, double) {
    return chem::ChemPorosityChange(nodes_, nodes);
  });
}

void RuntimeChemistry::ChemGetUnknowns(const RunData& rd, WorkArrays& wa, int nc) {
  const int ndf = rd.dims.ndf;
  const auto unk2 = view<2>(wa.unk2, rd.dims.numnu, 3);
  std::vector<double> u(static_cast<std::size_t>(nc));
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    chem::ChemGetUnknowns(u, nodes_(n), 1, nc);
    const idx_t first = static_cast<idx_t>(n - 1) * ndf + ndf - nc;
    for (int c = 1; c <= nc; ++c) unk2(first + c, 1) = u[static_cast<std::size_t>(c - 1)];
  }
}

SpeciationStatus RuntimeChemistry::nodal_speciation(Channels& ch, const RunData& rd,
                                                    WorkArrays& wa) {
  // The components held by immobile phases only take their kinetic source over the step here,
  // at the nodes of the active elements; the transported ones take theirs in the transport
  // equations of those elements.
  try {
    return {chem::nodal_speciation(
        sys_, nodes_,
        std::span<const double>(wa.unk2).first(static_cast<std::size_t>(rd.dims.numnu)),
        rd.dims.numnp, rd.dims.ndf, rd.ts.dtime,
        std::span<const int>(wa.node_activity).first(static_cast<std::size_t>(rd.dims.numnp)))};
  } catch (const RunStop& stop) {
    // The return to the old state failed: the message goes to the listing as well.
    if (stop.file().empty() && !stop.lines().empty())
      fatal_stop(ch, rd.units.genout_unit, stop.lines());
    throw;
  }
}

void RuntimeChemistry::reactive_transport_matrix(Channels& ch, const RunData& rd,
                                                 const TransportArrays& a,
                                                 const TransportElement& e, GlobalMatrix& gm) {
  chem::transport::reactive_transport_matrix(ch, rd, a, e, gm, *this, scratch_);
}

void RuntimeChemistry::node_totals(int node, double, double, chem::transport::NodeTotals& t) {
  const chem::CHEM_T& c = nodes_(node);
  const int nc = t.nc();
  chem::ChemGetCom(t.liq, c, 1, nc, "liq");
  chem::ChemGetCom(t.gas, c, 1, nc, "gas");
  chem::ChemGetCom(t.imm, c, 1, nc, "imm");
  chem::ChemGetOldCom(t.liq_old, c, 1, nc, "liq");
  chem::ChemGetOldCom(t.gas_old, c, 1, nc, "gas");
  chem::ChemGetOldCom(t.imm_old, c, 1, nc, "imm");
  chem::ChemGetDerCom(t.dliq, c, 1, nc, 1, nc, "liq");
  chem::ChemGetDerCom(t.dgas, c, 1, nc, 1, nc, "gas");
  chem::ChemGetDerCom(t.dimm, c, 1, nc, 1, nc, "imm");
  // The kinetic source over the step by the rule with which the speciation advances the
  // immobile-only components (the old rate weighted by 1 - TimeWeight), so that what a
  // mineral of such a component loses the water gains; only the end of the step moves with
  // the unknowns.
  for (int k = 1; k <= nc; ++k)
    t.kin[static_cast<std::size_t>(k - 1)] = chem::step_kinetic_source(sys_.numerics, c.Cur, c.Old, k);
  chem::ChemGetDerCom(t.dkin, c, 1, nc, 1, nc, "kin");
  for (double& d : t.dkin) d *= sys_.numerics.TimeWeight;
}

int RuntimeChemistry::restart_size() const { return chem::ChemStateSize(sys_); }

void RuntimeChemistry::restart_state(int node, std::span<double> values) const {
  chem::ChemStatePack(nodes_(node), values);
}

void RuntimeChemistry::restore_state(int node, std::span<const double> values) {
  chem::ChemStateUnpack(nodes_(node), values);
}

int RuntimeChemistry::num_components() const { return chem::ChemSysNumCom(sys_); }

void RuntimeChemistry::get_com(int node, std::string_view group, std::span<double> totals) {
  chem::ChemGetCom(totals, nodes_(node), 1, num_components(), group);
}

void RuntimeChemistry::get_der_com(int node, std::string_view group,
                                   std::span<double> derivatives) {
  const int nc = num_components();
  chem::ChemGetDerCom(derivatives, nodes_(node), 1, nc, 1, nc, group);
}

void RuntimeChemistry::water_com(int water, std::string_view group, std::span<double> totals) {
  if (water < 1 || water > local_.size())
    fatal_stop(*ch_, listing_,
               {" Error: the boundary water " + std::to_string(water) +
                " of a flux boundary condition is not one of the " +
                std::to_string(local_.size()) + " local chemistries, stop"});
  chem::ChemGetCom(totals, local_(water), 1, num_components(), group);
}

void RuntimeChemistry::post_results(Channels& ch, const RunData& rd, int unit, double time_out) {
  chem::ChemWritePost(ch, unit, sys_, nodes_.values(), 1, rd.dims.numnp, time_out);
}

}  // namespace porvane::chemistry
