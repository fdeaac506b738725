// Orientation-dependent elastic laws of joints (ICL 1 variants 15 and 16) and the law
// driver's step that runs them.
#include "mechanics/laws/joint_laws.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "mechanics/laws/cross_anisotropy.hpp"
#include "mechanics/laws/law_checks.hpp"

namespace porvane::mech {

namespace {

// Angles of the parameters are in degrees.
constexpr double degree = 3.141592653589 / 180.0;
// Normal stiffness of a closed joint, per unit of k0.
constexpr double penalty = 1e10;

using Local3 = std::array<std::array<double, 3>, 3>;

// The joint's axes: along the joint t = (cos theta, sin theta), across it n = (-sin theta,
// cos theta), a turn by theta about z of the element's axes (rot_matrix_visco).  Local
// components act on the in-plane global components xx, yy, xy, which are components 1, 2
// and 4 of a stress or strain vector; locally they are along, across and the shear.
struct JointFrame {
  Mat6 t;  // stress transformation: local = t global

  static JointFrame of_angle(double theta) {
    JointFrame f;
    rot_matrix_visco(f.t, theta, 0.0);
    return f;
  }
  // Normal stress across the joint and shear stress along it.
  double normal(FView<const double, 1> sig) const { return row(2, sig); }
  double shear(FView<const double, 1> sig) const { return row(4, sig); }

 private:
  double row(int i, FView<const double, 1> sig) const {
    double v = 0.0;
    for (int k : {1, 2, 4}) v += t(i, k) * sig(k);
    return v;
  }
};

constexpr std::array<int, 3> in_plane = {1, 2, 4};

// m := T^T x T on the in-plane components: a local compliance (rows and columns along,
// across, shear) turned to global axes (strains with engineering shears, work-conjugate to
// the stresses).
void rotate_compliance(const JointFrame& f, const Local3& x, Mat6& m) {
  Mat6 local;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) local(in_plane[a], in_plane[b]) = x[a][b];
  const Mat6 global = congruence(f.t, local);
  for (int a : in_plane)
    for (int b : in_plane) m(a, b) = global(a, b);
}

// v := T^T (0, across, shear): a local strain increment in global axes.
void rotate_strain(const JointFrame& f, double across, double shear, Vec6& v) {
  Vec6 local;
  local(2) = across;
  local(4) = shear;
  const Vec6 global = transposed_product(f.t, local);
  for (int a : in_plane) v(a) = global(a);
}

// Derivative of g(x, k) on (0, 1); 0 outside, where g is held at its end values.
double joint_degradation_slope(double x, double k) {
  if (!(x > 0.0 && x < 1.0)) return 0.0;
  const double e = std::exp(-k), d = (e - 1.0) * x + 1.0;
  return e / (d * d);
}

// num/den taken in [0, 1]: 0 for num <= 0, 1 from num >= den (a scale den <= 0 degrades at
// once).
double capped_ratio(double num, double den) {
  if (!(num > 0.0)) return 0.0;
  if (!(den > 0.0) || num >= den) return 1.0;
  return num / den;
}

// Stresses of the joint at the two time levels, written to hv(5..8).
struct JointStresses {
  double sn_old, sn_new, tau_old, tau_new;
};
JointStresses joint_stresses(const JointFrame& f, const LawPoint& pt) {
  JointStresses j;
  j.sn_old = f.normal(pt.sig_start) + std::max(pt.pg_start, pt.pl_start);
  j.sn_new = f.normal(pt.sig_end) + std::max(pt.pg_end, pt.pl_end);
  j.tau_old = f.shear(pt.sig_start);
  j.tau_new = f.shear(pt.sig_end);
  pt.hv(5) = j.sn_old;
  pt.hv(6) = j.sn_new;
  pt.hv(7) = j.tau_old;
  pt.hv(8) = j.tau_new;
  return j;
}

// Sliding of F = tau^2 - (c - sn mu)^2 + extra with the normal flow scaled by h(sn):
// increments across = fn h Phi and shear = 2 tau Phi, Phi = scale F^n, and their exact
// derivatives with respect to the end-of-step stress in the local matrix x (rows and columns
// along, across, shear; the along row keeps the floor).
struct Sliding {
  double across = 0.0, shear = 0.0;
};
Sliding slide(double f, double sn, double tau, double mu, double c, double h, double dh,
              double n, double scale, double floor, Local3& x) {
  const double fn = 2.0 * mu * (c - sn * mu);
  const double phi = std::pow(f, n) * scale;
  const double dphi = n * std::pow(f, n - 1.0) * scale;
  x = {};
  x[0][0] = floor;
  x[1][1] = (-2.0 * mu * mu * h + fn * dh) * phi + fn * h * dphi * fn;
  x[1][2] = fn * h * dphi * 2.0 * tau;
  x[2][1] = 2.0 * tau * dphi * fn;
  x[2][2] = 2.0 * phi + 4.0 * tau * tau * dphi;
  return {fn * h * phi, 2.0 * tau * phi};
}

// The out-of-plane components of a compliance: zz, yz and zx.
void out_of_plane(Mat6& m, double zz, double shear) {
  m(3, 3) = zz;
  m(5, 5) = m(6, 6) = shear;
}

}  // namespace

