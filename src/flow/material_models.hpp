// The models of the materials: for every material, which constitutive laws and models it uses
// (law column ICL with its variant ITYCL) and their parameters under names, read from the
// material table after every material reading and range-checked there, once.
//
// The material table (parcl, itycl) stays the storage: the echo, the restart file and the law
// columns handed to the laws rely on it.  Outside the laws, a material's parameters are read by
// name from its MaterialModels, never by position; a law receives its variant and its column
// from the model of its family.
//
// A model family is one struct with
//   static Family read(const MaterialTable& t, int m);   its values of material m, named
//   void check(const ModelCheck& c) const;                its ranges; a value out of range is
//                                                         refused through c, naming material,
//                                                         law and parameter
// and one line in the family list below.  The mechanics families add theirs the same way.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/law_frame.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

// The material table of the run, where the families read their values.
struct MaterialTable {
  FView<const int, 2> itycl;     // (nicl, nummat)
  FView<const double, 3> parcl;  // (mpar, nicl, nummat)

  int nummat() const { return static_cast<int>(itycl.extent(2)); }
  int variant(int icl_number, int m) const { return itycl(icl_number, m); }
  // Whether a material card has given material m a block: its first reading sets the law
  // variants (to the defaults or as read), so a material without one has every variant 0.
  bool has_block(int m) const;
  LawParams column(int icl_number, int m) const { return law_column(parcl, icl_number, m); }
  double operator()(int k, int icl_number, int m) const { return parcl(k, icl_number, m); }
};

// The line that follows a refusal of the laws of material m when no material card has given
// it a block (nummat counts more materials than the blocks give).
std::string no_block_line(int m, int nummat);

// A law column as a refusal names it.
struct LawName {
  int icl = 0;
  const char* name = "";
};

// What the check of a family sees: the material, the options of the run, and the one way a
// value out of range is refused.  A refusal writes the record
//   " Material <m>, law ICL <n> (<name>): <what>"
// to the echo listing and stops the run.
class ModelCheck {
 public:
  // given: a material card has given the material a block (MaterialTable::has_block).
  ModelCheck(Channels& ch, const RunData& rd, int imat, bool given = true)
      : ch_(ch), rd_(rd), imat_(imat), given_(given) {}

  int imat() const { return imat_; }
  const Options& opts() const { return rd_.opts; }
  int ndim() const { return rd_.dims.ndim; }
  int nhv() const { return rd_.dims.nhv; }
  // A liquid or gas flow equation is solved: the permeabilities and the relative
  // permeabilities are in use.
  bool flow_solved() const {
    return rd_.opts.ioptpl == 1 || rd_.opts.ioptpg == 1 || rd_.opts.ioptpg == 2;
  }

  [[noreturn]] void refuse(LawName law, const std::string& what) const;
  // Stops with lines of the law's own.
  [[noreturn]] void stop(std::initializer_list<std::string_view> lines) const;
  void require(bool ok, LawName law, const std::string& what) const {
    if (!ok) refuse(law, what);
  }
  // Variant v of the law must be 0 (the law column not given: its default form) or one of the
  // forms the law has.
  void variant(LawName law, int v, std::initializer_list<int> forms) const;
  // Parameter Pk named `what` must be positive / lie in the open interval (lo, hi).
  void positive(LawName law, int k, const char* what, double value) const;
  void open_range(LawName law, int k, const char* what, double value, double lo, double hi) const;
  // A law whose update reads history variable `slot` of the element's integration points
  // (`reader` names the reading law): the slot must lie within nhv and, when only the stress
  // integration writes it (`mechanics`), displacements must be solved.
  void history_variable(LawName law, int slot, const char* reader, bool mechanics) const;

 private:
  Channels& ch_;
  const RunData& rd_;
  int imat_;
  bool given_;
};

// ---- the families of the flow and heat laws ----------------------------------------------

// Degree of liquid saturation, ICL 6 with the temperature factor and hysteresis parameters of
// ICL 66.  Variants 1 to 19 by formula, 20 the hysteretic curve.
struct RetentionModel {
  static constexpr LawName law{icl::retention, "retention curve"};
  int variant = 0;
  LawParams p, q;  // columns 6 and 66, handed to the law
  double max_saturation = 0.0;  // Sls: P10 for variant 19, P5 otherwise
  bool ice_blend = false;       // freezing curve: the gas value blends towards Pl (P10 not 0)

