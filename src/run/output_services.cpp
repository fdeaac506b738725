// The results output of the run, fed from the run's arrays.
#include "run/output_services.hpp"

#include <algorithm>
#include <utility>

#include "elements/flow_kernels.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/flow_post_update.hpp"
#include "output/head_contours.hpp"
#include "output/output_step.hpp"
#include "output/post_files.hpp"
#include "output/reactions.hpp"
#include "run/flow_services.hpp"
#include "run/time_loop.hpp"

namespace porvane::run {

namespace {

// Clamps a requested length to at least 1, so the buffers sized with it never come out empty. For
// example, numel 0 gives length 1, and so does any negative product.
std::size_t sz(long long n) { return static_cast<std::size_t>(std::max(n, 1LL)); }

// The three selections the post-processing writers need. open_post_files and post_results both
// build them here, so the files opened and the results written into them follow the same choice.
PostSelection post_selection(const RunScalars& sc) {
  return PostSelection{sc.selections.iwrvar, sc.selections.namevar, sc.selections.iwhead};
}

// A two-index view of extents numnu by 3 over u's own storage; nothing is copied, so u must stay
// alive and unresized while the view is read.
FView<const double, 2> unk_levels(const RunData& rd, const std::vector<double>& u) {
  return FView<const double, 2>(u.data(), rd.dims.numnu, 3);
}

// The flux kernels of the element library over the element's shape-function data.
class ShapeFluxKernels : public flow::ElementFluxKernels {
 public:
  // gradn_ views the shape-function data as (ngradn1, ngradn2, numel). ltype_ and nnel_ are
  // references into wa, so the object must not outlive the WorkArrays it was built from. In
  // flow_post_update it lives only for the one call.
  ShapeFluxKernels(const RunData& rd, const WorkArrays& wa, const ElementDims& ed)
      : ndim_(rd.dims.ndim),
        gradn_(view<3>(wa.shpdat, ed.ngradn1, ed.ngradn2, rd.dims.numel)),
        ltype_(wa.ltype),
        nnel_(wa.nnel) {}
  // el counts from 1; the element's node count and type come from the per-element arrays before
  // the Darcy terms, gravity included, are formed into q.
  void darcy_flux(int el, double kr, double mu, double rho, FView<const double, 2> k,
                  FView<const double, 1> grav, FView<const double, 1> u,
                  FView<double, 1> q) const override {
    gravity_flux_terms(ndim_, n(el), element_gradn(gradn_, el), lt(el), kr, mu, rho, k, grav, u, q);
  }
  // q is set to zero over its whole extent before the conductive terms go in, so its result does
  // not depend on what the caller left in q; diffusive_flux passes q on without this clearing.
  void conductive_flux(int el, double lambda, FView<const double, 1> u,
                       FView<double, 1> q) const override {
    for (idx_t i = 1; i <= q.extent(1); ++i) q(i) = 0.0;
    gravity_flux_terms_post(ndim_, n(el), element_gradn(gradn_, el), lt(el), lambda, u, q);
  }
  void diffusive_flux(int el, FView<const double, 2> d, FView<const double, 1> u,
                      FView<double, 1> q) const override {
    flux_terms_post(ndim_, n(el), element_gradn(gradn_, el), lt(el), d, u, q);
  }

