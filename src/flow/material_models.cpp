/*
 * Turns the material table into named models for each material and checks their ranges.
 * MaterialModelSet::build first refuses a salt option that no law can serve. It then reads every
 * material's families through the PORVANE_MATERIAL_FAMILIES list, checks the shared laws against
 * material 1, and checks each material with a ModelCheck that knows whether a material card gave
 * it a block. Every failed check goes through ModelCheck::refuse or stop to fatal_stop, so the
 * first value out of range ends the run; the checks only read the models.
 */
#include "flow/material_models.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/retention_curve.hpp"

namespace porvane::flow {

namespace {

// Label of a parameter in a refusal: param(3, "exponent") gives "exponent P3".
std::string param(int k, const char* what) {
  return std::string(what) + " P" + std::to_string(k);
}

}  // namespace

// ---- the check --------------------------------------------------------------------------

bool MaterialTable::has_block(int m) const {
  // Scans every law column of material m; since a block's first reading sets the variants, any
  // non-zero variant marks a block, and a table with no columns gives false.
  for (idx_t icl = 1; icl <= itycl.extent(1); ++icl)
    if (itycl(icl, m) != 0) return true;
  return false;
}

std::string no_block_line(int m, int nummat) {
  return " (material " + std::to_string(m) + " has no material block: nummat = " +
         std::to_string(nummat) + " counts it, but no material card of the general data gives " +
         "it; add its block or lower nummat)";
}

// The record names material, law column and law name; when the check was made with given false,
// the no-block line follows, pointing the reader at nummat.
void ModelCheck::refuse(LawName law, const std::string& what) const {
  const std::string line = "Material " + std::to_string(imat_) + ", law ICL " +
                           std::to_string(law.icl) + " (" + law.name + "): " + what;
  std::vector<std::string> lines = {line};
  if (!given_) lines.push_back(no_block_line(imat_, rd_.dims.nummat));
  fatal_stop(ch_, rd_.units.genout_unit, lines);
}

void ModelCheck::stop(std::initializer_list<std::string_view> lines) const {
  fatal_stop(ch_, rd_.units.genout_unit, lines);
}

// Variant 0 (column not given) and any listed form pass; otherwise the forms are joined with
// spaces, e.g. v = 5 with forms {1, 2} refuses "variant ITYCL = 5 does not exist (the law has 1
// 2)".
void ModelCheck::variant(LawName law, int v, std::initializer_list<int> forms) const {
  if (v == 0 || std::find(forms.begin(), forms.end(), v) != forms.end()) return;
  std::string list;
  for (int f : forms) {
    if (!list.empty()) list += ' ';
    list += std::to_string(f);
  }
  refuse(law, "variant ITYCL = " + std::to_string(v) + " does not exist (the law has " + list + ")");
}

// Written as a negation so that a NaN, which fails value > 0.0, is refused too.
void ModelCheck::positive(LawName law, int k, const char* what, double value) const {
  if (!(value > 0.0))
    refuse(law, "the " + param(k, what) + " must be positive, not " + message_value(value));
}

// Both bounds are excluded and NaN is refused: a shape parameter of exactly 1.0 against (0, 1)
// fails.
void ModelCheck::open_range(LawName law, int k, const char* what, double value, double lo,
                            double hi) const {
  if (!(value > lo && value < hi))
    refuse(law, "the " + param(k, what) + " must lie between " + message_value(lo) + " and " +
                    message_value(hi) + ", not " + message_value(value));
}

void ModelCheck::history_variable(LawName law, int slot, const char* reader,
                                  bool mechanics) const {
  const std::string reads = std::string(reader) + " reads history variable " + std::to_string(slot);
  // The displacement test comes first, and refuse never returns, so a law read without mechanics
  // is reported before an out-of-range slot.
  if (mechanics && rd_.opts.ioptdispl != 1)
    refuse(law, reads + ", which only the stress integration writes: displacements are not solved"
                        " (ioptdispl = " + std::to_string(rd_.opts.ioptdispl) + ")");
  if (slot > nhv())
    refuse(law, reads + "; nhv is " + std::to_string(nhv()));
}

// ---- retention curve ----------------------------------------------------------------------

RetentionModel RetentionModel::read(const MaterialTable& t, int m) {
  RetentionModel r;
  r.variant = t.variant(icl::retention, m);
  r.p = t.column(icl::retention, m);
  r.q = t.column(icl::retention_extra, m);
  // Sls sits in P10 for variant 19 and in P5 for every other variant; ice_blend reads P10 whatever
  // the variant, and only the freezing curve uses it.
  r.max_saturation = r.variant == 19 ? r.p(10) : r.p(5);
  r.ice_blend = r.p(10) != 0.0;
  return r;
}

LawParams RetentionModel::for_element(FView<const double, 2> elfactor, int ndim, int e,
                                      std::array<double, mpar>& buf) const {
  return element_retention_column(p, elfactor, ndim, e, buf);
}

void RetentionModel::check(const ModelCheck& c) const {
  // Variant 0 also passes here, as the default form of the curve.
  c.variant(law, variant, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                           11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  // Without the state storage the hysteretic curve would be evaluated as the basic curve with
  // its hysteresis parameters read as other quantities.
  if (hysteretic() && c.opts().iopthys != 1)
    c.refuse(law, "variant 20, the hysteretic curve, needs the hysteresis state: set iopthys = 1");
  // The two readers of the freezing curve's switch agree only on whole values.
  if (freezing() && p(10) != std::trunc(p(10)))
    c.refuse(law, "the ice-pressure switch P10 of the freezing curve must be a whole number, not " +
                      message_value(p(10)));
  // saturated() means max_saturation below 1e-5, so the entry and shape checks below run only for
  // a curve that is given.
  if (saturated()) return;  // ICL 6 not given: a saturated material

  // The air-entry pressure and the shape parameter of each form, where the form has them.
  struct Form {
    int entry = 0;  // slot of the air-entry pressure (0: none)
    int shape = 0;  // slot of the van Genuchten shape parameter (0: none)
  };
  Form f;
  // Each form names the slots it checks. For example, variant 13 requires P6 > 0 and 0 < P3 < 1,
  // variants 15 and 16 check neither, and variant 0 falls to the default form.
  switch (variant) {
    case 2: case 4: case 5: case 7: case 10: f = {1, 0}; break;
    case 11: case 13: f = {6, 3}; break;
    case 14: f = {6, 3}; break;
    case 15: case 16: f = {0, 0}; break;
    case 19: f = {1, 2}; break;
    default: f = {1, 3};  // the basic form: 0, 1, 3, 6, 8, 9, 12, 17, 18, 20
  }
  if (f.entry > 0) c.positive(law, f.entry, "air-entry pressure", p(f.entry));
  if (f.shape > 0) c.open_range(law, f.shape, "shape parameter", p(f.shape), 0.0, 1.0);
  // A second pass over the variants checks the extra divisors that only some forms have.
  switch (variant) {
    case 8: case 9:
      c.require(p(6) != 0.0, law, "the suction factor P6 must not be 0");
      break;
    case 12: c.positive(law, 9, "dry-end suction", p(9)); break;
    case 14: c.require(p(7) != 0.0, law, "the suction factor P7 must not be 0"); break;
    case 15: c.require(p(3) != 0.0, law, "the width P3 must not be 0"); break;
    case 19:
      // With weight P8 = 0 the second curve of variant 19 plays no part, so P6 and P7 are left
      // unchecked.
      if (p(8) != 0.0) {  // the second curve carries weight
        c.positive(law, 6, "air-entry pressure", p(6));
        c.open_range(law, 7, "shape parameter", p(7), 0.0, 1.0);
      }
      break;
    case 20: c.positive(law, 6, "air-entry pressure of the wetting curve", p(6)); break;
    default: break;
  }
}

// ---- relative permeabilities -----------------------------------------------------------------

LiquidRelPermModel LiquidRelPermModel::read(const MaterialTable& t, int m) {
  return {t.variant(icl::liquid_relperm, m), t.column(icl::liquid_relperm, m)};
}

void LiquidRelPermModel::check(const ModelCheck& c) const {
  // The variant list is checked always; the values only when the liquid equation is solved and the
  // law is given.
  c.variant(law, variant, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  if (c.opts().ioptpl != 1 || p(5) < 1e-5) return;  // not in use, or krl = 1
  // The negation also refuses NaN; e.g. P4 = 0.1 with P5 = 0.1 is refused because the range must
  // be non-empty.
  if (!(p(5) > p(4)))
    c.refuse(law, "the maximum saturation P5 (" + message_value(p(5)) +
                      ") must exceed the residual saturation P4 (" + message_value(p(4)) + ")");
  switch (variant) {
    // Variant 0 shares the exponent check of the default forms.
    case 0: case 1: case 7: case 9: case 12: c.positive(law, 3, "exponent", p(3)); break;
    case 8: c.require(p(1) < 1.0, law, "the threshold saturation P1 must be below 1"); break;
    default: break;
  }
}

GasRelPermModel GasRelPermModel::read(const MaterialTable& t, int m) {
  return {t.variant(icl::gas_relperm, m), t.column(icl::gas_relperm, m)};
}

void GasRelPermModel::check(const ModelCheck& c) const {
  c.variant(law, variant, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // Gas relative permeability is only used when ioptpg is 1 or 2; otherwise its values are not
  // checked.
  if (!(c.opts().ioptpg == 1 || c.opts().ioptpg == 2)) return;
  switch (variant) {
    // These variants scale the gas saturation between P4 and P5, so the range must be non-empty; 7
    // and 12 also need a non-zero exponent.
    case 4: case 6: case 7: case 11: case 12:
      if (!(p(5) > p(4)))
        c.refuse(law, "the maximum gas saturation P5 (" + message_value(p(5)) +
                          ") must exceed the residual gas saturation P4 (" + message_value(p(4)) + ")");
      if ((variant == 7 || variant == 12) && p(3) == 0.0)
        c.refuse(law, "the exponent P3 must not be 0");
      break;
    default: break;
  }
}

// ---- intrinsic permeability ----------------------------------------------------------------

IntrinsicPermModel IntrinsicPermModel::read(const MaterialTable& t, int m) {
  IntrinsicPermModel k;
  k.variant = t.variant(icl::intrinsic_perm, m);
  k.p = t.column(icl::intrinsic_perm, m);
  // The named fields copy P1 to P5 and P7; the full column stays in p for the law.
  k.principal = {k.p(1), k.p(2), k.p(3)};
  k.ref_porosity = k.p(4);
  k.min_porosity = k.p(5);
  k.osmotic_efficiency = k.p(7);
  return k;
}

void IntrinsicPermModel::check(const ModelCheck& c) const {
  c.variant(law, variant, {1, 2, 3, 4, 5, 6, 7, 15, 16});
  // Checked whether or not a flow equation is solved; NaN is refused as well.
  if (!(min_porosity < 1.0))
    c.refuse(law, "the minimum porosity P5 must be below 1, not " + message_value(min_porosity));

  if (c.flow_solved()) {
    // The principal permeabilities in use: P1 in 1-D, P1 and P2 in 2-D, P1 to P3 in 3-D.  A
    // material that gives none (all 0) is impermeable: nothing flows through it.
    const int n = std::clamp(c.ndim(), 1, 3);
    bool any = false;
    for (int k = 1; k <= n; ++k) {
      if (principal[static_cast<std::size_t>(k - 1)] < 0.0)
        c.refuse(law, "the permeability P" + std::to_string(k) + " must not be negative, not " +
                          message_value(principal[static_cast<std::size_t>(k - 1)]));
      any = any || principal[static_cast<std::size_t>(k - 1)] != 0.0;
    }
    // A joint takes its permeability across from P2 and P3, which may be 0.
    if (any && variant != 16)
      for (int k = 1; k <= n; ++k)
        if (principal[static_cast<std::size_t>(k - 1)] == 0.0)
          c.refuse(law, "the permeability P" + std::to_string(k) +
                            " is 0 while another principal permeability is given");
  }

  // The divisions of the porosity and strain laws.
  const double phi0 = ref_porosity;
  // A positive phi0 switches the porosity laws on, and only then are their divisors checked; a
  // reference porosity of 1 or more is refused outright.
  if (phi0 > 0.0) {
    if (phi0 >= 1.0) c.refuse(law, "the reference porosity P4 must be below 1");
    const int v = variant;
    if ((v == 4 || v == 5 || v == 15) && p(8) == 0.0)
      c.refuse(law, "the fracture spacing P8 must not be 0");
    if ((v == 4 || v == 5 || v == 6 || v == 15) && p(1) == 0.0)
      c.refuse(law, "the permeability P1 must not be 0");
    if (v == 6 && p(7) == 0.0) c.refuse(law, "the strain threshold P7 must not be 0");
    if (v == 7 && p(3) == -1.0) c.refuse(law, "the strain threshold P3 must not be -1");
  } else if (variant == 16 && p(1) == 1.0) {
    // The joint's hydraulic aperture divides by the roughness J^2.5.
    if (std::trunc(p(6)) < 1.0)
      c.refuse(law, "the joint roughness P6 must be 1 or more, not " + message_value(p(6)));
    // It follows the mechanical aperture in history variable 2 (0, where nothing writes it,
    // keeps the initial aperture).
    if (c.flow_solved()) c.history_variable(law, 2, "the joint's hydraulic aperture", false);
  }
}

PermeabilityCouplingModel PermeabilityCouplingModel::read(const MaterialTable& t, int m) {
  PermeabilityCouplingModel k;
  // The macro-porosity coupling needs ICL 81 on and its P10 exactly 0.
  k.clay_macro_porosity = t.variant(81, m) != 0 && t(10, 81, m) == 0.0;
  k.damage = t.variant(70, m) != 0;
  k.damage_porosity = t(1, 72, m) * t(6, 72, m);
  k.threshold_mode = t.variant(72, m);
  // Mode 1 reads history variable 8, mode 2 reads 2, and any other mode gives 0, which disables
  // the threshold check.
  if (t.variant(71, m) != 0 && t.variant(73, m) != 0) {
    k.threshold_hvar = k.threshold_mode == 1 ? 8 : k.threshold_mode == 2 ? 2 : 0;
    k.threshold_icl = threshold_rock_law.icl;
    k.threshold_h0 = t(8, 72, m);
    k.threshold_factor = t(7, 72, m);
  }
  // This block runs after the rock block, so with ICL 83 on it overrides any threshold set from
  // ICL 71 and 73.
  if (t.variant(83, m) != 0) {
    k.threshold_hvar = 14;
    k.threshold_icl = threshold_clay_law.icl;
    k.threshold_h0 = 0.0;
    k.threshold_factor = t(9, 82, m);
  }
  return k;
}

// The switches and parameters belong to the mechanical models, which check them; here only the
// history variables that the permeability update reads of them, whenever a flow equation is
// solved (the update does not run otherwise).
void PermeabilityCouplingModel::check(const ModelCheck& c) const {
  // The permeability update does not run without a flow equation, so nothing it reads needs
  // checking then.
  if (!c.flow_solved()) return;
  const char* reader = "the intrinsic permeability (ICL 7)";
  if (clay_macro_porosity) c.history_variable(clay_law, clay_hvar, reader, true);
  if (damage) c.history_variable(damage_law, damage_hvar, reader, true);
  // The refusal names whichever law switched the threshold on, chosen by threshold_icl.
  if (threshold_hvar > 0)
    c.history_variable(threshold_icl == threshold_clay_law.icl ? threshold_clay_law : threshold_rock_law,
                       threshold_hvar, reader, true);
}

// ---- dispersivities, conductivities, solid, diffusion, gas --------------------------------

DispersionModel DispersionModel::read(const MaterialTable& t, int m) {
  const int c = law.icl;
  // P3 of ICL 8 is skipped; the brace order must match the field order liquid, heat, gas, each
  // longitudinal then transverse.
  return {t(1, c, m), t(2, c, m), t(4, c, m), t(5, c, m), t(6, c, m), t(7, c, m)};
}

void DispersionModel::check(const ModelCheck& c) const {
  const std::array<std::pair<int, double>, 6> all = {{{1, liquid_long},
                                                      {2, liquid_trans},
                                                      {4, heat_long},
                                                      {5, heat_trans},
                                                      {6, gas_long},
                                                      {7, gas_trans}}};
  // Refuses the first negative value in the order P1, P2, P4, P5, P6, P7.
  for (const auto& [k, v] : all)
    if (v < 0.0)
      c.refuse(law, "the dispersivity P" + std::to_string(k) + " must not be negative, not " +
                        message_value(v));
}

ConductivityModel ConductivityModel::read(const MaterialTable& t, int m) {
  ConductivityModel k;
  k.variant = t.variant(icl::conductivity, m);
  k.p = t.column(icl::conductivity, m);
  k.sl_variant = t.variant(icl::conductivity_2, m);
  k.sl_p = t.column(icl::conductivity_2, m);
  // The anisotropic conductivities come from P6 to P8 of the saturation column, not of ICL 9.
  k.anisotropic = {k.sl_p(6), k.sl_p(7), k.sl_p(8)};
  return k;
}

void ConductivityModel::check(const ModelCheck& c) const {
  c.variant(law, variant, {1, 2, 3, 4});
  c.variant(law_sl, sl_variant, {1, 2, 3, 4, 5, 6, 7});
  // Variants are checked always, values only when temperature is solved.
  if (c.opts().iopttemp != 1) return;
  if (p(1) < 0.0 || p(2) < 0.0)
    c.refuse(law, "the dry and saturated conductivities P1 and P2 must not be negative");
  for (int k = 6; k <= 8; ++k)
    if (sl_p(k) < 0.0)
      c.refuse(law_sl, "the anisotropic conductivity P" + std::to_string(k) + " must not be negative");
  if (sl_variant == 7 && sl_p(1) == 0.0) c.refuse(law_sl, "the transition width P1 must not be 0");
}

SolidPhaseModel SolidPhaseModel::read(const MaterialTable& t, int m) {
  SolidPhaseModel s;
  s.variant = t.variant(icl::solid_phase, m);
  s.p = t.column(icl::solid_phase, m);
  s.density = s.p(2);
  return s;
}

void SolidPhaseModel::check(const ModelCheck& c) const {
  c.variant(law, variant, {1, 2});
  // The density is checked in every run, with or without temperature, since other laws divide by
  // it.
  c.positive(law, 2, "solid density", density);
}

DiffusionModel DiffusionModel::read(const MaterialTable& t, int m) {
  DiffusionModel d;
  d.vapour_variant = t.variant(icl::vapour_diffusion, m);
  d.vapour = t.column(icl::vapour_diffusion, m);
  d.air_variant = t.variant(icl::air_diffusion, m);
  d.air = t.column(icl::air_diffusion, m);
  // The retardation factor is floored at 1: P6 = 0 or 0.5 both give 1.
  d.retardation = std::max(1.0, d.air(6));
  d.thermal_solute = t(1, 13, m);
  return d;
}

void DiffusionModel::check(const ModelCheck& c) const {
  c.variant(law_vapour, vapour_variant, {1, 2, 3, 4});
  c.variant(law_air, air_variant, {1});
}

GasDensityModel GasDensityModel::read(const MaterialTable& t, int m) {
  GasDensityModel g;
  g.variant = t.variant(icl::gas_density, m);
  g.p = t.column(icl::gas_density, m);
  // Only variant 3 with a positive P3 partitions the solute into the gas; any other case gives H =
  // 0.
  g.solute_henry = g.variant == 3 && g.p(3) > 0.0 ? g.p(3) : 0.0;
  return g;
}

void GasDensityModel::check(const ModelCheck& c) const { c.variant(law, variant, {1, 2, 3, 4}); }

// ---- construction, internal storage, solid loss, pore pressure -----------------------------

ConstructionModel ConstructionModel::read(const MaterialTable& t, int m) {
  const int c = law.icl;
  ConstructionModel k;
  k.switch_value = t(1, c, m);
  k.ramp_exponent = t(3, c, m);
  k.release_start = t(4, c, m);
  k.release_slope = t(5, c, m);
  // Only the whole part of P6 is kept: 2.9 gives flux type 2, and -0.5 gives 0.
  k.inactive_flux_type = static_cast<int>(std::trunc(t(6, c, m)));
  // Only P7 exactly 1 switches the coupling off; 0 or an unread column keeps it on.
  k.strain_coupling = t(7, c, m) != 1.0;
  return k;
}

void ConstructionModel::check(const ModelCheck&) const {}

InternalStorageModel InternalStorageModel::read(const MaterialTable& t, int m) {
  InternalStorageModel s;
  s.variant = t.variant(4, m);
  s.variant_86 = t.variant(86, m);
  s.p = t.column(4, m);
  s.p86 = t.column(86, m);
  // The history variables needed follow from the two variants together.
  s.history_needed = internal_storage_nhv_needed(s.variant, s.variant_86);
  return s;
}

void InternalStorageModel::check(const ModelCheck& c) const {
  // Nothing is refused while the needed count fits within nhv.
  if (history_needed <= c.nhv()) return;
  // When ICL 86 is on, the refusal names that column, under the same law name.
  const LawName l = variant_86 == 1 ? LawName{86, law.name} : law;
  c.refuse(l, "needs " + std::to_string(history_needed) + " history variables; nhv is " +
                  std::to_string(c.nhv()));
}

SolidLossModel SolidLossModel::read(const MaterialTable& t, int m) {
  const int c = law.icl;
  // P1 to P4 fill amount, rate, gas and heat in that order.
  return {t(1, c, m), t(2, c, m), t(3, c, m), t(4, c, m)};
}

// The loss divides by the solid density, which the solid phase requires positive.
void SolidLossModel::check(const ModelCheck&) const {}

PorePressureModel PorePressureModel::read(const MaterialTable& t, int m) {
  PorePressureModel r;
  // The default coefficient is 1. E.g. ICL 71 on with P2 of ICL 72 = 0.8 gives 0.8, while P2 = 1.5
  // leaves P6 of ICL 22 or 1.
  r.biot = t(6, 22, m) > 0.0 ? t(6, 22, m) : 1.0;
  if (t.variant(70, m) > 0 || t.variant(71, m) > 0) {
    const double b72 = t(2, 72, m);
    if (b72 > 0.0 && b72 <= 1.0) r.biot = b72;
  }
  // Tests the whole part, so switch values 1.0 and 1.7 both count as on.
  auto whole_part_is_one = [](double v) { return std::trunc(v) == 1.0; };
  const bool model = t.variant(21, m) > 0 || t.variant(70, m) > 0 || t.variant(71, m) > 0 ||
                     t.variant(81, m) > 0 || t.variant(90, m) > 0;
  // Bishop needs one of the mechanical models on and at least one of the three switches set under
  // its own condition.
  r.bishop = model && ((t.variant(72, m) < 4 && whole_part_is_one(t(5, 72, m))) ||
                       (t.variant(90, m) == 2 && whole_part_is_one(t(6, 91, m))) ||
                       (t.variant(21, m) == 1 && whole_part_is_one(t(10, 27, m))));
  return r;
}

void PorePressureModel::check(const ModelCheck&) const {}

// ---- a material, the shared laws, the set ----------------------------------------------------

MaterialModels MaterialModels::read(const MaterialTable& t, int m) {
  MaterialModels mm;
// Expands one read per family in list order, filling the member of the same name.
#define PORVANE_X(type, name) mm.name = type::read(t, m);
  PORVANE_MATERIAL_FAMILIES(PORVANE_X)
#undef PORVANE_X
  return mm;
}

void MaterialModels::check(const ModelCheck& c) const {
// Checks run in list order, so the first refusal in that order stops the run.
#define PORVANE_X(type, name) name.check(c);
  PORVANE_MATERIAL_FAMILIES(PORVANE_X)
#undef PORVANE_X
}

SharedModels SharedModels::read(const MaterialTable& t) {
  SharedModels s;
  // All shared laws come from the columns of material 1.
  s.liquid_density_variant = t.variant(icl::liquid_density, 1);
  s.liquid_density = t.column(icl::liquid_density, 1);
  s.liquid_viscosity_variant = t.variant(icl::liquid_viscosity, 1);
  s.liquid_viscosity = t.column(icl::liquid_viscosity, 1);
  s.gas_density_variant = t.variant(icl::gas_density, 1);
  s.gas_density = t.column(icl::gas_density, 1);
  s.gas_viscosity_variant = t.variant(icl::gas_viscosity, 1);
  s.gas_viscosity = t.column(icl::gas_viscosity, 1);
  // Rounded to the nearest whole value: 0.6 becomes 1 and is accepted, 0.4 becomes 0.
  s.strain_increment = std::round(t(10, icl::construction, 1));
  return s;
}

void SharedModels::check(const ModelCheck& c) const {
  // Variant 3 stops with its own two lines before the general variant check could refuse it.
  if (liquid_density_variant == 3)
    c.stop({" Liquid Density ITYCL=3 not available, STOP ", " we recommend to use ITYCL=6 instead "});
  c.variant(law_rhol, liquid_density_variant, {1, 2, 4, 5, 6});
  c.positive(law_rhol, 1, "reference density", liquid_density(1));
  // The dissolved-gas correction of variant 4 divides by the molar mass of the gas.
  if (liquid_density_variant == 4)
    c.positive(law_rhol, 6, "molar mass of the dissolved gas", liquid_density(6));
  c.variant(law_visl, liquid_viscosity_variant, {1});
  c.positive(law_visl, 1, "viscosity factor", liquid_viscosity(1));
  c.variant(law_visg, gas_viscosity_variant, {1, 2, 3, 4});
  c.positive(law_visg, 1, "viscosity factor", gas_viscosity(1));
  // The switch is only checked when displacements are solved.
  if (c.opts().ioptdispl == 1 && strain_increment != 0.0 && strain_increment != 1.0)
    c.refuse(law_construction, "the strain-increment switch P10 must be 0 or 1");
}

MaterialModelSet MaterialModelSet::read(const MaterialTable& t) {
  MaterialModelSet s;
  s.materials_.clear();
  for (int m = 1; m <= t.nummat(); ++m) s.materials_.push_back(MaterialModels::read(t, m));
  // With no material the shared laws keep their default values.
  if (t.nummat() >= 1) s.shared_ = SharedModels::read(t);
  return s;
}

void MaterialModelSet::build(Channels& ch, const RunData& rd, const MaterialTable& t) {
  // The element and nodal salt of ioptxhl = 2 come from the text-format chemistry: without it
  // nothing would compute them.
  if (rd.opts.ioptxhl == 2 && rd.opts.ioptxws != 3)
    fatal_stop(ch, rd.units.genout_unit,
               {"Salt in liquid phase (ioptxhl) = 2 takes its salt values from the text-format",
                "chemistry (ioptxws = 3 with a file <root>_chem.dat), which this problem does",
                "not have: use ioptxhl = 0 or 1, or that chemistry. stop"});
  *this = read(t);
  // Without materials there is nothing to check, and the shared defaults are never checked either.
  if (materials_.empty()) return;
  // The shared laws are checked as material 1 with given left true, so their refusals carry no
  // no-block line.
  shared_.check(ModelCheck(ch, rd, 1));
  // has_block is passed on so that a refusal for a material that nummat counts but no card gave
  // ends with the no-block hint.
  for (int m = 1; m <= nummat(); ++m) material(m).check(ModelCheck(ch, rd, m, t.has_block(m)));
}

}  // namespace porvane::flow
