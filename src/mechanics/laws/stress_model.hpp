// The contract between the stress-point driver and the advanced mechanical models (the model
// for unsaturated soils TP with BBM and VUNT, ARGILLITE, BExM and CASM).  The driver converts a
// point into model form, calls every model the material selects in the table order
// TP -> ARGILLITE -> BExM -> CASM, each from the same converted start stress, and converts the
// last model's end stress back; for the element terms it asks every selected model, in the same
// order, for its tangent and forms the coupling columns, the series combination with the laws'
// tangent and the assembly itself.
//
// Model form: compression positive, the pore pressure of the time level removed from the three
// normal components, sigma_m = -sigma - pfactor p (normals), -sigma (shears), with p the larger
// of gas and liquid pressure (net path), the equivalent pressure Pg - Sl (Pg - Pl) (effective
// path) or the ice pressure (freezing path).  The strain increment is the negated strain of the
// displacement increment of the step.  Vectors are in the order xx, yy, zz, xy, yz, zx with
// engineering shear strains.
//
// History slots: the model reads its start slots and writes its end slots of hv; only the
// driver moves values between the levels (acceptance, restart reset) and checks nhv.  The
// models are called concurrently for points of different elements: they keep nothing of
// their own between calls.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

// How the driver turned the point into model form.
enum class StressPath { net, effective, freezing };

// Status of one model call: ok, failed (the step is cut) or slow (the next time step grows by
// no more than a factor 0.5).
enum ModelStatus : int { model_ok = 0, model_failed = 1, model_slow = 2 };

// One point of one Newton-Raphson pass, as every model receives it.
struct ModelPoint {
  int iel = 0, igp = 0, imat = 0, ltype = 0, nnode = 0, ndim = 0;
  MaterialColumns mat;
  double time = 0.0, dtime = 0.0;  // time at the start of the step, its length
  int nstep = 0, iter = 0;         // step and Newton-Raphson iteration (1 the first)
  int ioptpl = 0, ioptpg = 0, iopttemp = 0;  // the fields the run solves
  StressPath path = StressPath::net;
  double pfactor = 1.0;            // factor of the pore pressure removed
  Vec6 sig_start;                  // start stress, model form
  Vec6 deps;                       // strain increment of the step, model form
  double pl_end = 0.0, pl_start = 0.0;      // liquid pressure (MPa)
  double pg_end = 0.0, pg_start = 0.0;      // gas pressure, the ice pressure on the freezing path
  double temp_end = 0.0, temp_start = 0.0;  // temperature (degrees C)
  double suc_end = 0.0, suc_start = 0.0;    // suction, max(Pg - Pl, 0) or hv 7/8
  double sl_end = 0.0, sl_start = 0.0;      // degree of liquid saturation
  double por = 0.0;                // porosity of the element
  FView<double, 1> hv;             // the point's nhv history slots
  FView<const double, 1> orient;   // the element's orientation angles (radians)
  double z_mean = 0.0;             // mean vertical coordinate of the element's nodes
  int nl_flag = 0;                 // 1: nl_value is the point's non-local averaged value
  double nl_value = 0.0;
  // TP: tp_flag = 1 when the material also has laws of elasticity or creep, whose inelastic
  // strain of the step (tension positive) is deps_law; the element means of the two
  // invariants of the start-of-step strains; a work area of nstress * ntep values.
  int tp_flag = 0;
  Vec6 deps_law;
  double elem_inv1 = 0.0, elem_inv2 = 0.0;
  std::span<double> work;
};

// What one model call writes.
struct ModelUpdate {
  Vec6 sig_end;               // end stress, model form (read unless status is model_failed)
  int status = model_ok;
  int iter_e = 0, iter_p = 0; // iteration counts of the model
  bool forced = false;        // the rock model accepted the rest of the step unconverged
  std::vector<std::string> lines;        // records for the echo listing
  std::vector<std::string> model_lines;  // records for the model's own message file
  int model_unit = 0;                    // its channel
  bool model_latest = false;             // the file keeps only the latest record
};

// One point of the element terms: its end stress in model form and the end values.
struct TangentPoint {
  int iel = 0, igp = 0, imat = 0, ndim = 0;
  MaterialColumns mat;
  double dtime = 0.0;
  int ioptpl = 0, ioptpg = 0, iopttemp = 0;
  StressPath path = StressPath::net;
  double pfactor = 1.0;
  Vec6 sig;                        // stress of the current iterate, model form
  double pl = 0.0, pg = 0.0, temp = 0.0, suc = 0.0, sl = 0.0, por = 0.0;
  double dsl_dpl = 0.0, dsl_dpg = 0.0;  // derivatives of Sl of the retention law
  FView<const double, 1> hv;
  FView<const double, 1> orient;
  double z_mean = 0.0;
  int nl_flag = 0;
  double nl_value = 0.0;
  double elem_inv1 = 0.0, elem_inv2 = 0.0;
  bool elastic = false;            // the model's elastic tangent is asked for (TP)
};

// The tangent of a model at a point, in the model frame: d sigma_m = d d eps_m + ...
// A model gives either the stress derivatives per unit suction and temperature at fixed
// strain, from which the driver forms the coupling columns of the conversion (own_columns
// false), or the three columns themselves, already in the driver's sign (own_columns true):
// the column of an unknown x is -d sigma/d x of the system stress, the block C(column) that
// the assembly subtracts.
struct ModelTangent {
  Mat6 d;
  bool full_product = true;   // false: d is symmetric, one triangle is formed and mirrored
  Vec6 dsig_ds, dsig_dt;      // d sigma_m/d s and d sigma_m/d T
  double chi = 1.0;           // factor of the suction column for the liquid pressure
  double chi_saturated = 1.0; // factor of the pore-pressure column while Pg <= Pl
  bool own_columns = false;
  Vec6 col_pl, col_pg, col_t;
  // model_failed: the point's terms are left out, message goes to the echo listing and the
  // next pass of the stress integration fails (the step is cut); with stop the run stops.
  int status = model_ok;
  bool stop = false;
  std::string message;
};

// What the initial state of one element hands every model the material selects.
struct ModelElementStart {
  int iel = 0, imat = 0, npg = 0;
  MaterialColumns mat;
  double por = 0.0, pl_end = 0.0, pg_end = 0.0;
  FView<double, 2> hv_e;              // (nhv, mnval) of the element
  FView<const double, 2> stress_e;    // (nstress, mnval): initial stresses (system form)
};

class StressModel {
 public:
  virtual ~StressModel() = default;
  // The switch of the material that selects the model (for instance itycl(90) > 0).
  virtual bool selected(const MaterialColumns& mat) const = 0;
  // Refusals of the model's parameters at material reading, one message each
  // (" Material m, law ICL k: ..."); empty when the material passes.
  virtual std::vector<std::string> check(const MaterialColumns& mat, int imat, int ndim) const = 0;
  // Initial history of the element's points, after the driver's own initial values; refusals
  // (the run stops) or empty.
  virtual std::vector<std::string> initial_state(const ModelElementStart&) const { return {}; }
  virtual ModelUpdate update(const ModelPoint& p) const = 0;
  virtual ModelTangent tangent(const TangentPoint& p) const = 0;
};

// The models of a build in the table order TP, ARGILLITE, BExM, CASM; a null slot is a model
// the build does not have.
struct ModelSet {
  std::array<const StressModel*, 4> table{};
};

}  // namespace porvane::mech
