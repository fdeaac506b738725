// The mechanical law driver of one stress point.  upd_stress_evp evaluates, in a fixed order,
// every mechanical law that the material switches on -- damage (ICL 32), elasticity (ICL 1),
// creep and time-dependent laws (ICL 2, ICL 3), the elasto-viscoplastic law (ICL 33), the
// viscoplastic mechanisms (ICL 34 to 36) and the state surface (ICL 4) -- sums what they give
// and returns the tangent stiffness of the point
//
//     D = (Ce + epsilon dtime Cvp + Css)^-1
//
// with the inelastic strain increment of the step and its derivatives with respect to liquid
// pressure, gas pressure and temperature.  The caller integrates the stress with them; the
// driver never changes a stress.  Stresses are total, tension positive, in MPa; strains carry
// engineering shears; temperatures are in degrees Celsius.
//
// Everything a call needs is in its arguments and everything it keeps lives in the call, so
// points may be evaluated in parallel; the only shared effect is the point's own history
// variables.  Input the laws cannot evaluate, a law not built yet, a singular compliance and
// a non-finite result come back as a status, never as a stop from inside the point loop.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane {
class Channels;
}

namespace porvane::mech {

// What is the same for every point of one evaluation pass.
struct LawStep {
  double time = 0.0;     // time at the start of the step (s)
  double dtime = 0.0;    // time step (s)
  double epsilon = 1.0;  // time weight of the end of the step
  double theta = 1.0;    // time weight of the general data
  int ndim = 2;          // space dimensions
  // Unknowns solved (ioptpl, ioptpg, iopttemp) and the run's value-only evaluation mode; they
  // decide which derivative vectors are formed.
  int ioptpl = 0;
  int ioptpg = 0;
  int iopttemp = 0;
  int value_only = 0;
};

// One stress point.  The views look into the caller's arrays: the stresses of the point at
// the end (current iterate) and the start of the step, the stress at which the rate laws are
// evaluated (the caller's net stress), the strain of the start-of-step displacements, the
// element's orientation angles (radians) and the point's history variables hv(1..nhv), which
// the laws read at their start slots and write at their end slots.
struct LawPoint {
  double por = 0.0;  // porosity
  double pg_theta = 0.0, pl_theta = 0.0;  // gas and liquid pressure weighted in time (MPa)
  double pg_end = 0.0, pl_end = 0.0;      // at the end of the step
  double pg_start = 0.0, pl_start = 0.0;  // at the start of the step
  double temp_theta = 0.0;                // temperature weighted in time
  double sl = 1.0, dsl_dpl = 0.0, dsl_dpg = 0.0;  // degree of liquid saturation, derivatives
  FView<const double, 1> sig_end;
  FView<const double, 1> sig_start;
  FView<const double, 1> sig_law;
  FView<const double, 1> eps;
  FView<const double, 1> orient;
  FView<double, 1> hv;
  int derflag = 1;  // 0: no derivative vectors
  int hvupd = 0;    // 1: write the end-of-step history values
  int igp = 1, iel = 1;
};

enum class LawStatus {
  ok = 0,
  failed = 1,     // a non-finite tangent, increment or history value: the point failed
  singular,       // the summed compliance cannot be inverted (no elastic law, Poisson's ratio 0.5)
  stop,           // input the laws cannot evaluate: the run stops with stop_lines
  not_available,  // the material asks for a law this build does not have (named by law)
};

// The record that elasticity variant 22 leaves for its trace table: element, first strain
// component and modulus.
struct ElasticTrace {
  bool present = false;
  int iel = 0;
  double eps1 = 0.0;
  double modulus = 0.0;
};

struct LawResult {
  Mat6 ce;    // elastic compliance
  Mat6 dce;   // D Ce
  Mat6 dmat;  // the tangent stiffness D
  Vec6 deps_in;                    // inelastic strain increment of the step
  Vec6 deps_pl, deps_pg, deps_t;   // its derivatives: liquid and gas pressure, temperature
  int nonsym = 0;                  // 1 when D is not symmetric
  double modulus = 0.0;            // E and Poisson's ratio of the elastic law (0 without one)
  double poisson = 0.0;
  ElasticTrace trace;
  LawStatus status = LawStatus::ok;
  std::string_view law;                      // not_available: the law asked for
  std::array<std::string_view, 3> stop_lines{};  // stop: the records of the message
  int nstop_lines = 0;
  // Records of a warning for the echo listing; the evaluation goes on (none when 0).
  std::array<std::string_view, 2> warning_lines{};
  int nwarning_lines = 0;
};

void upd_stress_evp(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                    LawResult& out);

// The message lines with which the caller stops the run for a status other than ok and
// failed, naming the element and the material.
std::vector<std::string> law_stop_records(const LawResult& r, int iel, int imat);

// Channel of the elasticity-variant-22 trace records (fort.42).
inline constexpr int elastic_trace_unit = 42;
// Writes the trace record of one evaluation, list-directed, when it has one.
void write_elastic_trace(Channels& ch, const ElasticTrace& t);

}  // namespace porvane::mech
