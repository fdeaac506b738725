#include "mechanics/stress_time_levels.hpp"

#include <algorithm>
#include <cmath>

namespace porvane::mechanics {

namespace {

using mech::MaterialColumns;
namespace icl = mech::icl;

// Further law columns whose switches select history owners.
constexpr int icl_tp_parameters = 24;   // TP: initial preconsolidation and void ratio
constexpr int icl_vp_suction = 36;      // viscoplastic mechanisms, suction parameters
constexpr int icl_bexm_initial = 88;    // BExM: initial microstructural parameter
constexpr int icl_bexm_extra = 86;      // BExM: initial value of slots 77 and 78

// pi as the joint and orientation laws take it for their angles in degrees.
constexpr double pi_degrees = 3.141592653589;

double deg_tan(double degrees) { return std::tan(degrees * pi_degrees / 180.0); }

// Owners whose history is kept as pairs from slot 1 (the element-wide switches).
bool pair_owner_model(const MaterialColumns& m) {
  return m.variant(icl::argillite_a) > 0 || m.variant(icl::argillite) > 0 ||
         m.variant(icl::bexm) > 0 || m.variant(icl::casm) > 0;
}
bool vp_or_state_surface_pairs(const MaterialColumns& m) {
  const int v4 = m.variant(icl::state_surface);
  return m.p(1, icl::vp_time) > 0.0 || v4 == 2 || v4 == 3;
}

// Every pair (a, a+1), (a+2, a+3), ... within nhv: start (first) := end (second), or back.
void pairs_to_start(FView<double, 1> hv, int from) {
  for (idx_t k = from; k + 1 <= hv.extent(1); k += 2) hv(k) = hv(k + 1);
}
void pairs_to_end(FView<double, 1> hv, int from) {
  for (idx_t k = from; k + 1 <= hv.extent(1); k += 2) hv(k + 1) = hv(k);
}

// The slots of the orientation-dependent elastic laws: start 1, 3, 13, 15, 17, 19 (and 9 for
// the joint's first point) with the end in the slot after each.
constexpr int orient_starts[] = {1, 3, 13, 15, 17, 19};

}  // namespace

void accept_history(const MaterialColumns& m, FView<double, 1> hv, int igp, double gradn_first) {
  const int nhv = static_cast<int>(hv.extent(1));
  const int v1 = m.variant(icl::elasticity), v2 = m.variant(icl::creep);
  const int v4 = m.variant(icl::state_surface);
  if (m.variant(icl::tp) > 0) {
    for (int k = 1; k <= 3; ++k) hv(k + 3) = hv(k);
    if (v4 == 4) hv(8) = hv(7);
    if (nhv >= 8)
      for (int k = 1; k <= (nhv - 6) / 2; ++k) hv(5 + 2 * k) = hv(6 + 2 * k);
    if (v4 == 4 && nhv >= 11)
      for (int k = 1; k <= (nhv - 9) / 2; ++k) hv(8 + 2 * k) = hv(9 + 2 * k);
  }
  if (v1 != 16) {
    if (vp_or_state_surface_pairs(m)) pairs_to_start(hv, 1);
    if (mech::evp_in_use(m)) {
      if (v2 < 11)
        pairs_to_start(hv, 1);
      else
        for (int k = 1; k <= 7; k += 2) hv(k) = hv(k + 1);
    }
  }
  if (m.variant(icl::second_creep) == 3) hv(1) = hv(2);
  if (v2 > 10)
    for (int k = 9; k <= 14; ++k) hv(k) = hv(k + 6);
  if (pair_owner_model(m)) pairs_to_start(hv, 1);
  if (v1 == 15 || (v1 == 16 && igp == 1)) {
    for (int k : orient_starts) hv(k) = hv(k + 1);
    if (v1 == 16) {
      hv(9) = hv(10);
      hv(11) = gradn_first;
    }
  }
}

void reset_history(const MaterialColumns& m, FView<double, 1> hv, int igp) {
  const int nhv = static_cast<int>(hv.extent(1));
  const int v1 = m.variant(icl::elasticity), v2 = m.variant(icl::creep);
  const int v4 = m.variant(icl::state_surface);
  if (m.variant(icl::tp) > 0) {
    for (int k = 1; k <= 3; ++k) hv(k) = hv(k + 3);
    if (v4 == 4) hv(7) = hv(8);
    if (nhv >= 8)
      for (int k = 1; k <= (nhv - 6) / 2; ++k) hv(6 + 2 * k) = hv(5 + 2 * k);
    if (v4 == 4 && nhv >= 11)
      for (int k = 1; k <= (nhv - 9) / 2; ++k) hv(9 + 2 * k) = hv(8 + 2 * k);
  }
  if (v1 != 16) {
    if (vp_or_state_surface_pairs(m)) pairs_to_end(hv, 1);
    if (mech::evp_in_use(m)) {
      if (v2 < 11)
        pairs_to_end(hv, 1);
      else
        for (int k = 1; k <= 7; k += 2) hv(k + 1) = hv(k);
    }
  }
  if (m.variant(icl::second_creep) == 3) hv(2) = hv(1);
  if (v2 > 10)
    for (int k = 9; k <= 14; ++k) hv(k + 6) = hv(k);
  if (pair_owner_model(m)) pairs_to_end(hv, 1);
  if (v1 == 15 || (v1 == 16 && igp == 1)) {
    for (int k : orient_starts) hv(k + 1) = hv(k);
    if (v1 == 16) hv(10) = hv(9);
  }
}

std::vector<std::string> initial_history(const MaterialColumns& m, FView<double, 2> hv_e,
                                         FView<const double, 2> stress_e, int npg,
                                         const InitialElement& el, const mech::ModelSet& models,
                                         int iel, int imat) {
  const int nhv = static_cast<int>(hv_e.extent(1));
  const int v1 = m.variant(icl::elasticity), v2 = m.variant(icl::creep);
  const int v4 = m.variant(icl::state_surface);
  auto hv = [&](int p) { return FView<double, 1>(&hv_e(1, p), nhv); };
  // Effective mean stress of point p, compression positive.
  const double pore = std::max(el.pl_end, el.pg_end);
  auto p_dash = [&](int p) {
    return -(stress_e(1, p) + stress_e(2, p) + stress_e(3, p)) / 3.0 - pore;
  };
  // Point 1's slots to the points 2..npg, after its pairs took their end values as start.
  auto spread_point_one = [&] {
    pairs_to_start(hv(1), 1);
    for (int p = 2; p <= npg; ++p)
      for (int k = 1; k <= nhv; ++k) hv_e(k, p) = hv_e(k, 1);
  };

  // The initial-state hook of the model in table slot k when the material selects it.
  mech::ModelElementStart start;
  start.iel = iel;
  start.imat = imat;
  start.npg = npg;
  start.mat = m;
  start.por = el.por;
  start.pl_end = el.pl_end;
  start.pg_end = el.pg_end;
  start.hv_e = hv_e;
  start.stress_e = stress_e;
  std::vector<std::string> refusals;
  auto hook = [&](std::size_t k, bool wanted, const char* name) {
    if (!wanted || !refusals.empty()) return;
    const mech::StressModel* model = models.table[k];
    if (model == nullptr || !model->selected(m)) {
      refusals.push_back(" Element " + std::to_string(iel) + ", material " + std::to_string(imat) +
                         ": " + name + " is not available in this build");
      return;
    }
    refusals = model->initial_state(start);
  };

  // Thermo-plastic model TP: preconsolidation, void ratio and a third value, each kept when
  // given.
  if (m.variant(icl::tp) > 0) {
    const double e0 = el.por / (1.0 - el.por);
    for (int p = 1; p <= npg; ++p) {
      FView<double, 1> h = hv(p);
      if (!(h(1) > 0.0))
        h(1) = m.p(5, icl_tp_parameters) > 0.0 ? m.p(5, icl_tp_parameters) : p_dash(p);
      h(4) = h(1);
      if (!(h(2) > 0.0)) h(2) = m.p(4, icl_tp_parameters) > 0.0 ? m.p(4, icl_tp_parameters) : e0;
      h(5) = h(2);
      if (h(3) == 0.0) h(3) = 1.0;
      h(6) = h(3);
      if (nhv >= 8) pairs_to_end(h, 7);
      if (v4 == 4) {
        if (h(7) == 0.0) h(7) = m.p(10, icl::state_surface);
        h(8) = h(7);
        if (nhv > 10)
          for (int k = 1; k <= (nhv - 9) / 2; ++k) h(9 + 2 * k) = h(8 + 2 * k);
      }
    }
  }

  hook(0, m.variant(icl::tp) > 0, "ICL 21 (TP model)");

  // Elasto-viscoplastic law: hardening values a and c, from point 1 when given.
  if (mech::evp_in_use(m)) {
    double a = hv_e(5, 1) > 0.0 ? hv_e(5, 1) : m.p(5, icl::evp);
    const double c = hv_e(7, 1) > 0.0 ? hv_e(7, 1) : m.p(10, icl::evp);
    if (a == 0.0 && m.variant(icl::evp) != 5) a = p_dash(1);
    for (int p = 1; p <= npg; ++p) {
      FView<double, 1> h = hv(p);
      for (int k = 1; k <= 4; ++k) h(k) = 0.0;
      h(5) = h(6) = a;
      h(7) = h(8) = c;
      if (v2 < 11 && nhv >= 10) pairs_to_end(h, 9);
    }
  }

  // Viscoplastic mechanisms: the two hardening values, from point 1 when given.
  if (m.p(1, icl::vp_time) > 0.0) {
    const double a = hv_e(1, 1) > 0.0 ? hv_e(1, 1) : m.p(7, icl::vp_yield);
    const double b = hv_e(3, 1) > 0.0 ? hv_e(3, 1) : m.p(8, icl::vp_yield);
    for (int p = 1; p <= npg; ++p) {
      FView<double, 1> h = hv(p);
      for (int k = 1; k <= 4; ++k) h(k) = 0.0;
      h(5) = h(6) = a;
      h(7) = h(8) = b;
      if (nhv >= 10) pairs_to_end(h, 9);
    }
  }

  // State surface variants 2 and 3.
  if (v4 == 2 || v4 == 3)
    for (int p = 1; p <= npg; ++p) hv_e(1, p) = hv_e(2, p) = m.p(10, icl::state_surface);

  // BExM: the initial stress (compression positive) and the two microstructural values.
  if (m.variant(icl::bexm) == 1) {
    for (int p = 1; p <= npg; ++p)
      for (int c = 1; c <= 6; ++c) hv_e(20 + 2 * c, p) = -stress_e(c, p);
    const double p4 = m.p(4, icl_bexm_initial) == 0.0 ? 0.0001 : m.p(4, icl_bexm_initial);
    const double base = p_dash(1) + el.pg_end - el.pl_end;
    if (hv_e(6, 1) == 0.0)
      for (int p = 1; p <= npg; ++p) hv_e(6, p) = base + p4;
    if (hv_e(4, 1) == 0.0)
      for (int p = 1; p <= npg; ++p) hv_e(4, p) = base - p4;
    for (int p = 1; p <= npg; ++p) hv_e(77, p) = hv_e(78, p) = m.p(10, icl_bexm_extra);
    spread_point_one();
  }
  hook(2, m.variant(icl::bexm) > 0, "ICL 81 (BExM model)");

  // ARGILLITE.
  if (m.variant(icl::argillite_a) > 0 || m.variant(icl::argillite) > 0) {
    hv_e(6, 1) = 1.0;
    if (hv_e(2, 1) <= 0.0 && m.variant(icl::argillite) > 0) {
      const int criterion = m.variant(icl::argillite_criterion);
      if (criterion == 1 || criterion == 4)
        hv_e(2, 1) = 0.0;
      else if (criterion == 2)
        hv_e(2, 1) = m.p(2, icl::argillite_criterion) / m.p(1, icl::argillite_criterion);
    }
    spread_point_one();
  }
  hook(1, m.variant(icl::argillite_a) > 0 || m.variant(icl::argillite) > 0, "ICL 70 or 71 (ARGILLITE model)");

  // CASM: its own initial state (preconsolidation and void ratio of point 1, given to every
  // point of the element).
  hook(3, m.variant(icl::casm) > 0, "ICL 90 (CASM model)");

  // Orientation-dependent elasticity.
  if (v1 == 15) {
    for (int p = 1; p <= npg; ++p) {
      FView<double, 1> h = hv(p);
      h(1) = h(2) = m.p(7, icl::elasticity);
      for (int k = 3; k <= 7; ++k) h(k) = 0.0;
      h(8) = std::cos(m.p(8, icl::elasticity));
      h(9) = std::sin(m.p(8, icl::elasticity));
      h(10) = 0.0;
      h(13) = deg_tan(m.p(2, icl::vp_time));
      h(14) = 0.0;
      h(15) = m.p(1, icl::vp_time);
      h(16) = 0.0;
      h(17) = m.p(3, icl::vp_time);
      for (int k = 18; k <= 20; ++k) h(k) = 0.0;
    }
  }
  if (v1 == 16) {
    FView<double, 1> h = hv(1);
    for (int k = 1; k <= 20; ++k) h(k) = 0.0;
    h(1) = h(2) = el.gradn_e(5, 1);
    h(3) = el.gradn_e(6, 1);
    h(11) = el.gradn_e(1, 1);
    h(17) = m.p(3, icl::vp_time);
    auto p34 = [&](int k) { return m.p(k, icl::vp_time); };
    auto p36 = [&](int k) { return m.p(k, icl_vp_suction); };
    const double s = el.pg_end - el.pl_end;
    if (p36(1) != 0.0 || s != 0.0) {
      const double t8 = deg_tan(p36(8));
      h(13) = deg_tan(p34(2)) + p36(5) * s + (p36(6) + p36(7) * s) * t8;
      h(15) = p34(1) + p36(1) * s + (1.0 - std::exp(-p36(4) * t8)) * (p36(2) + p36(3) * s);
    } else {
      h(13) = deg_tan(p34(2));
      h(15) = p34(1);
    }
  }
  return refusals;
}

}  // namespace porvane::mechanics
