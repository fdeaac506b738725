// First-order water exchange between the pore liquid and an internal water storage of the
// element, E = rhol xwl k v_n (s_m - s), with s_m the suction of the internal storage kept in
// the history variables.
#include <cmath>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow {

using namespace detail;

namespace {

double hv_mean(const InternalStorageElement& e, int j) {
  double s = 0.0;
  for (int pt = 1; pt <= e.npts; ++pt) s += e.hvar_e(j, pt);
  return s / e.npts;
}

// The exchange E and its slope C through the suction, added to the water row of every node.
void exchange_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                    const InternalStorageElement& e, double ex, double c, bool solute) {
  const int n = e.n;
  for (int k = 1; k <= n; ++k) {
    add_rhs(p, a, e.nodes[static_cast<std::size_t>(k - 1)], p.iordpl, -ex);
    gm.assemble_nodal(k, n, e.nodes, 0.0, -c / n, p.iordpl, p.iordpl);
    if (p.gas()) gm.assemble_nodal(k, n, e.nodes, 0.0, c / n, p.iordpg, p.iordpl);
    if (solute && p.ioptxws == 2) gm.assemble_nodal(k, n, e.nodes, 0.0, c / n, p.iordxws, p.iordpl);
  }
}

// Internal storage balance G (s_m - s) - h (S(s_m) - S0) = 0 with the exponential retention
// S(x) = exp(-x^l / o), three Newton updates.  Positions: previous, start, written s_m, R.
void storage_balance(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                     const InternalStorageElement& e, FlowWork& w, LawParams q, int prev,
                     int start, int out_sm, int out_r, bool trace) {
  if (e.hvar_e.size() == 0 || e.hvar_e.extent(1) < std::max({prev, start, out_sm, out_r})) {
    fatal_stop(w.ch, ChannelNumbers::genout_unit,
               {" Internal water storage needs more history variables than nhv"});
  }
  const double h0 = q(6) == 0.0 ? 1.0 : q(6);
  const double l = q(7), o = q(8), k = q(9);
  const double h = h0 * (1.0 - e.por);
  const double dt = p.ts->dtime;
  const double g = dt * k;
  const double s = e.pg - e.pl;
  bool ok = o != 0.0;
  auto power = [&](double x) {
    // x^l of a negative suction is undefined unless l is an integer.
    if (x < 0.0 && l != std::floor(l)) ok = false;
    return ok ? std::pow(x, l) : 0.0;
  };
  auto sfun = [&](double x) { return ok ? std::exp(-power(x) / o) : 0.0; };
  auto dsfun = [&](double x) {
    const double sx = sfun(x);
    if (!ok || !(sx < 1.0)) return 0.0;
    if (x == 0.0 && l < 1.0) {
      ok = false;
      return 0.0;
    }
    return -l * sx * std::pow(x, l - 1.0) / o;
  };
  const double s0 = sfun(hv_mean(e, prev));
  double sm = hv_mean(e, start);
  if (trace && e.iel == 1) {
    w.ch.write_list(ChannelNumbers::diag_unit, {dt});
    w.ch.write_list(ChannelNumbers::diag_unit, {1, sm, hv_mean(e, prev), s, e.pg_old - e.pl_old});
  }
  double r = 1.0;
  double sm_defined = sm;  // the last iterate at which the balance was defined
  for (int it = 1; it <= 3 && ok; ++it) {
    const double pdiv = g - h * dsfun(sm);
    if (!ok || pdiv == 0.0 || !std::isfinite(pdiv)) {
      ok = false;
      break;
    }
    sm -= (g * (sm - s) - h * (sfun(sm) - s0)) / pdiv;
    if (!std::isfinite(sm)) {
      ok = false;
      break;
    }
    sm_defined = sm;
    if (it == 3) r = g / pdiv;
  }
  if (g == 0.0) {
    // Without leakage (k = 0) nothing is exchanged and s_m does not follow s (R = 0); where
    // the balance of the storage has no slope (a flat storage curve) s_m keeps its last value.
    ok = true;
    sm = sm_defined;
    r = 0.0;
  }
  if (!ok || !std::isfinite(sm) || !std::isfinite(r)) {
    w.failed = 1;  // the iteration is repeated with a smaller step
    return;
  }
  if (trace && e.iel == 1) {
    w.ch.write_list(ChannelNumbers::diag_unit, {dt});
    w.ch.write_list(ChannelNumbers::diag_unit, {1, sm, hv_mean(e, prev), s, e.pg_old - e.pl_old});
  }
  for (int pt = 1; pt <= e.npts; ++pt) {
    e.hvar_e(out_sm, pt) = sm;
    e.hvar_e(out_r, pt) = r;
  }
  const double ge = e.rhol * e.xwl * k * e.ve / e.n;
  exchange_terms(p, a, gm, e, ge * (sm - s), (r - 1.0) * ge, false);
}

}  // namespace

void flow_elem_hv_term1(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const InternalStorageElement& e, FlowWork& w) {
  if (p.ioptpl == 0) return;
  const InternalStorageModel st = a.material(e.imat).internal_storage;
  if (st.variant != 2) return;
  const LawParams q = st.p;
  const double av = q(7), b = q(8), k = q(9);
  double vn = e.ve / e.n;
  if (p.iflag2 == 3 && e.ltype == 8) vn = 0.0;
  const double s = std::max(e.pg - e.pl, 0.0);
  if (e.hvar_e.size() == 0 || e.hvar_e.extent(1) < 2)
    fatal_stop(w.ch, ChannelNumbers::genout_unit,
               {" Internal water storage needs more history variables than nhv"});
  const double sm = hv_mean(e, 2);
  // The exchange coefficient: without it (no leakage, or an element without volume per node)
  // the term adds nothing, whatever the storage.
  const double ge = e.rhol * e.xwl * k * vn;
  if (ge == 0.0) return;
  double x = 0.0;
  for (int pt = 1; pt <= e.npts; ++pt) x += e.stress_e(1, pt) + e.stress_e(2, pt) + e.stress_e(3, pt);
  x = x / e.npts + std::max(e.pl, e.pg);
  const double lg = -x > 0.0 ? std::log(-x) : 0.0;
  const double den = 0.1 + sm;
  const double rden = den != 0.0 ? p.ts->dtime * k - av / den - b * lg / den : 0.0;
  if (den == 0.0 || rden == 0.0 || !std::isfinite(rden)) {
    w.failed = 1;  // the iteration is repeated with a smaller step
    return;
  }
  const double r = p.ts->dtime * k / rden;
  exchange_terms(p, a, gm, e, ge * (sm - s - e.cbar), (r - 1.0) * ge, true);
}

void flow_elem_hv_term2(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const InternalStorageElement& e, FlowWork& w) {
  storage_balance(p, a, gm, e, w, a.material(e.imat).internal_storage.p, 8, 7, 7, 9, false);
}

void flow_elem_hv_term3(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const InternalStorageElement& e, FlowWork& w) {
  storage_balance(p, a, gm, e, w, a.material(e.imat).internal_storage.p86, 77, 78, 78, 79, true);
}

int internal_storage_nhv_needed(int v4, int v86) {
  int need = 0;
  if (v4 == 2 || v4 == 3) need = 2;
  if (v4 == 4) need = 9;
  if (v86 == 1) need = 79;
  return need;
}

}  // namespace porvane::flow