 private:
  // Element numbers count from 1: element 1 reads entry 0 of nnel or ltype.
  int n(int el) const { return nnel_[static_cast<std::size_t>(el - 1)]; }
  int lt(int el) const { return ltype_[static_cast<std::size_t>(el - 1)]; }
  int ndim_;
  FView<const double, 3> gradn_;
  const std::vector<int>& ltype_;
  const std::vector<int>& nnel_;
};

}  // namespace

// Non-owning views into wa: coordinates as (ndim, numnp), connectivity as (mnnel, numel), and one
// entry per element for type, node count and material.
MeshRef mesh_ref(const RunData& rd, const WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  MeshRef m;
  m.coord = FView<const double, 2>(wa.coord.data(), d.ndim, d.numnp);
  m.lnods = FView<const int, 2>(wa.lnods.data(), d.mnnel, d.numel);
  m.ltype = FView<const int, 1>(wa.ltype.data(), d.numel);
  m.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  m.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  return m;
}

// iwrres 2 or 3 writes the flavia mesh, 5 or 6 opens the GiD file pairs; any other value opens
// nothing here. Both take the grid mesh derived from the full mesh and the output state.
void open_post_files(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  const int iwrres = rd.info.iwrres;
  const MeshRef grid = grid_mesh(mesh_ref(rd, wa), sc.output);
  if (iwrres == 2 || iwrres == 3) flavia_mesh(ch, rd, sc.output, grid, wa.lnods_view(rd));
  if (iwrres == 5 || iwrres == 6) post_open_files(ch, rd, post_selection(sc), grid);
}

// ed_ is declared before listing_ and post_, so it is already built when they are given its
// address; reordering those members would hand them an uninitialised ElementDims.
RunOutput::RunOutput(const RunData& rd, Services services, const flow::FlowParams& params,
                     flow::LawMemory& laws, boundary::AtmModelState& atm)
    : svc_(services),
      ed_(element_dims(rd)),
      params_(params),
      laws_(laws),
      listing_(&ed_),
      post_(rd, &ed_),
      flavia_(rd),
      cont_flux_(laws),
      tables_(laws, atm) {
  // The products are formed in long long so that large meshes do not overflow int. For example,
  // ndim 2 and numel 100 give 600 values for elem_flux and 800 for elem_flux_nd.
  const Dimensions& d = rd.dims;
  elem_flux.assign(sz(static_cast<long long>(d.ndim) * d.numel * 3), 0.0);
  elem_flux_nd.assign(sz(static_cast<long long>(d.ndim) * d.numel * 4), 0.0);
  root_uptake.assign(sz(d.numnp), 0.0);
}

// Gathers views of the current arrays and hands them, with the shape-function kernels, to the flow
// post-update. The last argument tells it whether this step is an output step, judged from the
// time state against the last written time tlastwr.
void RunOutput::flow_post_update(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  const Dimensions& d = rd.dims;
  flow::PostArrays a;
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.ihysmat = FView<const int, 1>(wa.matflag.data(), d.nummat);
  a.models = &sc.models;
  // The gravity view spans 2*ndim values here, as in write_piezometric_head, while flavia_results
  // and post_results pass only the first ndim.
  a.grav = FView<const double, 1>(wa.grav.data(), 2 * d.ndim);
  a.unk2 = std::span<const double>(wa.unk2.data(), static_cast<std::size_t>(d.numnu));
  a.unk = std::span<const double>(wa.unk.data(), static_cast<std::size_t>(d.numnu));
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.hysnode = view<3>(std::as_const(wa.hysnod), d.nhys[0], d.nhys[1], d.nhys[2]);
  a.elfactor = wa.elfactor_view(rd);
  a.elem_flux = FView<double, 3>(elem_flux.data(), d.ndim, d.numel, 3);
  a.elem_flux_nd = FView<double, 3>(elem_flux_nd.data(), d.ndim, d.numel, 4);
  // Built per call: its references into wa hold only while this call runs.
  const ShapeFluxKernels kernels(rd, wa, ed_);
  flow::flow_post_update(ch, params_, a, kernels, is_output_step(rd.ts, sc.output.tlastwr), laws_);
}

// Feeds the results listing. When the chemistry is coupled (ioptxws 3 or 4), the chemistry's own
// results follow, after the listing.
void RunOutput::write_results(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  const Dimensions& d = rd.dims;
  ListingArrays a;
  a.unk2 = unk_levels(rd, wa.unk2);
  a.unk = unk_levels(rd, wa.unk);
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.stress_ip = FView<const double, 3>(wa.stress_new.data(), d.nstress, d.mnval, d.nelstr);
  a.hvar = FView<const double, 3>(wa.hvar_view(rd));
  a.elem_flux = FView<const double, 3>(elem_flux.data(), d.ndim, d.numel, 3);
  a.ipweight = view<2>(std::as_const(wa.ipvol), d.mnval, d.numel);
  a.pfd = FView<const double, 2>(wa.pfd_view(rd));
  a.ifdnode = FView<const int, 2>(wa.ifdnode_view(rd));
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  a.nvalel = FView<const int, 1>(wa.nvalel.data(), d.numel);
  a.ltype = FView<const int, 1>(wa.ltype.data(), d.numel);
  // The nodal label count is kept within 0 to 100: 120 gives 100 labels, and -1 gives none.
  const int nlab = std::max(0, std::min<int>(sc.grid.nodal_label_count, 100));
  a.nodal_labels = std::span<const std::string>(sc.grid.nodal_labels.data(), static_cast<std::size_t>(nlab));
  a.elem_labels = sc.grid.elem_labels;
  a.element_dims = &ed_;
  a.gradn = view<3>(std::as_const(wa.shpdat), ed_.ngradn1, ed_.ngradn2, d.numel);
  porvane::write_results(ch, rd, sc.selections, sc.output, a, listing_, update_threads(rd));
  if (chemistry_coupled(rd)) svc_.chemistry.write_results(ch, rd, wa);
}

// The continuous flux table reads the boundary areas as (nfdtype + nfluxtype, numnp), the same
// layout distribute_bc fills. The chemistry service and its component names are attached only when
// it is coupled.
void RunOutput::write_cont_flux(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                                LoopArrays& la) {
  const Dimensions& d = rd.dims;
  ContFluxArrays a;
  a.ifluxnode = FView<const int, 2>(wa.ifluxnode_view(rd));
  a.pflux = wa.pflux_view(rd);
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  a.nvalel = FView<const int, 1>(wa.nvalel.data(), d.numel);
  a.ltype = FView<const int, 1>(wa.ltype.data(), d.numel);
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.models = &sc.models;
  a.gpweight = view<2>(std::as_const(wa.ipvol), d.mnval, d.numel);
  a.nodeval = la.nodwidth;
  a.volnode = std::span<const double>(wa.nodvol.data(), static_cast<std::size_t>(d.numnp));
  a.bcarea = FView<const double, 2>(wa.bcnodq.data(), d.nfdtype + d.nfluxtype, d.numnp);
  a.coord = FView<const double, 2>(wa.coord.data(), d.ndim, d.numnp);
  a.unk = unk_levels(rd, wa.unk);
  a.unk2 = unk_levels(rd, wa.unk2);
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.pl_interval = la.plfix;
  // The boundary function table is taken as present only when its unit is nonzero; times in it are
  // scaled by the current time factor and printed in the general output unit.
  a.bcf = boundary::BcfTable{rd.units.bcf_unit != 0, FView<const double, 2>(wa.tbcf_view(rd)),
                             d.ncolbcf, d.nrowbcf, rd.ts.facttime, rd.units.genout_unit};
  if (chemistry_coupled(rd)) {
    a.chemistry = &svc_.chemistry;
    a.component_names = svc_.chemistry.component_names();
  }
  porvane::write_cont_flux(ch, rd, sc.selections, sc.output, a, cont_flux_);
}

// One set of views shared by the boundary and root flow tables, so both read the same state of the
// same step.
FlowTableArrays RunOutput::flow_table_arrays(const RunData& rd, WorkArrays& wa,
                                             const RunScalars& sc, LoopArrays& la) const {
  const Dimensions& d = rd.dims;
  FlowTableArrays a;
  a.ifluxnode = FView<const int, 2>(wa.ifluxnode_view(rd));
  a.pflux = FView<const double, 2>(wa.pflux_view(rd));
  a.unk2 = unk_levels(rd, wa.unk2);
  a.unk = unk_levels(rd, wa.unk);
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.dist = FView<const double, 2>(wa.bcnodq.data(), d.nfdtype + d.nfluxtype, d.numnp);
  a.atmdata = FView<const double, 2>(wa.atmdata_view(rd));
  a.active = la.active_flag;
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.models = &sc.models;
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.elfactor = wa.elfactor_view(rd);
  a.ihysmat = std::span<const int>(wa.matflag.data(), static_cast<std::size_t>(d.nummat));
  a.hysnode = view<3>(std::as_const(wa.hysnod), d.nhys[0], d.nhys[1], d.nhys[2]);
  return a;
}

void RunOutput::write_boundary_flows(Channels& ch, const RunData& rd, WorkArrays& wa,
                                     RunScalars& sc, LoopArrays& la) {
  porvane::write_boundary_flows(ch, rd, sc.selections, sc.output, flow_table_arrays(rd, wa, sc, la), tables_);
}

// root_uptake goes in writable, numnp long; post_results later passes the same buffer on
// read-only.
void RunOutput::write_root_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                                 LoopArrays& la) {
  porvane::write_root_flows(ch, rd, sc.selections, sc.output, flow_table_arrays(rd, wa, sc, la), tables_,
                            std::span<double>(root_uptake.data(), static_cast<std::size_t>(rd.dims.numnp)));
}

