// Elastic stiffness of the bedded rock: transversely isotropic, with the plane of isotropy
// the bedding and the axis of symmetry normal to it, turned into the global axes by the
// element's two orientation angles.
//
// Material axes in global components (ca = cos alpha, sa = sin alpha, cb = cos beta,
// sb = sin beta): m1 = (ca cb, sa cb, -sb), m2 = (-sa, ca, 0), m3 = (ca sb, sa sb, cb).  In
// three dimensions m3 is the axis of symmetry (global z when both angles are 0); in two
// dimensions m2 is (global y when alpha is 0) and beta is always 0.
//
// Order xx, yy, zz, xy, yz, zx; stress increment = D x engineering strain increment.
#pragma once

#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::argillite {

using mech::Mat6;
using mech::Vec6;

// Poisson's ratio written for a ratio below -1 (nearly incompressible).
inline constexpr double incompressible_nu = 0.4999999;

// Fills D (all 36 entries) from E (in the plane of isotropy), n = E/E' (E' along the axis),
// nu (within the plane), nu' (a strain in the plane from a stress along the axis: the
// compliance holds -nu'/E' between them) and G' (shear of the planes that contain the axis);
// the in-plane shear modulus is E/(2 (1 + nu)).  Defaults are written back into the caller's
// variables: n = 0 -> 1; nu' = 0 -> nu; G' = 0 -> E'/(2 (1 + nu')).  A nu below -1 stands for
// minus the ratio of both shear moduli to their Young's moduli (G = -nu E, G' = -nu E') and
// is replaced, with nu', by 0.4999999.  With ndim other than 3, beta is set to 0.  When both
// angles are exactly 0 the matrix of the material axes is returned unrotated.
void argil_elastic_matrix(int ndim, Mat6& D, double E, double& n, double& nu, double& nu_axis,
                          double& g_axis, double alpha, double& beta);

// The compliance of the same rock, the inverse of argil_elastic_matrix for the same
// arguments, with the same defaults written back: strain increment = C x stress increment.
void argil_compliance_matrix(int ndim, Mat6& C, double E, double& n, double& nu, double& nu_axis,
                             double& g_axis, double alpha, double& beta);

}  // namespace porvane::mechanics::argillite
