// Elasto-plastic tangent terms of the TP model at a point loading plastically:
// d sigma = Dep d eps + bT dT + bs ds, with the consistency condition
// f.(d sigma) + FT dT + Fs ds - H d lambda = 0 and d sigma = De (d eps - d lambda g) + t dT + w ds.
#include <cmath>

#include "mechanics/tp/tp_algebra.hpp"
#include "mechanics/tp/tp_model.hpp"

namespace porvane::mechanics::tp {

namespace {

// What the three terms share: De, f, g, De g and f.De.g + H.
struct SharedPlastic {
  Mat6 de;
  Vec6 f, g, de_g;
  double den = 0.0;
  bool usable = false;  // den positive and finite
};

SharedPlastic shared_plastic(const TpParams& prm, const TpPoint& pt, const Vec6& sig, double s, double t) {
  SharedPlastic r;
  const double p = stress_p(sig);
  r.f = yield_tp(prm, pt, s, t, sig);
  r.g = potential_tp(prm, pt, s, t, sig);
  const double tr = r.g(1) + r.g(2) + r.g(3);
  const double h = hardening_modulus_tp(prm, pt, s, t, p, tr);
  r.de = elastic_moduli_tp(prm, pt, p, s, 0.0);
  r.de_g = product(r.de, r.g);
  r.den = dot(r.f, r.de_g) + h;
  r.usable = std::isfinite(r.den) && r.den > 0.0;
  return r;
}

}  // namespace

TangentMatrix elastoplastic_matrix_tp(const TpParams& prm, const TpPoint& pt, const Vec6& sig, double s,
                                      double t) {
  const SharedPlastic c = shared_plastic(prm, pt, sig, s, t);
  TangentMatrix r;
  r.d = c.de;
  if (!c.usable) {
    r.plastic = false;
    return r;
  }
  // f.De, a row (De is symmetric but is not relied on).
  Vec6 f_de;
  for (int j = 1; j <= mech::nstress; ++j)
    for (int i = 1; i <= mech::nstress; ++i) f_de(j) += c.f(i) * c.de(i, j);
  for (int j = 1; j <= mech::nstress; ++j)
    for (int i = 1; i <= mech::nstress; ++i) r.d(i, j) -= c.de_g(i) * f_de(j) / c.den;
  return r;
}

TangentColumn dstress_dtemp_tp(const TpParams& prm, const TpPoint& pt, const Vec6& sig, double s, double t,
                               const TpSwitches& sw) {
  TangentColumn r;
  if (!sw.temperature) return r;
  const Vec6 th = thermal_modulus_tp(prm, pt, stress_p(sig), s, t);
  const SharedPlastic c = shared_plastic(prm, pt, sig, s, t);
  r.b = th;
  if (!c.usable) {
    r.plastic = false;
    return r;
  }
  const double ft = dyield_dtemp_tp(prm, pt, s, t, sig);
  const double lambda = (ft + dot(c.f, th)) / c.den;
  for (int i = 1; i <= mech::nstress; ++i) r.b(i) -= c.de_g(i) * lambda;
  return r;
}

TangentColumn dstress_dsuction_tp(const TpParams& prm, const TpPoint& pt, const Vec6& sig, double s,
                                  double t, const TpSwitches& sw) {
  TangentColumn r;
  const Vec6 w = suction_modulus_tp(prm, pt, stress_p(sig), s);
  // The weight chi of the suction vector also weights its plastic correction.
  const double chi = prm.s_chi > 0.0 ? s / (s + prm.s_chi) : 1.0;
  const SharedPlastic c = shared_plastic(prm, pt, sig, s, t);
  r.b = w;
  if (!c.usable) {
    r.plastic = false;
    return r;
  }
  const double fs = sw.suction ? dyield_dsuction_tp(prm, pt, s, t, sig) : 0.0;
  const double lambda = (fs + dot(c.f, w)) / c.den;
  for (int i = 1; i <= mech::nstress; ++i) r.b(i) -= chi * c.de_g(i) * lambda;
  return r;
}

}  // namespace porvane::mechanics::tp