// The label names are copied on the first call that finds nodal_names_ empty and kept from then
// on, so later changes to the grid labels are not seen. With no nodal labels the copy is simply
// repeated on each call.
void RunOutput::flavia_results(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                               int nhalve) {
  const Dimensions& d = rd.dims;
  if (nodal_names_.empty()) {
    const int nlab = std::max(0, std::min<int>(sc.grid.nodal_label_count, 100));
    nodal_names_.assign(sc.grid.nodal_labels.begin(), sc.grid.nodal_labels.begin() + nlab);
    element_names_.assign(sc.grid.elem_labels.begin(), sc.grid.elem_labels.end());
  }
  FlaviaArrays a;
  a.unk2 = std::span<const double>(wa.unk2.data(), static_cast<std::size_t>(d.numnu));
  a.stress_ip = FView<const double, 3>(wa.stress_new.data(), d.nstress, d.mnval, d.nelstr);
  a.hvar = FView<const double, 3>(wa.hvar_view(rd));
  a.elem_flux = FView<const double, 3>(elem_flux.data(), d.ndim, d.numel, 3);
  a.mesh = mesh_ref(rd, wa);
  a.grav = std::span<const double>(wa.grav.data(), static_cast<std::size_t>(d.ndim));
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.nvalel = FView<const int, 1>(wa.nvalel.data(), d.numel);
  a.ipweight = view<2>(std::as_const(wa.ipvol), d.mnval, d.numel);
  a.nodal_names = nodal_names_;
  a.element_names = element_names_;
  a.nhalve = nhalve;
  a.iwhead = sc.selections.iwhead;
  porvane::flavia_results(ch, rd, sc.output, a, flavia_, update_threads(rd));
}