  bool saturated() const { return max_saturation < 1e-5; }  // ICL 6 not given
  bool hysteretic() const { return variant == 20; }
  bool freezing() const { return variant == 18; }
  // The column of element e with P1, P3 and P4 scaled by the element's three retention
  // factors elfactor(ndim + 1 .. ndim + 3, e) (written by the permeability law) when the first
  // is positive; buf holds the scaled copy.  An empty elfactor leaves the column as it is.
  LawParams for_element(FView<const double, 2> elfactor, int ndim, int e,
                        std::array<double, mpar>& buf) const;

  static RetentionModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Liquid relative permeability, ICL 14 (variants 1 to 12).
struct LiquidRelPermModel {
  static constexpr LawName law{icl::liquid_relperm, "liquid relative permeability"};
  int variant = 0;
  LawParams p;
  static LiquidRelPermModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Gas relative permeability, ICL 19 (variants 1 to 12; 1, 2, 3, 8, 9, 10 are 1 - krl).
struct GasRelPermModel {
  static constexpr LawName law{icl::gas_relperm, "gas relative permeability"};
  int variant = 0;
  LawParams p;
  static GasRelPermModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Intrinsic permeability, ICL 7 (variants 1 to 7, 15 embedded fracture, 16 joint).
struct IntrinsicPermModel {
  static constexpr LawName law{icl::intrinsic_perm, "intrinsic permeability"};
  int variant = 0;
  LawParams p;
  std::array<double, 3> principal{};  // P1, P2, P3 (m2)
  double ref_porosity = 0.0;          // P4: phi0 of the porosity laws (0: constant permeability)
  double min_porosity = 0.0;          // P5: floor of the element porosity
  double osmotic_efficiency = 0.0;    // P7: sigma of the osmotic potential (solute ioptxws = 2)

  bool fracture() const { return variant == 15; }
  static IntrinsicPermModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// What the permeability law reads of the material's mechanical models: the porosity of the
// macrostructure of the expansive-clay model (ICL 81 on and P10 of ICL 81 = 0: the porosity less
// history variable 8), the damage of ICL 70 (history variable 10) with the porosity it adds
// (P1 times P6 of ICL 72), and the threshold factor of the rock models: with ICL 71 and 73 on,
// the mode of ICL 72 (1 exponential, 2 cubic) with h from history variable 8 (mode 1) or 2
// (mode 2), h0 = P8 and F = P7 of ICL 72; with ICL 83 on, h from history variable 14, h0 = 0
// and F = P9 of ICL 82.  With a flow equation solved, each history variable read must lie within
// nhv and displacements must be solved (the stress integration writes them).
struct PermeabilityCouplingModel {
  static constexpr LawName law{72, "coupling of the permeability to the mechanical model"};
  static constexpr LawName clay_law{81, "expansive-clay model"};
  static constexpr LawName damage_law{70, "damage of the ARGILLITE model"};
  static constexpr LawName threshold_rock_law{73, "yield criterion of the ARGILLITE model"};
  static constexpr LawName threshold_clay_law{83, "macrostructure of the expansive-clay model"};
  static constexpr int clay_hvar = 8, damage_hvar = 10;
  bool clay_macro_porosity = false;
  bool damage = false;
  double damage_porosity = 0.0;  // P1 times P6 of ICL 72
  int threshold_mode = 0;        // variant of ICL 72
  int threshold_hvar = 0;        // history variable of h (0: h = 0)
  int threshold_icl = 0;         // the law column that switches the threshold on (73 or 83)
  double threshold_h0 = 0.0, threshold_factor = 0.0;
  static PermeabilityCouplingModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Dispersivities, ICL 8: of the liquid flux (P1, P2), of heat (P4, P5) and of the gas flux
// (P6, P7; the liquid pair serves the gas when P6 is not given).
struct DispersionModel {
  static constexpr LawName law{8, "dispersivities"};
  double liquid_long = 0.0, liquid_trans = 0.0;
  double heat_long = 0.0, heat_trans = 0.0;
  double gas_long = 0.0, gas_trans = 0.0;

