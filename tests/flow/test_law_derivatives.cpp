// Every derivative that a flow or heat law returns, against a central difference of its value,
// law by law and variant by variant.  Derivatives that are deliberately not the slope of the
// value are listed with their reason and must differ (so the list stays honest).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "fd_check.hpp"
#include "channels_fixture.hpp"
#include "flow/hysteresis.hpp"
#include "flow/heat_laws.hpp"
#include "flow/phase_properties.hpp"
#include "flow/relative_permeability.hpp"
#include "flow/retention_curve.hpp"
#include "flow/vapour_gas_laws.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {

using Col = std::array<double, mpar>;

// One row of the central-difference table: a law evaluated at a Point, with bit masks over kPl,
// kPg and kT that choose which slopes must agree with the difference quotient and which must not.
struct FdCase {
  std::string name;
  Law law;
  Point at;
  // A direction in neither mask is not asserted at all, as with the temperature direction of the
  // krl rows.
  unsigned checked = kAll;   // derivatives compared with the difference quotient
  // A direction set here must disagree with the quotient, and this mask is tested before checked,
  // so a listed slope that happens to match fails the test.
  unsigned inexact = 0;      // derivatives that are intentionally not the slope of the value
  const char* why = "";      // the reason for the inexact ones
  // The relative tolerance passed to fd_compare; every row in the table keeps this default.
  double rtol = 1e-5;
};

// Laws keep their column by value so that the table owns its parameters.
Law retention(int v, Col p, Col q = {}, double phi = 0.3, SaltInput salt = {}) {
  return [=](const Point& x) {
    // A fresh RetentionMemory on every call keeps successive perturbed evaluations from seeing
    // each other's state.
    RetentionMemory mem;
    // Pl, Pg and T come from the point, while porosity and the salt input stay fixed as the point
    // is perturbed.
    RetentionInput in{x.pl, x.pg, x.t, phi, salt};
    return retention_curve(v, LawParams{p}, LawParams{q}, in, LawRequest::all(), 0, mem);
  };
}

// A salt input that varies with Pl and T, for the chain rule through surface tension.
Law retention_salty(int v, Col p, Col q) {
  return [=](const Point& x) {
    RetentionMemory mem;
    // The second and third fields equal the Pl and T coefficients of the first, so the analytic
    // chain rule and the difference quotient see the same function; at p1 the first field is 0.05
    // - 0.005 + 0.0025 = 0.0475.
    SaltInput salt{0.05 + 0.01 * x.pl + 1e-4 * x.t, 0.01, 1e-4};
    RetentionInput in{x.pl, x.pg, x.t, 0.3, salt};
    return retention_curve(v, LawParams{p}, LawParams{q}, in, LawRequest::all(), 0, mem);
  };
}

// A single static TempChannels is created on first use and lives to the end of the program, so it
// outlives every Law that calls back into it.
Channels& channels() {
  static TempChannels tc;
  return tc.ch();
}

Law hysteretic(Col p, HystSet start, Col q = {}) {
  return [=](const Point& x) {
    // The starting set is copied on each call, so whatever retention_curve_hysteretic does with
    // it, every perturbed evaluation starts from start.
    HystSet set = start;
    RetentionInput in{x.pl, x.pg, x.t, 0.3, {}};
    return retention_curve_hysteretic(channels(), 20, LawParams{p}, LawParams{q}, in,
                                      LawRequest::all(), set);
  };
}

// A saturation that moves with all three unknowns, centred on sl0.
ChainInput saturation(const Point& x, double sl0) {
  // The second to fourth fields equal the Pl, Pg and T coefficients of the first, so they are its
  // exact partial slopes; at p1 = (-0.5, 0.1, 25) every bracket is 0 and the result is sl0 itself,
  // for example 0.5 or 0.97.
  return {sl0 + 0.1 * (x.pl + 0.5) - 0.05 * (x.pg - 0.1) + 0.002 * (x.t - 25.0), 0.1, -0.05, 0.002};
}

Law liquid_relperm(int v, Col p, double sl0) {
  return [=](const Point& x) {
    // The parameters are fixed, so every slope of krl reaches it through the chain rule from
    // saturation().
    return rel_perm_liquid(v, LawParams{p}, saturation(x, sl0), LawRequest::all());
  };
}

// krg with the saturation (and krl of variant 1, for the default form) moving with the unknowns.
Law gas_relperm(int v, Col p, double sl0) {
  return [=](const Point& x) {
    const ChainInput sl = saturation(x, sl0);
    const Col pl{0, 0, 0.5, 0.05, 1.0};
    // krl of variant 1 has fixed parameters and moves with the point only through sl.
    const LawValue krl = rel_perm_liquid(1, LawParams{pl}, sl, LawRequest::all());
    // Both the saturation and krl carry slopes into rel_perm_gas, so the gas law's chain rule is
    // checked through both inputs.
    return rel_perm_gas(v, LawParams{p}, krl, sl, LawRequest::all());
  };
}

