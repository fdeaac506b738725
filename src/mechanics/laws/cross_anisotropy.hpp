// Cross-anisotropic (transversely isotropic) springs and dashpots whose axis of symmetry is
// oriented, element by element, by two angles, and the transformation matrices that carry
// their local matrices to the global axes.
//
// The local axes, as unit vectors in global components (c1 = cos alpha, s1 = sin alpha,
// c2 = cos beta, s2 = sin beta), are a rotation by alpha about global z followed by a
// rotation by beta about the new y axis:
//
//     local 1 = (c1 c2, s1 c2, -s2),  local 2 = (-s1, c1, 0),  local 3 = (c1 s2, s1 s2, c2).
//
// In three dimensions the axis of symmetry is local 3 and the plane of isotropy local 1-2; in
// two dimensions the axis is local 2 and the plane local 1-3 (beta then turns the material
// about its own axis and changes nothing).  An element has five values: E1 (in the plane of
// isotropy), E2 (along the axis), nu1 (Poisson's ratio within the plane), nu2 (the ratio that
// couples axis and plane: the coupling compliance is -nu2/E2) and G2 (shear of the planes that
// contain the axis); the in-plane shear stiffness is E1/(2 (1 + nu1)).  A dashpot takes its
// viscosities in the places of the moduli.  The element is positive definite when E1, E2 and
// G2 are positive, nu1 > -1 and 1 - nu1 - 2 (E1/E2) nu2^2 > 0.
//
// Component order xx, yy, zz, xy, yz, zx; stresses carry tensor shears, strains engineering
// shears; the matrices are 6 x 6 and stored by columns.
#pragma once

#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

// The five values of a cross-anisotropic spring (moduli) or dashpot (viscosities), and the
// in-plane shear stiffness G1 where it is not E1/(2 (1 + nu1)) (0: that value).
struct CrossAnisotropic {
  double e1 = 0.0, e2 = 0.0, nu1 = 0.0, nu2 = 0.0, g2 = 0.0;
  double g1 = 0.0;
};

// 1 - nu1 - 2 (E1/E2) nu2^2: positive for a positive-definite element (E1/E2 taken as 0 when
// both are 0, an element without stiffness).
double xaniso_determinant(const CrossAnisotropic& m);

// Stress transformation T: local stress = T global stress (tensor shears).  T Q^T = I with Q
// the strain transformation (rot_strain_matrix).
void rot_matrix_visco(Mat6& T, double alpha, double beta);

// Local compliance S (ndim 3: axis local 3; ndim 2: axis local 2) and local stiffness, its
// inverse.
void xaniso_local_compliance(int ndim, const CrossAnisotropic& m, Mat6& S);
void xaniso_local_stiffness(int ndim, const CrossAnisotropic& m, Mat6& D);

// Compliance C = T^T S T in the global axes (global stress to global engineering strain); both
// angles exactly 0 give the local matrix itself, as for the stiffness.
void xaniso_compliance_3d(Mat6& C, double e1, double e2, double nu1, double nu2, double g2,
                          double alpha, double beta);
void xaniso_compliance_2d(Mat6& C, double e1, double e2, double nu1, double nu2, double g2,
                          double alpha, double beta);
// Stiffness D = Q^T D_loc Q in the global axes, the inverse of the compliance.
void xaniso_stiffness_3d(Mat6& D, double e1, double e2, double nu1, double nu2, double g2,
                         double alpha, double beta);
void xaniso_stiffness_2d(Mat6& D, double e1, double e2, double nu1, double nu2, double g2,
                         double alpha, double beta);

// The routine of the problem's dimension (3: the 3-D one, otherwise the 2-D one).
void xaniso_compliance(int ndim, const CrossAnisotropic& m, double alpha, double beta, Mat6& C);
void xaniso_stiffness(int ndim, const CrossAnisotropic& m, double alpha, double beta, Mat6& D);

// Rate compliance of a cross-anisotropic Kelvin element (spring and dashpot in parallel that
// share nu1 and nu2) over a step dt, in local axes: (D_loc(dashpot) + dt D_loc(spring))^-1,
// in closed form.
void kelvin_local_compliance(int ndim, const CrossAnisotropic& spring,
                             const CrossAnisotropic& dashpot, double dt, Mat6& M);

}  // namespace porvane::mech
