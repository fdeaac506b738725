// Per-step element and node updates of the porosity, and the solid-loss source.
#include "flow/porosity_updates.hpp"

#include <algorithm>
#include <cmath>

#include "elements/mech_kernels.hpp"
#include "elements/strains.hpp"
#include "flow/law_frame.hpp"
#include "flow/phase_properties.hpp"

namespace porvane::flow {

namespace {

// Unknown f of node n in a column of unk or unk2 (counted from 0).
std::size_t unknown(const RunData& rd, int n, int f) {
  // Flat 0-based index (n-1)*ndf + f - 1, formed in long long; e.g. ndf = 3, node 2 and unknown 1
  // give 3.
  return static_cast<std::size_t>(static_cast<long long>(n - 1) * rd.dims.ndf + f - 1);
}

// Sum of the element's integration-point volumes over its nvalel points.
double element_volume(const RunData& rd, const WorkArrays& wa, int e) {
  const auto ipvol = view<2>(wa.ipvol, rd.dims.mnval, rd.dims.numel);
  double v = 0.0;
  for (int p = 1; p <= wa.nvalel[static_cast<std::size_t>(e - 1)]; ++p) v += ipvol(p, e);
  return v;
}

// The averaged strain of element e from the nodal displacements u (unk2 - unk for the step,
// or unk alone), and its directional strain along the element's direction.
struct StrainMeasures {
  double volumetric = 0.0;
  double directional = 0.0;
};

StrainMeasures element_strain(Channels& ch, const RunData& rd, WorkArrays& wa, PorosityScratch& s,
                              const ElementDims& d, int e, bool increment) {
  StrainMeasures r;
  const int lt = wa.ltype[static_cast<std::size_t>(e - 1)];
  // Element type 8 returns zero strains.
  if (lt == 8) return r;
  const int n = wa.nnel[static_cast<std::size_t>(e - 1)];
  const int npts = wa.nvalel[static_cast<std::size_t>(e - 1)];
  const int ndim = rd.dims.ndim;
  const auto lnods = wa.lnods_view(rd);
  const auto gradn = view<3>(wa.shpdat, rd.dims.nshp, rd.dims.nshpip, rd.dims.numel);
  const FView<const double, 3> gradn_c(gradn);
  FView<double, 3> bmat(s.strain.bmat.data(), d.nbrows, d.ndim * d.mnnel, d.mnval);
  FView<double, 1> ue(s.strain.ue.data(), d.ndim * d.mnnel);
  for (int k = 1; k <= n; ++k) {
    const int g = lnods(k, e);
    // The element's node numbers are left in wk06 as a side effect.
    wa.wk06[static_cast<std::size_t>(k - 1)] = g;
    for (int a = 1; a <= ndim; ++a) {
      const std::size_t i = unknown(rd, g, a);
      // The increment over the step is unk2 - unk; otherwise the total in unk is used.
      ue((k - 1) * ndim + a) = increment ? wa.unk2[i] - wa.unk[i] : wa.unk[i];
    }
  }
  const auto gradn_e = element_gradn(gradn_c, e);
  // The types whose strain comes from stored strain-displacement matrices (with their N/r
  // rows in axisymmetry).
  if ((ndim == 3 && (lt == 3 || lt == 33)) ||
      (ndim == 2 && (lt == 2 || lt == 5 || lt == 9 || lt == 12)))
    shape_ni_over_r(d, ch, n, npts, gradn_e, lt, bmat);
  // Strains are averaged over the integration points before the measures are taken.
  std::fill(s.mean.begin(), s.mean.end(), 0.0);
  FView<double, 1> eps(s.eps.data(), nstress);
  for (int p = 1; p <= npts; ++p) {
    std::fill(s.eps.begin(), s.eps.end(), 0.0);
    calc_strain(d, n, gradn_column(gradn_e, p), lt, ue, eps,
                bmat_point(FView<const double, 3>(bmat), p));
    for (int i = 0; i < nstress; ++i) s.mean[static_cast<std::size_t>(i)] += s.eps[static_cast<std::size_t>(i)];
  }
  if (npts > 0)
    for (double& x : s.mean) x /= npts;
  const auto& m = s.mean;
  // The volumetric strain is the sum of the first three averaged components.
  r.volumetric = m[0] + m[1] + m[2];
  const auto eldir = view<2>(wa.eldir, ndim, rd.dims.numel);
  if (ndim <= 2) {
    const double theta = eldir(1, e);
    // Normal strain along theta less a right angle: eps1 cos^2 + eps4 sin cos + eps2 sin^2.
    const double sn = std::sin(theta - 1.5708), cs = std::cos(theta - 1.5708);
    r.directional = (m[0] * cs + m[3] * sn) * cs + m[1] * sn * sn;
  } else {
    double rot[36] = {};
    // In 3D, row 3 of the 6x6 strain rotation gives the normal strain along the element's rotated
    // third axis.
    rot_strain_matrix(FView<double, 2>(rot, 6, 6), eldir(1, e), eldir(2, e));
    const FView<double, 2> R(rot, 6, 6);
    for (int j = 1; j <= 6; ++j) r.directional += R(3, j) * m[static_cast<std::size_t>(j - 1)];
  }
  return r;
}

// Average over the nodes of element e of the value at position pos of their unknowns in u,
// or the constant when that variable is not solved.
double nodal_mean(const RunData& rd, const WorkArrays& wa, const std::vector<double>& u, int e,
                  bool solved, int pos, double constant) {
  // An unsolved variable, an unset position or an element without nodes yields the constant.
  if (!solved || pos <= 0) return constant;
  const auto lnods = view<2>(wa.lnods, rd.dims.mnnel, rd.dims.numel);
  const int n = wa.nnel[static_cast<std::size_t>(e - 1)];
  double s = 0.0;
  for (int k = 1; k <= n; ++k) s += u[unknown(rd, lnods(k, e), pos)];
  return n > 0 ? s / n : constant;
}

}  // namespace

// The copy at iordpor+1 is the reference porosity for the step's updates and for the
// changed-porosity test.
void save_porosity(const RunData& rd, WorkArrays& wa) {
  const int ip = rd.seq.iordpor;
  // Without porosity storage every porosity update returns at once.
  if (ip <= 0) return;
  const auto depve = wa.depve_view(rd);
  for (int e = 1; e <= rd.dims.numel; ++e) depve(ip + 1, e) = depve(ip, e);
}

void mech_porosity_update(Channels& ch, const RunData& rd, WorkArrays& wa,
                          const MaterialModelSet& models, PorosityScratch& s) {
  const int ip = rd.seq.iordpor;
  if (ip <= 0) return;
  const Options& o = rd.opts;
  const ElementDims d = element_dims(rd);
  const auto depve = wa.depve_view(rd);
  const auto stress = wa.stress_view(rd);
  const auto strwk = view<3>(wa.strwk, rd.dims.nstress, rd.dims.mnval, rd.dims.nelstr);
  const double eps_t = rd.ts.epsilon;
  const bool precipitation = o.iupdpor == 1 && (o.ioptxws == 1 || o.ioptxhl == 1);
  for (int e = 1; e <= rd.dims.numel; ++e) {
    const MaterialModels& mm = models.material(wa.imatel[static_cast<std::size_t>(e - 1)]);
    const int lt = wa.ltype[static_cast<std::size_t>(e - 1)];
    // Removed construction elements and element types 16 and 9 keep their porosity.
    if (mm.construction.removed() || lt == 16 || lt == 9) continue;
    const double phi0 = depve(ip + 1, e);

    // Change of the solid density over the step.
    double h = 0.0;
    // The solid-density term is skipped when porosity follows precipitation, and for elements
    // beyond nelstr, which have no stored stress.
    if (!precipitation && e <= rd.dims.nelstr) {
      const int npts = wa.nvalel[static_cast<std::size_t>(e - 1)];
      double s0 = 0.0, s1 = 0.0;
      for (int p = 1; p <= npts; ++p)
        for (int i = 1; i <= std::min(3, rd.dims.nstress); ++i) {
          s0 += stress(i, p, e, 1);
          s1 += strwk(i, p, e);
        }
      // The mean of the first three stress components over points and directions, taken from
      // stress at the start and from strwk at the end.
      s0 = npts > 0 ? s0 / 3 / npts : 0.0;
      s1 = npts > 0 ? s1 / 3 / npts : 0.0;
      // The nodal averages come from unk at the start and from unk2 at the end, or are the
      // constants when the variable is not solved.
      const double t0 = nodal_mean(rd, wa, wa.unk, e, o.iopttemp == 1, rd.seq.iordt, rd.info.tcons);
      const double t1 = nodal_mean(rd, wa, wa.unk2, e, o.iopttemp == 1, rd.seq.iordt, rd.info.tcons);
      const double pl0 = nodal_mean(rd, wa, wa.unk, e, o.ioptpl == 1, rd.seq.iordpl, rd.info.plcons);
      const double pl1 = nodal_mean(rd, wa, wa.unk2, e, o.ioptpl == 1, rd.seq.iordpl, rd.info.plcons);
      const double pg0 = nodal_mean(rd, wa, wa.unk, e, o.ioptpg == 1, rd.seq.iordpg, rd.info.pgcons);
      const double pg1 = nodal_mean(rd, wa, wa.unk2, e, o.ioptpg == 1, rd.seq.iordpg, rd.info.pgcons);
      if (o.iopttemp == 1 || o.ioptpl == 1 || o.ioptpg == 1) {
        const LawParams col = mm.solid.p;
        SolidRequest req;
        req.value_only = true;
        // Both densities are taken at the starting porosity phi0.
        const double rho0 = flow::solid_density(col, {t0, s0, 0.0, pg0, pl0, phi0}, req).rho;
        const double rho1 = flow::solid_density(col, {t1, s1, 0.0, pg1, pl1, phi0}, req).rho;
        // The density is weighted by the time weight epsilon between the start and end values.
        const double den = rho0 * (1.0 - eps_t) + rho1 * eps_t;
        // A zero solid density leaves nothing to weight the change by.
        if (den != 0.0) h = (rho1 - rho0) * (1.0 - phi0) / den;
      }
    }

    const StrainMeasures st = element_strain(ch, rd, wa, s, d, e, true);
    // iordpor+2 accumulates the directional strain over the steps.
    depve(ip + 2, e) += st.directional;
    const double mv = st.volumetric;
    // e.g. h = 0, phi0 = 0.3, eps = 1 and mv = 0.01 give 0.31/1.01 ≈ 0.3069.
    const double phi_star = (h + phi0 + (1.0 - (1.0 - eps_t) * phi0) * mv) / (mv * eps_t + 1.0);
    // Only the stored porosity is floored; the accumulated change below uses the unfloored
    // phi_star.
    depve(ip, e) = std::max(phi_star, mm.permeability.min_porosity);
    // An element without solid has no relative change to accumulate.
    if (phi0 != 1.0) depve(ip + 3, e) += (phi_star - phi0) / (1.0 - phi0);
  }
}

// Nodal rates in poresrc are shared among their elements by weights (phi0 V/n)^20 for negative
// rates and ((1 - phi0) V/n)^20 for positive ones. Nearly all of a rate goes to the element with
// the most pore or solid volume: pore volumes 1 and 1.1 give weights 1 and 6.73, shares 0.13 and
// 0.87.
void precip_porosity_update(const RunData& rd, WorkArrays& wa, const MaterialModelSet& models) {
  const int ip = rd.seq.iordpor;
  if (ip <= 0) return;
  const int numnp = rd.dims.numnp, numel = rd.dims.numel;
  const auto depve = wa.depve_view(rd);
  auto min_porosity = [&](int e) {
    return models.material(wa.imatel[static_cast<std::size_t>(e - 1)]).permeability.min_porosity;
  };
  const auto lnods = view<2>(wa.lnods, rd.dims.mnnel, numel);
  const auto w = view<2>(wa.nodvol, numnp, 3);  // columns 2 and 3: the weight sums
  std::span<int> count(wa.wk17);               // elements of every node that take part
  auto takes_part = [&](int e) { return wa.ltype[static_cast<std::size_t>(e - 1)] != 9; };
  auto weights = [&](int e, double& w1, double& w2, double& v) {
    const int n = wa.nnel[static_cast<std::size_t>(e - 1)];
    v = element_volume(rd, wa, e);
    const double per_node = n > 0 ? v / n : 0.0;
    const double phi0 = depve(ip + 1, e);
    w1 = std::pow(phi0 * per_node, 20);
    w2 = std::pow((1.0 - phi0) * per_node, 20);
  };

  // With iflag4 = 1, every participating element is first raised to its minimum porosity.
  if (rd.opts.iflag4 == 1)
    for (int e = 1; e <= numel; ++e)
      if (takes_part(e))
        depve(ip, e) = std::max(depve(ip, e), min_porosity(e));

  // The weight sums and node counts restart at zero on each call.
  for (int k = 1; k <= numnp; ++k) {
    w(k, 2) = 0.0;
    w(k, 3) = 0.0;
    count[static_cast<std::size_t>(k - 1)] = 0;
  }
  // The first pass sums the weights at each node; the second uses them to split each node's rate.
  for (int e = 1; e <= numel; ++e) {
    if (!takes_part(e)) continue;
    double w1, w2, v;
    weights(e, w1, w2, v);
    for (int i = 1; i <= wa.nnel[static_cast<std::size_t>(e - 1)]; ++i) {
      const int k = lnods(i, e);
      w(k, 2) += w1;
      w(k, 3) += w2;
      ++count[static_cast<std::size_t>(k - 1)];
    }
  }
  for (int e = 1; e <= numel; ++e) {
    if (!takes_part(e)) continue;
    double w1, w2, v;
    weights(e, w1, w2, v);
    double sum = 0.0;
    for (int i = 1; i <= wa.nnel[static_cast<std::size_t>(e - 1)]; ++i) {
      const int k = lnods(i, e);
      const double a = wa.poresrc[static_cast<std::size_t>(k - 1)];
      if (a == 0.0) continue;
      const double we = a < 0.0 ? w1 : w2;
      const double wsum = a < 0.0 ? w(k, 2) : w(k, 3);
      // Every element of the node without weight (no pores, no solid or no volume): the
      // node's rate is shared equally among them.
      const double f = wsum > 0.0 ? we / wsum : 1.0 / count[static_cast<std::size_t>(k - 1)];
      sum += a * f;
    }
    const double phimin = min_porosity(e);
    // An element without volume takes no share of a volume rate.
    const double dphi = v > 0.0 ? sum * rd.ts.dtime / v : 0.0;
    const double phi1 = depve(ip, e) + dphi;
    // The result stays between the minimum porosity and 0.9; when the minimum lies above phi1 it
    // wins, even above 0.9.
    depve(ip, e) = phimin > phi1 ? phimin : std::min(0.9, phi1);
    // porrate keeps the rate per volume without dtime.
    wa.porrate[static_cast<std::size_t>(e - 1)] = v > 0.0 ? sum / v : 0.0;
  }
}

// Adds the total directional strain from unk (not an increment) to iordpor+2.
void first_step_strain(Channels& ch, const RunData& rd, WorkArrays& wa,
                       const MaterialModelSet& models, PorosityScratch& s) {
  const int ip = rd.seq.iordpor;
  if (ip <= 0) return;
  const ElementDims d = element_dims(rd);
  const auto depve = wa.depve_view(rd);
  for (int e = 1; e <= rd.dims.numel; ++e) {
    if (models.material(wa.imatel[static_cast<std::size_t>(e - 1)]).construction.removed()) continue;
    depve(ip + 2, e) += element_strain(ch, rd, wa, s, d, e, false).directional;
  }
}

void solid_loss_terms(const RunData& rd, WorkArrays& wa, const MaterialModelSet& models,
                      std::span<double> grhs) {
  const Options& o = rd.opts;
  const StoragePositions& sq = rd.seq;
  const auto depve = wa.depve_view(rd);
  const auto depvn = wa.depvn_view(rd);
  const auto lnods = view<2>(wa.lnods, rd.dims.mnnel, rd.dims.numel);
  // The source terms use the end-of-step time.
  const double t = rd.ts.time + rd.ts.dtime;
  for (int e = 1; e <= rd.dims.numel; ++e) {
    const MaterialModels& mm = models.material(wa.imatel[static_cast<std::size_t>(e - 1)]);
    const SolidLossModel& loss = mm.solid_loss;
    if (!loss.active()) continue;
    const double k = loss.rate, g = loss.gas, q = loss.heat;
    const double rhos = mm.solid.density;  // positive: the model set refuses other values
    // The loss rate amount k exp(-k t) decays with rate constant k; j converts it to a solid
    // volume rate.
    const double rate = loss.amount * k * std::exp(-k * t);
    const double j = rate / rhos;
    const double gas = g * rate, heat = q * rate;
    const int n = wa.nnel[static_cast<std::size_t>(e - 1)];
    if (n <= 0) continue;
    double sl = 0.0, rhog = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (sq.iordsl > 0) sl += depve(sq.iordsl + i - 1, e);
      // sl averages n element values stored from iordsl; rhog averages component 2 of depvn at
      // iordrhog over the nodes.
      if (sq.iordrhog > 0 && sq.nvdvn >= 2) rhog += depvn(2, sq.iordrhog, lnods(i, e));
    }
    sl /= n;
    rhog /= n;
    const double phi = sq.iordpor > 0 ? depve(sq.iordpor, e) : 0.0;
    // c weights the solid term by 1000 rhos (1 - phi) and the liquid term by 4.18e6 sl phi.
    const double c = 1000.0 * rhos * (1.0 - phi) + 4.18e6 * sl * phi;
    // Each node receives an equal share V/n of the element's source.
    const double share = element_volume(rd, wa, e) / n;
    for (int i = 1; i <= n; ++i) {
      const int node = lnods(i, e);
      // The gas equation gains the released gas, less the gas that fills the freed volume; the
      // liquid loses 1000 sl j; the heat gains the release, less j c.
      if (o.ioptpg == 1) grhs[unknown(rd, node, sq.iordpg)] += gas * share - (1.0 - sl) * rhog * j * share;
      if (o.ioptpl == 1) grhs[unknown(rd, node, sq.iordpl)] -= 1000.0 * sl * j * share;
      if (o.iopttemp == 1) grhs[unknown(rd, node, sq.iordt)] += heat * share - j * c * share;
    }
  }
}

void solid_loss_porosity(const RunData& rd, WorkArrays& wa, const MaterialModelSet& models) {
  const int ip = rd.seq.iordpor;
  if (ip <= 0) return;
  const auto depve = wa.depve_view(rd);
  const double t = rd.ts.time;
  for (int e = 1; e <= rd.dims.numel; ++e) {
    const MaterialModels& mm = models.material(wa.imatel[static_cast<std::size_t>(e - 1)]);
    const SolidLossModel& loss = mm.solid_loss;
    if (!loss.active()) continue;
    const double k = loss.rate;
    // The porosity grows by the solid volume lost, taken at the start-of-step time, whereas the
    // source terms use the end of the step.
    depve(ip, e) += rd.ts.dtime * loss.amount * k * std::exp(-k * t) / mm.solid.density;
  }
}

}  // namespace porvane::flow