double joint_degradation(double x, double k) {
  const double xc = std::clamp(x, 0.0, 1.0);
  const double e = std::exp(-k);
  return xc * e / ((e - 1.0) * xc + 1.0);
}

JointIncrements orient_elastic_16(const MaterialColumns& mat, const LawStep& step,
                                  const LawPoint& pt, LawResult& out) {
  auto p = [&](int k) { return mat.p(k, icl::elasticity); };
  auto q = [&](int k) { return mat.p(k, icl::vp_time); };
  auto r = [&](int k) { return mat.p(k, icl::vp_yield); };
  auto s = [&](int k) { return mat.p(k, icl::vp_suction); };
  const double k0 = p(1), ks = p(2), ep = p(3), amin = p(4);
  FView<double, 1> hv = pt.hv;

  JointIncrements inc;
  // The aperture at the start of the step: every evaluation of the step (the passes of the
  // stress update, the element terms) takes the same stiffness, whatever an earlier one left
  // in the end-of-step slot.
  const double a = hv(1);
  inc.kn = a > amin ? k0 / (a - amin) : penalty * k0;
  const JointFrame frame = JointFrame::of_angle(hv(11));
  const JointStresses js = joint_stresses(frame, pt);
  inc.dun_e = (js.sn_new - js.sn_old) / inc.kn;
  inc.dus_e = (js.tau_new - js.tau_old) / ks;

  out.ce = Mat6{};
  out.dmat = Mat6{};
  out.deps_in = Vec6{};
  rotate_compliance(frame, {{{1.0 / ep, 0, 0}, {0, 1.0 / inc.kn, 0}, {0, 0, 1.0 / ks}}}, out.ce);
  out_of_plane(out.ce, 1.0 / ep + 1e-10, 1e-10);

  // Strength at the suction of the end of the step.
  const bool sliding = mat.variant(icl::vp_time) != 0;
  const double suction = pt.pg_end - pt.pl_end;
  double c = q(1), mu = std::tan(q(2) * degree);
  if (suction != 0.0 || mat.variant(icl::vp_suction) == 16) {
    const double t8 = std::tan(s(8) * degree);
    c = q(1) + s(1) * suction + (1.0 - std::exp(-s(4) * t8)) * (s(2) + s(3) * suction);
    mu += s(5) * suction + t8 * (s(6) + s(7) * suction);
  }
  const double mu_r = std::tan(q(4) * degree);

  if (sliding) {
    const double mu0 = hv(13), c0 = hv(15);  // in force since the start of the step
    const double sn = js.sn_new, tau = js.tau_new;
    inc.yield = tau * tau - (c0 - sn * mu0) * (c0 - sn * mu0);
    if (inc.yield > 0.0) {
      // Dilatancy in compression, weakening with the normal stress and with the loss of
      // cohesion: ud = d0 (1 - x) exp(-kd x) sqrt(tan psi), x = |sn|/sref, times c0/c (1 for a
      // cohesionless joint).
      double h = 1.0, dh = 0.0;
      if (sn < 0.0) {
        const double x = -sn / q(10);
        const double root = std::sqrt(std::tan(q(9) * degree));
        const double e = std::exp(-q(8) * x);
        const double ratio = c > 0.0 ? c0 / c : 1.0;
        h = q(7) * (1.0 - x) * e * root * ratio;
        dh = ratio * q(7) * root * e * (-1.0 - q(8) * (1.0 - x)) * (-1.0 / q(10));
      }
      Local3 x;
      const Sliding sl = slide(inc.yield, sn, tau, mu0, c0, h, dh, r(4), r(3) * step.dtime, 1e-10, x);
      inc.dun_vp = sl.across;
      inc.dus_vp = sl.shear;
      rotate_compliance(frame, x, out.dmat);
      out_of_plane(out.dmat, 1e-10, 1e-10);
      rotate_strain(frame, inc.dun_vp, inc.dus_vp, out.deps_in);
    }
  }

  // Joint state at the end of the step.  Friction and cohesion follow the accumulated sliding
  // u from their values at the suction: friction down to the residual one at uf, cohesion
  // down to 0 at uc.
  const double dun = inc.dun_e + inc.dun_vp;
  hv(2) = std::max(amin, hv(1) + dun);
  hv(4) = hv(3) + inc.dus_e + inc.dus_vp;
  hv(10) = dun;
  hv(20) = hv(19) + inc.dus_vp;
  if (sliding) {
    const double u = std::fabs(hv(20));
    hv(14) = u >= q(6) ? mu_r : mu - (mu - mu_r) * u / q(6);
    hv(16) = u >= q(5) ? 0.0 : c * (1.0 - u / q(5));
  } else {
    hv(14) = hv(16) = 0.0;
  }
  return inc;
}