Law gas_blend(Col p19, double k, double sl0) {
  return [=](const Point& x) {
    const ChainInput sl = saturation(x, sl0);
    LawValue krg = rel_perm_gas(4, LawParams{p19}, {}, sl, LawRequest::all());
    const Col p7{1e-18, 1e-18, 1e-18};
    // krg of variant 4 is rewritten in place from p7, p19, 3 and k, so this row checks the slopes
    // of the blended result.
    gas_relperm_blend(LawParams{p7}, LawParams{p19}, 3, k, sl, krg);
    return krg;
  };
}

// A salt input that moves with Pl and T.
SaltInput salt_at(const Point& x) { return {0.1 + 0.02 * x.pl + 2e-4 * x.t, 0.02, 2e-4}; }

Law liquid_rho(int v) {
  return [=](const Point& x) {
    // These equal the column-15 defaults that apply_law_defaults writes, and the salt input moves
    // with Pl and T, so both chain rules are exercised.
    const Col p{1002.6, 4.5e-4, -3.4e-4, 0.6923, 0.1};
    return liquid_density(channels(), v, LawParams{p}, x.t, x.pl, salt_at(x), LawRequest::all());
  };
}

// Solid density with its inputs laid on the three slots: Pl carries the mean pressure P,
// Pg the solute content x.
Law solid_rho(Col p) {
  return [=](const Point& x) {
    const SolidDensity d = solid_density(LawParams{p}, SolidInput{x.t, x.pl, x.pg, 0.3, 0.1, 0.25},
                                         SolidRequest{1, 1, 1});
    // The slopes in P, x and T fill the dpl, dpg and dt slots, which matches the roles that Pl and
    // Pg take in the SolidInput above.
    return LawValue{d.rho, d.drho_dp, d.drho_dx, d.drho_dt};
  };
}

Law gas_mu(int v, double kg) {
  return [=](const Point& x) {
    // These equal the column-18 defaults. kg is 1e-16 in the default row and 0 in the others.
    const Col p{1.48e-12, 119.4, 0.14, 1.2e15};
    double pg = x.pg;
    return gas_viscosity(v, LawParams{p}, x.t, pg, kg, LawRequest::all());
  };
}

// Vapour density of the psychrometric law over a salt solution.
LawValue vapour_density(const Point& x) {
  // The vapour pressure over the moving salt input feeds the psychrometric law, so the vapour
  // density carries Pl, Pg and T slopes through both calls.
  const LawValue pv = vapour_pressure(x.t, salt_at(x), LawRequest::all());
  return psychrometric_law(x.pl, x.pg, x.t, pv, 1000.0, LawRequest::all(), LawOptions{});
}

Law air_density(int v, Col p, double pr = 0.0, bool with_vapour = true) {
  return [=](const Point& x) {
    GasLawMemory mem;
    // Without vapour, a default LawValue is passed; the carbon-dioxide density rows use this, so
    // only Pg and T reach the law.
    const LawValue rv = with_vapour ? vapour_density(x) : LawValue{};
    // pr is passed straight through; the reference-pressure row sets it to 0.05 and lists its T
    // slope as inexact.
    return gas_density(v, LawParams{p}, x.pg, x.t, rv, LawRequest::all(), pr, mem);
  };
}

Law dissolved(int v, Col p17, int va, Col pa, bool with_vapour = false) {
  return [=](const Point& x) {
    GasLawMemory mem;
    const LawValue rv = with_vapour ? vapour_density(x) : LawValue{};
    // The gas density of variant va, with its own column pa, is the input of dissolved_air, and
    // both calls share mem within one evaluation.
    const LawValue ra = gas_density(va, LawParams{pa}, x.pg, x.t, rv, LawRequest::all(), 0.0, mem);
    return dissolved_air(v, LawParams{p17}, x.t, x.pg, ra, LawRequest::all(), mem);
  };
}

// Temperature-only laws of a struct result: value and slope picked by the caller.
template <class F>
Law of_t(F f) {
  return [=](const Point& x) {
    // f returns a value and its T slope; the Pl and Pg slots are 0, which is also the quotient of
    // a law of T alone.
    const auto [v, d] = f(x.t);
    return LawValue{v, 0.0, 0.0, d};
  };
}

// Conductivities with a temperature-dependent solid conductivity.
Conductivities conductivities(double t) {
  // A channel set separate from channels(), also static and kept for the life of the program.
  static TempChannels tc;
  // The column equals that of the dry and saturated conductivity rows below, except that slots 9
  // and 10 are 0; the variant is 1 and the porosity 0.35.
  const Col p{0, 0, 2.0, 0.03, 0.6, -2e-3, 1e-5, 0, 0, 0};
  return thermal_conductivity(tc.ch(), 1, LawParams{p}, 0.35, t);
}

Law conductivity_sl(int v, Col p, double sl0) {
  return [=](const Point& x) {
    // The dry and saturated conductivities carry a T slope and the saturation carries all three,
    // so thermal_conductivity_sl combines both chains.
    return thermal_conductivity_sl(channels(), v, LawParams{p}, conductivities(x.t), saturation(x, sl0),
                                   LawRequest::all());
  };
}

