// Checks of the mechanical law columns of one material.
//
// check_mech_law_parameters is run when the materials are read: it refuses variants that
// have no law, parameters with which a law cannot be evaluated, combinations whose history
// slots collide, and laws this build does not have.  history_slot_shortage is run by the
// stress-point loop at the initial state: it tells whether the point's history variables are
// enough for every law and model the material uses.  Both are pure: they return the records
// to write, and the caller writes them to the echo listing and stops the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mechanics/laws/law_columns.hpp"

namespace porvane::mech {

// Largest exponent of the viscoplastic mechanisms (the integer parts of P2 of ICL 34 and P1
// of ICL 35).  The laws of ICL 1 to 4 and 32 to 36 take no sub-step count, iteration limit or
// tolerance from their parameters; these whole-number exponents are their only counts.
inline constexpr int max_vp_exponent = 100;

// One message per fault found, each naming the material and the law, for example
// " Material 2, law ICL 1: Poisson's ratio P3 = 0.5 must lie in (-1, 0.5)".  Empty when the
// material passes.  Call it for the materials of a run that solves displacements; ndim is the
// problem's number of space dimensions (the cross-anisotropic laws need 2 or 3, and the fixed
// Poisson's ratio of creep variant 15 depends on it).
std::vector<std::string> check_mech_law_parameters(const MaterialColumns& mat, int imat, int ndim);

// The element a material's laws need: ICL 1 variant 16 reads the joint angle that only the
// two-dimensional joint elements (type 16) hold.  One message for an element of material imat
// of another kind, for example " Material 2, law ICL 1: variant 16 needs two-dimensional joint
// elements (type 16); element 7 is of type 1", empty otherwise.
std::vector<std::string> check_mech_law_element(const MaterialColumns& mat, int imat, int iel,
                                                int ndim, int ltype);

// Records of the history-variable requirements.
namespace nhv_records {
inline constexpr std::string_view at_least_20 = " Error, nhv should be at least equal 20    ";
inline constexpr std::string_view at_least_9 = " Error, nhv should be at least equal 9     ";
inline constexpr std::string_view at_least_4 = " Error, nhv should be at least equal 4     ";
inline constexpr std::string_view at_least_2 = " Error, nhv should be at least equal 2     ";
inline constexpr std::string_view mech_model = " Mech. const. model needs history variables";
inline constexpr std::string_view damage_model = " Damage model requires history variables ";
inline constexpr std::string_view stops = " Execution stops  ";
}  // namespace nhv_records

// The records to write when nhv history variables per point are too few for the material:
// the two records of the first requirement that fails and " Execution stops  ", or the one
// record of the thermo-plastic model with the state surface of variant 4.  Empty when nhv is
// enough.  The requirements, in the order they are tested:
//
//   itycl(21) = 1 or 2 (BBM) 18; itycl(21) = 3 (VUNT) 21; itycl(70) or itycl(71) > 0
//   (ARGILLITE) 82; itycl(81) > 0 (BExM) 80; itycl(90) = 1 to 4 (CASM) 30; P1 of ICL 33,
//   34 or 35 > 0: 20; itycl(4) = 2 or 3: 4; itycl(4) = 4: 9; damage: 20; itycl(2) > 10: 20;
//   itycl(1) = 15 or 16: 20; itycl(3) = 3: 2; and TP with itycl(4) = 4: 21.
//
// so that no law and no step of the time levels reads or writes beyond nhv.
std::vector<std::string_view> history_slot_shortage(const MaterialColumns& mat, int nhv);

}  // namespace porvane::mech