// With ioptxws 3 the secondary species (those after the nc components) are copied into
// secondary_conc_, one column per species. For example, 10 species with nc 4 give 6 columns of
// numnp values. The buffer is resized on each call.
void RunOutput::post_results(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                             int root_uptake_flag) {
  const Dimensions& d = rd.dims;
  PostArrays a;
  a.unk2 = std::span<const double>(wa.unk2.data(), static_cast<std::size_t>(d.numnu));
  a.stress_ip = FView<const double, 3>(wa.stress_new.data(), d.nstress, d.mnval, d.nelstr);
  a.hvar = FView<const double, 3>(wa.hvar_view(rd));
  a.elem_flux = FView<const double, 3>(elem_flux.data(), d.ndim, d.numel, 3);
  a.elem_flux_nd = FView<const double, 3>(elem_flux_nd.data(), d.ndim, d.numel, 4);
  a.mesh = mesh_ref(rd, wa);
  a.grav = std::span<const double>(wa.grav.data(), static_cast<std::size_t>(d.ndim));
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.nvalel = FView<const int, 1>(wa.nvalel.data(), d.numel);
  a.itycl = FView<const int, 2>(wa.itycl_view(rd));
  a.models = &sc.models;
  a.element_dims = &ed_;
  a.gradn = view<3>(std::as_const(wa.shpdat), ed_.ngradn1, ed_.ngradn2, d.numel);
  a.root_uptake = std::span<const double>(root_uptake.data(), static_cast<std::size_t>(d.numnp));
  a.root_uptake_flag = root_uptake_flag;
  const chemistry::ChemistryService& chem = svc_.chemistry;
  const int nc = rd.dims.nc, nsec = rd.opts.ioptxws == 3 ? chem.num_species() - nc : 0;
  // With nsec 0, as for any other option, a.secondary_conc keeps its default.
  if (nsec > 0) {
    secondary_conc_.resize(static_cast<std::size_t>(d.numnp) * nsec);
    const FView<double, 2> c(secondary_conc_.data(), d.numnp, nsec);
    for (int j = 1; j <= nsec; ++j)
      for (int n = 1; n <= d.numnp; ++n) c(n, j) = chem.species_concentration(n, nc + j);
    a.secondary_conc = FView<const double, 2>(c);
  }
  // With ioptxws 4 the chemistry writes its own results through this callback. It captures by
  // reference, so it is valid only until porvane::post_results returns.
  if (rd.opts.ioptxws == 4)
    a.system_chemistry = [&](int unit, double time_out) {
      svc_.chemistry.post_results(ch, rd, unit, time_out);
    };
  porvane::post_results(ch, rd, post_selection(sc), sc.output, a, post_);
}

