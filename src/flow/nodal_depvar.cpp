// Nodal dependent variables: salt, vapour and dissolved-air mass fractions and the gas and
// liquid densities of every node, at the start of the step (value 1) and at the current iterate
// (value 2, with its derivatives with respect to the node's unknowns).  Nodes have no material:
// the laws take the parameters of material 1 (SharedModels).
#include "flow/flow_element_terms.hpp"

namespace porvane::flow {

using namespace detail;

namespace {

bool any_position(const FlowParams& p) {
  return p.iordxhl != 0 || p.iordxwg != 0 || p.iordrhog != 0 || p.iordxal != 0 || p.iordrhol != 0;
}

// Evaluates the variables of one node from the unknowns u into value `level` (with the
// derivatives when derivs is set).  False when a transformed liquid unknown lies outside
// (-1, 1); nothing is written then.
bool depvar_node(const FlowParams& p, std::span<const double> u, FView<double, 3> dv,
                 const SharedModels& m1, int node, int level, bool derivs, Channels& ch,
                 GasLawMemory& gas) {
  const LawRequest req = derivs ? p.req() : LawRequest::values();
  auto store = [&](int pos, const LawValue& x) {
    dv(level, pos, node) = x.value;
    if (!derivs) return;
    if (p.idvnpl > 0) dv(p.idvnpl, pos, node) = x.dpl;
    if (p.idvnpg > 0) dv(p.idvnpg, pos, node) = x.dpg;
    if (p.idvnt > 0) dv(p.idvnt, pos, node) = x.dt;
  };
  double pl = p.ioptpl == 1 ? uval(p, u, node, p.iordpl) : p.plcons;
  if (p.ioptpl == 1 && p.ioptpc == 2 && !pl_from_tanh(pl, pl)) return false;
  const double t = p.iopttemp == 1 ? uval(p, u, node, p.iordt) : p.tcons;

  // Salt mass fraction of the liquid, and the lowering factor of the vapour pressure.
  LawValue xhl{};
  double lower = 0.0;  // second salt value: the lowering factor of the vapour pressure
  if (p.ioptxhl == 1) {
    xhl = salt_solubility(t, p.iflag4, req);
    xhl.dpl = 0.0;
    store(p.iordxhl, xhl);
  } else if (p.ioptxhl == 2) {
    xhl.value = dv(level, p.iordxhl, node);
    lower = dv(level, p.iordxhl + 1, node);
  } else if (p.ioptxws == 2) {
    xhl.value = uval(p, u, node, p.iordxws);
  }
  double pg = p.pgcons;
  if (p.ioptpg == 1) {
    pg = uval(p, u, node, p.iordpg);
  } else if (p.ioptpg == 2) {
    const double ws = p.ioptxhl == 1 || p.ioptxhl == 2 ? xhl.value : 0.0;
    pg = uval(p, u, node, p.iordpg) + vapour_pressure_p(pl, t, ws, p.ioptxhl == 2 ? lower : 0.0);
  }
  if (p.ioptpl == 1 && p.ioptpc == 1) pl += pg;
  const SaltInput salt{xhl.value, xhl.dpl, xhl.dt};

  // Liquid density.
  LawValue rhol{};
  if (p.ioptpl == 1) {
    rhol = liquid_density(ch, m1.liquid_density_variant, m1.liquid_density, t, pl, salt, req);
    // With the liquid unknown Pl - Pg the density follows the gas unknown as well.
    if (p.suction_with_gas() && req.want_pg()) rhol.dpg = rhol.dpl;
    if (p.iordrhol != 0) store(p.iordrhol, rhol);
  }
  // Vapour density by the psychrometric law.
  LawValue rho_v{};
  if (p.iordxwg != 0) {
    const SaltInput vs = p.ioptxhl == 2 ? SaltInput{-lower, 0.0, 0.0} : salt;
    rho_v = psychrometric_law(pl, pg, t, vapour_pressure(t, vs, req), rhol.value, req, p.lopt);
  }
  // Density of the dry air in the gas.
  LawValue rho_a{};
  if (p.iordrhog != 0)
    rho_a = gas_density(m1.gas_density_variant, m1.gas_density, pg, t, rho_v, req, 0.0, gas);
  // Vapour mass fraction and gas density.
  if (p.iordxwg != 0) store(p.iordxwg, vapour_mass_fraction(rho_v, rho_a, 0.0, req));
  if (p.iordrhog != 0) store(p.iordrhog, gas_density_sum(rho_v, rho_a, 0.0, req.value_only));
  // Dissolved air, and the liquid density corrected for it.
  if (p.iordxal != 0) {
    const LawValue xal =
        dissolved_air(m1.gas_density_variant, m1.gas_density, t, pg, rho_a, req, gas);
    store(p.iordxal, xal);
    if (p.iordrhol != 0)
      dv(level, p.iordrhol, node) = liquid_density_corr(m1.liquid_density_variant, m1.liquid_density,
                                                        t, rhol.value, xal.value);
  }
  return true;
}

// The variables of every node at value `level`; 1 when a node's transformed liquid unknown
// lies outside (-1, 1).  The nodes are shared among the threads when no law of material 1
// can stop the run (liquid density variant 3) or keeps in the gas-law memory a value that
// depends on the node's state (the carbon dioxide laws, variant 4): the other gas laws write
// there only values of their parameters, the same at every node, before they read them, so
// node 1 done first on the run's memory leaves it as every later node would, and the other
// nodes are done on copies of it.  Each node writes only its own variables: the results are
// the same bit for bit on any thread count.
int depvar_nodes(const FlowParams& p, std::span<const double> u, FView<double, 3> dv,
                 const SharedModels& m1, int level, bool derivs, FlowWork& w,
                 const UpdateThreads& threads) {
  int team = threads.team(p.numnp);
  if (m1.liquid_density_variant == 3 || m1.gas_density_variant == 4) team = 1;
  int failed = 0;
  int first = 1;
  if (team > 1) {
    // A node that fails stops short of the gas laws: the rest then on one thread.
    if (!depvar_node(p, u, dv, m1, 1, level, derivs, w.ch, w.mem.gas)) failed = team = 1;
    first = 2;
  }
  if (team <= 1) {
    for (int node = first; node <= p.numnp; ++node)
      if (!depvar_node(p, u, dv, m1, node, level, derivs, w.ch, w.mem.gas)) failed = 1;
    return failed;
  }
#pragma omp parallel num_threads(team) reduction(| : failed)
  {
    GasLawMemory gas = w.mem.gas;
#pragma omp for schedule(dynamic, 256)
    for (int node = first; node <= p.numnp; ++node)
      if (!depvar_node(p, u, dv, m1, node, level, derivs, w.ch, gas)) failed = 1;
  }
  return failed;
}

}  // namespace

int nodal_depvar_start(const FlowParams& p, int iter, int nstep, std::span<const double> unk2,
                       FView<double, 3> depvn, const SharedModels& m1, int state_flag,
                       FlowWork& w, const UpdateThreads& threads) {
  if (!any_position(p)) return 0;
  const int ndvn = static_cast<int>(depvn.extent(2));
  if (iter == 1 && nstep > 1 && state_flag >= 0) {
#pragma omp parallel for schedule(dynamic, 512) num_threads(threads.team(p.numnp)) if (threads.team(p.numnp) > 1)
    for (int node = 1; node <= p.numnp; ++node)
      for (int pos = 1; pos <= ndvn; ++pos) {
        if (p.ioptxhl == 2 && (pos == p.iordxhl || pos == p.iordxhl + 1)) continue;
        depvn(1, pos, node) = depvn(2, pos, node);
      }
  }
  return depvar_nodes(p, unk2, depvn, m1, 2, true, w, threads);
}

int nodal_depvar_upd(const FlowParams& p, std::span<const double> unk, FView<double, 3> depvn,
                     const SharedModels& m1, FlowWork& w, const UpdateThreads& threads) {
  if (!any_position(p)) return 0;
  return depvar_nodes(p, unk, depvn, m1, 1, false, w, threads);
}

void nodal_salt_from_elem(const FlowParams& p, FView<double, 3> depvn, std::span<const int> desc,
                          std::span<const double> x, double h) {
  if (p.ioptxhl != 2) return;
  const int k = desc[7];
  const int p1 = desc[static_cast<std::size_t>(k + 18 - 1)];
  const int p2 = desc[static_cast<std::size_t>(k + 17 - 1)];
  for (int j = 1; j <= p.numnp; ++j) {
    auto set = [&](int pos, int base) {
      const double vs = x[static_cast<std::size_t>(base + 2 * j - 3)];
      const double ve = x[static_cast<std::size_t>(base + 2 * j - 2)];
      depvn(1, pos, j) = vs;
      // A zero reference increment takes the end value (no interpolation possible).
      depvn(2, pos, j) = h != 0.0 ? vs + (ve - vs) * p.ts->dtime / h : ve;
    };
    set(p.iordxhl, p1);
    set(p.iordxhl + 1, p2);
  }
}

}  // namespace porvane::flow
