/*
 * Computes each element's intrinsic permeability tensor from its porosity, strain, joint aperture
 * or principal stress, then refreshes the thermal conductivities whose laws ignore temperature.
 * upd_permeability walks the elements and picks a law by the variant of the element's permeability
 * model. The law yields two multipliers, fa and fb, of the base permeabilities p(1)..p(3) and of
 * the element factors. The principal values are then rotated by the element angles into symmetric
 * components stored from prm.iordperm in depve. The embedded-fracture variants go through
 * perm_fracture, which falls back on kozeny for the matrix. Porosities of 1 or more in the Kozeny
 * form stop the run through law_fault.
 */
#include "flow/permeability_update.hpp"

#include <array>
#include <cmath>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/heat_laws.hpp"
#include "flow/jacobi_eigen.hpp"
#include "flow/law_frame.hpp"

namespace porvane::flow {

// Grows as x^3/(1-x)^2 and equals 1 at x = phi0; for example phi0 = 0.2 and x = 0.3 give
// 0.027*0.64/(0.49*0.008) ≈ 4.41. At x = 1 the denominator is 0, so callers check the porosity
// first.
double kozeny(double x, double phi0) {
  return x * x * x * (1.0 - phi0) * (1.0 - phi0) / ((1.0 - x) * (1.0 - x) * phi0 * phi0 * phi0);
}

FractureFactors perm_fracture(const FractureInput& in) {
  // A b of magnitude below 1e-20 selects the Kozeny matrix factor, otherwise exp(b (phi - phi0));
  // both directions start from this matrix factor o.
  const double o = std::abs(in.b) < 1e-20 ? kozeny(in.phi, in.phi0) : std::exp(in.b * (in.phi - in.phi0));
  FractureFactors f{o, o};
  // Below the threshold strain eps0 no fracture is open and both factors stay the matrix factor.
  if (in.eps < in.eps0) return f;
  // The aperture grows from b0 by a times the strain beyond eps0, capped at bmax; e.g. b0 = 1e-5,
  // a = 0.01 and an excess strain of 1e-3 give 2e-5.
  const double w = std::min(in.bmax, in.b0 + (in.eps - in.eps0) * in.a);
  const double u = w * w * w / 12.0 / in.a;  // cubic law per fracture spacing
  // The fracture permeability is added as a ratio to p1, so p1 * fa gives the matrix permeability
  // plus the fracture permeability.
  f.fa = o + u / in.p1;
  // Variants 5 and 15 also open the second factor, against p2 in 2D and p3 in 3D; variant 4 leaves
  // fb at the matrix factor.
  if (in.variant == 5 || in.variant == 15) f.fb = o + u / (in.ndim == 2 ? in.p2 : in.p3);
  return f;
}

namespace {

// Never returns, so it can sit inside the lambdas and branches below without a value afterwards.
[[noreturn]] void law_fault(Channels& ch, int el, const char* what) {
  const std::string line = " Permeability law of element " + std::to_string(el) + ": " + what;
  fatal_stop(ch, ChannelNumbers::genout_unit, {line});
}

}  // namespace

void upd_permeability(Channels& ch, const FlowParams& prm, const PermArrays& a, int nstep,
                      int nstepint) {
  const int ndim = prm.ndim;
  const int numel = static_cast<int>(a.imatel.extent(1));
  const bool flow = prm.ioptpl != 0 || prm.ioptpg != 0;
  // Every element is recomputed at the first step of the run and when nstep equals nstepint.
  const bool full = nstep == 1 || nstep == nstepint;
  // At other steps elements are revisited only when displacements are solved or porosity is
  // updated.
  const bool partial = !full && (prm.ioptdispl == 1 || prm.iupdpor > 0);

  if (flow && (full || partial)) {
    for (int i = 1; i <= numel; ++i) {
      // Element type 7 is skipped here and in the conductivity loop.
      if (a.ltype(i) == 7) continue;
      const MaterialModels& mm = a.models->material(a.imatel(i));
      const PermeabilityCouplingModel& mc = mm.permeability_coupling;
      const int v = mm.permeability.variant;
      const LawParams p = mm.permeability.p;
      // p(6) serves as the exponential coefficient b of the porosity laws and as the joint count
      // of variant 16.
      const double phi0 = mm.permeability.ref_porosity, b = p(6);
      double phi = a.depve(prm.iordpor, i);
      const bool strain_law = v == 4 || v == 5 || v == 15 || v == 16;
      // The previous porosity is kept at iordpor+1; an element whose porosity moved by at most
      // 1e-15 keeps its tensor, unless its law reads strain or aperture.
      if (!full && std::abs(phi - a.depve(prm.iordpor + 1, i)) <= 1e-15 && !strain_law) continue;
      // Expansive clay: the porosity of the macrostructure.
      if (mc.clay_macro_porosity) phi -= a.hvar(mc.clay_hvar, 1, i);
      // Damage only enters variant 1, as extra porosity.
      const double damage = mc.damage ? a.hvar(mc.damage_hvar, 1, i) : 0.0;
      // Threshold factor of the rock models.
      const int mode = mc.threshold_mode;
      const double h = mc.threshold_hvar > 0 ? a.hvar(mc.threshold_hvar, 1, i) : 0.0;
      const double h0 = mc.threshold_h0, ff = mc.threshold_factor;
      double thr = 1.0;
      // The threshold factor stays 1 until the history variable passes h0; with ff = 2 and h - h0
      // = 0.5, mode 1 gives e^1 ≈ 2.72 and mode 2 gives 1.25.
      if (h0 < h) {
        if (mode == 1) thr = std::exp(ff * (h - h0));
        else if (mode == 2) thr = 1.0 + ff * (h - h0) * (h - h0) * (h - h0);
      }
      // Stops the run before kozeny could divide by (1 - x)^2 = 0 or work with a porosity above 1.
      auto guarded_kozeny = [&](double x) {
        if (x >= 1.0) law_fault(ch, i, "porosity 1 or more in the Kozeny form");
        return kozeny(x, phi0);
      };
      // The retention scaling slot ndim+1 takes f1, and the next two slots are reset to 1.
      auto retention_factors = [&](double f1) {
        a.elfactor(ndim + 1, i) = f1;
        a.elfactor(ndim + 2, i) = 1.0;
        a.elfactor(ndim + 3, i) = 1.0;
      };

      double fa = 1.0, fb = 1.0;
      // The joint law applies only with a reference porosity of 0 or less; every other variant
      // needs phi0 > 0, otherwise both factors stay 1.
      if (v == 16 && phi0 <= 0.0) {
        // Joint: cubic law of the hydraulic aperture.
        if (p(1) == 1.0) {
          // The hydraulic aperture is e0 = e0m^2 / j^2.5, e.g. e0m = 1e-4 and j = 1 give 1e-8.
          const double j = static_cast<int>(p(6));  // 1 or more (the model set refuses less)
          const double e0m = a.geom(5, 1, i);  // initial mechanical aperture
          // The first angle is zeroed, so in 2D the principal values are stored unrotated.
          a.elangle(1, i) = 0.0;
          const double e0 = e0m * e0m / std::pow(j, 2.5);
          const double em = a.hvar(2, 1, i);
          double e = e0;
          // A mechanical aperture em (history variable 2) above e0m adds its excess to e0; a
          // smaller nonzero em is converted as em^2 / j^2.5; em = 0 keeps e0.
          if (em != 0.0) e = em - e0m > 0.0 ? e0 + (em - e0m) : em * em / std::pow(j, 2.5);
          // Parallel-plate permeability e^2/12 of the aperture e.
          fa = e * e / 12.0;
        }
        fb = 1.0;
        retention_factors(1.0);
      } else if (phi0 > 0.0) {
        switch (v) {
          case 1: {
            double phie = phi;
            if (damage > 0.0)
              phie = phi + mc.damage_porosity * std::sqrt(std::max(0.0, 1.0 - std::exp(-damage)));
            fa = fb = guarded_kozeny(phie) * thr;
            break;
          }
          case 2:
            fa = fb = std::exp(b * (phi - phi0)) * thr;
            break;
          case 3:
            // Kozeny below the reference porosity, exponential at or above it; both equal 1 at phi
            // = phi0.
            fa = fb = (phi < phi0 ? guarded_kozeny(phi) : std::exp(b * (phi - phi0))) * thr;
            // The retention factor is fa^(-0.333), so a permeability factor of 8 gives about 0.5.
            retention_factors(std::pow(fa, -0.333));
            break;
          case 4:
          case 5:
          case 15: {
            // The spacing P8 and the base permeabilities are not 0: the model set refuses them.
            FractureInput in;
            in.b0 = p(7);
            in.a = p(8);
            in.eps0 = p(9);
            in.bmax = p(10);
            in.p1 = p(1);
            in.p2 = p(2);
            in.p3 = p(3);
            in.variant = v;
            // Variant 4 reads the directional strain accumulated at iordpor+2, while 5 and 15 read
            // the relative porosity change accumulated at iordpor+3.
            in.eps = v == 4 ? a.depve(prm.iordpor + 2, i) : a.depve(prm.iordpor + 3, i);
            in.phi0 = phi0;
            in.phi = phi;
            in.ndim = ndim;
            // Variant 15 always takes the Kozeny matrix factor by passing b = 0.
            in.b = v == 15 ? 0.0 : b;
            // Same guard as guarded_kozeny, needed because perm_fracture calls kozeny directly.
            if (std::abs(in.b) < 1e-20 && phi >= 1.0) law_fault(ch, i, "porosity 1 or more in the Kozeny form");
            const FractureFactors f = perm_fracture(in);
            fa = f.fa;
            fb = f.fb;
            retention_factors(std::pow(fa, -0.333));
            break;
          }
          case 6: {
            // Without the mechanical problem there are no stresses, so the run stops.
            if (prm.ioptdispl == 0) fatal_stop(ch, Channels::console, {" Error: no mechanical equation "});
            // Mean stress tensor over all point slots of the element.
            std::array<double, 6> s{};
            for (int k = 1; k <= prm.ed.mnval; ++k)
              for (int c = 1; c <= 6; ++c) s[c - 1] += a.stress(c, k, i, 1);
            for (double& x : s) x /= prm.ed.mnval;
            // Stress components 4, 5 and 6 fill the 12, 23 and 13 entries of a full symmetric 3x3
            // matrix.
            std::array<double, 9> t{s[0], s[3], s[5], s[3], s[1], s[4], s[5], s[4], s[2]};
            std::array<double, 3> d{};
            std::array<double, 9> vec{};
            int nrot = 0;
            FView<double, 2> tv(t.data(), 3, 3), vv(vec.data(), 3, 3);
            FView<double, 1> dv(d.data(), 3);
            jacobi_eigen(ch, tv, 3, dv, vv, nrot);
            sort_eigen(dv, vv, 3);
            // s1 is the first eigenvalue in the order left by sort_eigen.
            const double s1 = d[0];
            const double ev = -a.depve(prm.iordpor + 3, i);
            // Above the threshold p(7), the factor rises from 1 by p(9) exp(-p(6) s1)(1 - exp((ev
            // - p(7))/(-p(7))))/p(1); at or below it the factor is 1.
            fa = p(7) < ev ? 1.0 + p(9) * std::exp(-p(6) * s1) * (1.0 - std::exp((ev - p(7)) / (-p(7)))) / p(1)
                           : 1.0;
            fb = fa;
            break;
          }
          case 7: {
            const double ev = -a.depve(prm.iordpor + 3, i);
            if (p(3) < ev) {
              // With r = (ev+1)/(p3+1), fa = p1 p2 (0.37 - e^-r)^2; r = 1 gives about 4.4e-6 p1
              // p2. At or below the threshold the factor is 0.
              const double r = (ev + 1.0) / (p(3) + 1.0);
              fa = p(1) * p(2) * (0.37 - std::exp(-r)) * (0.37 - std::exp(-r));
            } else {
              fa = 0.0;
            }
            fb = fa;
            break;
          }
          default:  // other variants: the base permeability
            break;
        }
      }

      // Principal permeabilities, rotated into the global axes.
      const int base = prm.iordperm;
      // Each principal value is the element factor times the base permeability times its
      // multiplier.
      if (ndim == 1) {
        a.depve(base, i) = a.elfactor(1, i) * p(1) * fa;
        // When given, work ends up holding the tensor of the last element processed.
        if (a.work.size() > 0) a.work(1, 1) = a.depve(base, i);
      } else if (ndim == 2) {
        const double k1 = a.elfactor(1, i) * p(1) * fa;
        const double k2 = a.elfactor(2, i) * p(2) * fb;
        const double c = std::cos(a.elangle(1, i)), s = std::sin(a.elangle(1, i));
        // Components of R diag(k1, k2) R^T for the angle elangle(1); at 90 degrees k1 and k2 swap
        // and the off-diagonal is 0.
        a.depve(base, i) = k1 * c * c + k2 * s * s;
        a.depve(base + 1, i) = (k1 - k2) * s * c;
        a.depve(base + 2, i) = k1 * s * s + k2 * c * c;
        if (a.work.size() > 0) {
          a.work(1, 1) = a.depve(base, i);
          a.work(1, 2) = a.depve(base + 1, i);
          a.work(2, 2) = a.depve(base + 2, i);
        }
      } else {
        // In 3D the first two principal values use fa and the third uses fb.
        const double k[3] = {a.elfactor(1, i) * p(1) * fa, a.elfactor(2, i) * p(2) * fa,
                             a.elfactor(3, i) * p(3) * fb};
        const double ca = std::cos(a.elangle(1, i)), sa = std::sin(a.elangle(1, i));
        const double cb = std::cos(a.elangle(2, i)), sb = std::sin(a.elangle(2, i));
        const double cg = std::cos(a.elangle(3, i)), sg = std::sin(a.elangle(3, i));
        // R = Rz(alpha) Ry(beta) Rx(gamma), by columns.
        const double r[3][3] = {{ca * cb, ca * sb * sg - sa * cg, ca * sb * cg + sa * sg},
                                {sa * cb, sa * sb * sg + ca * cg, sa * sb * cg - ca * sg},
                                {-sb, cb * sg, cb * cg}};
        // Entry (x, y) of R diag(k) R^T, summed over the three principal axes.
        auto kk = [&](int x, int y) {
          double sum = 0.0;
          for (int j = 0; j < 3; ++j) sum += r[x][j] * k[j] * r[y][j];
          return sum;
        };
        // Stored in the order xx, xy, yy, xz, yz, zz.
        a.depve(base, i) = kk(0, 0);
        a.depve(base + 1, i) = kk(0, 1);
        a.depve(base + 2, i) = kk(1, 1);
        a.depve(base + 3, i) = kk(0, 2);
        a.depve(base + 4, i) = kk(1, 2);
        a.depve(base + 5, i) = kk(2, 2);
        if (a.work.size() > 0)
          for (int x = 1; x <= 3; ++x)
            for (int y = x; y <= 3; ++y) a.work(x, y) = kk(x - 1, y - 1);
      }
    }
  }

  // Conductivities of the laws without temperature dependence.
  if (prm.iopttemp != 0) {
    // The conductivities are recomputed from the current porosity; laws that depend on temperature
    // are skipped here.
    for (int i = 1; i <= numel; ++i) {
      if (a.ltype(i) == 7) continue;
      const ConductivityModel& cm = a.models->material(a.imatel(i)).conductivity;
      if (cm.temperature_dependent()) continue;
      const Conductivities k = thermal_conductivity(ch, cm.variant, cm.p, a.depve(prm.iordpor, i), 0.0);
      a.depve(prm.iordtherm, i) = k.dry;
      a.depve(prm.iordtherm + 1, i) = k.sat;
    }
  }
}

}  // namespace porvane::flow