  bool liquid() const { return liquid_long > 1e-20; }
  bool gas_own() const { return gas_long > 1e-20; }
  // The pair that disperses the gas flux.
  double gas_long_used() const { return gas_own() ? gas_long : liquid_long; }
  double gas_trans_used() const { return gas_own() ? gas_trans : liquid_trans; }
  static DispersionModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Thermal conductivity: dry and saturated values, ICL 9 (variants 1 to 4), their combination by
// the saturation, ICL 20 (variants 1 to 7), and the principal anisotropic conductivities P6 to
// P8 of ICL 20.
struct ConductivityModel {
  static constexpr LawName law{icl::conductivity, "thermal conductivity"};
  static constexpr LawName law_sl{icl::conductivity_2, "conductivity with saturation"};
  int variant = 0;
  LawParams p;
  int sl_variant = 0;
  LawParams sl_p;
  std::array<double, 3> anisotropic{};

  // The dry and saturated values depend on temperature (|P6| + |P7| + |P8| of ICL 9 > 0) and
  // are evaluated at the element state; otherwise the element keeps its stored pair.
  bool temperature_dependent() const {
    return std::abs(p(6)) + std::abs(p(7)) + std::abs(p(8)) > 0.0;
  }
  static ConductivityModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Solid phase, ICL 10: specific heat P1, density P2 and the rest of the solid density law.
struct SolidPhaseModel {
  static constexpr LawName law{icl::solid_phase, "solid phase"};
  int variant = 0;
  LawParams p;
  double density = 0.0;  // P2, kg/m3
  static SolidPhaseModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Diffusion: of vapour in the gas, ICL 11 (variants 1 to 4), of dissolved air in the liquid,
// ICL 12 (one form), with the retardation factor P6 of ICL 12 of the solute, and the coefficient
// of the solute flux driven by the temperature gradient, P1 of ICL 13.
struct DiffusionModel {
  static constexpr LawName law_vapour{icl::vapour_diffusion, "vapour diffusion"};
  static constexpr LawName law_air{icl::air_diffusion, "dissolved-air diffusion"};
  int vapour_variant = 0;
  LawParams vapour;
  int air_variant = 0;
  LawParams air;
  double retardation = 1.0;     // max(1, P6 of ICL 12)
  double thermal_solute = 0.0;  // P1 of ICL 13
  static DiffusionModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Gas density and dissolved gas, ICL 17 of the material (variants 1 to 4).  The gas laws of
// the balance equations take material 1's (SharedModels); the material's own column gives the
// partition of a solute into the gas.
struct GasDensityModel {
  static constexpr LawName law{icl::gas_density, "gas density"};
  int variant = 0;
  LawParams p;
  double solute_henry = 0.0;  // H of the solute partition: P3 when variant 3 and P3 > 0, else 0
  static GasDensityModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Construction and excavation, ICL 50: the per-interval switch P1, the ramp P3 to P5 of the
// construction law, the flux type P6 of the nodes of an inactive material, P7 = 1 switching the
// volumetric-strain coupling of the flow equations off (P10, the strain-increment switch, is
// read from material 1: SharedModels).
struct ConstructionModel {
  static constexpr LawName law{icl::construction, "construction and excavation"};
  double switch_value = 0.0;  // P1
  double ramp_exponent = 0.0, release_start = 0.0, release_slope = 0.0;  // P3, P4, P5
  int inactive_flux_type = 0;  // P6 (whole part)
  bool strain_coupling = true; // P7 not 1

