// Gas-phase nodal flows of the coupling exchange.
#include "flow/gas_phase_flows.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/channels.hpp"
#include "elements/flow_kernels.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/hysteresis.hpp"
#include "flow/phase_properties.hpp"

namespace porvane {

namespace {

using flow::LawParams;
using flow::LawRequest;
using flow::LawValue;

// Molar masses in kg/mol; the two loops at the end divide the kg/s sums by them, so qwnode ends in
// moles of water per second and qanode in moles of air per second.
constexpr double water_molar_mass = 0.018;
constexpr double air_molar_mass = 0.02895;
// Scales the air part of the diffusive flow so that, after the division by air_molar_mass,
// molar_ratio * sa / 0.02895 equals sa / 0.018, the same number of moles the vapour term gets from
// water_molar_mass.
constexpr double molar_ratio = 1.6083333333333334;  // 0.02895 / 0.018

}  // namespace

// Each buffer is sized for the largest element (mnnel nodes, mnval points), so one scratch serves
// every element; gradprod keeps at least one pair block even when npairs is zero.
GasPhaseScratch::GasPhaseScratch(const ElementDims& d, flow::LawMemory& law_memory)
    : gradprod(static_cast<size_t>(d.ndim) * d.ndim * std::max(d.npairs, 1) * d.mnval, 0.0),
      bmat(static_cast<size_t>(d.nbrows) * d.ndim * d.mnnel * d.mnval, 0.0),
      c(static_cast<size_t>(d.mnnel) * d.mnnel, 0.0), y(d.mnnel, 0.0), g(d.mnnel, 0.0),
      k(static_cast<size_t>(d.ndim) * d.ndim, 0.0), dten(static_cast<size_t>(d.ndim) * d.ndim, 0.0),
      q(d.ndim, 0.0), nodal_sl(4 * static_cast<size_t>(d.mnnel), 0.0),
      nodal_p(2 * static_cast<size_t>(d.mnnel), 0.0), pgth(d.mnnel, 0.0), xth(d.mnnel, 0.0),
      laws(law_memory) {}

// Per element the steps run in order: mean state, gradient products, densities, saturations
// (writing depve and hysteresis values), storage, relative permeabilities, then advection and
// vapour diffusion. The unit conversion runs once after all elements, so qwnode and qanode must
// hold kg/s sums on entry.
void gas_phase_flows(Channels& ch, const RunData& rd, const flow::FlowParams& params,
                     const GasPhaseArrays& a, GasPhaseScratch& sc, std::span<double> qwnode,
                     std::span<double> qanode) {
  const ElementDims& d = params.ed;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const int ndim = rd.dims.ndim;
  const double eps = rd.ts.epsilon, th = info.theta, dt = rd.ts.dtime;
  // Values only: the laws are asked for no derivatives.
  flow::FlowParams fp = params;
  // The copy fp carries the value-only switch into rel_perm_elem while the caller's params stay
  // unchanged.
  fp.ivalueonly = 1;
  const LawRequest vo = LawRequest::values();
  // req follows the solved unknowns and is passed only to retention_curve; the other laws get vo.
  const LawRequest req = LawRequest::from_options(o.ioptpl, o.ioptpg, o.iopttemp);
  const flow::LawOptions lopt{o.ioptpc, o.iflag2, o.iflag4};
  FView<double, 3> gradprod(sc.gradprod.data(), ndim * ndim, std::max(d.npairs, 1), d.mnval);
  FView<double, 3> bmat(sc.bmat.data(), d.nbrows, d.ndim * d.mnnel, d.mnval);
  FView<double, 2> K(sc.k.data(), ndim, ndim), D(sc.dten.data(), ndim, ndim);
  FView<double, 1> qv(sc.q.data(), ndim);
  // grav holds 2 ndim values; the view starts at offset ndim, so only the second half is read.
  FView<const double, 1> gvec(a.grav.data() + ndim, ndim);  // the gravity as read
  const flow::SharedModels& m1 = a.models->shared();

  for (int e = 1; e <= rd.dims.numel; ++e) {
    // The element and its volume (the points of a type-7 element weighed by their node's
    // factor).
    const int lt = a.ltype(e), m = a.imatel(e), nn = a.nnel(e), np = a.nvalel(e);
    if (nn < 1) continue;  // an element without nodes has no state
    const flow::MaterialModels& mm = a.models->material(m);
    double vol = 0.0;
    for (int k = 1; k <= np; ++k) {
      // For a type-7 element a point counts only when its index is a node of the element listed in
      // nodfac; points past nn or nodes outside nodfac add zero.
      if (lt == 7) {
        const int node = k <= nn ? a.lnods(k, e) : 0;
        vol += node >= 1 && node <= static_cast<int>(a.nodfac.size())
                   ? a.ipvol(k, e) * a.nodfac[node - 1]
                   : 0.0;
      } else {
        vol += a.ipvol(k, e);
      }
    }
    // Element state at t + epsilon dt.
    auto mean = [&](int pos, double constant, bool solved) {
      // An unsolved unknown gives its constant; otherwise the node means at the two states are
      // blended by eps, so eps = 1 gives the mean of unk2 and eps = 0.5 the midpoint of both
      // means. nn is at least 1 here by the skip above.
      if (!solved) return constant;
      double s0 = 0.0, s1 = 0.0;
      for (int i = 1; i <= nn; ++i) {
        s0 += nodal_unknown(rd, a.unk, a.lnods(i, e), pos);
        s1 += nodal_unknown(rd, a.unk2, a.lnods(i, e), pos);
      }
      return (1.0 - eps) * s0 / nn + eps * s1 / nn;
    };
    const double pl = mean(q.iordpl, info.plcons, o.ioptpl == 1);
    double pg = mean(q.iordpg, info.pgcons, o.ioptpg == 1);
    const double t = mean(q.iordt, info.tcons, o.iopttemp == 1);
    // With ioptpc = 1 the laws take pl + pg as the liquid pressure; pls is what the density and
    // retention laws get.
    const double pls = o.ioptpc == 1 ? pl + pg : pl;
    // Gradient products of the element's points.
    const auto gradn_e = element_gradn(a.gradn, e);
    const auto volgp_e = element_volgp(a.ipvol, e);
    shape_functions_ip(d, ch, nn, np, gradn_e, volgp_e, lt, gradprod, bmat);
    // Salt, vapour and gas densities.
    double w = 0.0;
    // Dissolved salt: solubility at t for ioptxhl = 1, the element's stored value for ioptxhl = 2,
    // zero otherwise.
    if (o.ioptxhl == 1) w = flow::salt_solubility(t, o.iflag4, vo).value;
    else if (o.ioptxhl == 2) w = a.depve(q.iordxhle, e);
    flow::SaltInput salt{w, 0.0, 0.0};
    LawValue rhov, rhoa;
    // Vapour density only when a vapour mass fraction is stored; otherwise rhov keeps its default
    // and x below is zero.
    if (q.iordxwg != 0) {
      flow::SaltInput vs = salt;
      // For ioptxhl = 2 the vapour pressure takes the negated next depve entry in place of the
      // salt value.
      if (o.ioptxhl == 2) vs.w = -a.depve(q.iordxhle + 1, e);
      const LawValue pv = flow::vapour_pressure(t, vs, vo);
      const double rhol =
          flow::liquid_density(ch, m1.liquid_density_variant, m1.liquid_density, t, pls, salt, vo)
              .value;
      rhov = flow::psychrometric_law(pls, pg, t, pv, rhol, vo, lopt);
    }
    if (q.iordrhog != 0)
      rhoa = flow::gas_density(m1.gas_density_variant, m1.gas_density, pg, t, rhov, vo, 0.0,
                               sc.laws.gas);
    const double x = q.iordxwg != 0 ? flow::vapour_mass_fraction(rhov, rhoa, 0.0, vo).value : 0.0;
    const double rhog = q.iordrhog != 0 ? flow::gas_density_sum(rhov, rhoa, 0.0, true).value : 0.0;
    // Element saturation, with the element's retention factors.
    const double phi = a.depve(q.iordpor, e);
    std::array<double, flow::mpar> p6buf{};
    // Retention parameters of this element, adjusted by its elanis factors, with p6buf as their
    // storage.
    const LawParams p6 = mm.retention.for_element(a.elanis, ndim, e, p6buf);
    // The hysteretic branch needs the states of every node and element; a run whose storage
    // holds none (hysteresis not switched on) uses the closed-form curve.
    const bool states = a.hysnode.extent(1) >= 4 && a.hysnode.extent(2) >= rd.dims.numnp &&
                        a.hysnode.extent(3) >= m && a.hyselem.extent(1) >= 4 &&
                        a.hyselem.extent(2) >= e;
    // Hysteresis applies only when the storage checks pass and material m is flagged in ihysmat; a
    // material index past ihysmat counts as off.
    const int hyst =
        states && m <= static_cast<int>(a.ihysmat.size()) && a.ihysmat[m - 1] == 1 ? 1 : 0;
    const int v6 = mm.retention.variant;
    const LawParams q66 = mm.retention.q;
    const int pc1 = o.ioptpc == 1 ? 1 : 0;
    flow::RetentionInput in{pls, pg, t, phi, salt};
    flow::HystSet eset;
    if (hyst) eset = {a.hyselem(1, e), a.hyselem(2, e), a.hyselem(3, e), a.hyselem(4, e)};
    LawValue sle = flow::retention_curve(ch, hyst, v6, p6, q66, in, req, pc1,
                                         sc.laws.retention, hyst ? &eset : nullptr);
    // Only values 2 and 4 of the element's state are written back; values 1 and 3 stay as read.
    if (hyst) {
      a.hyselem(2, e) = eset.s_last;
      a.hyselem(4, e) = eset.sl_last;
    }
    // The element saturation goes into the place just after the nn node saturations.
    a.depve(q.iordsl + nn, e) = sle.value;
    // Storage of vapour and air in the gas-filled pores, node by node.
    const double c = dt > 0.0 ? phi * vol / (nn * dt) : 0.0;
    double sum = 0.0;
    // Cleared per element because only ioptpc -4 to -2 fill it, and rel_perm_elem reads 4 nn
    // values.
    std::fill(sc.nodal_sl.begin(), sc.nodal_sl.end(), 0.0);
    for (int i = 1; i <= nn; ++i) {
      const int n = a.lnods(i, e);
      const double pl_s = nodal_unknown(rd, a.unk, n, q.iordpl), pl_e = nodal_unknown(rd, a.unk2, n, q.iordpl);
      const double pg_s = o.ioptpg == 1 ? nodal_unknown(rd, a.unk, n, q.iordpg) : info.pgcons;
      const double pg_e = o.ioptpg == 1 ? nodal_unknown(rd, a.unk2, n, q.iordpg) : info.pgcons;
      const double t_e = o.iopttemp == 1 ? nodal_unknown(rd, a.unk2, n, q.iordt) : info.tcons;
      const double x1 = q.iordxwg != 0 ? a.depvn(1, q.iordxwg, n) : 0.0;
      const double x2 = q.iordxwg != 0 ? a.depvn(2, q.iordxwg, n) : 0.0;
      const double w2 = q.iordxhl != 0 ? a.depvn(2, q.iordxhl, n) : 0.0;
      const double rg1 = q.iordrhog != 0 ? a.depvn(1, q.iordrhog, n) : 0.0;
      const double rg2 = q.iordrhog != 0 ? a.depvn(2, q.iordrhog, n) : 0.0;
      // The node's start-of-step saturation as stored in the element; the end value sln comes from
      // the retention curve with the node's own state and salt w2.
      const double sls = a.depve(q.iordsl + i - 1, e);
      flow::RetentionInput ni{o.ioptpc == 1 ? pl_e + pg_e : pl_e, pg_e, t_e, phi,
                              flow::SaltInput{w2, 0.0, 0.0}};
      (void)pg_s;
      (void)pl_s;
      flow::HystSet nset;
      if (hyst) nset = {a.hysnode(1, n, m), a.hysnode(2, n, m), a.hysnode(3, n, m), a.hysnode(4, n, m)};
      const double sln = flow::retention_curve(ch, hyst, v6, p6, q66, ni, req, pc1,
                                               sc.laws.retention, hyst ? &nset : nullptr)
                             .value;
      // As for the element, only values 2 and 4 of the node's state for material m are written
      // back.
      if (hyst) {
        a.hysnode(2, n, m) = nset.s_last;
        a.hysnode(4, n, m) = nset.sl_last;
      }
      // Change of vapour mass in the gas-filled pores, rho_g x (1 - Sl) at the end minus at the
      // start, times c; it is subtracted, so stored vapour growing means water leaving the node.
      qwnode[n - 1] -= c * (rg2 * x2 * (1.0 - sln) - rg1 * x1 * (1.0 - sls));
      // Air storage only when the gas pressure is solved; otherwise qanode gets no storage term.
      if (o.ioptpg == 1)
        qanode[n - 1] -= c * (rg2 * (1.0 - x2) * (1.0 - sln) - rg1 * (1.0 - x1) * (1.0 - sls));
      // eps-weighted node saturation; sum feeds the element mean stored after the loop.
      const double slw = eps * sln + (1.0 - eps) * sls;
      sum += slw;
      // Nodal saturations are handed to the relative permeabilities only for ioptpc -4 to -2;
      // otherwise they stay zero.
      if (o.ioptpc >= -4 && o.ioptpc <= -2) sc.nodal_sl[i - 1] = slw;
      // nodal_p holds the end-state liquid pressures of all nodes first, then the gas pressures.
      sc.nodal_p[i - 1] = pl_e;
      sc.nodal_p[nn + i - 1] = pg_e;
    }
    // Mean saturation and relative permeabilities.
    const double slm = sum / nn;
    a.depve(q.iordsl + nn + 1, e) = slm;
    // For ioptpc -2 and -1 the node mean replaces the element saturation, and that value also
    // drives the vapour diffusion below.
    if (o.ioptpc == -2 || o.ioptpc == -1) sle.value = slm;
    LawValue krl, krg;
    flow::rel_perm_elem(fp, mm.liquid_relperm, mm.gas_relperm, nn, sle,
                        std::span<const double>(sc.nodal_sl.data(), 4 * static_cast<size_t>(nn)),
                        std::span<const double>(sc.nodal_p.data(), 2 * static_cast<size_t>(nn)), krl,
                        krg);
    // Summed products, permeability tensor and the conductance matrix.
    if (np >= 2) sum_gradprod_blocks(gradprod, np);
    std::fill(sc.k.begin(), sc.k.end(), 0.0);
    {
      // The permeability is stored as the upper triangle: one value in 1D, three (xx, xy, yy) in
      // 2D, six (xx, xy, yy, xz, yz, zz) in 3D, mirrored so K is symmetric.
      const int p0 = q.iordperm;
      if (ndim == 1) {
        K(1, 1) = a.depve(p0, e);
      } else {
        K(1, 1) = a.depve(p0, e);
        K(1, 2) = K(2, 1) = a.depve(p0 + 1, e);
        K(2, 2) = a.depve(p0 + 2, e);
        if (ndim == 3) {
          K(1, 3) = K(3, 1) = a.depve(p0 + 3, e);
          K(2, 3) = K(3, 2) = a.depve(p0 + 4, e);
          K(3, 3) = a.depve(p0 + 5, e);
        }
      }
    }
    const FView<const double, 2> block1(&gradprod(1, 1, 1), ndim * ndim, gradprod.extent(2));
    FView<double, 2> C(sc.c.data(), nn, nn);
    std::fill(sc.c.begin(), sc.c.end(), 0.0);
    conductance_matrix(ndim, nn, FView<const double, 2>(K), block1, C);
    for (int j = 1; j <= nn; ++j) {
      const int n = a.lnods(j, e);
      // Gas pressures weighted by theta, unlike the eps-weighted state used for the laws.
      sc.pgth[j - 1] = o.ioptpg == 1 ? (1.0 - th) * nodal_unknown(rd, a.unk, n, q.iordpg) +
                                           th * nodal_unknown(rd, a.unk2, n, q.iordpg)
                                     : info.pgcons;
    }
    const FView<const double, 1> pgth(sc.pgth.data(), nn);
    // Advection with the Darcy flow of the gas.
    double mug = 1.0;
    const bool advect = o.ioptpg == 1 && krg.value > 0.0;
    if (advect) {
      FView<double, 1> G(sc.g.data(), nn);
      std::fill(sc.g.begin(), sc.g.end(), 0.0);
      gravity_vector(ndim, nn, gradn_e, lt, volgp_e, FView<const double, 2>(K), gvec, G, np);
      double km = 1.0;
      // Geometric mean of the diagonal of K, which the viscosity law takes together with krg:
      // diagonals 4 and 9 give km = 6.
      for (int i = 1; i <= ndim; ++i) km *= K(i, i);
      km = std::pow(km, 1.0 / ndim);
      mug = flow::gas_viscosity(m1.gas_viscosity_variant, m1.gas_viscosity, t, pg, km * krg.value, vo)
                .value;
      // aa and vv split the gas mass mobility into its air share (1 - x) and vapour share x.
      const double aa = krg.value * rhog * (1.0 - x) / mug;
      const double vv = krg.value * rhog * x / mug;
      for (int i = 1; i <= nn; ++i) {
        double yi = 0.0;
        for (int j = 1; j <= nn; ++j) yi += C(i, j) * pgth(j);
        const int n = a.lnods(i, e);
        // C pgth is the pressure-gradient part and rhog G the gravity part of the Darcy flow.
        qanode[n - 1] -= aa * yi + rhog * aa * G(i);
        qwnode[n - 1] -= vv * yi + rhog * vv * G(i);
      }
    }
    // Vapour diffusion and dispersion, with the opposite molar flow of air.
    if (q.iordxwg != 0) {
      std::fill(sc.dten.begin(), sc.dten.end(), 0.0);
      const flow::DispersionModel& disp = mm.dispersion;
      // Mechanical dispersion only with gas advection and a dispersion switched on; otherwise D
      // stays zero and only molecular diffusion remains.
      if (advect && (disp.liquid() || disp.gas_own())) {
        std::fill(sc.q.begin(), sc.q.end(), 0.0);
        gravity_flux_terms(ndim, nn, gradn_e, lt, krg.value, mug, rhog, FView<const double, 2>(K),
                           gvec, pgth, qv);
        double qn = 0.0;
        dispersion_tensor(ndim, disp.gas_long_used(), disp.gas_trans_used(), D,
                          FView<const double, 1>(qv), qn);
      }
      const double dv = flow::vapour_diffusion(mm.diffusion.vapour_variant, mm.diffusion.vapour, pg,
                                               t, sle.value, phi, vo)
                            .value;
      // D becomes rhog times the dispersion plus an isotropic diffusion phi dv (1 - Sl) rhog on
      // the diagonal.
      for (int i = 1; i <= ndim; ++i)
        for (int j = 1; j <= ndim; ++j)
          D(i, j) = rhog * D(i, j) + (i == j ? phi * dv * (1.0 - sle.value) * rhog : 0.0);
      // C is cleared and rebuilt, so the Darcy conductance is no longer available after this.
      std::fill(sc.c.begin(), sc.c.end(), 0.0);
      conductance_matrix(ndim, nn, FView<const double, 2>(D), block1, C);
      for (int j = 1; j <= nn; ++j) {
        const int n = a.lnods(j, e);
        // theta-weighted vapour mass fractions of the nodes.
        sc.xth[j - 1] = (1.0 - th) * a.depvn(1, q.iordxwg, n) + th * a.depvn(2, q.iordxwg, n);
      }
      for (int i = 1; i <= nn; ++i) {
        double sx = 0.0, sa = 0.0;
        for (int j = 1; j <= nn; ++j) {
          sx += C(i, j) * sc.xth[j - 1];
          // sa is driven by the air fraction 1 - x and enters qanode scaled by molar_ratio.
          sa += C(i, j) * (1.0 - sc.xth[j - 1]);
        }
        const int n = a.lnods(i, e);
        qwnode[n - 1] -= sx;
        if (o.ioptpg == 1) qanode[n - 1] -= molar_ratio * sa;
      }
    }
  }
  // qwnode and qanode are converted whole, including values that were in them on entry.
  for (double& v : qwnode) v /= water_molar_mass;
  for (double& v : qanode) v /= air_molar_mass;
}

}  // namespace porvane
