// The mechanical law columns of one material and the tests that tell whether a column is in
// use.  The law driver, the check of the parameters when the materials are read and the
// history-slot requirements all ask these same questions, so they are answered here once.
#pragma once

#include <cmath>

#include "base/fview.hpp"

namespace porvane::mech {

// Law numbers (ICL) of the mechanical columns.
namespace icl {
inline constexpr int elasticity = 1;     // linear and nonlinear elasticity
inline constexpr int creep = 2;          // creep and time-dependent laws
inline constexpr int second_creep = 3;   // second creep mechanism
inline constexpr int state_surface = 4;  // state-surface elasticity (also internal water storage)
inline constexpr int retention = 6;      // retention curve (its variant 18: freezing soil)
inline constexpr int tp = 21;            // thermo-plastic model for unsaturated soils (BBM, VUNT)
inline constexpr int tp_control = 27;    // TP: P9, P10 the suctions of chi; P10 selects BBM's
                                         // effective stress
inline constexpr int damage = 32;        // damage
inline constexpr int evp = 33;           // elasto-viscoplastic law
inline constexpr int vp_time = 34;       // viscoplastic mechanisms: time parameters
inline constexpr int vp_yield = 35;      // viscoplastic mechanisms: yield parameters
inline constexpr int vp_suction = 36;    // viscoplastic mechanisms: suction parameters
inline constexpr int argillite_a = 70;   // ARGILLITE model, first switch
inline constexpr int argillite = 71;     // ARGILLITE model, second switch
inline constexpr int argillite_criterion = 73;  // ARGILLITE model, yield criterion
inline constexpr int bexm = 81;          // expansive-clay model
inline constexpr int casm = 90;          // clay and sand model
inline constexpr int casm_variant = 91;  // clay and sand model: parameters of variants 2 to 4
}  // namespace icl

// Columns parcl(1..mpar, 1..nicl) and variants itycl(1..nicl) of one material.
struct MaterialColumns {
  FView<const double, 2> parcl;
  FView<const int, 1> itycl;

  // Material imat of parcl(mpar, nicl, nummat) and itycl(nicl, nummat).
  static MaterialColumns of(FView<const double, 3> parcl, FView<const int, 2> itycl, int imat) {
    return {FView<const double, 2>(&parcl(1, 1, imat), parcl.extent(1), parcl.extent(2)),
            FView<const int, 1>(&itycl(1, imat), itycl.extent(1))};
  }

  // Parameter Pk of column ICL.
  double p(int k, int icl_number) const { return parcl(k, icl_number); }
  int variant(int icl_number) const { return itycl(icl_number); }
};

// Reference porosity phi0 of the porosity measure e = (phi - phi0)/(1 + phi0 - phi): P5 of the
// elastic law (P6 for its variant 16).
inline double reference_porosity(const MaterialColumns& m) {
  return m.p(m.variant(icl::elasticity) == 16 ? 6 : 5, icl::elasticity);
}

// A parameter x of a column, or its default d where x is not above the threshold (a parameter
// left 0 takes its default).
inline double or_default(double x, double d, double threshold = 1e-10) {
  return x > threshold ? x : d;
}

// Damage acts when its P1 is not zero.
inline bool damage_in_use(const MaterialColumns& m) { return std::fabs(m.p(1, icl::damage)) > 0.0; }

// Elasticity: the variants whose law supplies the whole point (orientation-dependent).
inline bool orientation_elastic(const MaterialColumns& m) {
  const int v = m.variant(icl::elasticity);
  return v == 15 || v == 16;
}

// Elasticity variant 22 with a modulus writes a trace record at every evaluation of the laws:
// the records are a sequence in element order, so the loops that evaluate the laws run the
// elements of such a material one after the other.
inline bool elastic_trace_in_use(const MaterialColumns& m) {
  return m.variant(icl::elasticity) == 22 && m.p(1, icl::elasticity) > 0.0;
}

// Creep and time-dependent laws: the time-dependent variants above 10 act whatever their
// parameters; the viscous variants act when P1 + P2 > 0 (variant 10 does nothing).
inline bool time_dependent_creep(const MaterialColumns& m) { return m.variant(icl::creep) > 10; }
inline bool viscous_creep(const MaterialColumns& m) {
  const int v = m.variant(icl::creep);
  return v < 10 && m.p(1, icl::creep) + m.p(2, icl::creep) > 0.0;
}
inline bool creep_in_use(const MaterialColumns& m) {
  return time_dependent_creep(m) || viscous_creep(m);
}

inline bool second_creep_in_use(const MaterialColumns& m) { return m.p(1, icl::second_creep) > 0.0; }
inline bool evp_in_use(const MaterialColumns& m) { return m.p(1, icl::evp) > 0.0; }
// The viscoplastic mechanisms are evaluated when P1 of their yield column is positive.
inline bool vp_mechanisms_in_use(const MaterialColumns& m) { return m.p(1, icl::vp_yield) > 0.0; }

inline bool state_surface_in_use(const MaterialColumns& m) {
  return std::fabs(m.p(1, icl::state_surface)) + std::fabs(m.p(2, icl::state_surface)) +
             std::fabs(m.p(3, icl::state_surface)) + std::fabs(m.p(4, icl::state_surface)) >
         0.0;
}

// A material served by one of the advanced models (TP, ARGILLITE, BExM, CASM) instead of the
// law driver alone.
inline bool advanced_model(const MaterialColumns& m) {
  return m.variant(icl::tp) > 0 || m.variant(icl::argillite_a) > 0 ||
         m.variant(icl::argillite) > 0 || m.variant(icl::bexm) > 0 || m.variant(icl::casm) > 0;
}

// The material has parameters of linear elasticity or creep besides an advanced model:
// P2 of ICL 2 + P1 of ICL 3 + P1 of ICL 1 > 1e-20.  The stress-point loop then evaluates the
// law driver at the point before the model (and hands the model the flag), and the element
// loop calls the mechanical element routine before the model's tangent.
inline bool elastic_or_creep_parameters(const MaterialColumns& m) {
  return m.p(2, icl::creep) + m.p(1, icl::second_creep) + m.p(1, icl::elasticity) > 1e-20;
}

}  // namespace porvane::mech
