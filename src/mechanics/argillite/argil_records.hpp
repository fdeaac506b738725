// The records of the anisotropic rock model (ARGILLITE), filled from the material's law
// columns ICL 70 to 79 at every call of the model: the control record of switches and limits,
// the tolerance pair, the parameter record of 100 slots and the element pair; with the check
// of the columns when the materials are read and the pore-pressure term between the stored
// stress and the stress the model works on.
//
// The columns:
//   ICL 70  damage switch idam; damage parameters P1..P9
//   ICL 71  elastic-law code iela (2, 4, 5, 6, 7 act as 1; 3: modulus from the mean stress;
//           8: moduli by volumetric strain); a positive code switches the plastic integration on
//   ICL 72  ihm; P2 coefficient b of the effective stress, P5 its form, P9, P10 thermal
//           expansion coefficients (in the bedding, normal to it)
//   ICL 73  yield-criterion code icrit (0: none); ICL 74 to 77 further criterion, hardening
//           and regularisation parameters
//   ICL 78  delayed-strain switch ivisc; ICL 79 integration option iint (1 or 2) and the
//           tolerances and limits of the local integration
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/laws/law_columns.hpp"

namespace porvane::mechanics::argillite {

// Law columns of the model.
namespace col {
inline constexpr int elasticity = 1;  // P6 enters the default of the effective-stress b
inline constexpr int solid = 10;      // P7: compressibility of the solid phase
inline constexpr int damage = 70;
inline constexpr int elastic = 71;
inline constexpr int coupling = 72;
inline constexpr int criterion = 73;
inline constexpr int criterion_shape = 74;
inline constexpr int criterion_factor = 75;
inline constexpr int regularisation = 76;
inline constexpr int hardening = 77;
inline constexpr int delayed = 78;
inline constexpr int integration = 79;
}  // namespace col

// Number of state values of a point; the point needs twice as many history variables.
inline constexpr int nstate = 41;
inline constexpr int nparam = 100;

// Switches and limits of one call.
struct Control {
  int iel = 0, igp = 0, nstep = 0, iter = 0, imat = 0, iout = 0;
  int maxit = 0;   // iteration limit of the local iterations
  int maxred = 0;  // limit of sub-step reductions; negative: no limit
  int ihvopt = 0;  // what the status slot records
  int idam = 0, iela = 0, ihm = 0, icrit = 0, iopt74 = 0, iopt75 = 0, iopt76 = 0;
  int ihard = 0, ivisc = 0, iint = 0;
  int ieff = 0;  // effective-stress form: 1 weighted by the degree of saturation
  int nsub = 0;  // sub-steps of the error estimate (0: no estimate)
  // P3 of ICL 71 as given lies above 1e-8: the elastic law has a suction modulus (slot 15
  // holds a placeholder, 1e9 or 1e-19, otherwise).
  bool suction_modulus = false;
};

struct Tolerances {
  double local = 0.0;    // of the local iterations
  double substep = 0.0;  // error tolerance of a sub-step
};

// The parameter record, slots counted from 1.
struct Params {
  std::array<double, nparam> a{};
  FView<const double, 1> view() const { return {a.data(), nparam}; }
  FView<double, 1> view() { return {a.data(), nparam}; }
  double operator()(int k) const { return view()(k); }
  double& operator()(int k) { return view()(k); }
};

// The element pair: the mean of the last nodal coordinate over the element's nodes (y in two
// dimensions, z in three) and the void ratio n/(1 - n) of the element's porosity.
struct ElementData {
  double z = 0.0;
  double void_ratio = 0.0;
};

// Where the point stands: its numbers, the step counters, the element's orientation angles
// (radians), porosity and mean vertical coordinate.
struct PointSetting {
  int iel = 0, igp = 0, imat = 0, nstep = 0, iter = 0, iout = 0;
  double alpha = 0.0, beta = 0.0;
  double porosity = 0.0;
  double z = 0.0;
};

struct Records {
  Control ctrl;
  Tolerances tol;
  Params par;
  ElementData el;
};

// The records of one point, from nothing but the material's columns and the setting.
Records argil_control(const mech::MaterialColumns& mat, const PointSetting& at);

// The model is selected by a positive itycl(70) or itycl(71).
inline bool argillite_selected(const mech::MaterialColumns& mat) {
  return mat.variant(col::damage) > 0 || mat.variant(col::elastic) > 0;
}

// Faults of the model's columns of material imat, one message each
// (" Material m, law ICL k: ..."), empty when it passes.  ndim: dimensions of the problem.
std::vector<std::string> check_argillite(const mech::MaterialColumns& mat, int imat, int ndim);

// The element's porosity must lie below 1 (the void ratio n/(1 - n)); message or empty.
std::string check_argillite_porosity(int imat, int iel, double porosity);

// Pore-pressure term c between the stored stress and the model's stress on the normal
// components (model = stored + c) at one time level.
double effective_shift(const Records& r, double pl, double pg, double sl);

}  // namespace porvane::mechanics::argillite