std::vector<FdCase> cases() {
  // The whole table is rebuilt on each call, and CentralDifferences calls it once.
  std::vector<FdCase> c;
  const Col vg{0.1, 0.072, 0.3, 0.05, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  // vg_phi differs from vg only in slots 6 to 9, which the porosity row adds.
  const Col vg_phi{0.1, 0.072, 0.3, 0.05, 1.0, 2.0, 1.5, 0.01, 0.35, 0.0};
  const Col qt{0.02, 20.0};
  // p1 is Pl -0.5, Pg 0.1 and T 25, the point where saturation() returns sl0 exactly.
  const Point p1{-0.5, 0.1, 25.0};

  // Retention curve
  c.push_back({"retention v1", retention(1, vg), p1});
  c.push_back({"retention v1 porosity, temperature factor", retention(1, vg_phi, qt), p1});
  c.push_back({"retention v1 salt", retention_salty(1, vg, qt), p1});
  c.push_back({"retention v1 no surface tension", retention(1, Col{0.1, 0, 0.4, 0.0, 0.9}), p1});
  c.push_back({"retention v2", retention(2, Col{5.0, 0, 0, 0.1, 1.0}), p1});
  c.push_back({"retention v3", retention(3, Col{0.1, 0.072, 0.3, 0.05, 0.9, 0.05, 2.0, 0}, qt), p1});
  c.push_back({"retention v3 own width", retention(3, Col{0.1, 0.072, 0.3, 0.05, 0.9, 0.05, 2.0, 1.5}), p1});
  c.push_back({"retention v4", retention(4, Col{0.2, 1.5, 0, 0.05, 1.0}), p1});
  c.push_back({"retention v5", retention(5, Col{0.2, 0.0, 0, 0.05, 1.0}), p1});
  c.push_back({"retention v7 above entry", retention(7, Col{0.2, 0, 0.4, 0.05, 1.0}), p1});
  // The two variant-7 rows differ only in slot 1, 0.2 against 2.0; with 2.0 the Pl and Pg slopes
  // must disagree with the quotient.
  c.push_back({"retention v7 below entry", retention(7, Col{2.0, 0, 0.4, 0.05, 1.0}), p1, kAll,
               kPl | kPg, "the entry slope is kept where Sl stays Sls"});
  // Only T is compared here, while Pl and Pg must disagree for the reason given.
  c.push_back({"retention v8", retention(8, Col{0.1, 0, 0.3, 0.05, 1.0, 2.0}, qt), p1, kT,
               kPl | kPg, "slopes weighted by (s/(|s|+s*)+1)/2"});
  c.push_back({"retention v9 core", retention(9, Col{0.1, 0, 0.3, 0.05, 1.0, 2.0}, qt), p1});
  // The same column as the core row, moved to Pl = 0.08; all directions are compared except T,
  // which must disagree.
  c.push_back({"retention v9 extension", retention(9, Col{0.1, 0, 0.3, 0.05, 1.0, 2.0}, qt),
               Point{0.08, 0.1, 25.0}, kAll, kT, "the temperature slope of the join point"});
  c.push_back({"retention v10", retention(10, Col{0.3, 0, 0, 0.05, 1.0}), p1});
  c.push_back({"retention v11", retention(11, Col{0.05, 0, 0.3, 0.05, 1.0, 0.2}, qt), p1});
  c.push_back({"retention v12", retention(12, Col{0.1, 0.072, 0.3, 0.05, 1.0, 1.0, 1.0, 0.35, 50.0, 1.2},
                                          Col{0.02, 20.0, 0, 0, 0, 0.5, 0.0}), p1});
  // Pl and Pg are compared, and T must disagree with the quotient.
  c.push_back({"retention v13", retention(13, Col{0.05, 0, 0.3, 0.05, 1.0, 0.2, 0, 0, 0, 0.6}, qt), p1,
               kPl | kPg, kT, "a fixed suction: the slopes are 0"});
  c.push_back({"retention v14 core", retention(14, Col{0.0, 0, 0.3, 0.05, 1.0, 0.2, 4.0}, qt), p1});
  c.push_back({"retention v15 upper", retention(15, Col{0.2, 0, 0.3, 0.05, 1.0}), p1});
  c.push_back({"retention v15 linear", retention(15, Col{0.5, 0, 0.3, 0.05, 1.0}), p1});
  c.push_back({"retention v15 lower", retention(15, Col{0.8, 0, 0.3, 0.05, 1.0}), p1});
  c.push_back({"retention v16", retention(16, Col{2.0, 0, 0.7, 0.05, 1.0}), p1});
  c.push_back({"retention v17", retention(17, Col{0.1, 0.072, 0.3, 0.01, 1.0, 0, 1.0}, qt), p1});
  // Evaluated at Pl 0.1 and T -3 instead of p1.
  c.push_back({"retention v18 freezing", retention(18, Col{0.3, 0, 0.3, 0.05, 1.0, 1.0, 1.0, 0, 0.35}),
               Point{0.1, 0.1, -3.0}});
  c.push_back({"retention v19", retention(19, Col{0.1, 0.3, 1.0, 1.0, 0.35, 5.0, 0.4, 0.3, 0.02, 0.98}, qt), p1});
  // Hysteretic retention: drying and wetting scanning curves from the reversal (0.2, 0.8).
  const Col hy{0.5, 0.0, 0.3, 0.01, 1.0, 0.1, 1.5, 0.2, 0.8, 2.0};
  // hy_sigma differs from hy only in slot 2, 0.072 instead of 0.
  const Col hy_sigma{0.5, 0.072, 0.3, 0.01, 1.0, 0.1, 1.5, 0.2, 0.8, 2.0};
  const HystSet rev{0.2, 0.2, 0.8, 0.8};
  // Both scans start from rev and differ only in Pl: -0.4 for drying and 0.0 for wetting.
  c.push_back({"hysteresis drying scan", hysteretic(hy, rev), Point{-0.4, 0.1, 20.0}});
  c.push_back({"hysteresis wetting scan", hysteretic(hy, rev), Point{0.0, 0.1, 20.0}});
  c.push_back({"hysteresis main drying, surface tension", hysteretic(hy_sigma, HystSet{0.2, 0.2, 0.999, 0.999}),
               Point{-0.4, 0.1, 20.0}});
  // With slot 2 set on the scanning curve, the T slope must disagree with the quotient.
  c.push_back({"hysteresis drying scan, surface tension", hysteretic(hy_sigma, rev), Point{-0.4, 0.1, 20.0},
               kAll, kT, "the scanning constant C is held fixed"});
  // Liquid relative permeability (no temperature slope is returned)
  const Point at{-0.5, 0.1, 25.0};
  const Col kl{0.0, 0.0, 0.5, 0.05, 1.0};
  // Each krl row compares Pl and Pg only, and lists nothing as inexact, so the T direction goes
  // unasserted.
  c.push_back({"krl v1", liquid_relperm(1, kl, 0.5), at, kPl | kPg});
  // The end-cubic rows use sl0 = 0.97 instead of 0.5.
  c.push_back({"krl v1 end cubic", liquid_relperm(1, kl, 0.97), at, kPl | kPg});
  c.push_back({"krl v1 low-saturation factor", liquid_relperm(1, Col{0, 0, 0.5, 0.05, 1.0, 0, 0, 2.0, 0.6}, 0.5), at, kPl | kPg});
  c.push_back({"krl v2", liquid_relperm(2, kl, 0.5), at, kPl | kPg});
  c.push_back({"krl v3", liquid_relperm(3, kl, 0.5), at, kPl | kPg});
  c.push_back({"krl v4", liquid_relperm(4, kl, 0.5), at, kPl | kPg});
  c.push_back({"krl v5 constant", liquid_relperm(5, Col{0, 0.7, 0.5, 0.05, 1.0}, 0.5), at, kPl | kPg});
  c.push_back({"krl v6", liquid_relperm(6, Col{0, 2.0, 3.0, 0.05, 1.0}, 0.5), at, kPl | kPg});
  c.push_back({"krl v6 end cubic", liquid_relperm(6, Col{0, 2.0, 3.0, 0.05, 1.0}, 0.97), at, kPl | kPg});
  c.push_back({"krl v7", liquid_relperm(7, Col{0, 0, 0.5, 0.05, 1.0}, 0.5), at, kPl | kPg});
  c.push_back({"krl v7 end cubic", liquid_relperm(7, Col{0, 0, 0.5, 0.05, 1.0}, 0.97), at, kPl | kPg});
  c.push_back({"krl v8", liquid_relperm(8, Col{0.2, 0.8, 2.5, 0.05, 1.0}, 0.5), at, kPl | kPg});
  c.push_back({"krl v10", liquid_relperm(10, Col{2.0, 1.5, 0.7, 0.05, 1.0}, 0.5), at, kPl | kPg});
  c.push_back({"krl v11", liquid_relperm(11, Col{0, 1.5, 3.0, 0.05, 1.0, 0, 0.3, 2.0}, 0.5), at, kPl | kPg});
  c.push_back({"krl v12 frozen", liquid_relperm(12, Col{0, 0, 0.5, 0.05, 1.0}, 0.95), at, kPl | kPg});
  // Gas relative permeability
  const Col kg{0.0, 0.8, 2.0, 0.02, 0.9, 0, 0.3, 2.0};
  // The default krg row compares Pl and Pg only; the other krg rows compare all three directions.
  c.push_back({"krg default", gas_relperm(1, kg, 0.5), at, kPl | kPg});
  c.push_back({"krg v4", gas_relperm(4, kg, 0.5), at});
  c.push_back({"krg v5 constant", gas_relperm(5, kg, 0.5), at});
  c.push_back({"krg v6", gas_relperm(6, kg, 0.5), at});
  c.push_back({"krg v7", gas_relperm(7, Col{0.01, 0.8, 2.0, 0.02, 0.9}, 0.5), at});
  c.push_back({"krg v11", gas_relperm(11, kg, 0.5), at});
  c.push_back({"krg v12", gas_relperm(12, Col{0, 0.5, 0.6, 0.02, 0.9}, 0.5), at});
  c.push_back({"krg blend n = 2", gas_blend(Col{0, 0, 0, 0.02, 0.9, 2.0}, 3e-18, 0.5), at});
  // Slot 6 is 0.5 instead of 2.0, and all three slopes must disagree with the quotient.
  c.push_back({"krg blend n = 0.5", gas_blend(Col{0, 0, 0, 0.02, 0.9, 0.5}, 3e-18, 0.5), at, kAll,
               kAll, "a bounded slope for exponents below 1"});
  // Liquid and solid phase properties
  c.push_back({"salt solubility", [](const Point& x) { return salt_solubility(x.t, 0, LawRequest::all()); }, at});
  c.push_back({"liquid density v1", liquid_rho(1), at});
  c.push_back({"liquid density v2", liquid_rho(2), at});
  // Pl = -12 instead of -0.5.
  c.push_back({"liquid density v2 below -10 MPa", liquid_rho(2), Point{-12.0, 0.1, 25.0}});
  c.push_back({"liquid density v5", liquid_rho(5), at});
  c.push_back({"liquid density v6", liquid_rho(6), at});
  // The solid density is evaluated at P = 1.5, x = 0.02 and T = 30, carried on the Pl, Pg and T
  // slots.
  c.push_back({"solid density", solid_rho(Col{1000, 2700, 1e-5, 0, 0, 0.05, 3e-5, 0, 0, 0}), Point{1.5, 0.02, 30.0}});
  // Differs from the row above in slots 4, 8 and 10, which are 20, 0.2 and 1.0 here.
  c.push_back({"solid density from total stress", solid_rho(Col{1000, 2700, 1e-5, 20, 0, 0.05, 3e-5, 0.2, 0, 1.0}),
               Point{1.5, 0.02, 30.0}});
  c.push_back({"liquid viscosity", [](const Point& x) {
                 const Col p{2.1e-12, 1808.5};
                 return liquid_viscosity(LawParams{p}, x.t, salt_at(x), LawRequest::all());
               }, at});
  c.push_back({"gas viscosity default", gas_mu(1, 1e-16), at});
  c.push_back({"gas viscosity v2", gas_mu(2, 0.0), at});
  // Variant 4 with kg 0 at three Pg and T pairs, named gas-like, liquid-like and supercritical.
  c.push_back({"gas viscosity CO2 gas-like", gas_mu(4, 0.0), Point{0, 3.0, 20.0}});
  c.push_back({"gas viscosity CO2 liquid-like", gas_mu(4, 0.0), Point{0, 9.0, 20.0}});
  c.push_back({"gas viscosity CO2 supercritical", gas_mu(4, 0.0), Point{0, 15.0, 60.0}});
  // Vapour and gas phase laws
  c.push_back({"vapour pressure, NaCl", [](const Point& x) { return vapour_pressure(x.t, salt_at(x), LawRequest::all()); }, at});
  c.push_back({"vapour pressure, given factor", [](const Point& x) {
                 // A fixed salt input of -0.8 with zero slopes, so the vapour pressure moves with
                 // T alone.
                 return vapour_pressure(x.t, SaltInput{-0.8, 0, 0}, LawRequest::all()); }, at});
  c.push_back({"psychrometric law", vapour_density, at});
  c.push_back({"gas density ideal", air_density(1, Col{}), at});
  // The ideal row with reference pressure 0.05, where T must disagree.
  c.push_back({"gas density ideal, reference pressure", air_density(1, Col{}, 0.05), at, kAll, kT,
               "the temperature slope of the full gas pressure"});
  c.push_back({"gas density v2", air_density(2, Col{1.2, 10.0, -0.003, 0, 0.1}), at});
  // co2_999, the -888 column and co2_777 differ in slot 8, which holds -999, -888 and -777; co2_rk
  // has 0 there.
  const Col co2_999{0.044, 0, 0.2, 0, 2.0, 8.0, 0, -999, 700.0};
  // Vapour is left out, and Pg walks through 1, 5 and 9 at T 30 for the three named rows.
  c.push_back({"CO2 density ideal part", air_density(4, co2_999, 0.0, false), Point{0, 1.0, 30.0}});
  c.push_back({"CO2 density join", air_density(4, co2_999, 0.0, false), Point{0, 5.0, 30.0}});
  c.push_back({"CO2 density exponential", air_density(4, co2_999, 0.0, false), Point{0, 9.0, 30.0}});
  c.push_back({"CO2 density -888", air_density(4, Col{0.044, 0, 0.1, -0.002, 5.0, 0, 0, -888, 600.0}, 0.0, false),
               Point{0, 9.0, 30.0}});
  const Col co2_777{0.044, 0, 0, 0, 0, 0, 0, -777};
  c.push_back({"CO2 density -777 fit", air_density(4, co2_777, 0.0, false), Point{0, 6.0, 30.0}});
  c.push_back({"CO2 density -777 high", air_density(4, co2_777, 0.0, false), Point{0, 12.0, 30.0}});
  const Col co2_rk{0.044, 0, 0, 0, 0, 0, 0, 0};
  c.push_back({"CO2 density Redlich-Kwong gas", air_density(4, co2_rk, 0.0, false), Point{0, 3.0, 20.0}});
  c.push_back({"CO2 density Redlich-Kwong liquid", air_density(4, co2_rk, 0.0, false), Point{0, 9.0, 20.0}});
  c.push_back({"CO2 density Redlich-Kwong supercritical", air_density(4, co2_rk, 0.0, false), Point{0, 12.0, 50.0}});
  c.push_back({"vapour mass fraction", [](const Point& x) {
                 GasLawMemory mem;
                 const LawValue rv = vapour_density(x);
                 const LawValue ra = gas_density(1, LawParams{Col{}}, x.pg, x.t, rv, LawRequest::all(), 0.0, mem);
                 // Both densities are computed inside the law, so the mass fraction carries the
                 // slopes of each through its chain rule.
                 return vapour_mass_fraction(rv, ra, 0.01, LawRequest::all());
               }, at});
  c.push_back({"gas density sum", [](const Point& x) {
                 GasLawMemory mem;
                 const LawValue rv = vapour_density(x);
                 const LawValue ra = gas_density(1, LawParams{Col{}}, x.pg, x.t, rv, LawRequest::all(), 0.0, mem);
                 return gas_density_sum(rv, ra, 0.01, false);
               }, at});
  // The air rows include vapour, and the carbon-dioxide rows below leave it out and use variant 4
  // for both laws.
  c.push_back({"dissolved air", dissolved(1, Col{}, 1, Col{}, true), at});
  c.push_back({"dissolved air v2", dissolved(2, Col{0, 0, 0, 5000.0}, 1, Col{}, true), at});
  c.push_back({"dissolved gas v3", dissolved(3, Col{0.044, 1.6e3}, 1, Col{}, true), at});
  c.push_back({"dissolved CO2 -888", dissolved(4, Col{0, 0, 0.1, 0, 5.0, 0, 0, -888, 600.0}, 4,
                                               Col{0.044, 0, 0.1, -0.002, 5.0, 0, 0, -888, 600.0}), Point{0, 9.0, 30.0}});
  c.push_back({"dissolved CO2 -999", dissolved(4, co2_999, 4, co2_999), Point{0, 5.0, 30.0}});
  c.push_back({"dissolved CO2 -777 fit", dissolved(4, co2_777, 4, co2_777), Point{0, 6.0, 30.0}});
  c.push_back({"dissolved CO2 -777 low", dissolved(4, co2_777, 4, co2_777), Point{0, 2.0, 30.0}});
  c.push_back({"dissolved CO2 Redlich-Kwong", dissolved(4, co2_rk, 4, co2_rk), Point{0, 3.0, 20.0}});
  c.push_back({"dissolved CO2 Redlich-Kwong dense", dissolved(4, co2_rk, 4, co2_rk), Point{0, 12.0, 50.0}});
  // Diffusion, phase energies and thermal conductivity
  for (int v : {1, 2, 3, 4}) {
    // v is captured by value, so each row keeps its own variant after the loop moves on.
    c.push_back({"vapour diffusion v" + std::to_string(v), [v](const Point& x) {
                   const Col p{5.9e-6, 2.3, 1.0, 1.5};
                   return vapour_diffusion(v, LawParams{p}, x.pg, x.t, 0.4, 0.35, LawRequest::all());
                 }, at});
  }
  c.push_back({"air diffusion", [](const Point& x) {
                 return air_diffusion(LawParams{Col{1.1e-4, 24530.0, 1.0}}, x.t, LawRequest::all()); }, at});
  for (int v : {1, 2}) {
    c.push_back({"solid energy v" + std::to_string(v), of_t([v](double t) {
                   // The solid-energy rows take es and des_dt from liquid_energy of variants 1 and
                   // 2.
                   const PhaseEnergies e = liquid_energy(v, LawParams{Col{900, 0, 0, 0, 0, 2.0}}, t);
                   return std::pair{e.es, e.des_dt}; }), at});
  }
  c.push_back({"liquid energy", of_t([](double t) {
                 const PhaseEnergies e = liquid_energy(1, LawParams{Col{900}}, t);
                 return std::pair{e.el, e.del_dt}; }), at});
  for (double t : {-5.0, -0.5, 0.5, 5.0}) {
    // The lambda ignores the loop's t; t only sets the point, so the four rows evaluate one law at
    // -5, -0.5, 0.5 and 5.
    c.push_back({"liquid-ice energy at " + std::to_string(t), of_t([](double tt) {
                   HeatLawMemory mem;
                   const IceEnergies e = liquid_ice_energy(tt, 0, mem);
                   return std::pair{e.ew, e.dew_dt}; }), Point{0, 0, t}});
  }
  c.push_back({"salt and air energies", of_t([](double t) {
                 HeatLawMemory mem;
                 // Flag 1 instead of 0, and the row checks the sum of e2 and e3 with the sum of
                 // their slopes.
                 const IceEnergies e = liquid_ice_energy(t, 1, mem);
                 return std::pair{e.e2 + e.e3, e.de2_dt + e.de3_dt}; }), at});
  c.push_back({"internal energies", of_t([](double t) {
                 const InternalEnergies e = internal_energy(t);
                 return std::pair{e.uv + e.ua, e.duv_dt + e.dua_dt}; }), at});
  c.push_back({"vapour enthalpy", of_t([](double t) {
                 GasLawMemory g;
                 const GasEnergies e = gas_energy(4, LawParams{Col{}}, 1.0, t, false, g);
                 return std::pair{e.hv, e.dhv_dt}; }), at});
  // The factory returns the Pg and T slopes of hg, with the Pl slope left at 0.
  auto co2_enthalpy = [](Col p) {
    return [p](const Point& x) {
      GasLawMemory g;
      const GasEnergies e = gas_energy(4, LawParams{p}, x.pg, x.t, false, g);
      return LawValue{e.hg, 0.0, e.dhg_dpg, e.dhg_dt};
    };
  };
  c.push_back({"air enthalpy", [](const Point& x) {
                 GasLawMemory g;
                 const GasEnergies e = gas_energy(1, LawParams{Col{}}, x.pg, x.t, false, g);
                 return LawValue{e.hg, 0.0, e.dhg_dpg, e.dhg_dt}; }, at});
  c.push_back({"CO2 enthalpy Redlich-Kwong gas", co2_enthalpy(co2_rk), Point{0, 3.0, 20.0}});
  c.push_back({"CO2 enthalpy Redlich-Kwong dense", co2_enthalpy(co2_rk), Point{0, 12.0, 50.0}});
  c.push_back({"CO2 enthalpy on the -999 join", co2_enthalpy(co2_999), Point{0, 5.0, 30.0}});
  for (int v : {1, 2, 3, 4}) {
    const Col p{0, 0, 2.0, 0.03, 0.6, -2e-3, 1e-5, 0, 0.02, 0.8};
    // Each variant adds a dry row and a saturated row from the same column.
    c.push_back({"conductivity dry v" + std::to_string(v), of_t([v, p](double t) {
                   const Conductivities k = thermal_conductivity(channels(), v, LawParams{p}, 0.35, t);
                   return std::pair{k.dry, k.ddry_dt}; }), at});
    c.push_back({"conductivity saturated v" + std::to_string(v), of_t([v, p](double t) {
                   const Conductivities k = thermal_conductivity(channels(), v, LawParams{p}, 0.35, t);
                   return std::pair{k.sat, k.dsat_dt}; }), at});
  }
  for (int v : {1, 2, 3, 4, 6}) {
    c.push_back({"conductivity by saturation v" + std::to_string(v), conductivity_sl(v, Col{1.5}, 0.5), at});
  }
  // Variants 5 and 7 need their own columns, and v5 is centred at sl0 0.95.
  c.push_back({"conductivity by saturation v5", conductivity_sl(5, Col{}, 0.95), at});
  c.push_back({"conductivity by saturation v7", conductivity_sl(7, Col{0.1, 0.4}, 0.5), at});
  // At Sl 0, all three slopes must disagree with the quotient.
  c.push_back({"conductivity by saturation v1 dry", conductivity_sl(1, Col{}, 0.0), at, kAll, kPl | kPg | kT,
               "the slope at Sl = 0 is unbounded; it is taken as 0, that of the flat rule below"});
  return c;
}

}  // namespace