  // A negative switch removes the material's elements from the porosity updates and the
  // boundary and output sums.
  bool removed() const { return switch_value < 0.0; }
  // The material is excavated (whole part of the switch -1 or less).
  bool inactive() const { return std::trunc(switch_value) <= -1.0; }
  // The switch -1 exactly hides the material's elements from the post-processing results.
  bool hidden_from_output() const { return switch_value == -1.0; }
  static ConstructionModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Water exchange with an internal storage: ICL 4 variants 2 to 4 and ICL 86 variant 1 (their
// columns handed to the exchange terms), with the history variables they keep.
struct InternalStorageModel {
  static constexpr LawName law{4, "internal water storage"};
  int variant = 0;      // of ICL 4
  int variant_86 = 0;   // of ICL 86
  LawParams p, p86;
  int history_needed = 0;
  static InternalStorageModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// Declining loss of solid mass, ICL 45 (iflag5 = 444): the amount A (P1), the rate k (P2) and
// the gas (P3) and heat (P4) released per unit of solid mass; the source is A k exp(-k t).
struct SolidLossModel {
  static constexpr LawName law{45, "solid loss"};
  double amount = 0.0, rate = 0.0, gas = 0.0, heat = 0.0;
  bool active() const { return std::fabs(amount) > 0.0; }
  static SolidLossModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// How the pore pressures act on the skeleton in the effective stresses: the coefficient b
// (P6 of ICL 22 when positive, else 1; P2 of ICL 72 in (0, 1] for the rock models of ICL 70
// and 71) and the Bishop form with the degree of saturation (the switch of the material's
// mechanical model: P5 of ICL 72, P6 of ICL 91, P10 of ICL 27).
struct PorePressureModel {
  static constexpr LawName law{22, "pore-pressure coupling"};
  double biot = 1.0;
  bool bishop = false;
  static PorePressureModel read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// The families of a material.
#define PORVANE_MATERIAL_FAMILIES(X)         \
  X(RetentionModel, retention)               \
  X(LiquidRelPermModel, liquid_relperm)      \
  X(GasRelPermModel, gas_relperm)            \
  X(IntrinsicPermModel, permeability)        \
  X(PermeabilityCouplingModel, permeability_coupling) \
  X(DispersionModel, dispersion)             \
  X(ConductivityModel, conductivity)         \
  X(SolidPhaseModel, solid)                  \
  X(DiffusionModel, diffusion)               \
  X(GasDensityModel, gas_density)            \
  X(ConstructionModel, construction)         \
  X(InternalStorageModel, internal_storage)  \
  X(SolidLossModel, solid_loss)              \
  X(PorePressureModel, pore_pressure)

struct MaterialModels {
#define PORVANE_X(type, name) type name;
  PORVANE_MATERIAL_FAMILIES(PORVANE_X)
#undef PORVANE_X

  static MaterialModels read(const MaterialTable& t, int m);
  void check(const ModelCheck& c) const;
};

// ---- the laws that every element takes from material 1 -----------------------------------

// Liquid density ICL 15 (variants 1, 2, 4, 5, 6; 3 is refused), liquid viscosity ICL 16 (one
// form), gas density ICL 17 and gas viscosity ICL 18 (variants 1 to 4) of material 1, and the
// strain-increment switch P10 of its ICL 50: the volumetric-strain coupling of the flow
// equations takes the displacement increment (0) or the velocity times the step (1).
struct SharedModels {
  static constexpr LawName law_rhol{icl::liquid_density, "liquid density"};
  static constexpr LawName law_visl{icl::liquid_viscosity, "liquid viscosity"};
  static constexpr LawName law_visg{icl::gas_viscosity, "gas viscosity"};
  static constexpr LawName law_construction = ConstructionModel::law;
  int liquid_density_variant = 0;
  LawParams liquid_density;
  int liquid_viscosity_variant = 0;
  LawParams liquid_viscosity;
  int gas_density_variant = 0;
  LawParams gas_density;
  int gas_viscosity_variant = 0;
  LawParams gas_viscosity;
  double strain_increment = 0.0;  // P10 of ICL 50, rounded

  static SharedModels read(const MaterialTable& t);
  void check(const ModelCheck& c) const;  // c of material 1
};

// ---- the set of the run --------------------------------------------------------------------

// One per run, owned by the run control, built right after every material reading (the first
// and the one of every new time card).
class MaterialModelSet {
 public:
  // Reads the models of every material from the table and checks them: the first value out
  // of range stops the run with a message naming material, law and parameter.  The options of
  // the run that no law can serve are refused here too.
  void build(Channels& ch, const RunData& rd, const MaterialTable& t);
  // Reads the models without checking them (for callers that hold a table already checked).
  static MaterialModelSet read(const MaterialTable& t);

  int nummat() const { return static_cast<int>(materials_.size()); }
  const MaterialModels& material(int m) const {
#ifdef PORVANE_BOUNDS_CHECK
    if (m < 1 || m > nummat()) detail::view_index_fault(1, m, 1, nummat());
#endif
    return materials_[static_cast<std::size_t>(m - 1)];
  }
  const SharedModels& shared() const { return shared_; }

 private:
  std::vector<MaterialModels> materials_;
  SharedModels shared_;
};

}  // namespace porvane::flow