// The mechanics' reactions are viewed as (numnp, ndf). The continuous reaction table is written
// before the per-node reactions, both from the same gathered views.
void RunOutput::write_reactions(Channels& ch, const RunData& rd, WorkArrays& wa,
                                const RunScalars& sc, const LoopArrays& la) {
  const Dimensions& d = rd.dims;
  ReactionArrays a;
  a.ifdnode = FView<const int, 2>(wa.ifdnode_view(rd));
  a.pfd = FView<const double, 2>(wa.pfd_view(rd));
  a.unk = unk_levels(rd, wa.unk);
  a.unk2 = unk_levels(rd, wa.unk2);
  a.bcarea = FView<const double, 2>(wa.bcnodq.data(), d.nfdtype + d.nfluxtype, d.numnp);
  a.coord = FView<const double, 2>(wa.coord.data(), d.ndim, d.numnp);
  a.active = FView<const int, 1>(la.active_flag.data(), d.numnp);
  a.reacnode = FView<const double, 2>(svc_.mechanics.reactions().data(), d.numnp, d.ndf);
  write_cont_react(ch, rd, sc.selections, sc.output, a);
  write_react_nodes(ch, rd, sc.selections, sc.output, a);
}

// The piezometric head is formed from the current unknowns, the nodal dependent values, gravity
// (2*ndim values) and the coordinates.
void RunOutput::write_piezometric_head(Channels& ch, const RunData& rd, WorkArrays& wa,
                                       RunScalars& sc) {
  const Dimensions& d = rd.dims;
  HeadArrays a;
  a.unk2 = unk_levels(rd, wa.unk2);
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.grav = std::span<const double>(wa.grav.data(), static_cast<std::size_t>(2 * d.ndim));
  a.coord = FView<const double, 2>(wa.coord.data(), d.ndim, d.numnp);
  porvane::write_piezometric_head(ch, rd, sc.selections, sc.output, a);
}

}  // namespace porvane::run
