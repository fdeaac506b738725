// The stress-point dispatcher: one point of a material that selects an advanced model is turned
// into model form (compression positive, pore pressure removed from the normal components),
// handed to every model the material selects in the table order TP -> ARGILLITE -> BExM ->
// CASM (mech::StressModel, laws/stress_model.hpp), and the last model's end stress is turned
// back into a total stress, tension positive.
//
// The conversion is made in one place, model_form, for the stress update and for the element
// terms of the same point.  Three paths, the first that applies:
//
//   freezing   retention variant 18: the pure ice pressures Pi = 0.91 Pl - 306 T/(T + 273) of
//              both levels take the place of the gas pressure, then as the net path;
//   effective  itycl(72) < 4 and trunc(P5 of ICL 72) = 1, or itycl(90) = 2 and trunc(P6 of
//              ICL 91) = 1, or itycl(21) = 1 and trunc(P10 of ICL 27) = 1: the equivalent
//              pressure Pg - Sl (Pg - Pl) of each level;
//   net        the larger of gas and liquid pressure of each level.
//
// The pressure removed is scaled by pfactor = P6 of ICL 22 when positive, else 1.  Suction
// max(Pg - Pl, 0) and the degree of saturation are formed at both levels for every point on
// every path; with the history-suction switch (itycl(23) = 3, itycl(24) = 3, itycl(4) = 4,
// not on the freezing path) the suctions are hv(7) (end) and hv(8) (start), not below 0.
// The start stress of the point is read, never written.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "elements/element_dims.hpp"
#include "flow/law_frame.hpp"
#include "flow/retention_curve.hpp"
#include "mechanics/laws/law_driver.hpp"
#include "mechanics/laws/stress_model.hpp"
#include "mechanics/stress_upd_basic.hpp"

namespace porvane::mechanics {

// The conversion of a point at both time levels.
struct ModelForm {
  mech::StressPath path = mech::StressPath::net;
  double pfactor = 1.0;
  double p_end = 0.0, p_start = 0.0;      // pressure removed from the normal components
  double pg_end = 0.0, pg_start = 0.0;    // gas values the models see (ice on the freezing path)
  double suc_end = 0.0, suc_start = 0.0;
  double sl_end = 0.0, sl_start = 0.0;
};

// The path of a material and the factor of the pore pressure.
mech::StressPath stress_path(const mech::MaterialColumns& m);
double pressure_factor(const mech::MaterialColumns& m);
// Whether the suctions are read from the history slots 7 (end) and 8 (start).
bool history_suction(const mech::MaterialColumns& m);

// The gas values of both levels that the models see: the element's, or on the freezing path
// the pure ice pressures of the levels.
struct ModelGas {
  double end = 0.0, start = 0.0;
};
ModelGas model_gas(const mech::MaterialColumns& m, const ElementInputs& e);

// What the retention law of an element reads from the run's tables: the law columns, the
// hysteresis flag of every material (nummat; empty: none), the hysteresis state of every
// element (4, numel; empty: none) and the element data whose values ndim + 1 .. ndim + 3 scale
// the retention law (ndim + 3, numel; empty: none).
struct RetentionTables {
  FView<const int, 2> itycl;
  FView<const double, 3> parcl;
  FView<const int, 1> mat_hyst;
  FView<const double, 2> hyst_state;
  FView<const double, 2> elfactor;
};

// The degree of saturation of element iel of material imat by its retention law (ICL 6 with
// ICL 66, P1, P3 and P4 scaled by the element's retention factors as the flow scales them) at
// (pl, pg, t) and the porosity por, with the derivatives that the solved fields ask for; with
// dissolved salt at its solubility at t.  The element's hysteresis state is read
// from a copy: only the flow's updates after a converged step change it.  mem is the memory
// of the laws that keep a value from call to call.
flow::LawValue element_saturation(Channels& ch, const RunData& rd, const RetentionTables& tab,
                                  flow::RetentionMemory& mem, int iel, int imat, double pl,
                                  double pg, double t, double por);

// Whether the degree of saturation is evaluated at all: liquid pressure solved, or a constant
// liquid pressure above -1e10 MPa (otherwise it and its derivatives stay 0).
bool saturation_evaluated(const RunData& rd);

// The conversion of a point of an element with the inputs e (the degree of saturation of both
// levels included); hv is read for the history suctions.
ModelForm model_form(const mech::MaterialColumns& m, const ElementInputs& e,
                     FView<const double, 1> hv);

// sigma_m = -sigma - pfactor p on the normal components, -sigma on the shears, and back.
mech::Vec6 to_model(FView<const double, 1> sig, double pfactor, double p);
void from_model(const mech::Vec6& sm, double pfactor, double p, FView<double, 1> sig);

// One point of an advanced material, as the stress-point loop hands it on.
struct AdvancedPoint {
  int iel = 1, igp = 1, imat = 1, ltype = 0, nnode = 0;
  const Dimensions* dims = nullptr;     // nhv, nstress, ntep, ndim
  const BasicStep* step = nullptr;      // time, dtime and the solved fields
  ElementInputs* element = nullptr;     // a freezing material gets its pure ice pressures
  mech::MaterialColumns mat;
  FView<double, 1> stress_new;     // (6) end of the step
  FView<const double, 1> stress;   // (6) start of the step, never written
  FView<double, 1> hv;             // (nhv)
  FView<const double, 1> column;   // the point's gradient column
  FView<const double, 2> b_point;  // the point's strain-displacement matrix
  FView<const double, 1> ue_inc;   // displacement increments of the element's nodes
  FView<const double, 1> orient;   // the element's orientation angles
  double z_mean = 0.0;             // mean vertical coordinate of the element's nodes
  double elem_inv1 = 0.0, elem_inv2 = 0.0;  // element means of the start-of-step strain invariants
  int tp_flag = 0;     // 1: the material also has parameters of elasticity or creep
  mech::Vec6 deps_law; // their inelastic strain of the step (tp_flag = 1)
  int nl_flag = 0;     // 1: the point's non-local averaged value applies
  double nl_value = 0.0;
  std::span<double> work;  // nstress * ntep values for the TP model
};

struct AdvancedOutcome {
  int ifail = 0;        // 1 failed, 2 slow
  double dsig = 0.0;    // largest absolute change of a stress component of the point
  int iter_e = 0, iter_p = 0;  // iteration counts of the models
  // The laws' inelastic strain of the point as the models leave it: deps_law as handed in, or
  // what a model wrote into it (the TP model: sign-changed once taken out of its increment).
  mech::Vec6 deps_in;
  int argil_flag = 0;   // 1: the rock model accepted the rest of the step unconverged
  bool work_size = false;  // the TP model's work area is too small: the run stops
  mech::LawStatus status = mech::LawStatus::ok;  // not_available: the run stops
  std::string_view law;
  std::vector<std::string> lines;        // records for the echo listing
  std::vector<std::string> model_lines;  // records for a model's own message file
  int model_unit = 0;
  bool model_latest = false;             // the file keeps only the latest record
};

// The record with which the run stops when the TP model's work area is too small.
inline constexpr std::string_view work_size_item = "subroutine stress_upd>ntep should be increased.";
inline constexpr std::string_view work_size_stop = " Stop";

// Integrates one point with the models of set.
AdvancedOutcome stress_upd(const ElementDims& d, const mech::ModelSet& set, const AdvancedPoint& p);

}  // namespace porvane::mechanics
