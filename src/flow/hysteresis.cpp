#include "flow/hysteresis.hpp"

#include <array>
#include <cmath>
#include <vector>

#include <omp.h>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/vapour_gas_laws.hpp"

namespace porvane::flow {

namespace {

// Residual saturation term a ln(1000/x) of the hysteretic curve, 0 outside (0, 1000).
double s_res(double a, double x) { return (x > 0.0 && x < 1000.0) ? a * std::log(1000.0 / x) : 0.0; }

}  // namespace

LawValue retention_curve_hysteretic(Channels& ch, int v, LawParams p, LawParams q,
                                    const RetentionInput& in, LawRequest req, HystSet& set) {
  LawValue r;
  if (v != 20) fatal_stop(ch, Channels::console, {"Only itycl 20 implemented"});
  const double sls = p(5);
  if (sls < 1e-5) {
    r.value = 1.0;
    return r;
  }
  const double s = in.pg - in.pl;
  if (set.s_rev <= 0.0) set.s_rev = 0.0;
  if (s <= 0.0) {
    r.value = sls;
    set.latest_suction(0.0);
    set.latest_saturation(sls);
    return r;
  }
  const double lam = p(3), a = p(4);

  // Air-entry pressures of the drying and wetting curves.
  double pd = p(1), pw = p(6);
  LawValue sigma;  // surface tension and its slopes, when it scales the pressures
  if (p(2) > 0.0) {
    sigma = surface_tension(in.t, in.salt, req.value_only);
    pd = p(1) * sigma.value / p(2);
    pw = p(6) * sigma.value / p(2);
  } else if (q(3) > 0.0) {
    const double f = std::pow(q(3) / (1.0 - q(3)), -q(4)) / (q(5) * lam / (1.0 - lam));
    pd = f * p(1);
    pw = f * p(6);
  }

  const double sres_rev = s_res(a, set.s_rev);
  const double se_rev = (set.sl_rev - sres_rev) / (sls - sres_rev);
  const bool inside = se_rev > 0.0 && se_rev < 1.0;
  const bool wetting = s < set.s_rev;
  const double n = wetting ? p(10) : p(7);
  const double pe = wetting ? pw : pd;
  const double big_a = std::pow(pe, n);
  const double k = 1.0 / ((1.0 - lam) * n);
  double c = 0.0, y, dy_ds;
  if (wetting) {
    if (inside)
      c = std::pow(std::pow(se_rev, -1.0 / lam) - 1.0, -n * (1.0 - lam)) / big_a -
          1.0 / std::pow(set.s_rev, n);
    if (c < 0.0) c = 0.0;
    const double b = std::pow(s, n);
    y = (b / big_a) / (1.0 + c * b);
    dy_ds = n * std::pow(s, n - 1.0) / (big_a * (1.0 + c * b) * (1.0 + c * b));
  } else {
    if (inside)
      c = std::pow(std::pow(se_rev, -1.0 / lam) - 1.0, n * (1.0 - lam)) * big_a -
          std::pow(set.s_rev, n);
    if (c < 0.0) c = 0.0;
    const double b = std::pow(s, n) + c;
    y = b / big_a;
    dy_ds = n * std::pow(s, n - 1.0) / big_a;
  }
  const double z = std::pow(y, k);
  const double se = std::pow(1.0 + z, -lam);

  set.latest_suction(s);
  if (s >= 1000.0) return r;  // dry: Sl = 0, the latest saturation is kept
  const double sres = s_res(a, s);
  r.value = sres + (sls - sres) * se;
  if (req.value_only) return r;
  if (!req.want_pl() && !req.want_pg() && !req.want_t()) {
    set.latest_saturation(r.value);
    return r;
  }

  // Slopes with C, s_rev and Se_rev held fixed.
  const double dse_dy = (y > 0.0) ? -lam * std::pow(1.0 + z, -lam - 1.0) * k * z / y : 0.0;
  const double dse_ds = se >= 1.0 ? 0.0 : dse_dy * dy_ds;
  const double dse_dpe = dse_dy * (-n * y / pe);  // A = pe^n, y proportional to 1/A
  const double dres_ds = (s > 0.0 && s < 1000.0) ? -a / s : 0.0;
  const double dsl_ds = (sls - sres) * dse_ds + (1.0 - se) * dres_ds;
  const double pu = wetting ? p(6) : p(1);
  const double ksig = p(2) > 0.0 ? (sls - sres) * dse_dpe * pu / p(2) : 0.0;
  if (req.dpg == 1) r.dpg = dsl_ds;
  if (req.want_pl()) r.dpl = -dsl_ds + ksig * sigma.dpl;
  if (req.want_t()) r.dt = ksig * sigma.dt;
  set.latest_saturation(r.value);
  return r;
}

LawValue retention_curve(Channels& ch, int h, int v, LawParams p, LawParams q,
                         const RetentionInput& in, LawRequest req, int ioptpc,
                         RetentionMemory& mem, HystSet* set) {
  if (h == 1) {
    HystSet local;
    return retention_curve_hysteretic(ch, v, p, q, in, req, set ? *set : local);
  }
  return retention_curve(v, p, q, in, req, ioptpc, mem);
}

namespace {

// Liquid pressure, gas pressure and suction of node n from a set of nodal unknowns.
double unknown(const FlowParams& prm, std::span<const double> u, int n, int pos) {
  return u[static_cast<std::size_t>((n - 1) * prm.ndf + pos - 1)];
}

double node_suction(const FlowParams& prm, std::span<const double> u, int n) {
  if (prm.ioptpl != 1) return prm.pgcons - prm.plcons;
  double pl = unknown(prm, u, n, prm.iordpl);
  if (prm.ioptpc == 2) pl = 0.5 * std::log((1.0 + pl) / (1.0 - pl));
  const double pg = prm.ioptpg != 0 ? unknown(prm, u, n, prm.iordpg) : prm.pgcons;
  return pg - pl;
}

// Node values at one level for the retention curve.
RetentionInput node_state(const FlowParams& prm, const HystArrays& a, std::span<const double> u,
                          int n) {
  RetentionInput in;
  in.t = prm.iopttemp == 1 ? unknown(prm, u, n, prm.iordt) : prm.tcons;
  in.pl = unknown(prm, u, n, prm.iordpl);
  in.salt.w = (prm.ioptxhl >= 1 && prm.iordxhl > 0) ? a.depvn(2, prm.iordxhl, n) : 0.0;
  if (prm.ioptpg == 1)
    in.pg = unknown(prm, u, n, prm.iordpg);
  else if (prm.ioptpg == 2)
    in.pg = vapour_pressure_p(in.pl, in.t, in.salt.w, 0.0) + unknown(prm, u, n, prm.iordpg);
  else
    in.pg = prm.pgcons;
  return in;
}

HystSet get_set(std::span<const double> v) { return HystSet::from(v); }

void put_latest(std::span<double> v, const HystSet& s) {
  v[1] = s.s_last;
  v[3] = s.sl_last;
}

// The saturations of one element's nodes from the nodal unknowns u (depve from iordsl) and, at
// the first step, the element set.  A hysteretic element evaluates its nodes on copies of
// their sets, left in latest[0 .. nnel - 1]: the caller puts what the law wrote into the
// node's set.
void element_saturations(Channels& ch, const FlowParams& prm, const HystArrays& a,
                         std::span<const double> u, RetentionMemory& mem, bool element_sets,
                         int el, std::span<HystSet> latest) {
  const int imat = a.imatel(el);
  const int h = a.ihysmat(imat);
  const RetentionModel& r = a.models->material(imat).retention;
  const int v = r.variant;
  std::array<double, mpar> pbuf{};
  const LawParams p = r.for_element(a.elfactor, prm.ndim, el, pbuf);
  const LawParams q = r.q;
  const double phi = a.depve(prm.iordpor, el);
  const int nn = a.nnel(el);
  RetentionInput mean{};
  for (int k = 1; k <= nn; ++k) {
    const int n = a.lnods(k, el);
    RetentionInput in = node_state(prm, a, u, n);
    in.phi = phi;
    mean.pl += in.pl / nn;
    mean.pg += in.pg / nn;
    mean.t += in.t / nn;
    mean.salt.w += in.salt.w / nn;
    HystSet& set = latest[static_cast<std::size_t>(k - 1)];
    set = h == 1 ? get_set(a.hysnode.column(n, imat)) : HystSet{};
    const LawValue sl = retention_curve(ch, h, v, p, q, in, LawRequest{}, prm.ioptpc, mem, &set);
    a.depve(prm.iordsl + k - 1, el) = sl.value;
  }
  if (element_sets && h == 1) {
    mean.phi = phi;
    HystSet set = get_set(a.hyselem.column(el));
    retention_curve(ch, h, v, p, q, mean, LawRequest{}, prm.ioptpc, mem, &set);
    put_latest(a.hyselem.column(el), set);
  }
}

// The latest point that element el's evaluation wrote into each of its nodes' sets.
void put_element_latest(const HystArrays& a, int el, std::span<const HystSet> latest) {
  const int imat = a.imatel(el);
  if (a.ihysmat(imat) != 1) return;
  for (int k = 1; k <= a.nnel(el); ++k) {
    const HystSet& set = latest[static_cast<std::size_t>(k - 1)];
    auto v = a.hysnode.column(a.lnods(k, el), imat);
    if (set.s_last_written) v[1] = set.s_last;
    if (set.sl_last_written) v[3] = set.sl_last;
  }
}

// Elements may be evaluated on several threads when no law they use keeps a value from call
// to call (retention variants 4 and 5) and none can stop the run (a hysteretic material of
// another form than 20).
bool elements_independent(const HystArrays& a) {
  const int nummat = static_cast<int>(a.ihysmat.extent(1));
  for (int m = 1; m <= nummat; ++m) {
    const int v = a.models->material(m).retention.variant;
    if (v == 4 || v == 5) return false;
    if (a.ihysmat(m) == 1 && v != 20) return false;
  }
  return true;
}

// Whether a material has the hysteretic curve, whose evaluations write the latest points of
// the nodal sets (put_element_latest).
bool any_hysteretic(const HystArrays& a) {
  const int nummat = static_cast<int>(a.ihysmat.extent(1));
  for (int m = 1; m <= nummat; ++m)
    if (a.ihysmat(m) == 1) return true;
  return false;
}

// The nodal evaluation that both updates share; at the first step hyst_update_start also
// evaluates the element sets.  Each element writes its own saturations and element set; the
// latest points of the nodal sets, which the elements of a node share, are put in element
// order, so the sets end as on one thread: the law reads only the reversal point of a set,
// which no element changes here.
void update_nodes(Channels& ch, const FlowParams& prm, const HystArrays& a,
                  std::span<const double> u, RetentionMemory& mem, bool element_sets,
                  const UpdateThreads& threads) {
  const int numel = static_cast<int>(a.nnel.extent(1));
  const int mnnel = static_cast<int>(a.lnods.extent(1));
  const int team = threads.team(numel);
  if (team <= 1 || !elements_independent(a)) {
    std::vector<HystSet> latest(static_cast<std::size_t>(mnnel));
    for (int el = 1; el <= numel; ++el) {
      element_saturations(ch, prm, a, u, mem, element_sets, el, latest);
      put_element_latest(a, el, latest);
    }
    return;
  }
  const bool hysteretic = any_hysteretic(a);
  std::vector<HystSet> latest(static_cast<std::size_t>(hysteretic ? mnnel * numel : mnnel * team));
#pragma omp parallel num_threads(team)
  {
    RetentionMemory own = mem;  // no law of these elements reads or writes it
    const std::size_t lane = static_cast<std::size_t>(omp_get_thread_num());
#pragma omp for schedule(dynamic, 256)
    for (int el = 1; el <= numel; ++el) {
      const std::size_t first = static_cast<std::size_t>(mnnel) * (hysteretic ? static_cast<std::size_t>(el - 1) : lane);
      element_saturations(ch, prm, a, u, own, element_sets, el,
                          std::span<HystSet>(latest).subspan(first, static_cast<std::size_t>(mnnel)));
    }
  }
  if (!hysteretic) return;
  for (int el = 1; el <= numel; ++el)
    put_element_latest(a, el, std::span<const HystSet>(latest).subspan(
                                  static_cast<std::size_t>(mnnel) * static_cast<std::size_t>(el - 1),
                                  static_cast<std::size_t>(mnnel)));
}

}  // namespace

void suctelem_update(const FlowParams& prm, const HystArrays& a, std::span<const double> unk,
                     std::span<const double> unk2, const UpdateThreads& threads) {
  const int numel = static_cast<int>(a.nnel.extent(1));
#pragma omp parallel for schedule(dynamic, 512) num_threads(threads.team(numel)) if (threads.team(numel) > 1)
  for (int el = 1; el <= numel; ++el) {
    const int nn = a.nnel(el);
    double sum = 0.0;
    for (int k = 1; k <= nn; ++k) {
      const int n = a.lnods(k, el);
      const double s = (1.0 - prm.epsilon) * node_suction(prm, unk, n) +
                       prm.epsilon * node_suction(prm, unk2, n);
      sum += std::max(0.0, s);
    }
    a.suctelem(el) = nn > 0 ? sum / nn : 0.0;
  }
}

void hyst_state_init(const FlowParams& prm, const HystArrays& a, std::span<const double> unk) {
  const int numel = static_cast<int>(a.nnel.extent(1));
  for (int el = 1; el <= numel; ++el) {
    const int imat = a.imatel(el);
    if (a.ihysmat(imat) != 1) continue;
    const LawParams p = a.models->material(imat).retention.p;
    const int nn = a.nnel(el);
    double mean_s = 0.0;
    for (int k = 1; k <= nn; ++k) {
      const int n = a.lnods(k, el);
      auto set = a.hysnode.column(n, imat);
      if (!prm.restart) {
        set[0] = set[1] = p(8);
        set[2] = set[3] = p(9);
      } else {
        const double pg = prm.ioptpg != 0 ? unknown(prm, unk, n, prm.iordpg) : 0.0;
        const double pl = prm.ioptpl != 0 ? unknown(prm, unk, n, prm.iordpl) : 0.0;
        set[0] = set[1] = pg - pl;
        set[2] = set[3] = a.depve(prm.iordsl + k - 1, el);
      }
      mean_s += set[0] / nn;
    }
    auto eset = a.hyselem.column(el);
    if (!prm.restart) {
      eset[0] = eset[1] = p(8);
      eset[2] = eset[3] = p(9);
    } else {
      eset[0] = eset[1] = mean_s;
      eset[2] = eset[3] = a.depve(prm.iordsl + nn + 1, el);
    }
  }
}

void hyst_update_start(Channels& ch, const FlowParams& prm, const HystArrays& a, int nstep,
                       std::span<const double> unk, RetentionMemory& mem,
                       const UpdateThreads& threads) {
  if (prm.ioptpl == 0 && prm.ioptpg == 0) return;
  const bool first = prm.iopthys == 1 && nstep == 1;
  if (first) suctelem_update(prm, a, unk, unk, threads);
  if (prm.ioptpl == 1) update_nodes(ch, prm, a, unk, mem, first, threads);
}

void hyst_update_conv(Channels& ch, const FlowParams& prm, const HystArrays& a, int nstep,
                      std::span<const double> unk, std::span<const double> unk2,
                      RetentionMemory& mem, const UpdateThreads& threads) {
  if (prm.ioptpl == 0 && prm.ioptpg == 0) return;
  if (prm.iopthys == 1 && nstep == 1) suctelem_update(prm, a, unk, unk2, threads);
  if (prm.ioptpl == 1) update_nodes(ch, prm, a, unk2, mem, false, threads);
  if (prm.iopthys != 1) return;
  // Every set makes its latest point its reversal point.
  const idx_t numel = a.hyselem.extent(2);
  for (idx_t el = 1; el <= numel; ++el) {
    a.hyselem(1, el) = a.hyselem(2, el);
    a.hyselem(3, el) = a.hyselem(4, el);
  }
  for (idx_t m = 1; m <= a.hysnode.extent(3); ++m)
    for (idx_t n = 1; n <= a.hysnode.extent(2); ++n) {
      a.hysnode(1, n, m) = a.hysnode(2, n, m);
      a.hysnode(3, n, m) = a.hysnode(4, n, m);
    }
  suctelem_update(prm, a, unk, unk2, threads);
}

}  // namespace porvane::flow
