/*
 * Derives per-point post quantities: the stress invariants p, J and Lode angle, and effective
 * stresses built from element-mean pore pressures and each material's models. Both functions clear
 * their whole output first and bound the element and point loops by the output's extents.
 */
#include "output/post_derived.hpp"

#include <algorithm>
#include <cmath>

#include "flow/vapour_gas_laws.hpp"

namespace porvane {

void stress_invariants_lode(FView<const double, 3> stress, FView<const int, 1> nvalel,
                            int numel, FView<double, 3> out) {
  std::fill_n(out.data(), out.size(), 0.0);
  const int nel = static_cast<int>(std::min<idx_t>(numel, out.extent(3)));
  for (int e = 1; e <= nel; ++e) {
    const int npts = static_cast<int>(std::min<idx_t>(nvalel(e), out.extent(2)));
    for (int g = 1; g <= npts; ++g) {
      double s[7];
      // Index 0 is unused so that s[1..6] match the stress components; the sign flip makes
      // compression positive.
      for (int i = 1; i <= 6; ++i) s[i] = -stress(i, g, e);
      const double p = (s[1] + s[2] + s[3]) / 3.0;
      const double d1 = s[1] - p, d2 = s[2] - p, d3 = s[3] - p;
      const double j2 =
          0.5 * (d1 * d1 + d2 * d2 + d3 * d3 + 2 * s[4] * s[4] + 2 * s[5] * s[5] + 2 * s[6] * s[6]);
      // The threshold applies to J2, so any J below about 3e-5 is written as 0, and the Lode angle
      // below is then skipped.
      const double j = j2 < 1e-9 ? 0.0 : std::sqrt(j2);
      double theta = 0.0;
      if (j >= 1e-9) {
        // Deviator M: rows (d1, s4, s5), (s4, d2, s6), (s5, s6, d3); J3 = trace(M^3)/3.
        const double m[3][3] = {{d1, s[4], s[5]}, {s[4], d2, s[6]}, {s[5], s[6], d3}};
        double m2[3][3] = {};
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) m2[a][b] += m[a][c] * m[c][b];
        double tr = 0.0;
        for (int a = 0; a < 3; ++a)
          for (int c = 0; c < 3; ++c) tr += m2[a][c] * m[c][a];
        // Uniaxial s1 = 3 gives p 1, deviator (2, -1, -1), J2 3, J3 2, x -1 and theta -pi/6.
        const double j3 = tr / 3.0;
        double x = -2.598076211353316 * j3 / (j * j * j);
        // Rounding can push x just past ±1, where asin would return NaN.
        x = std::max(x, -1.0);
        x = std::min(x, 1.0);
        theta = std::asin(x) / 3.0;
      }
      out(1, g, e) = p;
      out(2, g, e) = j;
      out(3, g, e) = theta;
    }
  }
}

void effective_stresses(const RunData& rd, const EffectiveStressInput& in, FView<double, 3> eff) {
  std::fill_n(eff.data(), eff.size(), 0.0);
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& g = rd.info;
  const int ndf = rd.dims.ndf;
  const int nstr = static_cast<int>(eff.extent(1));
  const int nel = static_cast<int>(std::min<idx_t>(rd.dims.numel, eff.extent(3)));
  auto unknown = [&](int n, int pos) { return in.unk2[static_cast<size_t>(n - 1) * ndf + pos - 1]; };
  for (int e = 1; e <= nel; ++e) {
    const int m = in.imatel(e);
    const int nn = in.nnel(e);
    // Element means of the nodal pressures and temperature.
    double pl = 0, pg = 0, t = 0;
    for (int k = 1; k <= nn; ++k) {
      const int n = in.lnods(k, e);
      const double pln = o.ioptpl == 1 ? unknown(n, q.iordpl) : g.plcons;
      const double tn = o.iopttemp == 1 ? unknown(n, q.iordt) : g.tcons;
      pl += pln;
      t += tn;
      if (o.ioptpg == 1) {
        pg += unknown(n, q.iordpg);
      } else if (o.ioptpg == 2) {
        const double w = q.iordxhl != 0 ? in.depvn(2, q.iordxhl, n) : 0.0;
        const double f = (q.iordxhl != 0 && o.ioptxhl == 2) ? in.depvn(2, q.iordxhl + 1, n) : 0.0;
        // With ioptpg 2 the gas unknown is added to a vapour pressure computed from the node's
        // liquid pressure, its temperature and the dependent variables at iordxhl, and also
        // iordxhl + 1 when ioptxhl is 2.
        pg += unknown(n, q.iordpg) + flow::vapour_pressure_p(pln, tn, w, f);
      }
    }
    // An element without nodes keeps zero sums and skips the division; variables without unknowns
    // are then set to their constants below.
    if (nn > 0) {
      pl /= nn;
      t /= nn;
      pg /= nn;
    }
    if (o.ioptpl != 1) pl = g.plcons;
    if (o.iopttemp != 1) t = g.tcons;
    if (o.ioptpg != 1 && o.ioptpg != 2) pg = g.pgcons;
    // s, the element value used as the degree of saturation, sits nn + 1 entries past iordsl in
    // depve; it is 0 when iordsl is 0.
    const double s = q.iordsl != 0 ? in.depve(q.iordsl + nn + 1, e) : 0.0;
    const int npts = static_cast<int>(std::min<idx_t>(in.nvalel(e), eff.extent(2)));

    const flow::MaterialModels& mm = in.models->material(m);
    if (mm.retention.freezing()) {
      // Frozen soil: the ice pressure takes the place of the gas pressure.
      const double sstar = (s - 0.91) / (1.0 - 0.91);
      const double pi = 0.91 * pl - 306.0 * t / (t + 273.0);
      for (int k = 1; k <= npts; ++k) {
        for (int c = 1; c <= 3; ++c) {
          const double sig = in.stress_ip(c, k, e);
          if (pl >= pi) eff(c, k, e) = sig + pl;
          else if (!mm.retention.ice_blend) eff(c, k, e) = sig + pi;
          else eff(c, k, e) = sig + pi - sstar * (pi - pl);
        }
        // Shear components pass through unchanged; only the three normal components carry pore
        // pressure.
        for (int c = 4; c <= nstr; ++c) eff(c, k, e) = in.stress_ip(c, k, e);
      }
      continue;
    }
    const double b = mm.pore_pressure.biot;
    const bool bishop = mm.pore_pressure.bishop;
    for (int k = 1; k <= npts; ++k) {
      for (int c = 1; c <= 3; ++c) {
        const double sig = in.stress_ip(c, k, e);
        // For example b 1, pl -0.2, pg 0.1 and s 0.6 with Bishop give sig + 0.1 - 0.18 = sig -
        // 0.08.
        if (pl >= pg) eff(c, k, e) = sig + b * pl;
        else if (bishop) eff(c, k, e) = sig + b * pg - b * s * (pg - pl);
        else eff(c, k, e) = sig + b * pg;
      }
      for (int c = 4; c <= nstr; ++c) eff(c, k, e) = in.stress_ip(c, k, e);
    }
  }
}

}  // namespace porvane