TEST(LawDerivatives, CentralDifferences) {
  // Any value of FLOW_FD_VERBOSE prints the analytic and numeric slope of every row and direction,
  // asserted or not.
  const bool verbose = std::getenv("FLOW_FD_VERBOSE") != nullptr;
  for (const FdCase& k : cases()) {
    for (Wrt w : {kPl, kPg, kT}) {
      const char* wname = w == kPl ? "Pl" : w == kPg ? "Pg" : "T";
      // Each direction is perturbed on its own, with the row's tolerance.
      const FdResult r = fd_compare(k.law, k.at, w, k.rtol);
      if (verbose)
        std::printf("%-50s d/d%-2s %14.6e %14.6e\n", k.name.c_str(), wname, r.analytic, r.numeric);
      // inexact is tested first, so a direction in both masks must disagree, as in the "krg blend
      // n = 0.5" row, which sets kAll in both.
      if (k.inexact & w) {
        EXPECT_FALSE(r.agrees) << k.name << " d/d" << wname << " is listed as inexact ("
                               << k.why << ") but agrees: " << r.analytic;
      } else if (k.checked & w) {
        EXPECT_TRUE(r.agrees) << k.name << " d/d" << wname << ": analytic " << r.analytic
                              << ", central difference " << r.numeric;
      }
    }
  }
}

