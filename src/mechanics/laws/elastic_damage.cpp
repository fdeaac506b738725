// Damage (ICL 32) and isotropic elasticity (ICL 1).
//
// Damage weakens the shear stiffness only: G becomes G (1 - D), the bulk modulus stays.
// Variant 1 is an exponential damage of a driving variable r kept in hv(1),
// D = 1 - exp(-r/r0); variant 2 a threshold damage of the equivalent strain against a
// threshold that grows with mean stress, deviatoric stress and porosity.
//
// Elasticity is linear isotropic (Hooke) with a modulus that may depend on porosity,
// volumetric strain, axial strain or the equivalent stress; Poisson's ratio is constant and
// lies in (-1, 0.5).
#include <algorithm>
#include <cmath>

#include "mechanics/laws/law_steps.hpp"
#include "mechanics/laws/stress_measures.hpp"

namespace porvane::mech {

ElasticModuli elastic_moduli(const MaterialColumns& mat, const LawPoint& pt) {
  auto p = [&](int k) { return mat.p(k, icl::elasticity); };
  const double e0 = p(1), phi = pt.por;
  // Volumetric strain, compression positive.
  auto ev = [&] { return -(pt.eps(1) + pt.eps(2) + pt.eps(3)); };
  ElasticModuli m;
  m.defined = true;
  switch (mat.variant(icl::elasticity)) {
    case 1:  // linear in porosity, with the floor P6
      m.modulus = std::max(p(6), e0 + (phi - p(4)) * p(2));
      m.poisson = p(3);
      break;
    case 2:  // two values: P2 below the volumetric strain P4
      m.modulus = ev() < p(4) ? p(2) : e0;
      m.poisson = p(3);
      break;
    case 3:  // quadratic in porosity
      m.modulus = e0 + p(2) * (phi - p(4)) * (phi - p(4));
      m.poisson = p(3);
      break;
    case 4:  // power of porosity
      m.modulus = e0 * std::pow(phi + p(4), p(2));
      m.poisson = p(3);
      break;
    case 5: {  // three ranges of the volumetric strain; the later test wins
      const double e = ev();
      m.modulus = p(3);
      if (e < p(6)) m.modulus = p(2);
      if (e < p(5)) m.modulus = e0;
      m.poisson = p(4);
      break;
    }
    case 8: {  // exponential in the equivalent stress q/c, between P9 and 100
      const double q = std::sqrt(3.0 * calc_j2(pt.sig_law));
      const double c = p(8) == 0.0 ? 1.0 : p(8);
      m.modulus = std::min(100.0, std::max(p(9), (p(6) + std::exp(p(4) + p(3) * q / c)) * e0));
      m.poisson = p(2);
      break;
    }
    case 22:  // two values: P2 above the axial strain P4
      m.modulus = pt.eps(1) > p(4) ? p(2) : e0;
      m.poisson = p(3);
      break;
    default:
      m.defined = false;
  }
  return m;
}

void isotropic_compliance(double modulus, double poisson, double dfactor, Mat6& ce) {
  const double bulk = (modulus / 3.0) / ((1.0 - poisson) - poisson);
  const double shear = ((modulus / (poisson + 1.0)) * 0.5) / dfactor;
  ce = isotropic_compliance_kg(bulk, shear);
}

void damage_law(const MaterialColumns& mat, const LawPoint& pt, LawContext& ctx, LawResult& out) {
  if (!damage_in_use(mat)) return;
  auto p = [&](int k) { return mat.p(k, icl::damage); };
  ctx.evp_active = true;
  // Net stress at the start of the step.
  const double pore = std::max(pt.pg_start, pt.pl_start);
  for (int i = 1; i <= nstress; ++i) ctx.wvec2(i) = pt.sig_start(i) + (i <= nnormal ? pore : 0.0);
  if (pt.hv.extent(1) < 6) {
    law_stop(out, {" Error, nhv should be at least equal 6 ", " Damage model requires history variables ",
                   " Stop "});
    return;
  }
  double d = 0.0;
  switch (mat.variant(icl::damage)) {
    case 2: {  // threshold damage
      const double mean = -vec_sum(nnormal, ctx.wvec2.view());  // compression positive
      const double q = std::sqrt(3.0 * calc_j2(ctx.wvec2.view()));
      const double eq = equiv_stress(pt.eps);
      const double k = p(4) * (1.0 + p(1) * mean) * (1.0 + p(2) * q) * (1.0 + p(3) * ctx.xpor);
      if (eq - k - pt.hv(6) * p(5) >= 0.0) {
        d = std::min((eq - k) / p(5), damage_cap);
        pt.hv(3) = d;
      }
      break;
    }
    case 1:  // exponential damage of the driving variable hv(1)
      d = std::min(1.0 - std::exp(pt.hv(1) / (-p(1))), damage_cap);
      break;
    default:
      return;
  }
  ctx.dfactor = 1.0 / (1.0 - d);
}

void elastic_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                 LawContext& ctx, LawResult& out) {
  const int v = mat.variant(icl::elasticity);
  if (v == 6) {
    cross_anisotropic_law(mat, step, pt, ctx, out);
    return;
  }
  if (!(mat.p(1, icl::elasticity) > 0.0) || v == 7) return;  // no elastic compliance
  const ElasticModuli m = elastic_moduli(mat, pt);
  if (!m.defined) {
    law_stop(out, {" Elastic law ICL 1: this variant is not defined"});
    return;
  }
  if (v == 22) out.trace = {true, pt.iel, pt.eps(1), m.modulus};
  if (!(m.modulus > 0.0)) {
    law_stop(out, {" Elastic modulus negative or zero"});
    return;
  }
  out.modulus = m.modulus;
  out.poisson = m.poisson;
  isotropic_compliance(m.modulus, m.poisson, ctx.dfactor, out.ce);
}

}  // namespace porvane::mech