JointIncrements orient_elastic_15(const MaterialColumns& mat, const LawStep& step,
                                  const LawPoint& pt, LawResult& out) {
  auto p = [&](int k) { return mat.p(k, icl::elasticity); };
  auto q = [&](int k) { return mat.p(k, icl::vp_time); };
  auto r = [&](int k) { return mat.p(k, icl::vp_yield); };
  const double k0 = p(1), ks = p(2), ep = p(3), amin = p(4), width = p(7);
  FView<double, 1> hv = pt.hv;

  JointIncrements inc;
  const double a = hv(1);  // the aperture at the start of the step, as for variant 16
  const bool open = a > amin;
  inc.kn = open ? k0 / (a - amin) : penalty * k0;
  const double normal_compliance = open ? 1.0 / (width * inc.kn) : 1.0 / (penalty * k0);
  const double shear_compliance = 1.0 / (width * ks);
  const JointFrame frame = JointFrame::of_angle(p(8));
  const JointStresses js = joint_stresses(frame, pt);
  inc.dun_e = (js.sn_new - js.sn_old) / inc.kn;
  inc.dus_e = (js.tau_new - js.tau_old) / ks;

  out.ce = Mat6{};
  out.dmat = Mat6{};
  out.deps_in = Vec6{};
  rotate_compliance(frame,
                    {{{1.0 / ep + 1e-12, 0, 0},
                      {0, normal_compliance + 1e-12, 0},
                      {0, 0, shear_compliance + 1e-12}}},
                    out.ce);
  out_of_plane(out.ce, normal_compliance + 1e-12, 1e-12);

  // Sliding, unless P9 = 1 switches it off; it accumulates l, the work of the shear stress
  // beyond friction along the sliding (friction acting in compression only).
  double l = hv(19);
  if (p(9) != 1.0) {
    const double mu0 = hv(13), c0 = hv(15), t0 = hv(17);
    const double sn = js.sn_new, tau = js.tau_new;
    inc.yield = tau * tau - (c0 - sn * mu0) * (c0 - sn * mu0) + (c0 - t0 * mu0) * (c0 - t0 * mu0);
    if (inc.yield > 0.0) {
      // Normal flow in compression: times 1 - g(|sn|/sref, k_sigma), and with R10 = 1 times
      // g(c/c0, kr) of the cohesion left (1 for a cohesionless joint).
      double h = 1.0, dh = 0.0;
      if (sn < 0.0) {
        const double xs = -sn / q(10);
        h = 1.0 - joint_degradation(xs, r(1));
        dh = joint_degradation_slope(xs, r(1)) / q(10);
        if (r(10) == 1.0) {
          const double gk = joint_degradation(q(1) > 0.0 ? c0 / q(1) : 1.0, r(2));
          h *= gk;
          dh *= gk;
        }
      }
      Local3 x;
      const Sliding sl =
          slide(inc.yield, sn, tau, mu0, c0, h, dh, r(4), r(3) * step.dtime / width, 1e-12, x);
      inc.dun_vp = sl.across * width;
      inc.dus_vp = sl.shear * width;
      rotate_compliance(frame, x, out.dmat);
      out_of_plane(out.dmat, 1e-12, 1e-12);
      rotate_strain(frame, sl.across, sl.shear, out.deps_in);
      l += (std::fabs(tau) - (sn < 0.0 ? std::fabs(sn * mu0) : 0.0)) * std::fabs(inc.dus_vp);
    }
  }
  hv(20) = l;

  // Strength at the end of the step from the degradations of l: friction from the peak to
  // the residual angle, cohesion and the third variable towards 0.
  const double dc = joint_degradation(capped_ratio(l, q(6)), q(7));
  const double df = joint_degradation(capped_ratio(l, q(6)), q(8));
  const double dt = joint_degradation(l, q(9));
  const double tp = std::tan(q(2) * degree), tr = std::tan(q(4) * degree);
  const double mu = tp - (tp - tr) * df;
  hv(14) = (mu <= tr || mu < 0.0) ? tr : mu;
  const double c = (1.0 - dc) * q(1);
  hv(16) = (c <= 0.0 || c > q(1)) ? 0.0 : c;
  hv(18) = std::max(0.0, q(3) * (1.0 - dt));
  hv(2) = std::max(amin, hv(1) + inc.dun_e + inc.dun_vp);
  hv(4) = hv(3) + inc.dus_e + inc.dus_vp;
  return inc;
}

// The driver's step for variants 15 and 16: the law supplies the whole point.
void orientation_elastic_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                             LawContext&, LawResult& out) {
  if (pt.hv.extent(1) < 20) {
    law_stop(out, {nhv_records::at_least_20, nhv_records::mech_model, nhv_records::stops});
    return;
  }
  if (mat.variant(icl::elasticity) == 15)
    orient_elastic_15(mat, step, pt, out);
  else
    orient_elastic_16(mat, step, pt, out);
}

}  // namespace porvane::mech