// In the value-only mode (ivalueonly = 1) the laws return their values with no derivative,
// except the carbon-dioxide gas viscosity, whose slopes are always returned.
TEST(LawDerivatives, ValueOnlyModeWritesNoDerivative) {
  using Eval = std::function<LawValue(LawRequest)>;
  // x equals p1, where salt_at gives 0.1 - 0.01 + 0.005 = 0.095.
  const Point x{-0.5, 0.1, 25.0};
  const SaltInput salt = salt_at(x);
  const Col vg{0.1, 0.072, 0.3, 0.05, 1.0};
  // Each entry takes the request as its argument, so the same inputs run once with all() and once
  // in value-only mode.
  const std::vector<std::pair<const char*, Eval>> laws = {
      {"retention", [&](LawRequest r) {
         RetentionMemory m;
         return retention_curve(1, LawParams{vg}, LawParams{Col{}}, RetentionInput{x.pl, x.pg, x.t, 0.3, salt}, r, 0, m); }},
      {"retention v15", [&](LawRequest r) {
         RetentionMemory m;
         // Variant 15 passes 2 instead of 0 after the request.
         return retention_curve(15, LawParams{Col{0.2, 0, 0.3, 0.05, 1.0}}, LawParams{Col{}},
                                RetentionInput{x.pl, x.pg, x.t, 0.3, salt}, r, 2, m); }},
      {"hysteresis", [&](LawRequest r) {
         HystSet s{0.2, 0.2, 0.8, 0.8};
         return retention_curve_hysteretic(channels(), 20, LawParams{Col{0.5, 0.072, 0.3, 0.01, 1.0, 0.1, 1.5, 0, 0, 2.0}},
                                           LawParams{Col{}}, RetentionInput{x.pl, x.pg, x.t, 0.3, salt}, r, s); }},
      {"krl", [&](LawRequest r) { return rel_perm_liquid(1, LawParams{Col{0, 0, 0.5, 0.05, 1.0}}, {0.5, 1, 1, 1}, r); }},
      {"krg", [&](LawRequest r) { return rel_perm_gas(4, LawParams{Col{0, 0, 0, 0.0, 1.0}}, {}, {0.5, 1, 1, 1}, r); }},
      {"liquid density", [&](LawRequest r) {
         return liquid_density(channels(), 1, LawParams{Col{1002.6, 4.5e-4, -3.4e-4, 0.6923, 0.1}}, x.t, x.pl, salt, r); }},
      {"liquid viscosity", [&](LawRequest r) { return liquid_viscosity(LawParams{Col{2.1e-12, 1808.5}}, x.t, salt, r); }},
      {"gas viscosity", [&](LawRequest r) {
         double pg = x.pg;
         return gas_viscosity(1, LawParams{Col{1.48e-12, 119.4, 0.14, 1.2e15}}, x.t, pg, 0.0, r); }},
      {"salt solubility", [&](LawRequest r) { return salt_solubility(x.t, 0, r); }},
      {"vapour pressure", [&](LawRequest r) { return vapour_pressure(x.t, salt, r); }},
      {"psychrometric law", [&](LawRequest r) {
         return psychrometric_law(x.pl, x.pg, x.t, LawValue{2e-3, 1e-5, 0, 1e-4}, 1000.0, r, {}); }},
      {"gas density", [&](LawRequest r) {
         GasLawMemory g;
         // Pg is fixed at 3.0, so only T reaches the density from x.
         return gas_density(4, LawParams{Col{0.044}}, 3.0, x.t, {}, r, 0.0, g); }},
      {"dissolved air", [&](LawRequest r) {
         GasLawMemory g;
         // The air-density input carries nonzero slopes, so any derivative in the value-only
         // result could only come through the law.
         return dissolved_air(1, LawParams{Col{}}, x.t, x.pg, LawValue{1.2, 0.1, 12.0, -0.004}, r, g); }},
      {"vapour diffusion", [&](LawRequest r) {
         return vapour_diffusion(1, LawParams{Col{5.9e-6, 2.3, 1.0}}, x.pg, x.t, 0.5, 0.3, r); }},
      {"air diffusion", [&](LawRequest r) { return air_diffusion(LawParams{Col{1.1e-4, 24530, 1}}, x.t, r); }},
      {"conductivity", [&](LawRequest r) {
         return thermal_conductivity_sl(channels(), 1, LawParams{Col{}}, conductivities(x.t), {0.5, 1, 1, 1}, r); }},
  };
  for (const auto& [name, law] : laws) {
    // Each lambda makes its own memory, so the two calls start from the same state.
    const LawValue full = law(LawRequest::all());
    const LawValue vo = law(LawRequest::from_options(1, 1, 1, 1));
    // Compared exactly, since the value must not depend on which derivatives are requested.
    EXPECT_EQ(vo.value, full.value) << name;
    EXPECT_EQ(vo.dpl, 0.0) << name;
    EXPECT_EQ(vo.dpg, 0.0) << name;
    EXPECT_EQ(vo.dt, 0.0) << name;
    // A law whose slopes are all 0 anyway would pass the three checks above without proving
    // anything, so the full result must have at least one nonzero slope.
    EXPECT_TRUE(full.dpl != 0.0 || full.dpg != 0.0 || full.dt != 0.0) << name;
  }
  double pg = 3.0;
  // A request built directly instead of through from_options; variant 4 at Pg 3 and T 20 must
  // still return nonzero Pg and T slopes.
  const LawValue co2 = gas_viscosity(4, LawParams{Col{}}, 20.0, pg, 0.0, LawRequest{0, 0, 1, true});
  EXPECT_NE(co2.dpg, 0.0);
  EXPECT_NE(co2.dt, 0.0);
}
