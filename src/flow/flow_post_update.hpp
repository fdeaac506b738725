// Flux vectors of every element after a converged step, for the results output: advective
// liquid and gas fluxes and the conductive heat flux (elem_flux), and the non-advective fluxes
// of dissolved air, vapour, heat and solute by diffusion and dispersion (elem_flux_nd).  The
// laws are re-evaluated at the element's time-weighted state; nothing else is stored.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "flow/flow_laws.hpp"
#include "flow/flow_params.hpp"
#include "flow/material_models.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

// The element kernels the fluxes are formed with (the element library provides them over the
// element's shape-function data; each writes an element-constant vector q of ndim values).
class ElementFluxKernels {
 public:
  virtual ~ElementFluxKernels() = default;
  // Darcy flux q = -(kr/mu) K (grad u - rho g) of element el from its nodal pressures u.
  virtual void darcy_flux(int el, double kr, double mu, double rho, FView<const double, 2> k,
                          FView<const double, 1> grav, FView<const double, 1> u,
                          FView<double, 1> q) const = 0;
  // Conductive flux q = -lambda grad u from the nodal temperatures u.
  virtual void conductive_flux(int el, double lambda, FView<const double, 1> u,
                               FView<double, 1> q) const = 0;
  // Diffusive flux q = -D grad u from the nodal values u.
  virtual void diffusive_flux(int el, FView<const double, 2> d, FView<const double, 1> u,
                              FView<double, 1> q) const = 0;
};

struct PostArrays {
  FView<const int, 2> lnods;        // (mnnel, numel)
  FView<const int, 1> nnel;         // (numel)
  FView<const int, 1> imatel;       // (numel)
  FView<const int, 1> ihysmat;      // (nummat)
  const MaterialModelSet* models = nullptr;  // the models of the materials (required)
  FView<const double, 1> grav;      // (2 ndim): values ndim + 1 .. 2 ndim the gravity vector
  std::span<const double> unk2;     // current nodal unknowns
  std::span<const double> unk;      // nodal unknowns at the start of the step
  FView<const double, 3> depvn;     // (nvdvn, ndvn, numnp)
  FView<const double, 2> depve;     // (ndve, numel)
  FView<const double, 3> hysnode;   // (4, numnp, nummat)
  FView<const double, 2> elfactor;  // (ndim + 3, numel)
  FView<double, 3> elem_flux;       // (ndim, numel, 3)
  FView<double, 3> elem_flux_nd;    // (ndim, numel, 4)
};

// Recomputes the flux vectors of every element when output_step is true (the answer of the
// output-step rule for this step); returns at once otherwise.  Elements whose construction
// switch (ICL 50) is -1 are skipped and keep their vectors; ICL 50 modes 1 and 2 ramp the
// gravity over the interval.  The hysteresis state is read, not changed.
void flow_post_update(Channels& ch, const FlowParams& prm, const PostArrays& a,
                      const ElementFluxKernels& kernels, bool output_step, LawMemory& mem);

}  // namespace porvane::flow
